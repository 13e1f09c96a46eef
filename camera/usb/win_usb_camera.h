#pragma once
// The concrete USB camera: reaches the camera only through the USB camera driver,
// with a control handle on the device interface path (vendor requests, resets,
// driver and descriptor queries) and an overlapped handle on the stream pipe whose
// reads the frame receiver keeps queued.
//
//   auto cam = std::make_shared<CWinUsbCamera>(path, description, driverVersion, pool);
//   cam->OpenDevice(nullptr);              // counted; the first open does the work
//   cam->OpenStream(bucket->GetWriter(), &params);
//   cam->StartCapture();                   // reads queued; frames reach the pool
//   ...
//   cam->CloseStream();
//   cam->CloseDevice();
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "camera/io_pool.h"
#include "camera/usb/usb_camera.h"
#include "camera/usb/usb_frame_receiver.h"

namespace qz::usbdrv {
class UsbFile;
}

class CWinUsbCamera : public CUsbCamera {
 public:
  // pool: the completion pool whose port the stream's reads complete into (the
  // device manager's); a camera without one opens devices but no streams.
  CWinUsbCamera(const char* path, const char* name, const char* driverVersion,
                CIOPoolMgr* pool = nullptr);
  ~CWinUsbCamera() override;

  void SetCompletionPool(CIOPoolMgr* pool) { mPool = pool; }

  int StartDeviceStream() override;
  int StopDeviceStream() override;
  int OpenDevice(void* unused) override;
  int CloseDevice() override;
  int OpenStream(FrameWriter* writer, SensorInitParams* params) override;
  int CloseStream() override;
  int GetDriverInfo(DriverInfo* info) override;
  int StartCapture() override;
  int StopCapture() override;
  int SetReadRequestCount(int count) override;
  int GetReadRequestCount(int* count) override;
  int GetDeviceInfo(DeviceInfo* info, DeviceVersionInfo* version) override;
  int VendorRequest(uint8_t bRequest, uint16_t wValue, uint16_t wIndex, uint16_t inLength,
                    void* inBuffer, uint16_t outLength, const void* outData) override;

  // Driver-level reset of the device (-56 without a device handle, -13) and of the
  // stream pipe (-56 without a stream handle, -13).
  int ResetSystemDevice();
  int ResetPIPE();

  int OpenCount() const { return mOpenCount.load(); }
  uint32_t UserDataSize() const { return mUserDataSize; }
  // The receiver of the open stream (null without one); for inspection.
  CUsbFrameReceiver* Receiver() const { return mReceiver.get(); }

 private:
  void CloseDeviceHandle();
  int CreateReceiver(uint32_t frameBytes, int requestCount);

  std::atomic<int32_t> mOpenCount{0};
  std::unique_ptr<qz::usbdrv::UsbFile> mDevice;  // control handle; null while closed
  std::unique_ptr<qz::usbdrv::UsbFile> mStream;  // stream pipe; null without a stream
  std::vector<uint8_t> mScratch;                 // vendor-request input, reused
  std::unique_ptr<CUsbFrameReceiver> mReceiver;
  CIOPoolMgr* mPool;
  uint32_t mUserDataSize = 0;
};
