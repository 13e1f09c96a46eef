#include "ocx/dialogs/lut_file.h"

#include <vector>

#include "camera/status_codes.h"
#include "control/debug_trace.h"
#include "platform/file/regular_file.h"

namespace qzocx {

int DecodeLutFile(const uint8_t* bytes, size_t size, uint16_t table[kLutEntries]) {
  if (bytes == nullptr || table == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  if (size != kLutFileBytes) {
    DebugTraceA("LUT file refused: %zu bytes, %zu expected\n", size, kLutFileBytes);
    return CAMERA_STATUS_BAD_ARGUMENT;
  }
  uint16_t decoded[kLutEntries];
  for (size_t i = 0; i < kLutEntries; ++i) {
    const uint16_t value = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    if (value > kLutMaxValue) {
      DebugTraceA("LUT file refused: entry %zu is %u, above %u\n", i, static_cast<unsigned>(value),
                  static_cast<unsigned>(kLutMaxValue));
      return CAMERA_STATUS_BAD_ARGUMENT;
    }
    decoded[i] = value;
  }
  for (size_t i = 0; i < kLutEntries; ++i) table[i] = decoded[i];
  return CAMERA_STATUS_SUCCESS;
}

int ReadLutFile(const char* path, uint16_t table[kLutEntries]) {
  if (path == nullptr || table == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  // Only a regular file, opened without waiting: a named pipe or a device chosen
  // in its place is refused at once. A longer file than a table is refused unread.
  std::vector<uint8_t> bytes;
  int why = 0;
  if (!qz::file::ReadRegularFile(path, kLutFileBytes, &bytes, &why)) {
    DebugTraceA("LUT file %s %s\n", path, qz::file::RefusalText(why).c_str());
    return why == qz::file::kFileTooLarge ? CAMERA_STATUS_BAD_ARGUMENT : CAMERA_STATUS_FILE_OPEN_FAILED;
  }
  return DecodeLutFile(bytes.data(), bytes.size(), table);
}

}  // namespace qzocx
