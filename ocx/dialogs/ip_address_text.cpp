/*
 * Converts between dotted IPv4 text and host-order numbers, and formats six MAC bytes as
 * colon-separated upper-case hex. Parsing copies at most INET_ADDRSTRLEN - 1 bytes into a zeroed
 * buffer before inet_pton, so the text always ends in a zero.
 */
#include "ocx/dialogs/ip_address_text.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

namespace qzocx {

std::optional<uint32_t> ParseIpv4Text(const char* text, size_t fieldBytes) {
  if (text == nullptr) return std::nullopt;
  char bounded[INET_ADDRSTRLEN] = {};
  const size_t length = strnlen(text, fieldBytes);
  // Text of 16 or more bytes is refused, since the buffer needs room for its terminator.
  if (length >= sizeof(bounded)) return std::nullopt;
  std::memcpy(bounded, text, length);
  in_addr address{};
  if (inet_pton(AF_INET, bounded, &address) != 1) return std::nullopt;
  return ntohl(address.s_addr);
}

std::string FormatIpv4(uint32_t address) {
  char text[INET_ADDRSTRLEN];
  std::snprintf(text, sizeof(text), "%hhu.%hhu.%hhu.%hhu", static_cast<unsigned char>(address >> 24),
                static_cast<unsigned char>(address >> 16), static_cast<unsigned char>(address >> 8),
                static_cast<unsigned char>(address));
  return text;
}

std::string FormatMac(const uint8_t mac[6]) {
  char text[18];
  std::snprintf(text, sizeof(text), "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4],
                mac[5]);
  return text;
}

}  // namespace qzocx
