#pragma once
// The table camtool list prints: one header line and one line per camera, in
// fixed-width columns. A path wider than its column is cut and ends in "…", so a
// cut path never reads as a whole one; the other values are never cut.
#include <string>
#include <string_view>

struct DeviceInfo;

namespace camtool {

// value fitted to width columns (one column per UTF-8 character): shorter values
// are padded with spaces, longer ones keep width - 1 characters followed by "…".
std::string FitColumn(std::string_view value, int width);

std::string ListHeader();

// The line of camera index; text fields are read no further than their arrays,
// whether or not they hold a terminating zero.
std::string ListRow(int index, const DeviceInfo& info);

}  // namespace camtool
