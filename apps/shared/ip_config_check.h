#pragma once
// The camera's IP configuration as the network dialog reads and checks it.
// Addresses are parsed with inet_pton (a text it refuses shows as an empty
// control); Set takes only a usable unicast configuration.
#include <cstdint>
#include <optional>
#include <string>

namespace qz::app {

// A dotted IPv4 text of at most `capacity` bytes (terminator not needed) in host
// order; nothing for anything inet_pton refuses.
std::optional<uint32_t> ParseDottedAddress(const char* text, size_t capacity);
std::string DottedText(uint32_t hostOrder);

enum class IpConfigFault {
  None,
  BadAddress,    // 0.0.0.0, broadcast, multicast or reserved, loopback
  BadMask,       // 0.0.0.0 or not contiguous
  HostPart,      // the address equals its network or broadcast address
  BadGateway,    // outside the subnet, or itself not a host address
};

// 0.0.0.0 as gateway means "none" and is accepted.
IpConfigFault CheckCameraIpConfig(uint32_t address, uint32_t mask, uint32_t gateway);

}  // namespace qz::app
