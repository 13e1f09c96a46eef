/*
 * Watches libudev's netlink feed for USB devices and video4linux nodes on a detached background
 * thread. Each add or remove it sees is turned into a DeviceChange and raised. StartUdevMonitor
 * sets the monitor up once per process, and from then on the loop owns the context and the
 * monitor.
 */
#include "platform/devnotify/qt/udev_monitor.h"

#include <libudev.h>
#include <poll.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "platform/devnotify/device_change.h"

namespace qz::devnotify {
namespace {

void MonitorLoop(udev* context, udev_monitor* monitor) {
  const int fd = udev_monitor_get_fd(monitor);
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    // Waits with no timeout; an interrupted wait retries, and any other poll error ends the loop,
    // which then releases the monitor and the context.
    const int n = poll(&p, 1, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    udev_device* device = udev_monitor_receive_device(monitor);
    if (device == nullptr) continue;
    const char* action = udev_device_get_action(device);
    const char* subsystem = udev_device_get_subsystem(device);
    const char* node = udev_device_get_syspath(device);
    // Actions other than add and remove are skipped; the device is still released below.
    if (action != nullptr && subsystem != nullptr) {
      const bool add = std::strcmp(action, "add") == 0;
      const bool remove = std::strcmp(action, "remove") == 0;
      if (add || remove) {
        DeviceChange change;
        change.event = add ? DeviceEvent::Arrival : DeviceEvent::RemoveComplete;
        // Any subsystem other than video4linux is reported as UsbCamera; the filter lets only usb
        // devices in besides it.
        change.deviceClass =
            std::strcmp(subsystem, "video4linux") == 0 ? DeviceClass::VideoInput : DeviceClass::UsbCamera;
        // The system path of the device, or empty when udev gives none.
        change.path = node != nullptr ? node : "";
        RaiseDeviceChange(change);
      }
    }
    udev_device_unref(device);
  }
  udev_monitor_unref(monitor);
  udev_unref(context);
}

}  // namespace

bool StartUdevMonitor() {
  // The initialiser runs once even with concurrent callers, so later calls return the first result
  // and never retry after a failure.
  static const bool started = [] {
    udev* context = udev_new();
    if (context == nullptr) return false;
    udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
    if (monitor == nullptr) {
      udev_unref(context);
      return false;
    }
    udev_monitor_filter_add_match_subsystem_devtype(monitor, "usb", "usb_device");
    udev_monitor_filter_add_match_subsystem_devtype(monitor, "video4linux", nullptr);
    if (udev_monitor_enable_receiving(monitor) < 0) {
      udev_monitor_unref(monitor);
      udev_unref(context);
      return false;
    }
    // The thread listens for the life of the process.
    std::thread(MonitorLoop, context, monitor).detach();
    return true;
  }();
  return started;
}

}  // namespace qz::devnotify
