#pragma once
// The placeholder FPGA designs that stand in for the real bitstreams, which are not
// ours to ship. The build generates one per stored image (tools/fpga-images) and the
// simulated cameras recognise them, so every byte that a loader sends can be checked.
//
// Layout: a 64-byte header, then a deterministic body.
//   0  16 bytes  "QZSIM FPGA IMAGE"
//   16 40 bytes  image key, NUL-padded
//   56 4 bytes   image size in bytes, header included (little-endian)
//   60 2 bytes   FPGA version the design reports once running (little-endian)
//   62 2 bytes   layout version, 1
// Body byte i (i >= 64): at each multiple of 1024 the low and then the high byte of
// i / 1024 (so that a lost, repeated or reordered 1024-byte chunk shows), elsewhere
// a pseudo-random pattern of the key repeating every 4093 bytes.
//
// Plain C++ without dependencies: the image generator compiles this file too.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qzsim {

inline constexpr size_t kPlaceholderHeaderBytes = 64;
inline constexpr size_t kPlaceholderKeyBytes = 40;

struct PlaceholderImageInfo {
  std::string key;
  uint32_t bytes = 0;    // whole image
  uint16_t version = 0;  // reported in FPGA register 129 once running
};

// The placeholder image for a key; bytes below the header size are raised to it.
std::vector<uint8_t> MakePlaceholderImage(const std::string& key, uint16_t version, uint32_t bytes);

// True when the data starts like a placeholder image.
bool HasPlaceholderMagic(const uint8_t* data, size_t length);

// Reads the header; false when it is not a well-formed placeholder header.
bool ParsePlaceholderHeader(const uint8_t* data, size_t length, PlaceholderImageInfo* info);

// True when data holds at least info.bytes bytes and the first info.bytes of them
// are exactly the placeholder the header describes.
bool PlaceholderBodyIntact(const uint8_t* data, size_t length, const PlaceholderImageInfo& info);

}  // namespace qzsim
