#include "camera/upgrade/upgrade_u3_camera.h"

#include "camera/status_codes.h"

namespace {

constexpr uint32_t kU3PageBytes = 1024;

// The USB3 flash: bridge firmware below the factory block (0x10000), the image
// between the user-data area's end (0x20000) and the bulk-data area (0xC0000).
constexpr U3FlashRoute kU3FlashRoutes[] = {
    {.type = 1, .address = 0x0, .capacity = 0x10000},
    {.type = 2, .address = 0x20000, .capacity = 0xA0000},
};

const U3FlashRoute* RouteOf(uint32_t type) {
  for (const U3FlashRoute& route : kU3FlashRoutes) {
    if (route.type == type) return &route;
  }
  return nullptr;
}

}  // namespace

ElementDestination CUpgradeU3Camera::DestinationOf(uint32_t type) const {
  const U3FlashRoute* route = RouteOf(type);
  if (route == nullptr) return ElementDestination{.skipped = true, .capacity = 0};
  return ElementDestination{.skipped = false, .capacity = route->capacity};
}

int CUpgradeU3Camera::WriteElement(uint32_t type, const uint8_t* data, uint32_t length) {
  const U3FlashRoute* route = RouteOf(type);
  if (route == nullptr || length > route->capacity) return CAMERA_STATUS_FAILED;
  return WriteImage(route->address, length, data, kU3PageBytes);
}
