/*
 * Builds the lines of camtool list. ListHeader fits each title to its width with FitColumn.
 * ListRow pads serial, name, model and link with PadColumn, which never cuts, and fits only the
 * path with FitColumn. Both count width in UTF-8 characters, skipping continuation bytes. Device
 * text is read through Field, which is bounded by the array's size.
 */
#include "tools/camtool/list_format.h"

#include <cstdio>
#include <cstring>

#include "camera/device_records.h"

namespace camtool {

namespace {

constexpr int kSerialWidth = 12;
constexpr int kNameWidth = 20;
constexpr int kModelWidth = 16;
constexpr int kLinkWidth = 16;
constexpr int kPathWidth = 34;
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // "…"

// A byte of the form 10xxxxxx continues a UTF-8 sequence and is not counted, so each character
// counts once.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

template <size_t N>
std::string_view Field(const char (&text)[N]) {
  // strnlen stops at N when no zero is found.
  return std::string_view(text, strnlen(text, N));
}

// Any type other than GigE is shown as USB.
const char* KindOf(const DeviceInfo& info) { return info.mCameraType == DEVICE_TYPE_GIGE ? "GigE" : "USB"; }

// value padded to width columns; a longer value is kept whole (and pushes the
// columns after it), as serial numbers and names are what the user types back.
std::string PadColumn(std::string_view value, int width) {
  int characters = 0;
  for (char c : value) characters += IsContinuationByte(c) ? 0 : 1;
  std::string out(value);
  if (characters < width) out.append(static_cast<size_t>(width - characters), ' ');
  return out;
}

}  // namespace

// Example: width 4 and "abcdef" gives 6 characters, and keepEnd is set at i = 3, so the result is
// "abc…". "abcd" fits exactly and gets no padding. A width of zero or less gives an empty string.
std::string FitColumn(std::string_view value, int width) {
  if (width <= 0) return {};
  int characters = 0;
  // keepEnd is only used when there are more than width characters, and in that case the loop has
  // always set it.
  size_t keepEnd = value.size();  // end of the first width - 1 characters
  for (size_t i = 0; i < value.size(); ++i) {
    if (IsContinuationByte(value[i])) continue;
    if (characters == width - 1) keepEnd = i;
    ++characters;
  }
  if (characters <= width) {
    std::string out(value);
    out.append(static_cast<size_t>(width - characters), ' ');
    return out;
  }
  std::string out(value.substr(0, keepEnd));
  out.append(kEllipsis);
  return out;
}

std::string ListHeader() {
  return "#   kind  " + FitColumn("serial", kSerialWidth) + " " + FitColumn("friendly name", kNameWidth) + " " +
         FitColumn("model", kModelWidth) + " " + FitColumn("link", kLinkWidth) + " " + FitColumn("path", kPathWidth) +
         " opened";
}

std::string ListRow(int index, const DeviceInfo& info) {
  char lead[16];
  // %-3d is a minimum width, so an index of four digits or more pushes the columns after it.
  std::snprintf(lead, sizeof(lead), "%-3d %-5s ", index, KindOf(info));
  return lead + PadColumn(Field(info.mSerialNumber), kSerialWidth) + " " +
         PadColumn(Field(info.mFriendlyName), kNameWidth) + " " + PadColumn(Field(info.mModelName), kModelWidth) +
         " " + PadColumn(Field(info.mInterfaceText), kLinkWidth) + " " + FitColumn(Field(info.mDevicePath), kPathWidth) +
         " " + (info.mOpened ? "yes" : "no");
}

}  // namespace camtool
