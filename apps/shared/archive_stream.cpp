/*
 * Encodes and decodes the archive byte stream. The writer appends each number's bytes, lowest
 * first, to a growing vector. The reader rebuilds numbers from a span, moving a position forward
 * and setting a refused flag that stays set once a read would run past the end. Texts go to the
 * archive string code in both directions, and the reader's String rewinds the position when that
 * code refuses.
 */
#include "apps/shared/archive_stream.h"

#include <cstring>

#include "apps/shared/archive_string.h"

namespace qz::app {

void ArchiveWriter::Put(uint64_t value, int width) {
  // Only the low width bytes are kept, lowest first, so Put(0x1234, 2) writes 34 12.
  for (int i = 0; i < width; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void ArchiveWriter::F64(double value) {
  uint64_t bits = 0;
  static_assert(sizeof(bits) == sizeof(value));
  std::memcpy(&bits, &value, sizeof(bits));
  Put(bits, 8);
}

void ArchiveWriter::Bytes(const void* data, size_t length) {
  const auto* p = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + length);
}

void ArchiveWriter::String(const std::string& utf8) { WriteArchiveString(*this, utf8); }

bool ArchiveReader::Get(int width, uint64_t* out) {
  if (Left() < static_cast<size_t>(width)) {
    refused_ = true;
    return false;
  }
  uint64_t value = 0;
  for (int i = 0; i < width; ++i) value |= static_cast<uint64_t>(data_[position_ + i]) << (8 * i);
  position_ += static_cast<size_t>(width);
  *out = value;
  return true;
}

bool ArchiveReader::U8(uint8_t* out) {
  uint64_t v = 0;
  if (!Get(1, &v)) return false;
  *out = static_cast<uint8_t>(v);
  return true;
}

bool ArchiveReader::U16(uint16_t* out) {
  uint64_t v = 0;
  if (!Get(2, &v)) return false;
  *out = static_cast<uint16_t>(v);
  return true;
}

bool ArchiveReader::U32(uint32_t* out) {
  uint64_t v = 0;
  if (!Get(4, &v)) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

bool ArchiveReader::U64(uint64_t* out) { return Get(8, out); }

bool ArchiveReader::I32(int32_t* out) {
  uint64_t v = 0;
  if (!Get(4, &v)) return false;
  *out = static_cast<int32_t>(static_cast<uint32_t>(v));
  return true;
}

bool ArchiveReader::F64(double* out) {
  uint64_t bits = 0;
  if (!Get(8, &bits)) return false;
  std::memcpy(out, &bits, sizeof(bits));
  return true;
}

bool ArchiveReader::Take(size_t length, const uint8_t** out) {
  if (Left() < length) {
    refused_ = true;
    return false;
  }
  *out = data_ + position_;
  position_ += length;
  return true;
}

bool ArchiveReader::String(std::string* utf8) {
  const size_t start = position_;
  if (ReadArchiveString(*this, utf8)) return true;
  position_ = start;  // a refused text leaves the reader where it was
  // The flag is set here as well, because the string code can refuse on its own checks (a length
  // above the maximum) without any read running short.
  refused_ = true;
  return false;
}

}  // namespace qz::app
