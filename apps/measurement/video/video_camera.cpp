/*
 * Builds the lists of devices that can be opened. SDK cameras come from the camera library's
 * enumeration and other video devices come from the capture system, each wrapped in a descriptor
 * object. NamedCaptureDevices gives every video device a name distinct from the others, and
 * BindCaptureDeviceByPath matches pseudo paths against those names.
 */
#include "apps/measurement/video/video_camera.h"

#include <map>

#include "apps/shared/file_name_text.h"
#include "platform/capture/capture_system.h"

namespace quantora {

void EnumerateSdkCameras(const qz::app::QzCameraApi& api, VideoCameraList* list) {
  // With a missing entry point the list is left unchanged rather than calling through null.
  if (list == nullptr || api.CameraEnumerateDevice == nullptr || api.CameraGetDeviceInfo == nullptr) return;
  int count = 0;
  if (api.CameraEnumerateDevice(&count) != 0) return;
  for (int i = 0; i < count; ++i) {
    DeviceInfo info{};
    // An index whose record cannot be read is skipped, and the loop goes on with the next index.
    if (api.CameraGetDeviceInfo(i, &info) == 0) list->push_back(std::make_unique<CQZVideoCamera>(info));
  }
}

std::vector<NamedCaptureDevice> NamedCaptureDevices() {
  std::vector<NamedCaptureDevice> named;
  std::map<std::string, int> seen;
  for (const qz::capture::DeviceDescriptor& device : qz::capture::EnumerateCaptureDevices()) {
    // Counted per name: three devices named Cam become Cam, Cam (2) and Cam (3).
    const int n = ++seen[device.name];
    named.push_back({n == 1 ? device.name : device.name + " (" + std::to_string(n) + ")", device});
  }
  return named;
}

void EnumerateDirectShowCameras(VideoCameraList* list) {
  if (list == nullptr) return;
  for (NamedCaptureDevice& d : NamedCaptureDevices()) {
    // Devices are skipped only after numbering, so names match those from NamedCaptureDevices.
    if (qz::capture::IsSkippedVendor(d.device) || d.name.empty()) continue;
    list->push_back(std::make_unique<CDSVideoCamera>(std::move(d.name), std::move(d.device)));
  }
}

std::string SerialNumberOf(const DeviceInfo& info) {
  return qz::app::DeviceFieldText(info.mSerialNumber, sizeof info.mSerialNumber);
}

std::string FriendlyNameOf(const DeviceInfo& info) {
  return qz::app::DeviceFieldText(info.mFriendlyName, sizeof info.mFriendlyName);
}

}  // namespace quantora
