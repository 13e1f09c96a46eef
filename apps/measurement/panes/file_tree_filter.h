#pragma once
// Which entries the file browser's tree lists: folders except those whose name
// has the extension "zip", and files whose extension (the text after the last
// ".") is one of the accepted ones. Both compared without letter case.
#include <string>
#include <string_view>
#include <vector>

namespace quantora {

// "bmp|png|jpg|mea" split at "|".
std::vector<std::string> SplitExtensions(std::string_view list);
const std::vector<std::string>& BrowserExtensions();

// A name without "." is refused; an empty extension list accepts every file.
bool ExtensionAccepted(std::string_view name, const std::vector<std::string>& extensions);
bool AcceptTreeEntry(std::string_view displayName, bool isFolder, const std::vector<std::string>& extensions);

// True when the path ends in ".mea" (any letter case).
bool IsProjectPath(std::string_view path);

}  // namespace quantora
