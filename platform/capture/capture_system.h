#pragma once
// The process's video input devices: every backend in turn (real devices first,
// then the moving-pattern devices the setting QZCAM_CAPTURE_PATTERN asks for),
// and the list of USB vendors whose cameras the program reaches through the
// camera SDK instead.
#include <memory>
#include <vector>

#include "platform/capture/capture_device.h"

namespace qz::capture {

// Setting (environment variable) with the USB vendor ids to skip: hexadecimal
// numbers separated by commas or spaces ("f5c0,1d6b"); "none" skips nothing.
// Without the setting the maker's own vendor id is skipped.
constexpr const char* kSkipVendorsSetting = "QZCAM_CAPTURE_SKIP_VENDORS";
constexpr uint16_t kMakerUsbVendor = 0xF5C0;

std::vector<uint16_t> SkippedUsbVendors();
// True for a USB device of a vendor on the skip list.
bool IsSkippedVendor(const DeviceDescriptor& device);

// The backends in force: the installed list, else the default one (V4L2 and,
// when the setting asks for any, the pattern backend).
std::vector<std::shared_ptr<CaptureBackend>> CaptureBackends();
// Replaces the backends for the whole process (an empty list restores the
// default); tests install their own.
void SetCaptureBackends(std::vector<std::shared_ptr<CaptureBackend>> backends);

// Every device of every backend, in backend order.
std::vector<DeviceDescriptor> EnumerateCaptureDevices();
// Opens a device through the backend that enumerated it.
std::unique_ptr<CaptureDevice> OpenCaptureDevice(const DeviceDescriptor& device, int* status);

// Installs backends for its lifetime.
class ScopedCaptureBackends {
 public:
  explicit ScopedCaptureBackends(std::vector<std::shared_ptr<CaptureBackend>> backends);
  ~ScopedCaptureBackends();
  ScopedCaptureBackends(const ScopedCaptureBackends&) = delete;
  ScopedCaptureBackends& operator=(const ScopedCaptureBackends&) = delete;

 private:
  std::vector<std::shared_ptr<CaptureBackend>> previous_;
};

}  // namespace qz::capture
