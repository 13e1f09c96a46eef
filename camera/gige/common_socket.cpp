/*
 * Wraps Linux IPv4 sockets for the GigE side and turns hard failures into SocketException, whose
 * text starts with a bracketed operation tag. Each CommonSocket constructor, the copy constructor
 * included, raises a process-wide object count, and the destructor lowers it; the OS handle is
 * released only by close(). receive_timeout polls the one socket and hands each readable datagram
 * to ReceiveDatagram, which sorts it into a length, no datagram, or too long. Set waits use the
 * same function. send uses plain sendto until set_send_source stores an interface or address, and
 * then sends through sendmsg with an IP_PKTINFO control block.
 */
#include "camera/gige/common_socket.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace YQComponent {
namespace {

// Relaxed atomics are enough here: the count is only read as a number and guards no other data.
std::atomic<long> g_socketObjects{0};

}  // namespace

// Each CommonSocket constructor calls this, so the count rises once per object, copies included.
void InitSocketEnvironment() {
  // Linux needs no start-up; the count is kept because callers may ask for it.
  g_socketObjects.fetch_add(1, std::memory_order_relaxed);
}

long SocketObjectCount() { return g_socketObjects.load(std::memory_order_relaxed); }

// Gives two hex digits for each of at most the first 16 bytes, then "..." when more follow. For
// example, 20 bytes give 32 hex digits and "...", and 0 bytes give an empty text.
std::string DescribeBytes(const void* data, size_t length) {
  if (data == nullptr) return "(null)";
  const auto* bytes = static_cast<const unsigned char*>(data);
  const size_t shown = length < 16 ? length : 16;
  std::string text;
  // Two hex digits and the terminator fit in four bytes.
  char hex[4];
  for (size_t i = 0; i < shown; ++i) {
    std::snprintf(hex, sizeof(hex), "%02x", bytes[i]);
    text += hex;
  }
  if (shown < length) text += "...";
  return text;
}

// The pointer is printed with %p, so the message shows where the buffer lies, not what it holds.
// The size shown is -1 when the caller passed no size pointer.
void ThrowReceiveSizeLimit(const void* buffer, int size) {
  char where[32];
  std::snprintf(where, sizeof(where), "%p", buffer);
  throw SocketException("[receive_timeout] with [buffer=" + std::string(where) + "] [len=" +
                        std::to_string(size) + "] Data length higher then max buffer length (" +
                        std::to_string(kMaxDatagram) + ")");
}

// Non-blocking through MSG_DONTWAIT: it runs only after poll reported data, so a queue that is
// empty again returns kNoDatagram instead of stalling.
int ReceiveDatagram(int handle, SocketAddress& from, void* buffer, int size) {
  iovec io = {buffer, static_cast<size_t>(size)};
  msghdr msg = {};
  msg.msg_name = from.raw();
  msg.msg_namelen = SocketAddress::raw_size();
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  // MSG_TRUNC reports the datagram's real length, so one that did not fit is known
  // as such rather than handed on cut.
  ssize_t got;
  // EINTR restarts the call, because a signal is no receive failure.
  do {
    got = recvmsg(handle, &msg, MSG_TRUNC | MSG_DONTWAIT);
  } while (got < 0 && errno == EINTR);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return kNoDatagram;
  // A socket tied to its peer hears of an earlier datagram that found nobody
  // listening (ICMP port unreachable): that is no answer, and the wait goes on.
  if (got < 0 && errno == ECONNREFUSED) return kNoDatagram;
  if (got < 0) throw SocketException("[receive_timeout] Cannot receive");
  // With MSG_TRUNC, got is the datagram's full length. With size 12 and a 20-byte datagram, got is
  // 20 and the flag is set, so kDatagramTooLong comes back; the 12 bytes already written into
  // buffer are not reported.
  if ((msg.msg_flags & MSG_TRUNC) != 0 || got > size) return kDatagramTooLong;
  return static_cast<int>(got);
}

// Each object, copy or not, is matched by the one decrement in the destructor.
CommonSocket::CommonSocket(int type) : mType(type) { InitSocketEnvironment(); }

CommonSocket::CommonSocket(const CommonSocket& other)
    : mSocket(other.mSocket),
      mType(other.mType),
      mOpened(other.mOpened),
      mBound(other.mBound),
      mSourceIndex(other.mSourceIndex),
      mSourceAddress(other.mSourceAddress) {
  InitSocketEnvironment();
}

