#pragma once
// Discovery: a factory finds the attached cameras of one kind and turns each into a
// device object. The device manager holds the USB factory and exactly one of the two
// GigE factories; each both enumerates (fills the manager's device array) and
// refreshes (adds devices that appeared to the keep-alive list).
#include <memory>
#include <vector>

class CWQDevice;

using DeviceArray = std::vector<std::shared_ptr<CWQDevice>>;

class CCameraFactory {
 public:
  virtual ~CCameraFactory() = default;
  // Appends every present device to out; 0.
  virtual int EnumCameras(DeviceArray* out) = 0;
  // Adds newly found devices to the keep-alive list, or replaces entries that
  // describe the same camera; 0.
  virtual int RefreshCameras(DeviceArray* keepAliveList) = 0;
};
