/*
 * Builds the texts the device dialogs show from a camera's record: version numbers unpacked from
 * its words, a GigE camera's address, and a check on serial numbers used as names. Every text
 * field is read through FieldText, which stops at the field's width.
 */
#include "apps/shared/device_texts.h"

#include <cstdio>
#include <cstring>

namespace qz::app {

DeviceInfo DeviceRecordCopy(const DeviceInfo& info) {
  DeviceInfo copy;
  // The whole record is zeroed first, so every byte past kDeviceInfoFilledBytes is zero in the
  // copy.
  std::memset(&copy, 0, sizeof(copy));
  std::memcpy(&copy, &info, kDeviceInfoFilledBytes);
  return copy;
}

bool IsGigeCamera(const DeviceInfo& info) { return info.mCameraType == DEVICE_TYPE_GIGE; }

std::string FirmwareVersionText(const DeviceInfo& info) {
  char text[32];
  if (IsGigeCamera(info)) {
    const unsigned a = info.mDeviceType, b = info.mFirmwareVersion;
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", (a >> 8) & 0xFF, a & 0xFF, (b >> 8) & 0xFF, b & 0xFF);
  } else {
    const unsigned w = info.mFirmwareVersion;
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", (w >> 12) & 0xF, (w >> 8) & 0xF, (w >> 4) & 0xF, w & 0xF);
  }
  return text;
}

std::string DeviceVersionText(const DeviceInfo& info) {
  char text[16];
  const unsigned w = info.mDeviceType;
  // Each part is one nibble, so 0x0A05 gives "10.5".
  std::snprintf(text, sizeof(text), "%u.%u", (w >> 8) & 0xF, w & 0xF);
  return text;
}

std::optional<std::string> CameraIpText(const DeviceInfo& info) {
  if (!IsGigeCamera(info)) return std::nullopt;
  const std::string path = FieldText(info.mDevicePath);
  const size_t colon = path.find(':');
  // A colon at index 0, as in ":80", would give an empty address, so it is refused.
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  return path.substr(0, colon);
}

bool UsableSerialNumber(const std::string& serial) {
  if (serial.empty() || serial == "." || serial == "..") return false;
  for (unsigned char c : serial) {
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace qz::app
