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
  int set_dontfragment();
  // Restricts the socket to one interface: a per-adapter socket bound to 0.0.0.0
  // then receives broadcast replies on that adapter only.
  int set_bind_to_device(const char* interfaceName);

  SocketAddress& get_address(SocketAddress& out);

  // Returns the bytes sent; throws on failure or when length exceeds kMaxDatagram.
  int send(uint16_t port, const void* data, size_t length, const char* address);
  // Waits up to timeoutMs for one datagram: its length (also in *size), 0 on time-out.
  // A datagram longer than *size throws instead of arriving cut.
  int receive_timeout(int timeoutMs, SocketAddress& from, void* buffer, int* size);

  int handle() const { return mSocket; }
  bool is_open() const { return mOpened; }
  bool is_bound() const { return mBound; }

 protected:
  CommonSocket(int type);
  CommonSocket(const CommonSocket& other);
  CommonSocket& operator=(const CommonSocket& other) = default;

  int mSocket = -1;
  int mType;
  bool mOpened = false;
  bool mBound = false;
};

class UDP : public CommonSocket {
 public:
  UDP();
  UDP(const UDP& other) = default;
  UDP& operator=(const UDP& other) = default;
  ~UDP() override = default;
};

// Receives one datagram from a socket that poll() reported readable: shared by the
// single-socket and set waits. Throws "[receive_timeout] Cannot receive".
int ReceiveDatagram(int handle, SocketAddress& from, void* buffer, int size);
// The bounded text shown for a binary buffer in messages: up to 16 bytes in hex.
std::string DescribeBytes(const void* data, size_t length);
// The size-limit message of the receive calls.
[[noreturn]] void ThrowReceiveSizeLimit(const void* buffer, int size);

}  // namespace YQComponent
