#pragma once
// Texts of a camera's device record as the device dialogs and trees show them.
// Every text is read within its own field: a field without a terminator ends at
// its last byte and never runs into the next one.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "camera/device_records.h"

namespace qz::app {

// The bytes of a text field up to its terminator or its end.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n] != '\0') ++n;
  return std::string(field, n);
}

// The part of the record the dialogs and trees keep: its first 596 bytes, the
// opened byte and what follows zeroed.
DeviceInfo DeviceRecordCopy(const DeviceInfo& info);

// The search dialog's firmware column: a GigE camera's two words at 390 and 392
// as four bytes "a.b.c.d", any other camera's word at 392 as four 4-bit fields.
std::string FirmwareVersionText(const DeviceInfo& info);
// The information dialogs' version: the word at 390 as "(w >> 8) & 0xF.w & 0xF".
std::string DeviceVersionText(const DeviceInfo& info);
// A GigE camera's address: the path-or-IP text before its first ":"; nothing
// for other cameras, a text without ":" or nothing before it.
std::optional<std::string> CameraIpText(const DeviceInfo& info);
bool IsGigeCamera(const DeviceInfo& info);

// A serial number that can name a camera document: not empty, no "/", no
// control character, not "." or "..".
bool UsableSerialNumber(const std::string& serial);

}  // namespace qz::app
