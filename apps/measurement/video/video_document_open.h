#pragma once
// What the two camera documents do to open their device from a pseudo path,
// without windows: the SDK camera by its serial number (".dev"), the video
// device by its distinct name (".dsv"). Paths are compared exactly.
#include <memory>
#include <string>

#include "apps/shared/qz_camera_api.h"
#include "platform/capture/capture_device.h"

namespace quantora {

// OpenSdkCameraByPath's result when no camera matched the path.
constexpr int kNoCameraStatus = -16;

// The first index whose record's pseudo path equals path is opened: 0 with
// *handle and the first 596 bytes of the record in *record; else the handle is
// -1 and the result the library's failure (or -16 when no camera matched).
int OpenSdkCameraByPath(const qz::app::QzCameraApi& api, const std::string& path, int* handle, DeviceInfo* record);
// The SDK camera is closed when the handle is neither -1 nor 0.
void CloseSdkCamera(const qz::app::QzCameraApi& api, int handle);

// The video device whose pseudo path equals path, bound (opened): null when none
// matches or it cannot be opened; *name gets the matched name.
std::unique_ptr<qz::capture::CaptureDevice> BindCaptureDeviceByPath(const std::string& path, std::string* name);

}  // namespace quantora
