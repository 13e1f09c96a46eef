/*
 * Decides which names the file browser lists and opens, by extension and without regard to letter
 * case. SplitExtensions turns a "|" list into the accepted extensions. ExtensionAccepted and
 * AcceptTreeEntry test display names against that list, and IsProjectPath tests paths.
 */
#include "apps/measurement/panes/file_tree_filter.h"

namespace quantora {
namespace {

// Only the ASCII letters A to Z are folded to lower case; any other byte must match exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> SplitExtensions(std::string_view list) {
  std::vector<std::string> out;
  size_t start = 0;
  // Empty parts are skipped, so "bmp||png|" gives just "bmp" and "png". The loop ends once no "|"
  // follows.
  while (start <= list.size()) {
    const size_t bar = list.find('|', start);
    const std::string_view part = list.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
    if (!part.empty()) out.emplace_back(part);
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return out;
}

const std::vector<std::string>& BrowserExtensions() {
  static const std::vector<std::string> extensions = SplitExtensions("bmp|png|jpg|mea");
  return extensions;
}

bool ExtensionAccepted(std::string_view name, const std::vector<std::string>& extensions) {
  if (extensions.empty()) return true;
  // The extension is what follows the last dot, so "scan.v2.PNG" yields "PNG" and matches "png". A
  // name ending in "." yields an empty extension, which matches no entry SplitExtensions produces.
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view ext = name.substr(dot + 1);
  for (const std::string& e : extensions) {
    if (EqualNoCase(ext, e)) return true;
  }
  return false;
}

bool AcceptTreeEntry(std::string_view displayName, bool isFolder, const std::vector<std::string>& extensions) {
  // Folders pass unless their name ends in ".zip" in any case, so "photos" is shown and "Data.ZIP"
  // is hidden.
  if (isFolder) {
    const size_t dot = displayName.rfind('.');
    return dot == std::string_view::npos || !EqualNoCase(displayName.substr(dot + 1), "zip");
  }
  return ExtensionAccepted(displayName, extensions);
}

bool IsProjectPath(std::string_view path) {
  // A bare ".mea" of exactly four characters also counts.
  return path.size() >= 4 && EqualNoCase(path.substr(path.size() - 4), ".mea");
}

}  // namespace quantora
