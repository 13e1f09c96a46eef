#pragma once
// Descriptors of the devices the measurement program can open: SDK cameras
// (CQZVideoCamera, with the camera's DeviceInfo) and other video input devices
// (CDSVideoCamera, with the device's name), and the enumerations that the
// device pane and the search dialog list.
//
// Two identical video devices would share a name and so a pseudo path; the
// second and later ones carry " (2)", " (3)"... in enumeration order, counted
// over every device (the maker's included), so a name keeps naming the same
// device whether or not the list skips the maker's cameras.
#include <memory>
#include <string>
#include <vector>

#include "apps/shared/qz_camera_api.h"
#include "platform/capture/capture_types.h"

namespace quantora {

enum VideoCameraKind : int { kSdkVideoCamera = 0, kDirectShowVideoCamera = 1 };

class CVideoCamera {
 public:
  explicit CVideoCamera(int kind) : mKind(kind) {}
  virtual ~CVideoCamera() = default;
  int Kind() const { return mKind; }

 private:
  int mKind;
};

class CQZVideoCamera : public CVideoCamera {
 public:
  explicit CQZVideoCamera(const DeviceInfo& info) : CVideoCamera(kSdkVideoCamera), mDeviceInfo(info) {}
  DeviceInfo mDeviceInfo;
};

class CDSVideoCamera : public CVideoCamera {
 public:
  CDSVideoCamera(std::string friendlyName, qz::capture::DeviceDescriptor device)
      : CVideoCamera(kDirectShowVideoCamera), mFriendlyName(std::move(friendlyName)), mDevice(std::move(device)) {}
  std::string mFriendlyName;  // distinct among the devices (see above)
  qz::capture::DeviceDescriptor mDevice;
};

using VideoCameraList = std::vector<std::unique_ptr<CVideoCamera>>;

// One CQZVideoCamera per index whose record reads (a zeroed record each).
void EnumerateSdkCameras(const qz::app::QzCameraApi& api, VideoCameraList* list);
// One CDSVideoCamera per video device, the skipped vendors' left out.
void EnumerateDirectShowCameras(VideoCameraList* list);

struct NamedCaptureDevice {
  std::string name;
  qz::capture::DeviceDescriptor device;
};
// Every video device with its distinct name, none skipped.
std::vector<NamedCaptureDevice> NamedCaptureDevices();

// The serial number of an SDK camera record as text.
std::string SerialNumberOf(const DeviceInfo& info);
std::string FriendlyNameOf(const DeviceInfo& info);

}  // namespace quantora
