#include "ocx/dialogs/utf8_cut.h"

namespace qzocx {

std::string CutUtf8(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  // The byte at the cut starts the first character left out; step back over the
  // continuation bytes (10xxxxxx) of a character the cut would split. A character
  // is at most four bytes, so a longer run is not UTF-8 and is cut where it falls.
  size_t cut = maxBytes;
  for (size_t back = 0; back < 4 && cut > 0; ++back) {
    const unsigned char c = static_cast<unsigned char>(text[cut]);
    if ((c & 0xC0) != 0x80) return std::string(text.substr(0, cut));
    --cut;
  }
  const unsigned char c = static_cast<unsigned char>(text[cut]);
  return std::string(text.substr(0, (c & 0xC0) != 0x80 ? cut : maxBytes));
}

}  // namespace qzocx
