#pragma once
// Texts that come from a camera (friendly name, serial number, model) and end up
// in a file or folder name. They are read only within their record field, and
// made safe as one name component before use: a camera called "../x" or carrying
// control characters never names a file outside the folder it was meant for.
#include <cstddef>
#include <string>
#include <string_view>

namespace qz::app {

// The longest name component the programs build from a device text, in bytes.
constexpr size_t kFileNameTextMax = 128;

// The text of a fixed-width record field: up to its first zero byte, never past
// the field's width.
std::string DeviceFieldText(const char* field, size_t width);

// text as one file-name component: "/", "\" and control characters become "_",
// so do leading dots (no hidden files, no "." or ".."); cut to maxBytes without
// splitting a UTF-8 character. An empty text stays empty.
std::string SanitiseFileNameText(std::string_view text, size_t maxBytes = kFileNameTextMax);

}  // namespace qz::app

namespace qz::app {

// A snapshot format from the settings as a file extension: one that is empty or
// holds "/" or "." would leave the folder or forge another extension, so it is
// taken as "bmp".
std::string UsableSnapshotFormat(const std::string& format);

}  // namespace qz::app
