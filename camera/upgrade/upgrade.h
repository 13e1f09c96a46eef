#pragma once
// Firmware upgrade of one camera from an upgrade package file. CUpgrade reads and
// checks the whole package, then writes each element to the place its type names
// for the camera class at hand, reporting progress 0..99 and finally 100.
//
//   CUpgradeU3Camera upgrade(device);           // lives for one upgrade
//   int status = upgrade.Upgrade(path, OnProgress, user);
//
// Results: 0; -22 the file cannot be opened; -23 its header cannot be read; -4 the
// file does not start with the package magic, the package is not meant for this
// camera, or all its elements are of types this camera does not take; -54 a damaged
// package: a compatibility table or an element that the file does not hold, fewer
// elements than the header counts, an element larger than its destination or one
// that fails its destination's check; -55 writing an element failed.
// Nothing is written unless every element of the package has been read and checked.
#include <cstdint>
#include <vector>

#include "camera/device_records.h"
#include "camera/upgrade/package_loader.h"
#include "camera/wq_device.h"

class CUpgrade {
 public:
  explicit CUpgrade(CWQDevice* device) : mDevice(device) {}
  virtual ~CUpgrade() = default;
  CUpgrade(const CUpgrade&) = delete;
  CUpgrade& operator=(const CUpgrade&) = delete;

  virtual int Upgrade(const char* file, UpgradeProgressCallback progress, int user);

  // Progress by bytes: `bytes` more of the package are written.
  void ReportBytes(uint32_t bytes);
  // Progress within the element being written: percent (0..100) of its
  // elementLength bytes; 100 adds the element to the bytes written.
  void ReportPercent(int percent, uint32_t elementLength);

 protected:
  // Where the class puts an element type, and how much room there is.
  virtual ElementDestination DestinationOf(uint32_t type) const = 0;
  // Checks a payload against its destination before anything is written: 0 or negative.
  virtual int CheckPayload(uint32_t type, const std::vector<uint8_t>& payload) {
    (void)type, (void)payload;
    return 0;
  }
  // Writes one element whose destination is not skipped: 0 or negative.
  virtual int WriteElement(uint32_t type, const uint8_t* data, uint32_t length) = 0;

  // Writes an image into flash: erases its 4 KiB sectors, then writes each page of
  // pageBytes, reads it back and compares it (a short last page is padded with
  // 0xFF, the erased value, and compared whole). The bytes go to ReportBytes.
  // 0, the failed erase's status, or -1 for a failed write or read or a difference.
  int WriteImage(uint32_t address, uint32_t length, const uint8_t* data, uint32_t pageBytes);

  CWQDevice* mDevice;  // not owned

 private:
  void Notify(int percent);

  UpgradeProgressCallback mCallback = nullptr;
  int mUser = 0;
  uint32_t mTotalBytes = 0;
  uint64_t mWritten = 0;
  int mLastPercent = 0;
};
