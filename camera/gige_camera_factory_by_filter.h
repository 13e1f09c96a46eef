#pragma once
// GigE discovery through the packet-filter driver: the driver collects the GigE
// Vision discovery acknowledges it sees on the wire, and every enumeration or
// refresh reads them (count, then the records) and turns each camera into a
// device, reusing the device object of a camera that keeps answering. This system
// sends no discovery command of its own on this path.
//
// Lock order: the factory lock, then a device's own locks.
#include <cstdint>
#include <memory>
#include <mutex>

#include "camera/camera_factory.h"
#include "camera/gige/discovery_ack.h"

class CIOPoolMgr;
namespace qz::gigefilter {
class FilterFile;
}

namespace gige {

// One record of the driver's acknowledge list: the adapter's interface index
// (host order), then the acknowledge exactly as the camera sent it.
constexpr size_t kFilterDiscoveryRecordBytes = 4 + sizeof(DiscoveryAck);
// More records than this are not believed (the count comes from the driver).
constexpr uint32_t kMaxFilterDiscoveryRecords = 4096;

}  // namespace gige

class CGigeCameraFactoryByFilter : public CCameraFactory {
 public:
  // Opens the filter driver; without it the factory finds no cameras. pool: where
  // the devices' streams complete.
  explicit CGigeCameraFactoryByFilter(CIOPoolMgr* pool);
  ~CGigeCameraFactoryByFilter() override;
  CGigeCameraFactoryByFilter(const CGigeCameraFactoryByFilter&) = delete;
  CGigeCameraFactoryByFilter& operator=(const CGigeCameraFactoryByFilter&) = delete;

  int EnumCameras(DeviceArray* out) override;
  int RefreshCameras(DeviceArray* keepAliveList) override;

  bool DriverOpen() const { return mFilter != nullptr; }

 private:
  void ReadDiscoveryAcksLocked();

  std::unique_ptr<qz::gigefilter::FilterFile> mFilter;  // null when the driver could not be opened
  std::mutex mLock;
  DeviceArray mDevices;  // sorted by serial number
  CIOPoolMgr* mPool;
};
