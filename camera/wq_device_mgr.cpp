#include "camera/wq_device_mgr.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "camera/device_records.h"
#include "camera/gige_camera_factory.h"
#include "camera/gige_camera_factory_by_filter.h"
#include "camera/status_codes.h"
#include "camera/wq_device.h"
#include "platform/gigefilter/gige_filter.h"

bool GigeFilterDriverPresent() {
  // Opened and closed again at once: only whether it can be opened matters.
  return qz::gigefilter::OpenFilter(qz::gigefilter::kFilterPath) != nullptr;
}

CWQDeviceMgr::CWQDeviceMgr() : mUsbFactory(this) {
  mUsesFilter = GigeFilterDriverPresent();
  if (mUsesFilter) {
    mGigeFactory = std::make_unique<CGigeCameraFactoryByFilter>(this);
  } else {
    mGigeFactory = std::make_unique<CGigeCameraFactory>();
  }
}

CWQDeviceMgr::~CWQDeviceMgr() {
  // The keep-alive worker uses the factories and the keep-alive list in its hooks:
  // it is stopped (and waited for) before any of them goes away.
  StopMonitor();
  mGigeFactory.reset();
  {
    std::lock_guard<std::recursive_mutex> lock(mDeviceListLock);
    mDevices.clear();
  }
  mKeepAlive.clear();
  // The base classes then stop the completion workers and close the port; the
  // devices released above no longer use it.
}

namespace {

struct SortKey {
  std::string friendlyName;
  std::string serial;
};

SortKey KeyOf(CWQDevice& device) {
  DeviceInfo info = {};
  device.GetDeviceInfo(&info, nullptr);
  return {std::string(info.mFriendlyName, strnlen(info.mFriendlyName, sizeof(info.mFriendlyName))),
          std::string(info.mSerialNumber, strnlen(info.mSerialNumber, sizeof(info.mSerialNumber)))};
}

// std::string compares characters as unsigned char values, as the order asks.
bool KeyLess(const SortKey& a, const SortKey& b) {
  if (a.friendlyName != b.friendlyName) return a.friendlyName < b.friendlyName;
  return a.serial < b.serial;
}

}  // namespace

bool CWQDeviceMgr::CompareDevices(const std::shared_ptr<CWQDevice>& a, const std::shared_ptr<CWQDevice>& b) {
  return KeyLess(KeyOf(*a), KeyOf(*b));
}

void CWQDeviceMgr::SortDevices(DeviceArray* devices) {
  // Each record is read once rather than once per comparison.
  std::vector<std::pair<SortKey, std::shared_ptr<CWQDevice>>> keyed;
  keyed.reserve(devices->size());
  for (auto& d : *devices) keyed.emplace_back(KeyOf(*d), std::move(d));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) { return KeyLess(x.first, y.first); });
  devices->clear();
  for (auto& k : keyed) devices->push_back(std::move(k.second));
}

int CWQDeviceMgr::EnumerateDevices() {
  DeviceArray released;
  {
    std::lock_guard<std::recursive_mutex> lock(mDeviceListLock);
    released.swap(mDevices);
  }
  // Devices nobody else holds are deleted here, and thereby closed, so the
  // factories can open them again below.
  released.clear();
  std::lock_guard<std::recursive_mutex> lock(mDeviceListLock);
  mDevices.clear();
  mUsbFactory.EnumCameras(&mDevices);
  if (mGigeFactory) mGigeFactory->EnumCameras(&mDevices);
  SortDevices(&mDevices);
  return CAMERA_STATUS_SUCCESS;
}

size_t CWQDeviceMgr::DeviceCount() {
  std::lock_guard<std::recursive_mutex> lock(mDeviceListLock);
  return mDevices.size();
}

// "Opened" means held open by another client. A GigE camera shows it in its
// discovery acknowledge (a host holds its control privilege). For a USB camera it
// is the byte the USB driver reports in its driver information: on Linux the driver
// sets it when another client -- another process -- holds the device. The handle
// this process keeps from enumeration does not count, so a listed camera that
// nobody uses reads 0 and can be opened.
int CWQDeviceMgr::GetDevice(uint32_t index, std::shared_ptr<CWQDevice>* out) {
  std::lock_guard<std::recursive_mutex> lock(mDeviceListLock);
  if (index >= mDevices.size()) return CAMERA_STATUS_BAD_ARGUMENT;
  if (mDevices[index]->IsOpened()) return CAMERA_STATUS_ALREADY_OPEN;
  if (out != nullptr) *out = mDevices[index];
  return CAMERA_STATUS_SUCCESS;
}

std::shared_ptr<CWQDevice> CWQDeviceMgr::DeviceAt(uint32_t index) {
  std::lock_guard<std::recursive_mutex> lock(mDeviceListLock);
  return index < mDevices.size() ? mDevices[index] : nullptr;
}

int CWQDeviceMgr::GetDeviceInfo(uint32_t index, DeviceInfo* out) {
  std::lock_guard<std::recursive_mutex> lock(mDeviceListLock);
  if (index >= mDevices.size()) return CAMERA_STATUS_BAD_ARGUMENT;
  return mDevices[index]->GetDeviceInfo(out, nullptr);
}

bool CWQDeviceMgr::IsDeviceOpened(uint32_t index) {
  std::lock_guard<std::recursive_mutex> lock(mDeviceListLock);
  return index < mDevices.size() && mDevices[index]->IsOpened();
}

// An index out of range is refused (-6) rather than reported as done.
int CWQDeviceMgr::GetNetworkConfig(uint32_t index, GigeNetInfo* info) {
  std::lock_guard<std::recursive_mutex> lock(mDeviceListLock);
  if (index >= mDevices.size()) return CAMERA_STATUS_BAD_ARGUMENT;
  return mDevices[index]->GetNetworkConfig(info);
}

int CWQDeviceMgr::SetNetworkConfig(uint32_t index, const GigeNetInfo* info) {
  std::lock_guard<std::recursive_mutex> lock(mDeviceListLock);
  if (index >= mDevices.size()) return CAMERA_STATUS_BAD_ARGUMENT;
  return mDevices[index]->SetNetworkConfig(info);
}

// ---- keep-alive hooks (keep-alive worker, without the device-list lock) ----

void CWQDeviceMgr::OnMonitorStart() {
  DeviceArray found;
  mUsbFactory.EnumCameras(&found);
  if (mGigeFactory) mGigeFactory->EnumCameras(&found);
  SortDevices(&found);
  for (auto& d : found) {
    if (d->IsAlive()) mKeepAlive.push_back(std::move(d));
  }
}

int CWQDeviceMgr::EnumLiveDevices(LiveDeviceList* out) {
  // Devices that stopped answering are released (a USB device is closed with it,
  // so the camera can be opened afresh when it comes back).
  mKeepAlive.erase(std::remove_if(mKeepAlive.begin(), mKeepAlive.end(),
                                  [](const std::shared_ptr<CWQDevice>& d) { return !d->IsAlive(); }),
                   mKeepAlive.end());
  mUsbFactory.RefreshCameras(&mKeepAlive);
  if (mGigeFactory) mGigeFactory->RefreshCameras(&mKeepAlive);
  if (out == nullptr) return CAMERA_STATUS_SUCCESS;
  for (const auto& d : mKeepAlive) {
    DriverInfo info = {};
    if (d->GetDriverInfo(&info) == CAMERA_STATUS_SUCCESS && info.mOpened == 0) out->push_back(d);
  }
  return CAMERA_STATUS_SUCCESS;
}

void CWQDeviceMgr::OnMonitorStop() { mKeepAlive.clear(); }
