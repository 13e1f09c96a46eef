/*
 * Exercises the UDP socket wrapper and the socket set over loopback: bind rules, the not-open and
 * not-bound receive errors, the 65,536-byte datagram limit on send and receive, skipping datagrams
 * too long for the caller's buffer, broadcast for unparseable text, copies sharing a handle,
 * options, and the set's list-order delivery. Errors surface as SocketException, whose message
 * text the tests compare exactly or by substring. Each test closes its own sockets at the end.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <poll.h>

#include <functional>
#include <string>
#include <vector>

#include "camera/gige/common_socket.h"
#include "camera/gige/socket_set.h"
#include "tests/fixtures/wait_until.h"

using namespace YQComponent;

namespace {

// Returns the SocketException message, or an empty string when f does not throw; any other
// exception type passes through.
std::string ThrownMessage(const std::function<void()>& f) {
  try {
    f();
  } catch (const SocketException& e) {
    return e.what();
  }
  return "";
}

// A bound socket on 127.0.0.1 with an ephemeral port.
UDP BoundLocal(uint16_t* port) {
  UDP s;
  // Port 0 lets the stack choose a free port, which get_address reads back so senders can target
  // it.
  EXPECT_EQ(s.bind("127.0.0.1", 0), 0);
  SocketAddress a;
  s.get_address(a);
  *port = a.port();
  return s;
}

TEST(CommonSocket, BindRules) {
  UDP s;
  EXPECT_FALSE(s.is_open());
  EXPECT_EQ(s.bind(static_cast<uint16_t>(0)), 0);
  EXPECT_TRUE(s.is_open());
  EXPECT_TRUE(s.is_bound());
  // The port form refuses a bound socket; the other forms ask the stack again,
  // which refuses a second bind of the same socket.
  EXPECT_EQ(s.bind(static_cast<uint16_t>(0)), -1);
  EXPECT_EQ(s.bind("127.0.0.1", 0), -1);
  EXPECT_EQ(s.bind(inet_addr("127.0.0.1"), 0), -1);
  // Closing clears both open and bound, so the next bind starts from a fresh socket.
  s.close();
  EXPECT_FALSE(s.is_open());
  EXPECT_FALSE(s.is_bound());
  EXPECT_EQ(s.bind("127.0.0.1", 0), 0);  // reopened by the bind
  s.close();
}

TEST(CommonSocket, ReceiveNeedsAnOpenBoundSocket) {
  UDP s;
  SocketAddress from;
  char buffer[16];
  int size = sizeof(buffer);
  // The order of the two messages shows the open check comes before the bound check.
  EXPECT_EQ(ThrownMessage([&] { s.receive_timeout(0, from, buffer, &size); }), "[receive_timeout] Not open");
  s.open();
  EXPECT_EQ(ThrownMessage([&] { s.receive_timeout(0, from, buffer, &size); }),
            "[receive_timeout] Make the socket listening before receiving");
  s.close();
}

TEST(CommonSocket, DatagramLimits) {
  uint16_t port = 0;
  UDP s = BoundLocal(&port);
  SocketAddress from;
  std::vector<char> buffer(kMaxDatagram + 1);
  // size is the buffer length going in; kMaxDatagram is accepted, and one byte more throws before
  // anything is read.
  int size = kMaxDatagram;
  EXPECT_EQ(s.receive_timeout(0, from, buffer.data(), &size), 0);  // accepted, nothing queued
  size = kMaxDatagram + 1;
  EXPECT_NE(ThrownMessage([&] { s.receive_timeout(0, from, buffer.data(), &size); })
                .find("Data length higher then max buffer length (65536)"),
            std::string::npos);

  UDP sender;
  // The limit message names destination, port and requested length, so the expected text is built
  // from the bound port.
  const std::string tooLong = ThrownMessage([&] { sender.send(port, buffer.data(), kMaxDatagram + 1, "127.0.0.1"); });
  EXPECT_EQ(tooLong, "[send] with [ip=127.0.0.1] [port=" + std::to_string(port) +
                         "] [len=65537] Data length higher then max buffer len (65536)");
  // 65,536 bytes pass the component's limit and reach the stack, which refuses a
  // datagram above the IPv4 maximum: a send failure, not the limit message.
  const std::string atLimit = ThrownMessage([&] { sender.send(port, buffer.data(), kMaxDatagram, "127.0.0.1"); });
  EXPECT_NE(atLimit.find("] [len=65536] Cannot send"), std::string::npos) << atLimit;
  // The failure message dumps the start of the data as hex, here 32 zero digits from the zeroed
  // buffer, then an ellipsis.
  EXPECT_NE(atLimit.find("[data=00000000000000000000000000000000...]"), std::string::npos) << atLimit;
  sender.close();
  s.close();
}

TEST(CommonSocket, OverLongDatagramIsDroppedAndCountedAndTheWaitGoesOn) {
  uint16_t port = 0;
  UDP s = BoundLocal(&port);
  UDP sender;
  const std::string payload(100, 'a');
  // The 100-byte datagram is queued first, so the 10-byte buffer below meets it before the 2-byte
  // one.
  ASSERT_EQ(sender.send(port, payload.data(), payload.size(), "127.0.0.1"), 100);
  ASSERT_EQ(sender.send(port, "ok", 2, "127.0.0.1"), 2);
  SocketAddress from;
  char buffer[10];
  int size = sizeof(buffer);
  // The one receive skips the datagram that does not fit and returns the next.
  EXPECT_EQ(s.receive_timeout(1000, from, buffer, &size), 2);
  EXPECT_EQ(size, 2);
  EXPECT_EQ(std::string(buffer, 2), "ok");
  EXPECT_EQ(s.oversize_drops(), 1u);
  SocketAddress senderAddress;
  sender.get_address(senderAddress);
  // from holds the sender's ephemeral port, read from the sender's own address after it sent.
  EXPECT_EQ(from.port(), senderAddress.port());
  EXPECT_EQ(from.to_string(), "127.0.0.1");
  // Only an over-long datagram within the wait: nothing came.
  ASSERT_EQ(sender.send(port, payload.data(), payload.size(), "127.0.0.1"), 100);
  size = sizeof(buffer);
  // A timeout returns 0 even though a datagram was read and dropped, and the drop counter still
  // grows.
  EXPECT_EQ(s.receive_timeout(200, from, buffer, &size), 0);
  EXPECT_EQ(s.oversize_drops(), 2u);
  sender.close();
  s.close();
}

TEST(CommonSocket, TextThatIsNotAnAddressSendsToBroadcast) {
  UDP listener;
  ASSERT_EQ(listener.set_reuseaddr(), -1);  // no socket yet: an option only reports
  listener.open();
  ASSERT_EQ(listener.set_reuseaddr(), 0);
  ASSERT_EQ(listener.bind(static_cast<uint16_t>(0)), 0);
  SocketAddress a;
  const uint16_t port = listener.get_address(a).port();

  UDP sender;
  ASSERT_EQ(sender.bind("127.0.0.1", 0), 0);
  ASSERT_EQ(sender.set_broadcast(), 0);
  ASSERT_EQ(sender.set_dontfragment(), 0);
  // "x" does not parse, so the datagram goes to the broadcast address, which set_broadcast lets
  // the sender use.
  ASSERT_EQ(sender.send(port, "b", 1, "x"), 1);
  SocketAddress from;
  char buffer[4];
  int size = sizeof(buffer);
  EXPECT_EQ(listener.receive_timeout(1000, from, buffer, &size), 1);
  sender.close();
  listener.close();
}

TEST(CommonSocket, CopiesShareTheHandleAndDoNotClose) {
  // SocketObjectCount counts live wrapper objects: the copy adds one, and destroying it removes
  // one while the handle stays usable.
  const long before = SocketObjectCount();
  uint16_t port = 0;
  UDP s = BoundLocal(&port);
  {
    UDP copy(s);
    EXPECT_EQ(copy.handle(), s.handle());
    EXPECT_EQ(SocketObjectCount(), before + 2);
  }
  EXPECT_EQ(SocketObjectCount(), before + 1);
  UDP sender;
  ASSERT_EQ(sender.send(port, "x", 1, "127.0.0.1"), 1);
  SocketAddress from;
  char buffer[4];
  int size = sizeof(buffer);
  EXPECT_EQ(s.receive_timeout(1000, from, buffer, &size), 1);  // still open
  sender.close();
  s.close();
}

TEST(CommonSocket, OptionsAndDeviceBinding) {
  UDP s;
  s.open();
  // A request of 1 byte still leaves a receive buffer of at least kStreamReceiveBuffer bytes.
  EXPECT_EQ(s.set_receive_buffer(1), 0);
  int bytes = 0;
  socklen_t length = sizeof(bytes);
  ASSERT_EQ(getsockopt(s.handle(), SOL_SOCKET, SO_RCVBUF, &bytes, &length), 0);
  EXPECT_GE(bytes, kStreamReceiveBuffer);  // the stack reports twice what was asked
  EXPECT_EQ(s.set_bind_to_device("lo"), 0);
  // An unknown interface name makes the option return -1 rather than throw.
  EXPECT_EQ(s.set_bind_to_device("no-such-if"), -1);
  s.close();
}

TEST(SocketSet, RefusesSocketsThatCannotReceive) {
  SocketSet set;
  UDP s;
  // add checks each socket the way a receive does, so the messages match receive_timeout's.
  EXPECT_EQ(ThrownMessage([&] { set.add(s); }), "[receive_timeout] Not open");
  s.open();
  EXPECT_EQ(ThrownMessage([&] { set.add(s); }), "[receive_timeout] Make the socket listening before receiving");
  EXPECT_EQ(set.size(), 0u);
  s.close();
}

TEST(SocketSet, FirstReadableInListOrder) {
  uint16_t portA = 0, portB = 0;
  UDP a = BoundLocal(&portA);
  UDP b = BoundLocal(&portB);
  SocketSet set;
  set.add(a);
  set.add(b);
  set.add(a);  // a handle already waited on is not waited on twice
  UDP sender;
  ASSERT_EQ(sender.send(portB, "to-b", 4, "127.0.0.1"), 4);
  ASSERT_EQ(sender.send(portA, "to-a", 4, "127.0.0.1"), 4);
  SocketAddress from;
  char buffer[16];
  // Wait until both are queued, then check the order of delivery.
  pollfd fds[2] = {{a.handle(), POLLIN, 0}, {b.handle(), POLLIN, 0}};
  // Polling until both handles report input makes the delivery order below depend only on the set,
  // not on timing.
  ASSERT_TRUE(qzt::WaitUntil([&] { return poll(fds, 2, 100) == 2; }));
  int size = sizeof(buffer);
  int handle = -1;
  // a comes first in add order, so it is returned although b's datagram was sent first; handle
  // tells which socket answered.
  EXPECT_EQ(set.receive_timeout(12345, from, buffer, &size, &handle), 4);
  EXPECT_EQ(std::string(buffer, 4), "to-a");
  EXPECT_EQ(handle, a.handle());
  size = sizeof(buffer);
  // A null handle pointer is accepted when the caller does not need the source socket.
  EXPECT_EQ(set.receive_timeout(0, from, buffer, &size, nullptr), 4);
  EXPECT_EQ(std::string(buffer, 4), "to-b");
  size = sizeof(buffer);
  EXPECT_EQ(set.receive_timeout(0, from, buffer, &size, &handle), 0);  // one 100 ms slice
  // An oversized length throws from the set as well, with a message naming the buffer.
  size = kMaxDatagram + 1;
  EXPECT_NE(ThrownMessage([&] { set.receive_timeout(0, from, buffer, &size, &handle); }).find("[receive_timeout] with [buffer="),
            std::string::npos);
  sender.close();
  a.close();
  b.close();
}

}  // namespace
