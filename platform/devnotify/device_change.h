#pragma once
// Device-change notifications of the process: whoever sees a device come or go
// (the system's device monitor, the simulated USB bus) raises it here, and the
// listeners (the user-interface hub) hear it on the raising thread. Plain C++, so
// the layers below the user interface can raise without knowing any window.
#include <cstdint>
#include <functional>
#include <string>

namespace qz::devnotify {

// The two events the device windows act on, with the numbers they had as window
// message parameters.
enum class DeviceEvent : uint32_t { Arrival = 0x8000, RemoveComplete = 0x8004 };
// The interface classes the device windows register for.
enum class DeviceClass { UsbCamera, VideoInput };

struct DeviceChange {
  DeviceEvent event = DeviceEvent::Arrival;
  DeviceClass deviceClass = DeviceClass::UsbCamera;
  std::string path;
};

using Listener = std::function<void(const DeviceChange&)>;

// Adds a listener; returns its id (never 0).
int AddListener(Listener listener);
// After it returns, the listener is not called again (a call in progress on
// another thread may still finish).
void RemoveListener(int id);
// Calls every listener on this thread, outside the registry's lock.
void RaiseDeviceChange(const DeviceChange& change);

}  // namespace qz::devnotify
