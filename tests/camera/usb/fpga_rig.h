#pragma once
// A USB camera opened on a simulated camera of a bus of the test's own, for the FPGA
// loader and the sensor clock: the camera's sensor type code is set as the device
// base would set it before loading, and waits run on a manual clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "camera/usb/win_usb_camera.h"
#include "platform/clock/clock.h"
#include "platform/usbdrv/usb_backend.h"
#include "sim/usb_bus.h"

namespace qzt {

class FpgaTestCamera : public CWinUsbCamera {
 public:
  using CWinUsbCamera::CWinUsbCamera;
  void SetSensorTypeCode(int code) { mSensorType = code; }
};

struct FpgaRig {
  FpgaRig(DeviceModelCode model, SensorTypeCode sensor, bool fpgaLoaded = false) : scoped(bus) {
    qzsim::SimUsbCameraConfig config;
    config.model = model;
    config.sensorType = sensor;
    config.serial = "FPGA" + std::to_string(model) + "_" + std::to_string(sensor);
    config.fpgaLoaded = fpgaLoaded;
    sim = bus.Attach(config);
    cam = std::make_unique<FpgaTestCamera>(sim->InterfacePath().c_str(), "USB camera", "1.0.0.0");
    opened = cam->OpenDevice(nullptr);
    EXPECT_EQ(opened, 0);
    cam->SetSensorTypeCode(sensor);
    sim->ClearTranscript();
    clock.ClearSleeps();
  }
  ~FpgaRig() {
    while (cam->OpenCount() > 0) cam->CloseDevice();
  }

  qzsim::HardwareModel& Hw() { return sim->Hardware(); }

  // Vendor requests of one code the camera saw, in order.
  std::vector<qzsim::UsbRequestRecord> Requests(uint8_t code) const {
    std::vector<qzsim::UsbRequestRecord> out;
    for (const auto& r : sim->Transcript()) {
      if (r.IsVendor(code)) out.push_back(r);
    }
    return out;
  }
  size_t CountRequests(uint8_t code, int wValue = -1, int wIndex = -1) const {
    size_t n = 0;
    for (const auto& r : Requests(code)) {
      if ((wValue < 0 || r.wValue == wValue) && (wIndex < 0 || r.wIndex == wIndex)) ++n;
    }
    return n;
  }
  // Bytes of configuration data (request 0xE4) sent.
  size_t ConfigBytesSent() const {
    size_t n = 0;
    for (const auto& r : Requests(0xE4)) n += r.outLength;
    return n;
  }

  qz::ManualClock clock;
  qz::ScopedClock scopedClock{clock};
  qzsim::SimUsbBus bus;
  qz::usbdrv::ScopedBackend scoped;
  std::shared_ptr<qzsim::SimUsbCamera> sim;
  std::unique_ptr<FpgaTestCamera> cam;
  int opened = -1;
};

}  // namespace qzt
