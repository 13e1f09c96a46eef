/*
 * Keeps the list of simulated cameras that the USB driver backend enumerates and opens, and raises
 * plug events as they come and go. One mutex guards the camera list, the plug listener and the
 * enumeration fault. Each method copies what it needs under that lock, then calls cameras, the
 * listener and the device-change notification outside it. Attach, Detach, Unplug and Replug notify
 * only on a real change of plug state. ProcessUsbBus builds the process-wide bus once and serves
 * as the driver's default backend whenever QZCAM_SIM is set.
 */
#include "sim/usb_bus.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/devnotify/device_change.h"
#include "sim/sim_setting.h"

namespace qzsim {

using namespace qz::usbdrv;

namespace {

// Interface paths compare without regard to case, as the system's do.
bool SamePath(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Characters go through std::tolower as unsigned char, which keeps bytes above 127 from being
    // passed as negative values.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

SimUsbBus::~SimUsbBus() = default;

std::shared_ptr<SimUsbCamera> SimUsbBus::Attach(const SimUsbCameraConfig& config) {
  std::shared_ptr<SimUsbCamera> camera;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& c : cameras_) {
      // Serials are the bus key: a second camera with the same serial is refused and nothing is
      // notified.
      if (c->Config().serial == config.serial) return nullptr;
    }
    camera = std::make_shared<SimUsbCamera>(config);
    cameras_.push_back(camera);
  }
  // Notify runs after the lock is released, because a listener that calls back into the bus would
  // otherwise block on mutex_.
  Notify(camera->InterfacePath(), true);
  return camera;
}

bool SimUsbBus::Detach(const std::string& serial) {
  std::shared_ptr<SimUsbCamera> camera;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = cameras_.begin(); it != cameras_.end(); ++it) {
      if ((*it)->Config().serial == serial) {
        camera = *it;
        // The camera leaves the list before it is unplugged, so Enumerate and Open can no longer
        // reach it.
        cameras_.erase(it);
        break;
      }
    }
  }
  if (!camera) return false;
  const bool wasPlugged = camera->Plugged();
  camera->Unplug();
  // A camera that was already unplugged was announced as gone at that time, so no second removal
  // is raised.
  if (wasPlugged) Notify(camera->InterfacePath(), false);
  return true;
}

bool SimUsbBus::Unplug(const std::string& serial) {
  auto camera = Find(serial);
  if (!camera) return false;
  // Repeated unplugs or replugs still return true, but only a change of state raises a
  // notification.
  if (camera->Plugged()) {
    camera->Unplug();
    Notify(camera->InterfacePath(), false);
  }
  return true;
}

bool SimUsbBus::Replug(const std::string& serial) {
  auto camera = Find(serial);
  if (!camera) return false;
  if (!camera->Plugged()) {
    camera->Replug();
    Notify(camera->InterfacePath(), true);
  }
  return true;
}

std::shared_ptr<SimUsbCamera> SimUsbBus::Find(const std::string& serial) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& c : cameras_) {
    if (c->Config().serial == serial) return c;
  }
  return nullptr;
}

std::vector<std::shared_ptr<SimUsbCamera>> SimUsbBus::Cameras() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return cameras_;
}

void SimUsbBus::SetPlugListener(PlugListener listener) {
  std::lock_guard<std::mutex> lock(mutex_);
  listener_ = std::move(listener);
}

void SimUsbBus::SetEnumerationFails(bool fails) {
  std::lock_guard<std::mutex> lock(mutex_);
  enumerationFails_ = fails;
}

void SimUsbBus::Notify(const std::string& path, bool arrived) {
  PlugListener listener;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The listener is copied under the lock and called without it, so a SetPlugListener on another
    // thread cannot destroy it mid-call.
    listener = listener_;
  }
  if (listener) listener(path, arrived);
  // As the system would: the device windows of the process hear of it too.
  qz::devnotify::RaiseDeviceChange(qz::devnotify::DeviceChange{
      arrived ? qz::devnotify::DeviceEvent::Arrival : qz::devnotify::DeviceEvent::RemoveComplete,
      qz::devnotify::DeviceClass::UsbCamera, path});
}

bool SimUsbBus::Enumerate(std::vector<DeviceInterface>* out) {
  std::vector<std::shared_ptr<SimUsbCamera>> cameras;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The fault fails the whole enumeration before any interface is appended.
    if (enumerationFails_) return false;
    cameras = cameras_;
  }
  for (const auto& c : cameras) {
    // Unplugged cameras stay attached but are left out. Entries are appended to out in attach
    // order, and what out already held is kept.
    if (c->Plugged()) out->push_back(c->Interface());
  }
  return true;
}

uint32_t SimUsbBus::Open(const std::string& path, bool pipe, PipeReadQueue* reads,
                         std::unique_ptr<BackendEndpoint>* endpoint) {
  std::shared_ptr<SimUsbCamera> camera;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& c : cameras_) {
      // The loop does not stop at a match, so the last matching camera is the one opened.
      if (SamePath(c->InterfacePath(), path)) camera = c;
    }
  }
  if (!camera) return ERROR_FILE_NOT_FOUND;
  return camera->Open(pipe, reads, endpoint);
}

namespace {

// The simulated bus stands behind the USB driver when the QZCAM_SIM setting asks for
// simulated cameras (asked at every use: the setting may be given after start-up).
qz::usbdrv::UsbBackend* SimulatedBackend() {
  const char* setting = std::getenv("QZCAM_SIM");
  // Null when the variable is unset or empty; any other value selects the process bus.
  if (setting == nullptr || *setting == '\0') return nullptr;
  return &ProcessUsbBus();
}

// Registration runs as part of this file's static initialisation; the value is kept only for that
// side effect.
[[maybe_unused]] const qz::usbdrv::DefaultBackendProvider kRegistered =
    qz::usbdrv::RegisterDefaultBackend(&SimulatedBackend);

}  // namespace

SimUsbBus& ProcessUsbBus() {
  // The bus is a function-local static set up by the lambda, so the setting is read and cameras
  // attached exactly once, even with concurrent first callers.
  static SimUsbBus* bus = [] {
    auto* b = new SimUsbBus();  // lives for the whole process: handles may outlive main's objects
    std::vector<SimCameraEntry> entries;
    std::string error;
    // On a bad setting the error goes to stderr and the bus stays empty.
    if (LoadSimSetting(&entries, &error) != 0) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return b;
    }
    for (const SimCameraEntry& e : entries) {
      // Only usb entries are attached here; other kinds are skipped.
      if (e.kind != SimCameraKind::kUsb) continue;
      SimUsbCameraConfig config;
      config.serial = e.serial;
      config.model = e.model;
      config.sensorType = e.sensorType;
      config.autoFrames = true;
      // Attach refuses duplicate serials, so a serial listed twice gives only its first camera.
      b->Attach(config);
    }
    return b;
  }();
  return *bus;
}

}  // namespace qzsim
