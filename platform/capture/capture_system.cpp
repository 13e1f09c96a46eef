/*
 * Keeps one process-wide list of capture backends behind a mutex. When nothing is installed, it
 * builds a fresh default list instead: V4L2, plus the pattern backend when the setting names any
 * pattern devices. Enumeration and opening both go through CaptureBackends, so whichever list is
 * in force, including one a ScopedCaptureBackends puts in place, decides which devices are seen
 * and which backend opens each one. The skip-vendor list is read again from the environment on
 * every call; nothing is cached.
 */
#include "platform/capture/capture_system.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>

#include "platform/capture/pattern_backend.h"
#include "platform/capture/v4l2_backend.h"

namespace qz::capture {

namespace {

std::mutex& BackendsLock() {
  static std::mutex lock;
  return lock;
}

std::vector<std::shared_ptr<CaptureBackend>>& Installed() {
  static std::vector<std::shared_ptr<CaptureBackend>> backends;
  return backends;
}

// Built anew on each call, so every call without an installed list makes new backend objects and
// rereads the pattern setting.
std::vector<std::shared_ptr<CaptureBackend>> DefaultBackends() {
  std::vector<std::shared_ptr<CaptureBackend>> list;
  list.push_back(std::make_shared<V4l2Backend>());
  std::vector<PatternDeviceConfig> pattern = PatternBackend::FromSetting();
  if (!pattern.empty()) list.push_back(std::make_shared<PatternBackend>(std::move(pattern)));
  return list;
}

}  // namespace

// Words are split on comma, space, semicolon or tab and lowercased before parsing: "F5C0, none;zz"
// gives {0xF5C0}, since "none" is dropped and "zz" fails the end check. A setting that is present
// but empty gives an empty list and skips nothing.
std::vector<uint16_t> SkippedUsbVendors() {
  const char* setting = std::getenv(kSkipVendorsSetting);
  if (setting == nullptr) return {kMakerUsbVendor};
  std::vector<uint16_t> list;
  std::string text(setting);
  std::string word;
  // A trailing separator sends the last word through the same parse as the others.
  text.push_back(',');
  for (char c : text) {
    if (c == ',' || c == ' ' || c == ';' || c == '\t') {
      if (!word.empty() && word != "none") {
        char* end = nullptr;
        const unsigned long v = std::strtoul(word.c_str(), &end, 16);
        // A word that is no 16-bit hexadecimal number is ignored, not guessed at.
        if (end != nullptr && *end == '\0' && v <= 0xFFFF) list.push_back(static_cast<uint16_t>(v));
      }
      word.clear();
    } else {
      word.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
  }
  return list;
}

bool IsSkippedVendor(const DeviceDescriptor& device) {
  if (!device.usb) return false;
  // Reparses the setting each time, so a change to the environment applies to the next device
  // checked.
  const std::vector<uint16_t> skip = SkippedUsbVendors();
  return std::find(skip.begin(), skip.end(), device.usbVendor) != skip.end();
}

std::vector<std::shared_ptr<CaptureBackend>> CaptureBackends() {
  {
    std::lock_guard<std::mutex> lock(BackendsLock());
    // Returns a copy taken under the lock, so callers iterate the backends without holding it.
    if (!Installed().empty()) return Installed();
  }
  // The default list is built outside the lock.
  return DefaultBackends();
}

void SetCaptureBackends(std::vector<std::shared_ptr<CaptureBackend>> backends) {
  std::lock_guard<std::mutex> lock(BackendsLock());
  Installed() = std::move(backends);
}

std::vector<DeviceDescriptor> EnumerateCaptureDevices() {
  std::vector<DeviceDescriptor> list;
  for (const auto& backend : CaptureBackends()) {
    std::vector<DeviceDescriptor> found = backend->Enumerate();
    list.insert(list.end(), found.begin(), found.end());
  }
  return list;
}

std::unique_ptr<CaptureDevice> OpenCaptureDevice(const DeviceDescriptor& device, int* status) {
  for (const auto& backend : CaptureBackends()) {
    // The first backend whose Name matches the descriptor opens it and sets status itself; with no
    // match the result is null and kCaptureNoDevice.
    if (backend->Name() == device.backend) return backend->Open(device, status);
  }
  if (status != nullptr) *status = kCaptureNoDevice;
  return nullptr;
}

ScopedCaptureBackends::ScopedCaptureBackends(std::vector<std::shared_ptr<CaptureBackend>> backends) {
  std::lock_guard<std::mutex> lock(BackendsLock());
  // The replaced list is kept so the destructor can put it back; scopes nested and destroyed in
  // reverse order restore each list in turn.
  previous_ = std::move(Installed());
  Installed() = std::move(backends);
}

ScopedCaptureBackends::~ScopedCaptureBackends() {
  std::lock_guard<std::mutex> lock(BackendsLock());
  Installed() = std::move(previous_);
}

}  // namespace qz::capture
