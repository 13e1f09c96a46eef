/*
 * Converts a fixed UTF-16 array to UTF-8, stopping at the first zero or at the array's end.
 */
#include "apps/measurement/results/record_text.h"

#include "apps/shared/archive_string.h"

namespace quantora {

std::string RecordText(const char16_t* text, size_t capacity) {
  size_t length = 0;
  while (length < capacity && text[length] != 0) ++length;
  return qz::app::ArchiveUtf16ToUtf8(text, length);
}

}  // namespace quantora
