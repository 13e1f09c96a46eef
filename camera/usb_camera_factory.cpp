/*
 * Turns the driver's list of device interfaces into opened CWinUsbCamera objects: EnumCameras
 * appends every one that opens and answers, and RefreshCameras does the same only for interface
 * paths no listed device already matches. Paths and descriptions are cut to 259 characters before
 * use, and a missing description or driver version is replaced by a fixed text.
 */
#include "camera/usb_camera_factory.h"

#include <cstdio>
#include <string>

#include "camera/status_codes.h"
#include "camera/usb/win_usb_camera.h"
#include "platform/usbdrv/usb_driver.h"

namespace {

// Paths and descriptions are handed on as at most 259 characters.
constexpr size_t kMaxTextChars = 259;
constexpr const char* kDefaultDriverVersion = "V1.0.0.0";
constexpr const char* kUnnamedDevice = "(Unnamed  device)";

// substr leaves shorter text as it is.
std::string Cut(const std::string& text) { return text.substr(0, kMaxTextChars); }

std::string Description(const qz::usbdrv::DeviceInterface& itf) {
  return itf.hasDescription ? Cut(itf.description) : std::string(kUnnamedDevice);
}

std::string DriverVersion(const qz::usbdrv::DeviceInterface& itf) {
  if (!itf.hasDriverVersion) return kDefaultDriverVersion;
  char text[32];
  // Four version parts become text such as V2.1.0.7.
  std::snprintf(text, sizeof(text), "V%u.%u.%u.%u", unsigned{itf.driverVersion[0]}, unsigned{itf.driverVersion[1]},
                unsigned{itf.driverVersion[2]}, unsigned{itf.driverVersion[3]});
  return text;
}

// A fresh device for the interface, open and answering, or null.
std::shared_ptr<CWQDevice> OpenLiveDevice(const std::string& path, const std::string& description,
                                          const std::string& version, CIOPoolMgr* pool) {
  auto device = std::make_shared<CWinUsbCamera>(path.c_str(), description.c_str(), version.c_str(), pool);
  // A device that opens but does not answer is closed again; dropping the returned pointer then
  // destroys it.
  if (device->OpenDevice(nullptr) != CAMERA_STATUS_SUCCESS) return nullptr;
  if (!device->IsAlive()) {
    device->CloseDevice();
    return nullptr;
  }
  return device;
}

}  // namespace

int CUsbCameraFactory::EnumCameras(DeviceArray* out) {
  // Returns success even for a null list or an unreadable interface list, with nothing appended.
  if (out == nullptr) return CAMERA_STATUS_SUCCESS;
  std::vector<qz::usbdrv::DeviceInterface> interfaces;
  if (!qz::usbdrv::EnumerateInterfaces(&interfaces)) return CAMERA_STATUS_SUCCESS;
  for (const auto& itf : interfaces) {
    // Unlike RefreshCameras, each device here gets the default driver version rather than the one
    // the interface reports.
    if (auto device = OpenLiveDevice(Cut(itf.path), Description(itf), kDefaultDriverVersion, mPool)) {
      out->push_back(std::move(device));
    }
  }
  return CAMERA_STATUS_SUCCESS;
}

int CUsbCameraFactory::RefreshCameras(DeviceArray* keepAliveList) {
  if (keepAliveList == nullptr) return CAMERA_STATUS_SUCCESS;
  std::vector<qz::usbdrv::DeviceInterface> interfaces;
  if (!qz::usbdrv::EnumerateInterfaces(&interfaces)) return CAMERA_STATUS_SUCCESS;
  for (const auto& itf : interfaces) {
    const std::string path = Cut(itf.path);
    bool known = false;
    for (const auto& entry : *keepAliveList) {
      // Null entries are skipped, and the cut path is compared so it matches the path stored when
      // that device was made.
      if (entry && entry->MatchDevicePath(path.c_str())) {
        known = true;
        break;
      }
    }
    if (known) continue;
    if (auto device = OpenLiveDevice(path, Description(itf), DriverVersion(itf), mPool)) {
      keepAliveList->push_back(std::move(device));
    }
  }
  return CAMERA_STATUS_SUCCESS;
}
