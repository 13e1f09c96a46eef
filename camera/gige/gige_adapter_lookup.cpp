// The host adapter through which a GigE camera is reached.
#include <cstring>

#include "camera/gige/gige_camera.h"
#include "camera/status_codes.h"
#include "platform/net/adapter_allow_list.h"

// Looks for the named adapter among GigeAdapters. If it is Ethernet or wireless, its first address
// is the default, and a later address with the camera's mask and network replaces it. Its gateway
// is returned too. An unknown or null name, or another adapter type, gives zeros, and the status
// is success in every case.
int FindAdapterAddress(uint32_t cameraIp, uint32_t cameraMask, const char* description, uint32_t* adapterIp,
                       uint32_t* adapterMask, uint32_t* adapterGateway) {
  uint32_t ip = 0, mask = 0, gateway = 0;
  if (description != nullptr) {
    for (const qz::net::NetAdapter& a : qz::net::GigeAdapters()) {
      if (a.name != description) continue;
      if (a.type == qz::net::ADAPTER_TYPE_ETHERNET || a.type == qz::net::ADAPTER_TYPE_WIRELESS) {
        for (size_t i = 0; i < a.addresses.size(); ++i) {
          const qz::net::Ipv4Entry& e = a.addresses[i];
          if (i == 0) {
            ip = e.address;
            mask = e.mask;
          } else if (e.mask == cameraMask && (e.address & e.mask) == (cameraIp & cameraMask)) {
            ip = e.address;
            mask = e.mask;
            break;
          }
        }
        gateway = a.gateway;
      }
      break;
    }
  }
  if (adapterIp) *adapterIp = ip;
  if (adapterMask) *adapterMask = mask;
  if (adapterGateway) *adapterGateway = gateway;
  return CAMERA_STATUS_SUCCESS;
}
