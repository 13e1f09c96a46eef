#pragma once
// An IPv4 UDP endpoint, laid out exactly as the stack's sockaddr_in so it can be
// handed to the socket calls as it stands.
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <string>

namespace YQComponent {

class SocketAddress {
 public:
  // 0.0.0.0, port 0.
  SocketAddress();
  // Port in host order; the address text is parsed like inet_addr, so text that is
  // not an address gives 255.255.255.255.
  SocketAddress(uint16_t port, const char* text);
  // Address as a 32-bit value in network byte order.
  SocketAddress(uint32_t address, uint16_t port);

  // "a.b.c.d", first octet first.
  std::string to_string() const;
  // Replace the address, keep the port; return the new address as text.
  std::string set_ip(const char* text);
  std::string set_ip(uint32_t address);

  uint32_t ip() const { return mAddr.sin_addr.s_addr; }  // network order
  uint16_t port() const { return ntohs(mAddr.sin_port); }
  void set_port(uint16_t port) { mAddr.sin_port = htons(port); }

  sockaddr* raw() { return reinterpret_cast<sockaddr*>(&mAddr); }
  const sockaddr* raw() const { return reinterpret_cast<const sockaddr*>(&mAddr); }
  static constexpr socklen_t raw_size() { return sizeof(sockaddr_in); }

  bool operator==(const SocketAddress& o) const { return ip() == o.ip() && port() == o.port(); }

 private:
  sockaddr_in mAddr;
};
static_assert(sizeof(SocketAddress) == 16);

// inet_addr as the component uses it: INADDR_NONE for text that does not parse.
uint32_t ParseIpv4(const char* text);
// "a.b.c.d" of a network-order address.
std::string FormatIpv4(uint32_t address);

}  // namespace YQComponent
