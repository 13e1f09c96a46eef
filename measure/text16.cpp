/*
 * Converts text between UTF-8 and UTF-16 and handles zero-terminated text in fixed char16_t
 * fields. Malformed input in either direction becomes U+FFFD rather than failing. Fixed3 formats a
 * number with three decimals as UTF-16.
 */
#include "measure/text16.h"

#include <cstdio>
#include <cstring>

namespace qz::measure {

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
    }
    if (len > 1) {
      if (i + len > s.size()) {
        len = 1;
      } else {
        // Keeps the lead byte's payload bits: the mask is 0x1F for two bytes, 0x0F for three and
        // 0x07 for four. For example, C3 A9 gives (3 << 6) | 0x29 = U+00E9.
        cp = c & (0x7F >> len);
        for (size_t k = 1; k < len; ++k) {
          const unsigned char t = static_cast<unsigned char>(s[i + k]);
          // A missing continuation yields U+FFFD for the lead byte alone, and the next byte is
          // examined afresh.
          if ((t & 0xC0) != 0x80) {
            cp = 0xFFFD;
            len = 1;
            break;
          }
          cp = (cp << 6) | (t & 0x3F);
        }
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
      }
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      // Code points above the basic plane become a surrogate pair. For example, U+1F600 leaves
      // 0xF600, giving 0xD83D then 0xDE00.
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += len;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

size_t Length16(const char16_t* text, size_t cap) {
  size_t n = 0;
  while (n < cap && text[n] != 0) ++n;
  return n;
}

void CopyText16(char16_t* dst, size_t cap, std::u16string_view src) {
  if (cap == 0) return;
  // At most cap - 1 characters are copied. For example, cap 4 and "abcdef" store "abc" and a zero.
  const size_t n = src.size() < cap - 1 ? src.size() : cap - 1;
  std::memcpy(dst, src.data(), n * sizeof(char16_t));
  std::memset(dst + n, 0, (cap - n) * sizeof(char16_t));
}

std::u16string Fixed3(double value) {
  char buf[64];
  const int n = std::snprintf(buf, sizeof buf, "%.3f", value);
  std::u16string out;
  // snprintf returns the untruncated length, so the loop is also bounded by the buffer.
  for (int i = 0; i < n && i < static_cast<int>(sizeof buf) - 1; ++i) out += static_cast<char16_t>(buf[i]);
  return out;
}

}  // namespace qz::measure
