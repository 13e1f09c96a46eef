#include "ocx/dialogs/lut_file.h"

#include <cstdio>
#include <memory>

#include "camera/status_codes.h"
#include "control/debug_trace.h"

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
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), &std::fclose);
  if (!file) {
    DebugTraceA("LUT file cannot be opened: %s\n", path);
    return CAMERA_STATUS_FILE_OPEN_FAILED;
  }
  // One byte more than a table tells a longer file from an exact one.
  uint8_t bytes[kLutFileBytes + 1];
  const size_t got = std::fread(bytes, 1, sizeof(bytes), file.get());
  if (std::ferror(file.get())) {
    DebugTraceA("LUT file cannot be read: %s\n", path);
    return CAMERA_STATUS_FILE_OPEN_FAILED;
  }
  return DecodeLutFile(bytes, got, table);
}

}  // namespace qzocx
