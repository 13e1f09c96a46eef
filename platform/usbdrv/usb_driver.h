#pragma once
// The USB camera kernel driver as the camera stack sees it: enumeration of the
// driver's device interfaces, exclusive open of a camera's control handle and of its
// stream pipe, control calls with the driver's control codes, overlapped reads on
// the pipe that complete into a completion port, cancel and close.
//
// Typical use (the transport of a USB camera):
//
//   std::vector<qz::usbdrv::DeviceInterface> list;
//   qz::usbdrv::EnumerateInterfaces(&list);
//   auto device = qz::usbdrv::OpenFile(list[0].path.c_str(), false);   // control handle
//   device->Control(IOCTL_USBCAM_VENDOR_REQUEST, in, 10 + outLen, inData, inLen, &got);
//   auto pipe = qz::usbdrv::OpenFile((list[0].path + kStreamPipeSuffix).c_str(), true);
//   port->Associate(*pipe, key);                  // UsbFile is an iocp::IoHandle
//   if (!pipe->Read(buffer, capacity, &ov) && qz::usbdrv::LastError() != ERROR_IO_PENDING) ...
//   // ... completions arrive from port->Get with ov; ov.Internal holds the status:
//   //     STATUS_SUCCESS with the transfer's byte count, STATUS_CANCELLED (0 bytes)
//   //     after CancelIo / close, STATUS_DEVICE_NOT_CONNECTED when the camera went away.
//   pipe->CancelIo();
//   pipe.reset();                                  // CloseHandle
//
// A frame is one transfer: a read completes with the length of the frame the camera
// sent (at most the read's capacity), so a short or over-long frame shows as a
// different byte count.
//
// Behind the interface is a backend (usb_backend.h): by default the simulated USB bus,
// which holds the cameras the QZCAM_SIM setting lists, and nothing else.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/iocp/completion_port.h"
#include "platform/usbdrv/usb_driver_records.h"

namespace qz::usbdrv {

class BackendEndpoint;

// One present device interface of the camera driver.
struct DeviceInterface {
  std::string path;              // device interface path
  std::string description;       // the device's description property
  bool hasDescription = false;   // false when the property cannot be read
  uint16_t driverVersion[4] = {};  // of the first compatible driver, most significant first
  bool hasDriverVersion = false;   // false when no compatible driver is listed
};

// Lists the present interfaces in the bus's order (out is replaced). False, with out
// empty, when the list cannot be obtained.
bool EnumerateInterfaces(std::vector<DeviceInterface>* out);

// The last error of a failed call on this thread (like GetLastError).
uint32_t LastError();

// One open handle of the driver: a camera's control handle or its stream pipe.
// Destroying it closes it: pending reads complete with STATUS_CANCELLED and the
// exclusive claim is released.
class UsbFile : public qz::iocp::IoHandle {
 public:
  ~UsbFile() override;

  // A control call. True on success with *returned (may be null) set to the bytes
  // written to out; false with LastError(): ERROR_INVALID_FUNCTION (code not valid
  // on this handle), ERROR_INVALID_PARAMETER (bad lengths), ERROR_GEN_FAILURE (the
  // device refused the request), ERROR_DEVICE_NOT_CONNECTED (camera gone).
  bool Control(uint32_t code, const void* in, uint32_t inLength, void* out, uint32_t outLength,
               uint32_t* returned);

  // Overlapped read on the stream pipe. Returns false: with LastError() ==
  // ERROR_IO_PENDING the read is queued and completes later into the port the handle
  // is associated with; with any other error nothing was queued and no completion
  // follows (ERROR_INVALID_FUNCTION on a control handle or one opened without
  // overlapped, ERROR_INVALID_PARAMETER for a null buffer/overlapped or an
  // overlapped record that is still pending, ERROR_DEVICE_NOT_CONNECTED).
  // Buffer and overlapped must stay valid until the completion has been taken.
  bool Read(void* buffer, uint32_t length, qz::iocp::Overlapped* overlapped);

  // CancelIo() (from IoHandle) completes every read the device has not started with
  // STATUS_CANCELLED and 0 bytes.

  bool IsPipe() const { return pipe_; }

 private:
  friend std::unique_ptr<UsbFile> OpenFile(const char* path, bool overlapped);
  class Queue;
  UsbFile(bool pipe, bool overlapped);

  // Buffer of each issued read, by overlapped record; slots are reused, so a steady
  // stream of reads allocates nothing. At most 64 reads may be outstanding.
  struct ReadSlot {
    qz::iocp::Overlapped* overlapped;
    uint8_t* buffer;
    uint32_t capacity;
  };
  bool TakeSlot(qz::iocp::Overlapped* overlapped, uint8_t** buffer, uint32_t* capacity);

  const bool pipe_;
  const bool overlapped_;
  std::mutex slotsMutex_;
  std::vector<ReadSlot> slots_;
  std::unique_ptr<Queue> queue_;
  std::unique_ptr<BackendEndpoint> endpoint_;
};

// Opens a camera's control handle (the interface path) or its stream pipe (the path
// followed by kStreamPipeSuffix), exclusively. Null on failure with LastError():
// ERROR_FILE_NOT_FOUND (no such device or pipe), ERROR_ACCESS_DENIED (already open),
// ERROR_DEVICE_NOT_CONNECTED, ERROR_INVALID_PARAMETER (null path).
std::unique_ptr<UsbFile> OpenFile(const char* path, bool overlapped);

}  // namespace qz::usbdrv
