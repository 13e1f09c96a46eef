/*
 * Opens the device behind a pseudo path. Each enumerated SDK camera gets a pseudo path built from
 * its serial number, and each video device gets one built from its distinct name; these are
 * compared with the requested path. Only the first match is opened, and if that open fails its
 * failure is returned without searching further.
 */
#include "apps/measurement/video/video_document_open.h"

#include <cstring>

#include "apps/shared/pseudo_path.h"
#include "apps/measurement/video/video_camera.h"
#include "platform/capture/capture_system.h"

namespace quantora {

namespace {
constexpr size_t kDocumentRecordBytes = 596;
}  // namespace

int OpenSdkCameraByPath(const qz::app::QzCameraApi& api, const std::string& path, int* handle, DeviceInfo* record) {
  if (handle == nullptr) return -6;
  *handle = -1;
  int count = 0;
  // A missing enumerate entry point or a failed enumeration is reported as no matching camera.
  if (api.CameraEnumerateDevice == nullptr || api.CameraEnumerateDevice(&count) != 0) return kNoCameraStatus;
  for (int i = 0; i < count; ++i) {
    DeviceInfo info{};
    if (api.CameraGetDeviceInfo(i, &info) != 0) continue;
    // std::string comparison is exact, so a path that differs only in letter case does not match.
    if (qz::app::DevicePseudoPath(SerialNumberOf(info)) != path) continue;
    int opened = -1;
    const int status = api.CameraDevInit(&opened, i);
    if (status != 0) {
      *handle = -1;
      return status;
    }
    *handle = opened;
    if (record != nullptr) {
      *record = DeviceInfo{};
      std::memcpy(record, &info, kDocumentRecordBytes);
    }
    return 0;
  }
  return kNoCameraStatus;
}

void CloseSdkCamera(const qz::app::QzCameraApi& api, int handle) {
  // Both -1 and 0 are treated as no open handle.
  if (handle != -1 && handle != 0 && api.CameraDevUnInit != nullptr) api.CameraDevUnInit(handle);
}

std::unique_ptr<qz::capture::CaptureDevice> BindCaptureDeviceByPath(const std::string& path, std::string* name) {
  for (const NamedCaptureDevice& d : NamedCaptureDevices()) {
    if (qz::app::DirectShowPseudoPath(d.name) != path) continue;
    int status = 0;
    auto device = qz::capture::OpenCaptureDevice(d.device, &status);
    // Null when the matched device fails to open; the search does not continue to later devices.
    if (!device) return nullptr;
    if (name != nullptr) *name = d.name;
    return device;
  }
  return nullptr;
}

}  // namespace quantora
