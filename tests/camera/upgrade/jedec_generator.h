#pragma once
// Generates MachXO2 JEDEC fuse files for tests, together with the bytes a reader
// must get from them: fuse rows of 128 binary digits (the first digit the most
// significant bit of the row's first byte), an 'E' feature row of 64 digits and the
// 16 feature-bit digits on the line after it, both written last digit first.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/camera/upgrade/package_builder.h"

namespace qzt {

using JedecPage = std::array<uint8_t, 16>;

struct JedecSpec {
  std::string deviceName = "LCMXO2-1200HC";  // empty: no device name note
  uint32_t rows = 8;
  uint32_t seed = 1;
  std::array<uint8_t, 8> featureRow = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  std::array<uint8_t, 2> featureBits = {0x60, 0x04};
  bool feature = true;
  bool crlf = true;
  bool etx = true;
};

struct Jedec {
  std::string text;
  std::vector<JedecPage> rows;  // every fuse row as 16 bytes, in file order
};

inline std::string RowText(const JedecPage& page) {
  std::string s;
  for (uint8_t b : page) {
    for (int bit = 7; bit >= 0; --bit) s += ((b >> bit) & 1) ? '1' : '0';
  }
  return s;
}

// The digits of n bytes as the file writes a feature field: reading them from the
// last to the first gives byte 0 most significant bit first, then byte 1, ...
template <size_t N>
std::string ReversedBitsText(const std::array<uint8_t, N>& bytes) {
  std::string s(8 * N, '0');
  for (size_t k = 0; k < N; ++k) {
    for (size_t i = 0; i < 8; ++i) {
      if ((bytes[k] >> (7 - i)) & 1) s[8 * N - 1 - 8 * k - i] = '1';
    }
  }
  return s;
}

inline Jedec MakeJedec(const JedecSpec& spec) {
  const std::string nl = spec.crlf ? "\r\n" : "\n";
  Jedec j;
  j.text = std::string("\x02") + "*" + nl;
  j.text += "NOTE Diamond generated file*" + nl;
  if (!spec.deviceName.empty()) j.text += "NOTE DEVICE NAME:\t" + spec.deviceName + "-4SG32*" + nl;
  j.text += "QF" + std::to_string(spec.rows * 128) + "*" + nl;
  j.text += "G0*" + nl + "F0*" + nl + "L000000" + nl;
  const std::vector<uint8_t> bytes = PatternBytes(size_t{spec.rows} * 16, spec.seed);
  for (uint32_t r = 0; r < spec.rows; ++r) {
    JedecPage page;
    for (size_t i = 0; i < 16; ++i) page[i] = bytes[r * 16 + i];
    j.rows.push_back(page);
    j.text += RowText(page) + nl;
  }
  j.text += "*" + nl;
  if (spec.feature) {
    j.text += "NOTE FEATURE_ROW*" + nl;
    j.text += "E" + ReversedBitsText(spec.featureRow) + nl;
    j.text += ReversedBitsText(spec.featureBits) + "*" + nl;
  }
  j.text += "C1234*" + nl;
  if (spec.etx) j.text += std::string("\x03") + "0000" + nl;
  return j;
}

inline std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace qzt