// Assignment leaves the count alone, because both objects already exist. The handle number is
// shared, not duplicated, and the drop counter stays this object's own.
CommonSocket& CommonSocket::operator=(const CommonSocket& other) {
  mSocket = other.mSocket;
  mType = other.mType;
  mOpened = other.mOpened;
  mBound = other.mBound;
  mSourceIndex = other.mSourceIndex;
  mSourceAddress = other.mSourceAddress;
  return *this;
}

// Lowers the count only; the handle stays open unless close() was called.
CommonSocket::~CommonSocket() { g_socketObjects.fetch_sub(1, std::memory_order_relaxed); }

// Does nothing while already open. A new socket starts unbound, and SOCK_CLOEXEC keeps the handle
// out of programs started through exec.
void CommonSocket::open() {
  if (mOpened) return;
  int s = ::socket(AF_INET, mType | SOCK_CLOEXEC, 0);
  if (s < 0) throw SocketException("[open] Cannot create socket");
  mSocket = s;
  mOpened = true;
  mBound = false;
}

// Resets every state field, the send source included, so a reopened socket sends with
// kernel-chosen sources again. On a closed object it only resets the fields.
void CommonSocket::close() {
  if (mOpened) ::close(mSocket);
  mSocket = -1;
  mOpened = false;
  mBound = false;
  mSourceIndex = 0;
  mSourceAddress = 0;
}

// Only this overload refuses a second bind. The any-address goes to the network-order overload
// through htonl.
int CommonSocket::bind(uint16_t port) {
  if (mBound) return -1;
  return bind(static_cast<uint32_t>(htonl(INADDR_ANY)), port);
}

// Opens the socket on demand. A failed bind leaves the socket open and unbound, and the system
// error is reduced to -1.
int CommonSocket::bind(uint32_t address, uint16_t port) {
  open();
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = address;
  if (::bind(mSocket, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) return -1;
  mBound = true;
  return 0;
}

int CommonSocket::bind(const char* address, uint16_t port) { return bind(ParseIpv4(address), port); }

int CommonSocket::set_reuseaddr() {
  int one = 1;
  return setsockopt(mSocket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) == 0 ? 0 : -1;
}

int CommonSocket::set_broadcast() {
  int one = 1;
  return setsockopt(mSocket, SOL_SOCKET, SO_BROADCAST, &one, sizeof(one)) == 0 ? 0 : -1;
}

// SO_RCVBUFFORCE needs the CAP_NET_ADMIN privilege and ignores the system maximum. Without that
// privilege, SO_RCVBUF is tried instead, and the kernel caps it at its configured maximum.
int CommonSocket::set_receive_buffer(int) {
  int bytes = kStreamReceiveBuffer;
  if (setsockopt(mSocket, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof(bytes)) == 0) return 0;
  return setsockopt(mSocket, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes)) == 0 ? 0 : -1;
}

int CommonSocket::receive_buffer_size() const {
  int bytes = 0;
  socklen_t length = sizeof(bytes);
  return getsockopt(mSocket, SOL_SOCKET, SO_RCVBUF, &bytes, &length) == 0 ? bytes : -1;
}

// IP_PMTUDISC_DO sets the don't-fragment bit: a datagram larger than the path MTU fails instead of
// being split.
int CommonSocket::set_dontfragment() {
  int mode = IP_PMTUDISC_DO;
  return setsockopt(mSocket, IPPROTO_IP, IP_MTU_DISCOVER, &mode, sizeof(mode)) == 0 ? 0 : -1;
}

// The length excludes the terminator and stops at IFNAMSIZ-1 characters, the longest name the
// kernel accepts.
int CommonSocket::set_bind_to_device(const char* interfaceName) {
  if (interfaceName == nullptr) return -1;
  const socklen_t length = static_cast<socklen_t>(strnlen(interfaceName, IFNAMSIZ - 1));
  return setsockopt(mSocket, SOL_SOCKET, SO_BINDTODEVICE, interfaceName, length) == 0 ? 0 : -1;
}

// Only stores the two values; send reads them and picks its sendmsg branch when either is nonzero.
void CommonSocket::set_send_source(uint32_t interfaceIndex, uint32_t address) {
  mSourceIndex = interfaceIndex;
  mSourceAddress = address;
}

SocketAddress& CommonSocket::get_address(SocketAddress& out) {
  socklen_t length = SocketAddress::raw_size();
  if (getsockname(mSocket, out.raw(), &length) != 0) {
    throw SocketException("[get_address] getsockname() error");
  }
  return out;
}

