/*
 * Converts between dotted IPv4 text and network-order 32-bit addresses, and fills the sockaddr_in
 * inside SocketAddress, storing the port in network order.
 */
#include "camera/gige/socket_address.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

namespace YQComponent {

uint32_t ParseIpv4(const char* text) {
  if (text == nullptr) return INADDR_NONE;
  return inet_addr(text);
}

std::string FormatIpv4(uint32_t address) {
  unsigned char b[4];
  std::memcpy(b, &address, 4);
  char text[16];
  std::snprintf(text, sizeof(text), "%hhu.%hhu.%hhu.%hhu", b[0], b[1], b[2], b[3]);
  return text;
}

SocketAddress::SocketAddress() : SocketAddress(0, "0.0.0.0") {}

SocketAddress::SocketAddress(uint16_t port, const char* text) {
  std::memset(&mAddr, 0, sizeof(mAddr));
  mAddr.sin_family = AF_INET;
  mAddr.sin_port = htons(port);
  mAddr.sin_addr.s_addr = ParseIpv4(text);
}

SocketAddress::SocketAddress(uint32_t address, uint16_t port)
    : SocketAddress(port, FormatIpv4(address).c_str()) {}

std::string SocketAddress::to_string() const { return FormatIpv4(mAddr.sin_addr.s_addr); }

std::string SocketAddress::set_ip(const char* text) {
  mAddr.sin_addr.s_addr = ParseIpv4(text);
  return to_string();
}

std::string SocketAddress::set_ip(uint32_t address) {
  mAddr.sin_addr.s_addr = address;
  return to_string();
}

}  // namespace YQComponent
