#pragma once
// What stands behind the USB driver stand-in: a bus of devices that answer control
// calls and fill pipe reads. The default backend is whatever registered itself
// (RegisterDefaultBackend), else an empty bus; tests install their own bus with
// ScopedBackend.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/iocp/overlapped.h"
#include "platform/usbdrv/usb_driver.h"

namespace qz::usbdrv {

// The pending reads of one open pipe, as the device behind it sees them.
class PipeReadQueue {
 public:
  // Takes the oldest pending read for filling; false when none is pending. A claimed
  // read can no longer be cancelled: the device must complete it.
  virtual bool ClaimRead(qz::iocp::Overlapped** overlapped, uint8_t** buffer, uint32_t* capacity) = 0;
  // Completes a claimed read into the pipe's completion port.
  virtual void CompleteRead(qz::iocp::Overlapped* overlapped, uintptr_t status, uint32_t bytes) = 0;
  // Reads issued and not yet claimed or cancelled.
  virtual size_t PendingCount() const = 0;

 protected:
  ~PipeReadQueue() = default;
};

// One open endpoint of a device: its control handle or its stream pipe. Destroying
// it closes the endpoint: the exclusive claim is released, and once the destructor
// returns the device no longer touches the pipe's read queue.
class BackendEndpoint {
 public:
  virtual ~BackendEndpoint() = default;
  // A control call: ERROR_SUCCESS with *returned (never null) set, or an error.
  virtual uint32_t Control(uint32_t code, const uint8_t* in, uint32_t inLength, uint8_t* out,
                           uint32_t outLength, uint32_t* returned) = 0;
  // Pipes: ERROR_SUCCESS when a read may be queued now, else the error to report.
  virtual uint32_t CanRead() { return ERROR_INVALID_FUNCTION; }
  // Pipes: a read has just been queued on the pipe's read queue.
  virtual void ReadQueued() {}
};

class UsbBackend {
 public:
  virtual ~UsbBackend() = default;
  virtual bool Enumerate(std::vector<DeviceInterface>* out) = 0;
  // Opens the control endpoint (pipe false) or the stream pipe (pipe true) of the
  // device with this interface path, exclusively. `reads` is the pipe's read queue
  // (null for control endpoints) and stays valid while the endpoint exists.
  // Returns ERROR_SUCCESS and the endpoint, or an error.
  virtual uint32_t Open(const std::string& path, bool pipe, PipeReadQueue* reads,
                        std::unique_ptr<BackendEndpoint>* endpoint) = 0;
};

// The backend in force: the installed one, else the default.
UsbBackend& CurrentBackend();
// Installs a backend for the process (null restores the default); returns the
// previous one. Handles opened earlier keep the endpoint they were opened on.
UsbBackend* SetBackend(UsbBackend* backend);

class ScopedBackend {
 public:
  explicit ScopedBackend(UsbBackend& backend) : previous_(SetBackend(&backend)) {}
  ~ScopedBackend() { SetBackend(previous_); }
  ScopedBackend(const ScopedBackend&) = delete;
  ScopedBackend& operator=(const ScopedBackend&) = delete;

 private:
  UsbBackend* previous_;
};

// What stands behind the driver when no backend is installed: a provider registered
// by whoever can offer one (the simulated bus, when the QZCAM_SIM setting asks for
// simulated cameras), asked at every use; null from it, or no provider, means a bus
// with no devices. This layer knows no particular backend.
using DefaultBackendProvider = UsbBackend* (*)();
// Registers the provider (null removes it); returns the previous one.
DefaultBackendProvider RegisterDefaultBackend(DefaultBackendProvider provider);
UsbBackend& DefaultBackend();

}  // namespace qz::usbdrv
