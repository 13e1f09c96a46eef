#pragma once
// Names typed by the user go into fixed byte fields of the camera's storage and
// records; a cut there must not leave half a character behind.
#include <cstddef>
#include <string>
#include <string_view>

namespace qzocx {

// The longest start of text of at most maxBytes bytes that ends on a whole UTF-8
// character (text that fits is returned whole).
std::string CutUtf8(std::string_view text, size_t maxBytes);

}  // namespace qzocx
