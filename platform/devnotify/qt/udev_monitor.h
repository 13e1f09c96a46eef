#pragma once
// The system's device monitor: a thread that listens to libudev for USB devices
// and video4linux devices being added or removed and raises each as a device
// change. Started once by the hub; a system without udev raises nothing.
namespace qz::devnotify {

// Starts the monitor thread once per process; false when udev cannot be reached.
bool StartUdevMonitor();

}  // namespace qz::devnotify
