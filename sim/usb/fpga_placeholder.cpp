/*
 * Builds and checks the placeholder FPGA images. MakePlaceholderImage writes the header fields,
 * then fills the body from a pattern seeded by the key. ParsePlaceholderHeader checks the magic,
 * layout version, key padding and size before it fills an info record. PlaceholderBodyIntact
 * parses the header again and requires it to match the given info. It then rebuilds every body
 * byte with the same Pattern and BodyByte the writer used, so writer and checker agree only while
 * both use these helpers.
 */
#include "sim/usb/fpga_placeholder.h"

#include <algorithm>
#include <cstring>

namespace qzsim {
namespace {

constexpr char kMagic[16] = {'Q', 'Z', 'S', 'I', 'M', ' ', 'F', 'P',
                             'G', 'A', ' ', 'I', 'M', 'A', 'G', 'E'};
constexpr uint16_t kLayoutVersion = 1;
constexpr size_t kPatternPeriod = 4093;  // prime: never lines up with the 1024-byte chunks
constexpr size_t kChunkBytes = 1024;

// Maps the key to a non-zero 32-bit seed. A zero hash is replaced by 1 because the xorshift steps
// in Pattern keep a zero state at zero, which would make every pattern byte 0.
uint32_t KeySeed(const std::string& key) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (unsigned char c : key) {
    h ^= c;
    h *= 16777619u;
  }
  return h == 0 ? 1 : h;
}

// One period of the body pattern: 4093 bytes, each the top byte of the next xorshift32 state.
// Equal keys therefore always give equal patterns.
std::vector<uint8_t> Pattern(const std::string& key) {
  std::vector<uint8_t> pattern(kPatternPeriod);
  uint32_t x = KeySeed(key);
  for (uint8_t& b : pattern) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x >> 24);
  }
  return pattern;
}

// Example: i = 2048 gives 2 (chunk 2, low byte) and i = 2049 gives 0 (the high byte of 2). i =
// 5000 sits at offset 904 in its chunk, so it takes pattern[5000 % 4093] = pattern[907].
uint8_t BodyByte(const std::vector<uint8_t>& pattern, size_t i) {
  switch (i % kChunkBytes) {
    case 0:
      return static_cast<uint8_t>((i / kChunkBytes) & 0xFF);
    case 1:
      return static_cast<uint8_t>(((i / kChunkBytes) >> 8) & 0xFF);
    default:
      return pattern[i % kPatternPeriod];
  }
}

void PutLe(uint8_t* p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetLe(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint32_t{p[i]} << (8 * i);
  return v;
}

}  // namespace

std::vector<uint8_t> MakePlaceholderImage(const std::string& key, uint16_t version, uint32_t bytes) {
  // A requested size below 64 is raised to the header size, so the image always has room for its
  // header. The size field then records the raised value.
  const size_t size = std::max<size_t>(bytes, kPlaceholderHeaderBytes);
  std::vector<uint8_t> image(size);
  std::memcpy(image.data(), kMagic, sizeof(kMagic));
  // Keys longer than the 40-byte field are cut. A shorter key leaves the rest of the field zero
  // from the vector's zero fill, which is the NUL padding the parser demands.
  std::memcpy(image.data() + 16, key.data(), std::min(key.size(), kPlaceholderKeyBytes));
  PutLe(image.data() + 56, static_cast<uint32_t>(size), 4);
  PutLe(image.data() + 60, version, 2);
  PutLe(image.data() + 62, kLayoutVersion, 2);
  const std::vector<uint8_t> pattern = Pattern(key);
  for (size_t i = kPlaceholderHeaderBytes; i < size; ++i) image[i] = BodyByte(pattern, i);
  return image;
}

bool HasPlaceholderMagic(const uint8_t* data, size_t length) {
  return data != nullptr && length >= sizeof(kMagic) && std::memcmp(data, kMagic, sizeof(kMagic)) == 0;
}

bool ParsePlaceholderHeader(const uint8_t* data, size_t length, PlaceholderImageInfo* info) {
  // A null info, a buffer shorter than the header or a missing magic each reject before any field
  // is read.
  if (info == nullptr || length < kPlaceholderHeaderBytes || !HasPlaceholderMagic(data, length)) {
    return false;
  }
  if (GetLe(data + 62, 2) != kLayoutVersion) return false;
  const char* key = reinterpret_cast<const char*>(data + 16);
  const size_t keyLength = strnlen(key, kPlaceholderKeyBytes);
  // The key is NUL-padded to its field: nothing may follow its end.
  for (size_t i = keyLength; i < kPlaceholderKeyBytes; ++i) {
    if (data[16 + i] != 0) return false;
  }
  const uint32_t bytes = GetLe(data + 56, 4);
  // Sizes larger than the buffer pass here; PlaceholderBodyIntact is the one that checks the
  // length.
  if (bytes < kPlaceholderHeaderBytes) return false;
  info->key.assign(key, keyLength);
  info->bytes = bytes;
  info->version = static_cast<uint16_t>(GetLe(data + 60, 2));
  return true;
}

bool PlaceholderBodyIntact(const uint8_t* data, size_t length, const PlaceholderImageInfo& info) {
  // The header must agree with info in key, size and version, so a caller checks for one specific
  // image and not just any well-formed one.
  if (data == nullptr || info.bytes < kPlaceholderHeaderBytes || length < info.bytes) return false;
  PlaceholderImageInfo header;
  if (!ParsePlaceholderHeader(data, length, &header) || header.key != info.key ||
      header.bytes != info.bytes || header.version != info.version) {
    return false;
  }
  const std::vector<uint8_t> pattern = Pattern(info.key);
  for (size_t i = kPlaceholderHeaderBytes; i < info.bytes; ++i) {
    if (data[i] != BodyByte(pattern, i)) return false;
  }
  return true;
}

}  // namespace qzsim
