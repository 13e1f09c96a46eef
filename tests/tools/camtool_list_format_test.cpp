// camtool list's table: a path wider than its column is cut visibly, the other
// values are never cut, and record fields are read no further than their arrays.
#include "tools/camtool/list_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "camera/device_records.h"

namespace {

TEST(CamtoolListFormat, FitColumnPadsOrCutsWithEllipsis) {
  struct Case {
    const char* value;
    int width;
    const char* expected;
  };
  const Case cases[] = {
      {"", 4, "    "},
      {"ab", 4, "ab  "},
      {"abcd", 4, "abcd"},                       // exactly fits: whole, no mark
      {"abcde", 4, "abc\xE2\x80\xA6"},           // one too many: cut and marked
      {"/dev/bus/usb/001/002", 8, "/dev/bu\xE2\x80\xA6"},
      {"\xE7\x9B\xB8\xE6\x9C\xBA", 2, "\xE7\x9B\xB8\xE6\x9C\xBA"},  // two characters fit two columns
      {"\xE7\x9B\xB8\xE6\x9C\xBA" "x", 2, "\xE7\x9B\xB8\xE2\x80\xA6"},  // cut on a character boundary
      {"abc", 1, "\xE2\x80\xA6"},
      {"abc", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(camtool::FitColumn(c.value, c.width), c.expected) << "'" << c.value << "' in " << c.width;
  }
}

DeviceInfo Record(const char* serial, const char* path) {
  DeviceInfo info;
  std::memset(&info, 0, sizeof(info));
  std::strcpy(info.mSerialNumber, serial);
  std::strcpy(info.mFriendlyName, "Cam");
  std::strcpy(info.mModelName, "M1");
  std::strcpy(info.mInterfaceText, "USB2.0");
  std::strcpy(info.mDevicePath, path);
  return info;
}

TEST(CamtoolListFormat, RowsMarkACutPathAndKeepColumnsAligned) {
  const std::string header = camtool::ListHeader();
  const size_t pathColumn = header.find("path");
  const size_t openedColumn = header.find("opened");
  ASSERT_NE(pathColumn, std::string::npos);
  ASSERT_NE(openedColumn, std::string::npos);
  const std::string ellipsis = "\xE2\x80\xA6";
  const std::string longPath = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0";

  const std::string shortRow = camtool::ListRow(0, Record("SIM0001", "usb:1-2"));
  EXPECT_EQ(shortRow.find(ellipsis), std::string::npos) << shortRow;
  EXPECT_EQ(shortRow.substr(pathColumn, 8), "usb:1-2 ") << shortRow;
  EXPECT_EQ(shortRow.substr(openedColumn), "no") << shortRow;

  DeviceInfo opened = Record("SIM0002", longPath.c_str());
  opened.mOpened = 1;
  const std::string longRow = camtool::ListRow(1, opened);
  const size_t mark = longRow.find(ellipsis);
  ASSERT_NE(mark, std::string::npos) << longRow;
  EXPECT_EQ(longRow.substr(pathColumn, mark - pathColumn), longPath.substr(0, openedColumn - pathColumn - 2));
  // The mark is one column wide, so "opened" stays under its heading.
  EXPECT_EQ(longRow.substr(mark + ellipsis.size()), " yes") << longRow;
}

TEST(CamtoolListFormat, SerialIsNeverCutAndUnterminatedFieldsStayInTheirArrays) {
  DeviceInfo info = Record("SERIAL-0123456789-ABCDEF", "p");
  EXPECT_NE(camtool::ListRow(2, info).find("SERIAL-0123456789-ABCDEF "), std::string::npos);

  // A record without terminating zeros: each field ends with its array.
  std::memset(info.mSerialNumber, 'S', sizeof(info.mSerialNumber));
  info.mRecordMark = 0x5353;  // the bytes after the serial number are not part of it
  const std::string row = camtool::ListRow(3, info);
  EXPECT_NE(row.find(std::string(sizeof(info.mSerialNumber), 'S') + " "), std::string::npos) << row;
  EXPECT_EQ(row.find(std::string(sizeof(info.mSerialNumber) + 1, 'S')), std::string::npos) << row;
}

}  // namespace
