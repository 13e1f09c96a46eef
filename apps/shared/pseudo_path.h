#pragma once
// Cameras are opened like files: a camera document's path names the camera but
// no file on disk. An SDK camera is "<current folder>/<serial number>.dev", a
// video input device "<current folder>/<friendly name>.dsv"; the extension picks
// the document kind, the file's base name the device.
#include <string>
#include <string_view>

namespace qz::app {

constexpr std::string_view kDevicePathExtension = ".dev";
constexpr std::string_view kDirectShowPathExtension = ".dsv";

// The process's current folder (as the document manager resolves a bare name),
// followed by "/", the text and the extension.
std::string DevicePseudoPath(std::string_view serialNumber);
std::string DirectShowPseudoPath(std::string_view friendlyName);

// The device text of a pseudo path: the text strictly between the last "/" and
// the last "." (the extension, "." included, goes to *extension). False, with the
// outputs untouched, when the path has no "/" or no "." after it, or the text is
// empty.
bool ParsePseudoPath(std::string_view path, std::string* name, std::string* extension);

}  // namespace qz::app
