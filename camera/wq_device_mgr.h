#pragma once
// The device manager: the list of attached devices in display order, the USB
// factory and one GigE factory (the filter-driver one when the packet-filter driver
// can be opened, else the socket one), and at the same time the completion pool the
// streams complete on and the keep-alive registry lost cameras wait in.
//
// Lock order: device-list lock, then a factory's lock, then a device's own locks.
// The keep-alive list is touched only by the keep-alive worker (its hooks).
#include <cstdint>
#include <memory>
#include <mutex>

#include "camera/camera_factory.h"
#include "camera/dev_keep_alive.h"
#include "camera/io_pool.h"
#include "camera/usb_camera_factory.h"

struct DeviceInfo;
struct GigeNetInfo;

class CWQDeviceMgr : public CIOPoolMgr, public CDevKeepAliveMgr {
 public:
  // Starts the completion workers, then chooses the GigE factory by probing the
  // packet-filter driver (the socket factory starts its discovery thread).
  CWQDeviceMgr();
  ~CWQDeviceMgr() override;

  // Rebuilds the device array: USB devices, then GigE devices, sorted stably by
  // CompareDevices. Returns 0.
  int EnumerateDevices();
  size_t DeviceCount();
  // -6 for an index out of range, -18 when the device is held open by another
  // client; otherwise the device and 0.
  int GetDevice(uint32_t index, std::shared_ptr<CWQDevice>* out);
  // The device's record (no version record); -6 out of range.
  int GetDeviceInfo(uint32_t index, DeviceInfo* out);
  // Whether another client holds the device open; false out of range.
  bool IsDeviceOpened(uint32_t index);
  // The device's network settings; -6 out of range, -4 from a USB device.
  int GetNetworkConfig(uint32_t index, GigeNetInfo* info);
  int SetNetworkConfig(uint32_t index, const GigeNetInfo* info);

  // Display order: friendly name, then serial number, bytes as unsigned values.
  static bool CompareDevices(const std::shared_ptr<CWQDevice>& a, const std::shared_ptr<CWQDevice>& b);
  // Sorts stably by CompareDevices (equal devices keep their factory order).
  static void SortDevices(DeviceArray* devices);

  // Keep-alive hooks, on the keep-alive worker only.
  int EnumLiveDevices(LiveDeviceList* out) override;
  void OnMonitorStart() override;
  void OnMonitorStop() override;

  // True when GigE cameras are found through the packet-filter driver.
  bool UsesFilterDiscovery() const { return mUsesFilter; }
  CCameraFactory* GigeFactory() const { return mGigeFactory.get(); }

 protected:
  std::recursive_mutex& DeviceListLock() { return mDeviceListLock; }
  // The device at index (null out of range), without the opened test.
  std::shared_ptr<CWQDevice> DeviceAt(uint32_t index);

 private:
  DeviceArray mDevices;    // display order; changes only in EnumerateDevices
  DeviceArray mKeepAlive;  // the keep-alive worker's own
  CUsbCameraFactory mUsbFactory;
  std::recursive_mutex mDeviceListLock;
  bool mUsesFilter = false;
  std::unique_ptr<CCameraFactory> mGigeFactory;
};

// Probes the packet-filter driver: true when it can be opened (it is closed again).
bool GigeFilterDriverPresent();
