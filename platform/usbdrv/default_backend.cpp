#include <atomic>

#include "platform/usbdrv/usb_backend.h"

namespace qz::usbdrv {
namespace {

// No kernel driver is reachable here: without a registered provider the driver
// sees no devices at all.
class NoDevices : public UsbBackend {
 public:
  bool Enumerate(std::vector<DeviceInterface>* out) override {
    out->clear();
    return true;
  }
  uint32_t Open(const std::string&, bool, PipeReadQueue*, std::unique_ptr<BackendEndpoint>*) override {
    return ERROR_FILE_NOT_FOUND;
  }
};

// Constant-initialised, so a provider may register itself from a static object.
std::atomic<DefaultBackendProvider> g_provider{nullptr};

}  // namespace

DefaultBackendProvider RegisterDefaultBackend(DefaultBackendProvider provider) {
  return g_provider.exchange(provider, std::memory_order_acq_rel);
}

UsbBackend& DefaultBackend() {
  if (const DefaultBackendProvider provider = g_provider.load(std::memory_order_acquire)) {
    if (UsbBackend* backend = provider()) return *backend;
  }
  static NoDevices none;
  return none;
}

}  // namespace qz::usbdrv
