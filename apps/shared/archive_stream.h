#pragma once
// The byte stream of the class library's archive format as the settings and
// project files use it: little-endian fixed-width numbers one after the other, no
// padding. The writer appends to memory (the file is written whole afterwards);
// the reader walks a byte span and refuses to read past its end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qz::app {

class ArchiveWriter {
 public:
  void U8(uint8_t value) { bytes_.push_back(value); }
  void U16(uint16_t value) { Put(value, 2); }
  void U32(uint32_t value) { Put(value, 4); }
  void U64(uint64_t value) { Put(value, 8); }
  void I32(int32_t value) { Put(static_cast<uint32_t>(value), 4); }
  void F64(double value);
  void Bytes(const void* data, size_t length);
  // A text in the archive string form (archive_string.h).
  void String(const std::string& utf8);

  const std::vector<uint8_t>& Data() const { return bytes_; }

 private:
  void Put(uint64_t value, int width);
  std::vector<uint8_t> bytes_;
};

class ArchiveReader {
 public:
  ArchiveReader(const uint8_t* data, size_t length) : data_(data), length_(length) {}
  explicit ArchiveReader(const std::vector<uint8_t>& bytes) : ArchiveReader(bytes.data(), bytes.size()) {}

  // Each read returns false, and consumes nothing, when too few bytes are left;
  // the output is then left as it was.
  bool U8(uint8_t* out);
  bool U16(uint16_t* out);
  bool U32(uint32_t* out);
  bool U64(uint64_t* out);
  bool I32(int32_t* out);
  bool F64(double* out);
  // length bytes, pointed to in place; false when fewer are left.
  bool Take(size_t length, const uint8_t** out);
  // A text in the archive string form (archive_string.h); a refused text
  // consumes nothing and leaves the output as it was.
  bool String(std::string* utf8);

  size_t Left() const { return length_ - position_; }
  size_t Position() const { return position_; }
  // True once any read was refused: the data ended, or a text could not be taken,
  // before the reader had all it asked for.
  bool Refused() const { return refused_; }

 private:
  bool Get(int width, uint64_t* out);
  const uint8_t* data_;
  size_t length_;
  size_t position_ = 0;
  bool refused_ = false;
};

}  // namespace qz::app
