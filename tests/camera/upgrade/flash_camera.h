#pragma once
// A fake camera whose flash is a simulated NOR flash (erase to 0xFF, writes only
// clear bits, stuck-bit faults) and whose identity and storage are the recording
// device's, with the camera type, sensor and board an upgrade package is checked
// against. Every device call is logged; FailOn scripts failures.
#include <algorithm>

#include "sim/hardware_model.h"
#include "tests/fixtures/recording_device.h"

namespace qzt {

class FlashCamera : public RecordingDevice {
 public:
  static qzsim::HardwareIdentity GigeIdentity() {
    qzsim::HardwareIdentity id;
    id.deviceType = DEVICE_TYPE_GIGE;
    id.model = 201;
    return id;
  }

  FlashCamera(uint32_t cameraType, int sensorType, uint32_t boardId)
      : RecordingDevice(0, sensorType), hardware(GigeIdentity()) {
    mDeviceInfo.mCameraType = cameraType;
    Storage().config.mBoardId = boardId;
  }

  int EraseFlashSector(uint32_t address, uint8_t kind) override {
    const int s = RecordingDevice::EraseFlashSector(address, kind);
    if (s != 0) return s;
    return hardware.EraseFlashSector(address) ? 0 : -13;
  }
  int ReadFlash(uint32_t address, uint32_t length, void* buffer) override {
    const int s = RecordingDevice::ReadFlash(address, length, buffer);
    if (s != 0) return s;
    return hardware.ReadFlash(address, buffer, length) ? 0 : -13;
  }
  int WriteFlash(uint32_t address, uint32_t length, const void* data) override {
    const int s = RecordingDevice::WriteFlash(address, length, data);
    if (s != 0) return s;
    return hardware.WriteFlash(address, data, length) ? 0 : -13;
  }

  // Sector addresses erased so far, in order.
  std::vector<uint32_t> Erased() const {
    std::vector<uint32_t> out;
    for (const DeviceCall& c : Log()) {
      if (c.op == "EraseFlashSector") out.push_back(static_cast<uint32_t>(c.args[0]));
    }
    return out;
  }

  qzsim::HardwareModel hardware;
};

}  // namespace qzt
