#pragma once
// Texts of measure records (UTF-16 in fixed arrays) as the panes and the
// workbook show them (UTF-8).
#include <cstddef>
#include <string>

namespace quantora {

// The text up to its terminator or the end of the array, whichever comes first.
std::string RecordText(const char16_t* text, size_t capacity);

template <size_t N>
std::string RecordText(const char16_t (&text)[N]) {
  return RecordText(text, N);
}

}  // namespace quantora
