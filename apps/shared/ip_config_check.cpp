/*
 * Parses and prints dotted IPv4 texts in host byte order, and checks a camera's address, mask and
 * gateway together, returning the first fault it finds.
 */
#include "apps/shared/ip_config_check.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

namespace qz::app {

std::optional<uint32_t> ParseDottedAddress(const char* text, size_t capacity) {
  if (text == nullptr) return std::nullopt;
  char buffer[64];
  const size_t n = strnlen(text, capacity);
  // An empty text, or one of 64 bytes or more, is refused before inet_pton sees it.
  if (n == 0 || n >= sizeof(buffer)) return std::nullopt;
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  in_addr address{};
  if (inet_pton(AF_INET, buffer, &address) != 1) return std::nullopt;
  return ntohl(address.s_addr);
}

std::string DottedText(uint32_t a) {
  char text[16];
  std::snprintf(text, sizeof(text), "%u.%u.%u.%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
  return text;
}

namespace {

bool HostAddress(uint32_t a) {
  const uint32_t first = a >> 24;
  if (a == 0 || a == 0xFFFFFFFFu) return false;
  if (first == 0 || first == 127) return false;  // "this network" and loopback
  if (first >= 224) return false;                // multicast and reserved
  return true;
}

// The host bits ~m must be a run of low ones. For 0xFFFFFF00, ~m is 0xFF and ~m + 1 is 0x100,
// which share no bit; 0xFFFF00FF gives 0xFF00 and fails.
bool ContiguousMask(uint32_t m) { return m != 0 && ((~m) & (~m + 1)) == 0; }

}  // namespace

IpConfigFault CheckCameraIpConfig(uint32_t address, uint32_t mask, uint32_t gateway) {
  if (!HostAddress(address)) return IpConfigFault::BadAddress;
  if (!ContiguousMask(mask)) return IpConfigFault::BadMask;
  const uint32_t network = address & mask;
  const uint32_t broadcast = network | ~mask;
  // With a /31 or /32 mask every address is its own network or broadcast address, so such a mask
  // always ends in HostPart.
  if (address == network || address == broadcast) return IpConfigFault::HostPart;
  if (gateway != 0) {
    if (!HostAddress(gateway) || (gateway & mask) != network || gateway == network || gateway == broadcast) {
      return IpConfigFault::BadGateway;
    }
  }
  return IpConfigFault::None;
}

}  // namespace qz::app
