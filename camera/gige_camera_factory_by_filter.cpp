/*
 * Each enumeration or refresh takes the factory lock and rebuilds the device list from the filter
 * driver: first the record count, then that many records, each an adapter index followed by a
 * discovery acknowledge. A camera already in the list keeps its device object, which gets the new
 * acknowledge. A new camera gets a filter-backed device named from its acknowledge and its
 * adapter. Any failed read empties the list, and the result is sorted by serial number.
 */
#include "camera/gige_camera_factory_by_filter.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "camera/gige/gige_camera_by_filter.h"
#include "camera/gige_camera_factory.h"
#include "camera/status_codes.h"
#include "platform/debugout/debug_trace.h"
#include "platform/gigefilter/gige_filter.h"
#include "platform/net/net_provider.h"

using namespace gige;
using qz::gigefilter::IOCTL_GVSP_FILTER_DISCOVERY_ACKS;
using qz::gigefilter::IOCTL_GVSP_FILTER_DISCOVERY_COUNT;

CGigeCameraFactoryByFilter::CGigeCameraFactoryByFilter(CIOPoolMgr* pool) : mPool(pool) {
  mFilter = qz::gigefilter::OpenFilter(qz::gigefilter::kFilterPath);
  // A failed open leaves mFilter null, so every later read returns at once and the list stays
  // empty.
  if (!mFilter) DebugTraceA("Open GVSP filter failed, errno %u\r\n", qz::gigefilter::LastError());
}

CGigeCameraFactoryByFilter::~CGigeCameraFactoryByFilter() {
  {
    std::lock_guard<std::mutex> lock(mLock);
    // Devices are released under the lock, before the driver handle is closed.
    mDevices.clear();
  }
  mFilter.reset();
}

int CGigeCameraFactoryByFilter::EnumCameras(DeviceArray* out) {
  std::lock_guard<std::mutex> lock(mLock);
  ReadDiscoveryAcksLocked();
  // Appends to whatever out already holds; a null out still rereads the driver.
  if (out != nullptr) out->insert(out->end(), mDevices.begin(), mDevices.end());
  return CAMERA_STATUS_SUCCESS;
}

int CGigeCameraFactoryByFilter::RefreshCameras(DeviceArray* keepAliveList) {
  std::lock_guard<std::mutex> lock(mLock);
  ReadDiscoveryAcksLocked();
  // Only cameras heard in this read reach the keep-alive list, and the merge runs while the lock
  // is held.
  MergeAnswering(mDevices, keepAliveList);
  return CAMERA_STATUS_SUCCESS;
}

namespace {

std::string AdapterDescription(uint32_t interfaceIndex) {
  for (const qz::net::NetAdapter& a : qz::net::CurrentNet().Adapters()) {
    if (a.index == interfaceIndex) return a.name;
  }
  // An interface index that matches no adapter gives an empty description.
  return std::string();
}

}  // namespace

void CGigeCameraFactoryByFilter::ReadDiscoveryAcksLocked() {
  if (!mFilter) return;
  uint32_t count = 0;
  uint32_t returned = 0;
  // A count that did not fill exactly four bytes counts as a failure.
  if (!mFilter->Control(IOCTL_GVSP_FILTER_DISCOVERY_COUNT, nullptr, 0, &count, sizeof(count), &returned) ||
      returned != sizeof(count)) {
    DebugTraceA("Read device count by filter failed!\r\n");
    mDevices.clear();
    return;
  }
  if (count == 0) {
    mDevices.clear();
    return;
  }
  // The count comes from outside: an absurd one is treated like a failed allocation
  // instead of reserving gigabytes for it.
  std::vector<uint8_t> records;
  try {
    // This caps the buffer at 4096 records of kFilterDiscoveryRecordBytes each.
    if (count > kMaxFilterDiscoveryRecords) throw std::bad_alloc();
    records.resize(static_cast<size_t>(count) * kFilterDiscoveryRecordBytes);
  } catch (const std::bad_alloc&) {
    DebugTraceA("alloc buffer for reading discovery ack msg failed!\r\n");
    mDevices.clear();
    return;
  }
  returned = 0;
  if (!mFilter->Control(IOCTL_GVSP_FILTER_DISCOVERY_ACKS, nullptr, 0, records.data(),
                        static_cast<uint32_t>(records.size()), &returned)) {
    DebugTraceA("Read discovery ack msg of all devices failed!\r\n");
    mDevices.clear();
    return;
  }
  // A reply longer than the buffer is clamped, and the division drops a trailing partial record.
  const size_t whole = std::min<size_t>(returned, records.size()) / kFilterDiscoveryRecordBytes;

  DeviceArray newList;
  for (size_t r = 0; r < whole; ++r) {
    const uint8_t* record = records.data() + r * kFilterDiscoveryRecordBytes;
    uint32_t adapterIndex;
    // memcpy reads the fields whatever the buffer's alignment; the acknowledge starts right after
    // the 4-byte index.
    std::memcpy(&adapterIndex, record, sizeof(adapterIndex));
    DiscoveryAck ack;
    std::memcpy(&ack, record + 4, sizeof(ack));

    // A camera listed twice in one read keeps only its first record.
    bool seen = false;
    for (const auto& d : newList) {
      if (static_cast<CGigeCamera*>(d.get())->IsSameCamera(ack)) {
        seen = true;
        break;
      }
    }
    if (seen) continue;
    std::shared_ptr<CWQDevice> known;
    for (const auto& d : mDevices) {
      auto* camera = static_cast<CGigeCamera*>(d.get());
      if (camera->IsSameCamera(ack)) {
        // The known device gets the newest acknowledge and stays the same object, so a camera in
        // use is not replaced.
        camera->UpdateDiscoveryAck(ack);
        known = d;
        break;
      }
    }
    if (known) {
      newList.push_back(std::move(known));
      continue;
    }
    const DiscoveredNames n = NamesFromAck(ack);
    newList.push_back(std::make_shared<CGigeCameraByFilter>(n.path.c_str(), n.name.c_str(), n.driverVersion.c_str(),
                                                            AdapterDescription(adapterIndex).c_str(), ack, mPool));
  }
  mDevices.clear();  // cameras that were not heard again are released
  mDevices = std::move(newList);
  SortBySerial(&mDevices);
}
