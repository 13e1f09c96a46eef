#pragma once
// IPv4 datagram sockets of the GigE side. The only component of the stack that
// throws: hard failures raise YQComponent::SocketException, option failures return -1.
//
// A socket object does not own its OS socket in the C++ sense: copies share the
// handle (a SocketSet keeps copies) and the destructor does not close it. Every
// owner calls close() itself on its normal and exception paths.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "camera/gige/socket_address.h"
#include "camera/gige/socket_exception.h"

namespace YQComponent {

// Largest datagram the component sends or receives into.
constexpr int kMaxDatagram = 65536;
// Receive buffer asked for stream sockets, so whole frames can queue in the stack.
constexpr int kStreamReceiveBuffer = 10 * 1024 * 1024;

// Raises the process-wide count of socket objects (nothing else to start on Linux).
void InitSocketEnvironment();
// Live socket objects in the process.
long SocketObjectCount();

class CommonSocket {
 public:
  virtual ~CommonSocket();
  // Bind to 0.0.0.0:port; -1 at once when already bound.
  virtual int bind(uint16_t port);
  // Bind to a network-order address; no already-bound test.
  virtual int bind(uint32_t address, uint16_t port);
  virtual int bind(const char* address, uint16_t port);

  void open();
  void close();

  int set_reuseaddr();
  int set_broadcast();
  // Always asks for kStreamReceiveBuffer, whatever is passed; tries the privileged
  // form first so the request is not capped by the system default maximum.
  int set_receive_buffer(int ignored = 0);
  // The receive buffer the system actually gave the socket, in bytes (Linux counts
  // its own bookkeeping in: twice what was set); -1 when it cannot be read.
  int receive_buffer_size() const;
  int set_dontfragment();
  // Restricts the socket to one interface: a per-adapter socket bound to 0.0.0.0
  // then receives broadcast replies on that adapter only.
  int set_bind_to_device(const char* interfaceName);
  // Every later send leaves through this interface with this source address
  // (IP_PKTINFO): a socket bound to 0.0.0.0 would otherwise let the kernel pick the
  // source, which for a broadcast may be another adapter's address, and the answer
  // would go there. Index 0 and address 0 send as the kernel chooses again.
  void set_send_source(uint32_t interfaceIndex, uint32_t address);

  SocketAddress& get_address(SocketAddress& out);

  // Ties the socket to one peer (network-order address, port): the kernel then drops
  // datagrams from any other sender before they are queued, so they cost no wait of
  // ours and no room in the receive buffer. Address 0 unties it again (and lets a
  // later tie choose its source address anew). -1 when the system refuses.
  int connect(uint32_t address, uint16_t port);

  // Returns the bytes sent; throws on failure or when length exceeds kMaxDatagram.
  int send(uint16_t port, const void* data, size_t length, const char* address);
  // Waits up to timeoutMs for one datagram: its length (also in *size), 0 on time-out.
  // A datagram longer than *size is dropped and counted, and the wait goes on.
  int receive_timeout(int timeoutMs, SocketAddress& from, void* buffer, int* size);
  // Datagrams this object's receives dropped because they were longer than the buffer.
  uint64_t oversize_drops() const { return mOversizeDrops.load(std::memory_order_relaxed); }

  int handle() const { return mSocket; }
  bool is_open() const { return mOpened; }
  bool is_bound() const { return mBound; }

 protected:
  CommonSocket(int type);
  CommonSocket(const CommonSocket& other);
  CommonSocket& operator=(const CommonSocket& other);

  int mSocket = -1;
  int mType;
  bool mOpened = false;
  bool mBound = false;
  uint32_t mSourceIndex = 0;
  uint32_t mSourceAddress = 0;  // network order
  std::atomic<uint64_t> mOversizeDrops{0};
};

class UDP : public CommonSocket {
 public:
  UDP();
  UDP(const UDP& other) = default;
  UDP& operator=(const UDP& other) = default;
  ~UDP() override = default;
};

// Results of ReceiveDatagram besides a length.
constexpr int kNoDatagram = -1;       // nothing was queued after all
constexpr int kDatagramTooLong = -2;  // one datagram was taken and thrown away: it did not fit
// Receives one datagram from a socket that poll() reported readable: shared by the
// single-socket and set waits. Throws "[receive_timeout] Cannot receive" for a
// failure of the socket itself.
int ReceiveDatagram(int handle, SocketAddress& from, void* buffer, int size);
// The bounded text shown for a binary buffer in messages: up to 16 bytes in hex.
std::string DescribeBytes(const void* data, size_t length);
// The size-limit message of the receive calls.
[[noreturn]] void ThrowReceiveSizeLimit(const void* buffer, int size);

}  // namespace YQComponent
