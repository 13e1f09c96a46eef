/*
 * Turns device texts and settings into single file-name components: a bounded field read, a
 * sanitiser and the snapshot format check.
 */
#include "apps/shared/file_name_text.h"

#include <cstring>

namespace qz::app {

std::string DeviceFieldText(const char* field, size_t width) {
  if (field == nullptr) return {};
  return std::string(field, strnlen(field, width));
}

std::string SanitiseFileNameText(std::string_view text, size_t maxBytes) {
  std::string out(text.substr(0, maxBytes));
  if (out.size() < text.size()) {
    // Cut before a UTF-8 character whose continuation bytes would be lost.
    size_t end = out.size();
    while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) --end;
    out.resize(end);
  }
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) c = '_';
  }
  // Only the leading run of dots is replaced: ".." becomes "__", while "a.b" keeps its dot.
  for (char& c : out) {
    if (c != '.') break;
    c = '_';
  }
  return out;
}

}  // namespace qz::app

namespace qz::app {

std::string UsableSnapshotFormat(const std::string& format) {
  if (format.empty() || format.find_first_of("/.") != std::string::npos) return "bmp";
  return format;
}

}  // namespace qz::app
