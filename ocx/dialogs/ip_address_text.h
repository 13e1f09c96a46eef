#pragma once
// Addresses of the GigE page arrive as dotted texts in fixed 16-byte fields of the
// camera's network record and are shown in address fields; the write-back goes the
// other way.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace qzocx {

// The address a dotted text names, in host order; nullopt for a text inet_pton
// refuses (empty, a name, a number out of range, trailing bytes). Reads at most
// fieldBytes bytes, so a field without its terminating zero is safe.
std::optional<uint32_t> ParseIpv4Text(const char* text, size_t fieldBytes);

// "%hhu.%hhu.%hhu.%hhu" of a host-order address.
std::string FormatIpv4(uint32_t address);

// "%02X:%02X:%02X:%02X:%02X:%02X".
std::string FormatMac(const uint8_t mac[6]);

}  // namespace qzocx
