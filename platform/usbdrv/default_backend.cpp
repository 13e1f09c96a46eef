#include "platform/usbdrv/usb_backend.h"

#include "sim/usb_bus.h"

namespace qz::usbdrv {

// No kernel driver is reachable on these machines: the driver's devices are the
// simulated cameras that the QZCAM_SIM setting attaches, and none without it.
UsbBackend& DefaultBackend() { return qzsim::ProcessUsbBus(); }

}  // namespace qz::usbdrv
