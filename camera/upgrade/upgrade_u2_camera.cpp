/*
 * Routes the elements of a USB2 package. DestinationOf gives the loader each type's room or marks
 * it skipped, CheckPayload refuses bad content before any write, and WriteElement sends each
 * element to the EEPROM, MachXO2 or configuration-flash writer. The EEPROM writer reports progress
 * by bytes through ReportBytes; the other two report a percentage of the element through a step
 * that calls ReportPercent.
 */
#include "camera/upgrade/upgrade_u2_camera.h"

#include <algorithm>

#include "camera/status_codes.h"
#include "camera/upgrade/lattice_bin.h"
#include "camera/usb/usb_camera.h"

namespace {

constexpr uint32_t kEepromChunkBytes = 1024;

enum U2ElementType : uint32_t {
  kU2EepromImage = 1,
  kU2MachXO2Jedec = 3,
  kU2ConfigFlash = 4,
};

}  // namespace

CUpgradeU2Camera::CUpgradeU2Camera(CUsbCamera* device) : CUpgrade(device), mUsb(device) {}

ElementDestination CUpgradeU2Camera::DestinationOf(uint32_t type) const {
  switch (type) {
    case kU2EepromImage:
      // The loader refuses a type-1 payload longer than 0x3800 bytes.
      return ElementDestination{.skipped = false, .capacity = kU2EepromImageCapacity};
    case kU2MachXO2Jedec:
    case kU2ConfigFlash:
      // Bounded by what the file holds; the content is checked instead.
      return ElementDestination{.skipped = false, .capacity = UINT32_MAX};
    default:
      return ElementDestination{.skipped = true, .capacity = 0};
  }
}

int CUpgradeU2Camera::CheckPayload(uint32_t type, const std::vector<uint8_t>& payload) {
  if (type == kU2MachXO2Jedec) {
    // Programming starts with an erase: a file that would leave the device empty
    // or half written, or without the feature row it ends by programming, is
    // refused here.
    CLatticeBin bin(reinterpret_cast<const char*>(payload.data()), payload.size());
    if (bin.ParseJedec() != 0 || bin.ConfigBytes() == 0 || !bin.HasFeatureRow()) return CAMERA_STATUS_FAILED;
  } else if (type == kU2ConfigFlash) {
    // Fewer than 4 bytes hold no whole 32-bit word.
    if (payload.size() < 4) return CAMERA_STATUS_FAILED;
  }
  return CAMERA_STATUS_SUCCESS;
}

int CUpgradeU2Camera::WriteElement(uint32_t type, const uint8_t* data, uint32_t length) {
  // Captures the element's length so that a percentage becomes bytes: 50 of a 2000-byte element
  // counts 1000 toward progress, and 100 adds all 2000 to the bytes written.
  const PercentStep step = [this, length](int percent) { ReportPercent(percent, length); };
  switch (type) {
    case kU2EepromImage:
      return WriteEepromImage(data, length);
    case kU2MachXO2Jedec:
      return ProgramMachXO2(length, data, step);
    case kU2ConfigFlash:
      return WriteConfigFlash(data, length, step);
    default:
      return CAMERA_STATUS_FAILED;
  }
}

int CUpgradeU2Camera::WriteEepromImage(const uint8_t* data, uint32_t length) {
  // Checked again here because this public method can be called without the loader's check.
  if (length > kU2EepromImageCapacity) return CAMERA_STATUS_FAILED;
  for (uint32_t offset = 0; offset < length;) {
    // A 2500-byte image goes in pieces of 1024, 1024 and 452 at offsets 0, 1024 and 2048.
    const uint32_t n = std::min(length - offset, kEepromChunkBytes);
    if (mDevice->WriteEeprom(offset, data + offset, n) != CAMERA_STATUS_SUCCESS) return CAMERA_STATUS_FAILED;
    offset += n;
    // Progress counts a piece only after it is written; a failed piece returns before it is
    // counted.
    ReportBytes(n);
  }
  return CAMERA_STATUS_SUCCESS;
}
