#include "camera/upgrade/upgrade_gige_camera.h"

#include "camera/status_codes.h"

namespace {

constexpr uint32_t kGigePageBytes = 512;
constexpr uint32_t kMarkerBytes = 8;

// Bytes from an address to the end of the 32-bit flash address space.
constexpr uint32_t ToAddressSpaceEnd(uint32_t address) {
  return static_cast<uint32_t>((uint64_t{1} << 32) - address);
}

// The layouts. Capacities end where the layout's next area starts, on the 4 MiB
// layouts at the latest at the end of their chip (0x400000). The plain layout
// keeps nothing after its type-3 area and is not tied to one chip size, so that
// area reaches as far as a flash address does rather than refuse an image a
// larger chip holds.
const GigeFlashMap kGigeFlashMap = {
    .markerSector = 0x5B000,
    .routes = {
        {.type = 1, .writes = true, .address = 0x5C000, .capacity = 0x14000, .markerWord = 0},
        {.type = 2, .writes = true, .address = 0x70000, .capacity = 0x80000, .markerWord = 1},
        {.type = 3, .writes = true, .address = 0xF0000, .capacity = ToAddressSpaceEnd(0xF0000), .markerWord = -1},
    },
};

const GigeFlashMap kGigeFlash4MMap = {
    .markerSector = 0x184000,
    .routes = {
        {.type = 1, .writes = true, .address = 0x185000, .capacity = 0x40000, .markerWord = 0},
        {.type = 2, .writes = true, .address = 0x1C5000, .capacity = 0x200000, .markerWord = 1},
        {.type = 3, .writes = true, .address = 0x3C5000, .capacity = 0x3B000, .markerWord = -1},
    },
};

const GigeFlashMap kGigeFlash4MEFMap = {
    .markerSector = 0x2B1000,
    .routes = {
        {.type = 1, .writes = true, .address = 0x231000, .capacity = 0x80000, .markerWord = 0},
        {.type = 2, .writes = true, .address = 0x138000, .capacity = 0xF9000, .markerWord = 1},
        // This layout keeps no type-3 image: the element is accepted and not written.
        {.type = 3, .writes = false, .address = 0, .capacity = UINT32_MAX, .markerWord = -1},
    },
};

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

CUpgradeGigeCamera::CUpgradeGigeCamera(CWQDevice* device) : CUpgrade(device), mMap(kGigeFlashMap) {}
CUpgradeGigeCameraFlash4M::CUpgradeGigeCameraFlash4M(CWQDevice* device)
    : CUpgradeGigeCamera(device, kGigeFlash4MMap) {}
CUpgradeGigeCameraFlash4MEF::CUpgradeGigeCameraFlash4MEF(CWQDevice* device)
    : CUpgradeGigeCamera(device, kGigeFlash4MEFMap) {}

const GigeFlashRoute* CUpgradeGigeCamera::RouteOf(uint32_t type) const {
  for (const GigeFlashRoute& route : mMap.routes) {
    if (route.type == type) return &route;
  }
  return nullptr;
}

ElementDestination CUpgradeGigeCamera::DestinationOf(uint32_t type) const {
  const GigeFlashRoute* route = RouteOf(type);
  if (route == nullptr) return ElementDestination{.skipped = true, .capacity = 0};
  return ElementDestination{.skipped = false, .capacity = route->capacity};
}

int CUpgradeGigeCamera::WriteElement(uint32_t type, const uint8_t* data, uint32_t length) {
  switch (type) {
    case 1:
      return WriteFlashType1(data, length);
    case 2:
      return WriteFlashType2(data, length);
    case 3:
      return WriteFlashType3(data, length);
    default:
      return CAMERA_STATUS_FAILED;
  }
}

int CUpgradeGigeCamera::WriteFlashType1(const uint8_t* data, uint32_t length) {
  return WriteRoute(*RouteOf(1), data, length);
}
int CUpgradeGigeCamera::WriteFlashType2(const uint8_t* data, uint32_t length) {
  return WriteRoute(*RouteOf(2), data, length);
}
int CUpgradeGigeCamera::WriteFlashType3(const uint8_t* data, uint32_t length) {
  return WriteRoute(*RouteOf(3), data, length);
}

int CUpgradeGigeCamera::WriteRoute(const GigeFlashRoute& route, const uint8_t* data, uint32_t length) {
  if (!route.writes) return CAMERA_STATUS_SUCCESS;
  if (length > route.capacity) return CAMERA_STATUS_FAILED;
  const int status = WriteImage(route.address, length, data, kGigePageBytes);
  if (status != CAMERA_STATUS_SUCCESS || route.markerWord < 0) return status;
  return SetMarker(route.markerWord);
}

int CUpgradeGigeCamera::SetMarker(int word) {
  uint8_t marker[kMarkerBytes] = {};
  int status = mDevice->ReadFlash(mMap.markerSector, kMarkerBytes, marker);
  if (status < 0) return status;
  status = mDevice->EraseFlashSector(mMap.markerSector, 0);
  if (status < 0) return status;
  PutLe32(marker + 4 * word, kGigeImageMarker);
  status = mDevice->WriteFlash(mMap.markerSector, kMarkerBytes, marker);
  return status < 0 ? status : CAMERA_STATUS_SUCCESS;
}
