#pragma once
// UTF-16 text in the library's fixed-size char16_t fields.
#include <cstddef>
#include <string>
#include <string_view>

namespace qz::measure {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// Length of a zero-terminated text inside a field of cap characters (cap when
// it has no terminator).
size_t Length16(const char16_t* text, size_t cap);
inline std::u16string_view View16(const char16_t* text, size_t cap) { return {text, Length16(text, cap)}; }
template <size_t N>
std::u16string_view View16(const char16_t (&text)[N]) {
  return View16(text, N);
}

// Copies at most cap - 1 characters and a terminator; the rest of the field is zeroed.
void CopyText16(char16_t* dst, size_t cap, std::u16string_view src);
template <size_t N>
void CopyText16(char16_t (&dst)[N], std::u16string_view src) {
  CopyText16(dst, N, src);
}

// A value with three decimals ("%.3f").
std::u16string Fixed3(double value);

}  // namespace qz::measure
