#pragma once
// A minimal camera object for the camera manager's tests: it attaches to its
// device (a counted open) and detaches again, with a scripted Init result, and
// waits in the keep-alive registry for its device when told it was lost.
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "camera/camera_object_seam.h"
#include "camera/dev_keep_alive.h"
#include "camera/device_records.h"
#include "camera/status_codes.h"
#include "camera/wq_camera_mgr.h"
#include "camera/wq_device.h"

namespace qzt {

struct StandInScript {
  std::atomic<int> initResult{0};
  std::atomic<int> made{0};
  std::atomic<int> destroyed{0};
  std::atomic<int> uninits{0};
  void Reset() {
    initResult = 0;
    made = destroyed = uninits = 0;
  }
};

inline StandInScript& Script() {
  static StandInScript script;
  return script;
}

class StandInCamera : public CameraObject, public CDevKeepAliveObj {
 public:
  explicit StandInCamera(WQCameraMgr* manager) : mManager(manager) { ++Script().made; }
  ~StandInCamera() override {
    if (mManager != nullptr) mManager->KLive_UnregisterDev(this);
    Detach();
    ++Script().destroyed;
  }

  int Init(std::shared_ptr<CWQDevice> device) override {
    std::lock_guard<std::mutex> lock(mMutex);
    const int status = device->OpenDevice(nullptr);
    if (status != CAMERA_STATUS_SUCCESS) return status;
    mDevice = std::move(device);
    DeviceInfo info = {};
    mDevice->GetDeviceInfo(&info, nullptr);
    mSerial = info.mSerialNumber;
    const int result = Script().initResult.load();
    // Without device parameters the camera is kept, detached from its device.
    if (result == CAMERA_STATUS_DEVICE_PARAMS_MISSING) DetachLocked();
    return result;
  }
  void UnInit() override {
    ++Script().uninits;
    if (mManager != nullptr) mManager->KLive_UnregisterDev(this);
    Detach();
  }
  CDevKeepAliveObj* KeepAlive() override { return this; }

  // The device went away: let it go and wait for it in the registry.
  void LoseDevice() {
    Detach();
    mManager->KLive_RegisterDev(this);
  }

  int KeepAliveCheck(const LiveDeviceList* devices) override {
    std::lock_guard<std::mutex> lock(mMutex);
    mPasses.push_back(devices ? devices->size() : 0);
    if (devices == nullptr || devices->empty()) return -1;
    for (const auto& d : *devices) {
      if (!d->MatchSerialNumber(mSerial.c_str())) continue;
      if (d->OpenDevice(nullptr) != CAMERA_STATUS_SUCCESS) return -1;
      mDevice = d;
      mManager->KLive_UnregisterDev(this);
      return 0;
    }
    return 0;
  }

  std::shared_ptr<CWQDevice> Device() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mDevice;
  }
  // Devices offered in each keep-alive pass so far.
  std::vector<size_t> Passes() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mPasses;
  }

 private:
  void Detach() {
    std::lock_guard<std::mutex> lock(mMutex);
    DetachLocked();
  }
  void DetachLocked() {
    if (mDevice) mDevice->CloseDevice();
    mDevice.reset();
  }

  WQCameraMgr* mManager;
  std::mutex mMutex;
  std::shared_ptr<CWQDevice> mDevice;
  std::string mSerial;
  std::vector<size_t> mPasses;
};

inline std::unique_ptr<CameraObject> MakeStandIn(WQCameraMgr* manager) {
  return std::make_unique<StandInCamera>(manager);
}

// Installs the stand-in maker (and a fresh script) for its lifetime.
class ScopedStandInMaker {
 public:
  ScopedStandInMaker() : mPrevious(SetCameraObjectMaker(&MakeStandIn)) { Script().Reset(); }
  ~ScopedStandInMaker() { SetCameraObjectMaker(mPrevious); }

 private:
  CameraObjectMaker mPrevious;
};

}  // namespace qzt