// Unlike bind, this does not open the socket on demand: it returns -1 while the socket is closed.
int CommonSocket::connect(uint32_t address, uint16_t port) {
  if (!mOpened) return -1;
  sockaddr_in a = {};
  // An AF_UNSPEC address is how connect dissolves an existing tie on a datagram socket.
  if (address == 0) {
    a.sin_family = AF_UNSPEC;
  } else {
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = address;
  }
  int result;
  do {
    result = ::connect(mSocket, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  } while (result != 0 && errno == EINTR);
  // An untie that the system answers with EAFNOSUPPORT is still reported as done.
  return result == 0 || (address == 0 && errno == EAFNOSUPPORT) ? 0 : -1;
}

// Opens the socket on demand. The prefix is built first so that every throw below names the
// destination and the port.
int CommonSocket::send(uint16_t port, const void* data, size_t length, const char* address) {
  open();
  const std::string where = std::string("[send] with [ip=") + (address ? address : "") +
                            "] [port=" + std::to_string(port) + "] ";
  if (length > static_cast<size_t>(kMaxDatagram)) {
    throw SocketException(where + "[len=" + std::to_string(length) +
                          "] Data length higher then max buffer len (" +
                          std::to_string(kMaxDatagram) + ")");
  }
  SocketAddress to(port, address);
  ssize_t sent;
  // Both values zero means no source was set, so the kernel picks the interface and the source
  // address.
  if (mSourceIndex == 0 && mSourceAddress == 0) {
    sent = ::sendto(mSocket, data, length, MSG_NOSIGNAL, to.raw(), SocketAddress::raw_size());
    // On a socket tied to its peer, an earlier datagram's "nobody listening" is
    // reported by the next send instead of sending; this datagram still goes.
    if (sent < 0 && errno == ECONNREFUSED) {
      sent = ::sendto(mSocket, data, length, MSG_NOSIGNAL, to.raw(), SocketAddress::raw_size());
    }
  } else {
    iovec io = {const_cast<void*>(data), length};
    // CMSG_SPACE leaves room for one in_pktinfo with its padding. The buffer is zero-filled and
    // aligned as a cmsghdr so that CMSG_FIRSTHDR and CMSG_DATA can work on it.
    alignas(cmsghdr) uint8_t control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr msg = {};
    msg.msg_name = to.raw();
    msg.msg_namelen = SocketAddress::raw_size();
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof(control);
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info = {};
    // ipi_ifindex picks the outgoing interface, and ipi_spec_dst gives the source address written
    // into the packet.
    info.ipi_ifindex = static_cast<int>(mSourceIndex);
    info.ipi_spec_dst.s_addr = mSourceAddress;
    std::memcpy(CMSG_DATA(c), &info, sizeof(info));
    sent = ::sendmsg(mSocket, &msg, MSG_NOSIGNAL);
  }
  if (sent < 0) {
    throw SocketException(where + "[data=" + DescribeBytes(data, length) + "] [len=" +
                          std::to_string(length) + "] Cannot send");
  }
  // A datagram socket sends all or nothing, so on success sent equals length.
  return static_cast<int>(sent);
}

// Both checks throw instead of returning, because an unopened or unbound socket could never
// receive.
int CommonSocket::receive_timeout(int timeoutMs, SocketAddress& from, void* buffer, int* size) {
  if (!mOpened) throw SocketException("[receive_timeout] Not open");
  if (!mBound) throw SocketException("[receive_timeout] Make the socket listening before receiving");
  // *size must lie in 0..kMaxDatagram. A null pointer, a negative size or a larger size throws
  // before any wait.
  if (size == nullptr || *size > kMaxDatagram || *size < 0) {
    ThrowReceiveSizeLimit(buffer, size ? *size : -1);
  }
  // Datagrams that do not fit are dropped (and counted) while the wait goes on: one
  // over-long datagram from anyone must not fail the wait for the one expected.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    // The remaining time is worked out again each round, so skipped datagrams do not lengthen the
    // total wait. With 300 ms and an over-long datagram at 100 ms, the next poll gets about 200
    // ms.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd p = {mSocket, POLLIN, 0};
    const int ready = ::poll(&p, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) throw SocketException("[receive_timeout] select() return SOCKET_ERROR");
    // Nothing became readable before end.
    if (ready == 0) return 0;
    const int got = ReceiveDatagram(mSocket, from, buffer, *size);
    if (got >= 0) {
      *size = got;
      return got;
    }
    // Only datagrams that were taken and thrown away are counted. kNoDatagram, from an emptied
    // queue or an ICMP refusal, is not.
    if (got == kDatagramTooLong) mOversizeDrops.fetch_add(1, std::memory_order_relaxed);
    // Checked after every skipped datagram, so a steady flow of unwanted datagrams cannot keep the
    // loop running past end.
    if (std::chrono::steady_clock::now() >= end) return 0;
  }
}

UDP::UDP() : CommonSocket(SOCK_DGRAM) {}

}  // namespace YQComponent
