#pragma once
// The simulated USB bus: the cameras the USB driver stand-in sees. Tests make a bus
// of their own and install it with qz::usbdrv::ScopedBackend; the product's default
// bus (ProcessUsbBus) attaches the USB cameras that the QZCAM_SIM setting lists the
// first time it is asked, and nothing when the setting is absent.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/usbdrv/usb_backend.h"
#include "sim/usb_camera.h"

namespace qzsim {

class SimUsbBus : public qz::usbdrv::UsbBackend {
 public:
  // Called with (interface path, true) when a camera arrives and (path, false) when it
  // leaves; on the thread that plugged it.
  using PlugListener = std::function<void(const std::string& path, bool arrived)>;

  SimUsbBus() = default;
  ~SimUsbBus() override;

  // Attaches a new camera; null when a camera with that serial is attached already.
  std::shared_ptr<SimUsbCamera> Attach(const SimUsbCameraConfig& config);
  // Unplugs the camera and takes it off the bus for good; false when not attached.
  bool Detach(const std::string& serial);
  // Unplug / replug a camera that stays attached (it leaves and rejoins enumeration).
  bool Unplug(const std::string& serial);
  bool Replug(const std::string& serial);
  std::shared_ptr<SimUsbCamera> Find(const std::string& serial) const;
  std::vector<std::shared_ptr<SimUsbCamera>> Cameras() const;
  void SetPlugListener(PlugListener listener);
  // Fault: the list of device interfaces cannot be read.
  void SetEnumerationFails(bool fails);

  // qz::usbdrv::UsbBackend
  bool Enumerate(std::vector<qz::usbdrv::DeviceInterface>* out) override;
  uint32_t Open(const std::string& path, bool pipe, qz::usbdrv::PipeReadQueue* reads,
                std::unique_ptr<qz::usbdrv::BackendEndpoint>* endpoint) override;

 private:
  void Notify(const std::string& path, bool arrived);

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<SimUsbCamera>> cameras_;  // in attach order
  PlugListener listener_;
  bool enumerationFails_ = false;
};

// The product's bus: on first use it attaches every usb entry of QZCAM_SIM (with
// frames flowing on their own while a stream is on). A bad setting attaches nothing
// and is reported on stderr.
SimUsbBus& ProcessUsbBus();

}  // namespace qzsim
