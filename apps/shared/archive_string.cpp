/*
 * Converts between in-memory UTF-8 and the archive string form. On write, the UTF-8 becomes UTF-16
 * units, and each byte that is not part of a valid sequence is escaped as a low surrogate; then
 * the wide tag, a variable-width length and the units are emitted. On read, the length forms are
 * parsed and the bytes are taken in one piece. Wide units are decoded back to UTF-8; narrow bytes
 * are taken as UTF-8, or as GB18030 through iconv when they are not valid UTF-8. The escape and
 * its reverse let any byte string survive a round trip.
 */
#include "apps/shared/archive_string.h"

#include <iconv.h>

#include <vector>

namespace qz::app {
namespace {

constexpr uint8_t kLongLength8 = 0xFF;
// The 16-bit length form stops below 0xFFFE because that word in the same slot marks wide text.
constexpr uint16_t kWideTag = 0xFFFE;
constexpr uint16_t kLongLength16 = 0xFFFF;
constexpr uint32_t kLongLength32 = 0xFFFFFFFF;
constexpr char16_t kEscapeBase = 0xDC00;  // + a byte 0x80..0xFF that is not UTF-8

// Length of the valid UTF-8 sequence at text[i] and its code point; 0 when the
// bytes there are not one (overlong forms, surrogates and values past U+10FFFF
// included).
size_t DecodeUtf8(std::string_view text, size_t i, char32_t* cp) {
  const auto b0 = static_cast<uint8_t>(text[i]);
  if (b0 < 0x80) {
    *cp = b0;
    return 1;
  }
  size_t n = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  // The lead byte fixes how long the sequence is and the smallest code point that length may
  // carry. A continuation byte (10xxxxxx), or a byte of 0xF8 or above, is refused as a lead byte.
  if ((b0 & 0xE0) == 0xC0) {
    n = 2, value = b0 & 0x1F, minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3, value = b0 & 0x0F, minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4, value = b0 & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is refused, so nothing is read past the end.
  if (text.size() - i < n) return 0;
  for (size_t k = 1; k < n; ++k) {
    const auto b = static_cast<uint8_t>(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    value = (value << 6) | (b & 0x3F);
  }
  // Example: C0 80 decodes to 0 with two bytes, which is below the 0x80 minimum, so the overlong
  // form is refused. ED A0 80 gives 0xD800, a surrogate, and is refused too.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *cp = value;
  return n;
}

bool ValidUtf8(std::string_view text) {
  char32_t cp = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t n = DecodeUtf8(text, i, &cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

void AppendUtf8(std::string* out, char32_t cp) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Picks the shortest form. A length of 254 fits one byte; 300 gives FF 2C 01; 0xFFFE gives FF FF
// FF followed by 32 bits, because 0xFFFE in the 16-bit slot would be read as the wide tag.
void WriteLength(ArchiveWriter& out, uint64_t length) {
  if (length < kLongLength8) {
    out.U8(static_cast<uint8_t>(length));
    return;
  }
  out.U8(kLongLength8);
  if (length < kWideTag) {
    out.U16(static_cast<uint16_t>(length));
    return;
  }
  out.U16(kLongLength16);
  if (length < kLongLength32) {
    out.U32(static_cast<uint32_t>(length));
    return;
  }
  out.U32(kLongLength32);
  out.U64(length);
}

// The length forms after a first byte of 0xFF and a 16-bit word other than the tag.
bool ReadLongLength(ArchiveReader& in, uint16_t word, uint64_t* length) {
  if (word < kLongLength16) {
    *length = word;
    return true;
  }
  uint32_t dword = 0;
  if (!in.U32(&dword)) return false;
  if (dword < kLongLength32) {
    *length = dword;
    return true;
  }
  return in.U64(length);
}

// After a first byte of 0xFF, the word 0xFFFE marks wide text and the length forms start over from
// one byte. Any other word is either the 16-bit length itself or leads on to the longer forms.
bool ReadLength(ArchiveReader& in, uint64_t* length, bool* wide) {
  *wide = false;
  uint8_t byte = 0;
  if (!in.U8(&byte)) return false;
  if (byte < kLongLength8) {
    *length = byte;
    return true;
  }
  uint16_t word = 0;
  if (!in.U16(&word)) return false;
  if (word == kWideTag) {
    *wide = true;
    if (!in.U8(&byte)) return false;
    if (byte < kLongLength8) {
      *length = byte;
      return true;
    }
    if (!in.U16(&word)) return false;
  }
  return ReadLongLength(in, word, length);
}

// GB18030 to UTF-8; false when the bytes are not GB18030 either.
bool Gb18030ToUtf8(const uint8_t* bytes, size_t length, std::string* out) {
  iconv_t cd = iconv_open("UTF-8", "GB18030");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::vector<char> input(bytes, bytes + length);
  std::string result(length * 4 + 4, '\0');  // a GB18030 character never grows past 4 UTF-8 bytes
  char* src = input.data();
  size_t srcLeft = input.size();
  char* dst = result.data();
  size_t dstLeft = result.size();
  const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  // The conversion must use up every input byte. An invalid or incomplete sequence returns false,
  // and the caller then keeps the raw bytes.
  if (rc == static_cast<size_t>(-1) || srcLeft != 0) return false;
  result.resize(result.size() - dstLeft);
  *out = std::move(result);
  return true;
}

}  // namespace

std::u16string Utf8ToArchiveUtf16(std::string_view utf8) {
  std::u16string units;
  units.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    const size_t n = DecodeUtf8(utf8, i, &cp);
    if (n == 0) {
      // Only bytes 0x80 to 0xFF can reach this point, since DecodeUtf8 accepts every byte below
      // 0x80, so escapes fall in U+DC80..U+DCFF. They cannot clash with real characters, because
      // DecodeUtf8 refuses surrogates encoded in UTF-8.
      units.push_back(static_cast<char16_t>(kEscapeBase + static_cast<uint8_t>(utf8[i])));
      ++i;
      continue;
    }
    // A code point above U+FFFF becomes a surrogate pair. For U+1F600, subtracting 0x10000 leaves
    // 0xF600, which gives 0xD83D and 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(cp));
    }
    i += n;
  }
  return units;
}

std::string ArchiveUtf16ToUtf8(const char16_t* units, size_t count) {
  std::string out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const char16_t u = units[i];
    // A high surrogate followed by a low one rebuilds the code point. A lone high surrogate, or a
    // low one outside the escape range, becomes U+FFFD.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      AppendUtf8(&out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF) {
      out.push_back(static_cast<char>(u - kEscapeBase));  // a byte carried through
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      AppendUtf8(&out, 0xFFFD);
    } else {
      AppendUtf8(&out, u);
    }
  }
  return out;
}

std::string NarrowArchiveTextToUtf8(const uint8_t* bytes, size_t length) {
  std::string_view text(reinterpret_cast<const char*>(bytes), length);
  // Valid UTF-8 is taken as it is before GB18030 is tried, so ASCII and UTF-8 texts are never
  // converted.
  if (ValidUtf8(text)) return std::string(text);
  std::string converted;
  if (Gb18030ToUtf8(bytes, length, &converted)) return converted;
  return std::string(text);  // kept as the bytes they are
}

void WriteArchiveString(ArchiveWriter& out, std::string_view utf8) {
  const std::u16string units = Utf8ToArchiveUtf16(utf8);
  // The wide form is written even for empty text: "" writes FF FE FF 00, and "A" writes FF FE FF
  // 01 41 00.
  out.U8(kLongLength8);
  out.U16(kWideTag);
  WriteLength(out, units.size());
  for (char16_t u : units) out.U16(u);
}

bool ReadArchiveString(ArchiveReader& in, std::string* utf8) {
  uint64_t length = 0;
  bool wide = false;
  if (!ReadLength(in, &length, &wide)) return false;
  // This check runs before the byte count is formed, so at most 2 MiB is asked of the reader and
  // the doubling cannot overflow.
  if (length > kArchiveStringMaxLength) return false;
  const size_t bytes = static_cast<size_t>(length) * (wide ? 2 : 1);
  const uint8_t* data = nullptr;
  if (!in.Take(bytes, &data)) return false;
  if (!wide) {
    *utf8 = NarrowArchiveTextToUtf8(data, bytes);
    return true;
  }
  std::u16string units(static_cast<size_t>(length), u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  *utf8 = ArchiveUtf16ToUtf8(units.data(), units.size());
  return true;
}

}  // namespace qz::app
