#pragma once
// A USB camera streaming from a simulated camera on a bus of the test's own, with a
// stand-in sensor driver (the real drivers are not needed to move frames), a
// completion pool and a frame pool with one reader.
#include <cstring>
#include <memory>
#include <string>

#include "camera/frame_bucket.h"
#include "camera/io_pool.h"
#include "camera/status_codes.h"
#include "camera/usb/win_usb_camera.h"
#include "platform/usbdrv/usb_backend.h"
#include "sensors/sensor_inf.h"
#include "sim/usb_bus.h"

namespace qzt {

// What the stand-in sensor reports as its frame.
struct StreamFrameShape {
  int32_t width = 64;
  int32_t height = 48;
  int32_t bytes = 64 * 48;
  uint32_t mediaType = 0x01080000;  // 8-bit mono
};

// The few sensor operations a stream needs: the frame description, and starting
// and stopping the camera-side stream as Play and Pause do.
class StreamSensor : public SensorInf {
 public:
  StreamSensor(CWQDevice* device, const StreamFrameShape& shape)
      : SensorInf(17, device), shape_(shape) {}
  int PowerUp() override { return 0; }
  int InitSensor(const SensorInitParams*) override { return 0; }
  int Uninit() override { return 0; }
  int SetSensorOption(int) override { return 0; }
  int GetLinePeriod(int*) override { return 0; }
  int SetExposureLines(uint32_t) override { return 0; }
  int SetExposureTime(double) override { return 0; }
  int GetExposureTime(double* us) override { *us = 1000.0; return 0; }
  int GetLineTime(double* us) override { *us = 10.0; return 0; }
  int SetLongExposure(double) override { return 0; }
  int GetFramePeriod(double* us) override { *us = 33333.0; return 0; }
  int SetFrameSpeed(int) override { return 0; }
  int GetFrameSpeed(int* s) override { *s = 2; return 0; }
  int GetLongExposureRange(int*, int*) override { return 0; }
  int ReservedSensorOp(int, int) override { return 0; }
  int GetAnalogGainRange(int*, int*) override { return 0; }
  int SetAnalogGain(int) override { return 0; }
  int GetAnalogGain(int* g) override { *g = 1000; return 0; }
  int SetBlackLevel(int) override { return 0; }
  int GetBlackLevel(int* b) override { *b = 0; return 0; }
  int Img_Enable() override { return mDevice->StartDeviceStream(); }
  int Img_Disable() override { return mDevice->StopDeviceStream(); }
  int SetTriggerMode(int) override { return 0; }
  int SoftTrigger() override { return 0; }
  int GetSensorInfo(SensorInfo* info) override {
    std::memset(info, 0, sizeof(*info));
    info->mTypeCode = 17;
    return 0;
  }
  int GetSensorCapability(SensorCapability* c) override {
    std::memset(c, 0, sizeof(*c));
    return 0;
  }
  int GetFrameInfo(FrameHead* h) override {
    std::memset(h, 0, sizeof(*h));
    h->mWidth = shape_.width;
    h->mHeight = shape_.height;
    h->mDataBytes = shape_.bytes;
    h->mMediaType = shape_.mediaType;
    h->mAnalogGain = 1000;
    return 0;
  }
  int SetRoi(const ResolutionEntry*) override { return 0; }
  int GetRoi(ResolutionEntry*) override { return 0; }
  void GetDefaults(SensorDefaults*) override {}

 private:
  StreamFrameShape shape_;
};

// The USB camera with the stand-in sensor driver put in place of the factory's.
class StreamUsbCamera : public CWinUsbCamera {
 public:
  using CWinUsbCamera::CWinUsbCamera;
  StreamFrameShape shape;
  int InitSensor(SensorInitParams* params) override {
    if (!mSensor) mSensor = std::make_unique<StreamSensor>(this, shape);
    return CWQDevice::InitSensor(params);
  }
};

struct UsbStreamRig {
  explicit UsbStreamRig(DeviceModelCode model, size_t slots = 6) : scoped(bus) {
    qzsim::SimUsbCameraConfig config;
    config.model = model;
    config.serial = "SIM" + std::to_string(model);
    config.fpgaLoaded = true;
    sim = bus.Attach(config);
    cam = std::make_shared<StreamUsbCamera>(sim->InterfacePath().c_str(), "USB camera", "1.0.0.0",
                                            &pool);
    bucket = std::make_shared<CFrameBucket>(slots);
    reader = bucket->AddReader();
  }
  ~UsbStreamRig() {
    if (cam) {
      cam->CloseStream();
      while (cam->OpenCount() > 0) cam->CloseDevice();
      cam.reset();
    }
    bucket->RemoveReader(reader);
  }

  // Opens the device and the stream and starts capture on both sides.
  int Start(int requestCount = 0) {
    int status = cam->OpenDevice(nullptr);
    if (status != 0) return status;
    SensorInitParams params{};
    params.mReadRequestCount = requestCount;
    status = cam->OpenStream(bucket->GetWriter(), &params);
    if (status != 0) return status;
    status = cam->StartCapture();
    if (status != 0) return status;
    return cam->Img_Enable();
  }

  qzsim::SimUsbBus bus;
  qz::usbdrv::ScopedBackend scoped;
  CIOPoolMgr pool;
  std::shared_ptr<qzsim::SimUsbCamera> sim;
  std::shared_ptr<StreamUsbCamera> cam;
  std::shared_ptr<CFrameBucket> bucket;
  FrameReader* reader = nullptr;
};

}  // namespace qzt
