#pragma once
// The GigE packet-filter driver as the camera stack sees it: a handle opened by the
// driver's path, control calls with the driver's control codes, and overlapped reads
// that each return one whole frame (a 44-byte header, then the image) into a
// completion port.
//
//   auto filter = qz::gigefilter::OpenFilter(qz::gigefilter::kFilterPath);
//   if (!filter) ...                                   // driver absent: use sockets
//   filter->Control(IOCTL_GVSP_FILTER_SET_STREAM, info, 20, nullptr, 0, nullptr);
//   pool.Associate(*filter, receiver);                 // FilterFile is an iocp::IoHandle
//   if (!filter->Read(buffer, size, &ov) && LastError() != ERROR_IO_PENDING) ...
//   filter->CancelIo();                                // pending reads: STATUS_CANCELLED, 0 bytes
//
// No driver is installed by default, so OpenFilter fails and the socket path is used.
// A FilterDevice installed with SetFilterDevice stands behind every handle: tests use
// the in-process FilterFeed, which records control calls and completes reads with
// the frames it is given.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/iocp/completion_port.h"

namespace qz::gigefilter {

constexpr const char* kFilterPath = "\\\\.\\qzgigelwf";

enum FilterControlCode : uint32_t {
  IOCTL_GVSP_FILTER_GET_VERSION = 0x1700C8,
  IOCTL_GVSP_FILTER_SET_STREAM = 0x170190,
  IOCTL_GVSP_FILTER_START = 0x170194,
  IOCTL_GVSP_FILTER_STOP = 0x170198,
  IOCTL_GVSP_FILTER_DISCOVERY_COUNT = 0x17019C,
  IOCTL_GVSP_FILTER_DISCOVERY_ACKS = 0x1701A0,
  IOCTL_GVSP_FILTER_UPDATE_ACK = 0x1701A4,
  IOCTL_GVSP_FILTER_RESEND_ON = 0x1701A8,
  IOCTL_GVSP_FILTER_RESEND_OFF = 0x1701AC,
  IOCTL_GVSP_FILTER_RESEND_PARAM = 0x1701B0,
};

// System error numbers of failed calls (LastError).
constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
constexpr uint32_t ERROR_INVALID_HANDLE = 6;
constexpr uint32_t ERROR_GEN_FAILURE = 31;
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;

// The last error of a failed call on this thread.
uint32_t LastError();

class FilterFile;

// What stands behind the filter handles.
class FilterDevice {
 public:
  virtual ~FilterDevice() = default;
  // ERROR_SUCCESS with *returned bytes written to out, or an error.
  virtual uint32_t Control(uint32_t code, const uint8_t* in, uint32_t inLength, uint8_t* out, uint32_t outLength,
                           uint32_t* returned) = 0;
  // A handle was opened or is closing; reads issued on it may be claimed meanwhile.
  virtual void Attach(FilterFile* file) = 0;
  virtual void Detach(FilterFile* file) = 0;
};

// Installs the device (null: no driver); returns the previous one. The caller keeps
// it alive while installed and until every handle opened on it is closed.
FilterDevice* SetFilterDevice(FilterDevice* device);

class FilterFile : public qz::iocp::IoHandle {
 public:
  ~FilterFile() override;
  FilterFile(const FilterFile&) = delete;
  FilterFile& operator=(const FilterFile&) = delete;

  bool Control(uint32_t code, const void* in, uint32_t inLength, void* out, uint32_t outLength, uint32_t* returned);
  // Issues an overlapped read: false with LastError() == ERROR_IO_PENDING when queued.
  bool Read(void* buffer, uint32_t length, qz::iocp::Overlapped* overlapped);

  // ---- the device's side ----
  // Takes the oldest pending read with its buffer; false when none is pending.
  bool ClaimRead(qz::iocp::Overlapped** overlapped, uint8_t** buffer, uint32_t* capacity);
  void CompleteRead(qz::iocp::Overlapped* overlapped, uintptr_t status, uint32_t bytes);

 private:
  friend std::unique_ptr<FilterFile> OpenFilter(const char* path);
  explicit FilterFile(FilterDevice* device);
  struct Slot {
    qz::iocp::Overlapped* overlapped;
    uint8_t* buffer;
    uint32_t capacity;
  };
  FilterDevice* const mDevice;
  std::mutex mSlotsMutex;  // held from BeginIo until the slot is recorded, and around a claim
  std::vector<Slot> mSlots;
};

// Opens the driver: null with LastError() ERROR_FILE_NOT_FOUND when no driver is present.
std::unique_ptr<FilterFile> OpenFilter(const char* path);

}  // namespace qz::gigefilter
