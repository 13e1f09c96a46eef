#pragma once
// Upgrade of GigE Vision cameras: element types 1, 2 and 3 are images in the
// camera's flash, written in verified 512-byte pages. After an image of type 1 or 2
// the flash's marker sector records it: word 0 or word 1 of its first 8 bytes
// becomes 0x20190719. The three flash layouts differ only in their addresses:
//
//   class                         type 1      type 2      type 3      marker
//   CUpgradeGigeCamera            0x5C000     0x70000     0xF0000     0x5B000
//   CUpgradeGigeCameraFlash4M     0x185000    0x1C5000    0x3C5000    0x184000
//   CUpgradeGigeCameraFlash4MEF   0x231000    0x138000    (nothing)   0x2B1000
//
// Each image must fit in the flash between its address and the next area of the
// layout (the marker sector, the next image, or the end of a 4 MiB chip); a larger
// one is refused before anything is erased. The plain layout's type-3 area is its
// last and is bounded only by the 32-bit flash address.
#include <cstdint>

#include "camera/upgrade/upgrade.h"

constexpr uint32_t kGigeImageMarker = 0x20190719;

// Where one element type goes in a GigE flash layout.
struct GigeFlashRoute {
  uint32_t type;
  bool writes;        // false: accepted and not written (the element succeeds)
  uint32_t address;   // first byte of the image area
  uint32_t capacity;  // bytes of the image area
  int markerWord;     // word of the marker set after the image, -1 for none
};

struct GigeFlashMap {
  uint32_t markerSector;
  GigeFlashRoute routes[3];
};

class CUpgradeGigeCamera : public CUpgrade {
 public:
  explicit CUpgradeGigeCamera(CWQDevice* device);

  int WriteFlashType1(const uint8_t* data, uint32_t length);
  int WriteFlashType2(const uint8_t* data, uint32_t length);
  int WriteFlashType3(const uint8_t* data, uint32_t length);

  const GigeFlashMap& FlashMap() const { return mMap; }

 protected:
  CUpgradeGigeCamera(CWQDevice* device, const GigeFlashMap& map) : CUpgrade(device), mMap(map) {}

  ElementDestination DestinationOf(uint32_t type) const override;
  int WriteElement(uint32_t type, const uint8_t* data, uint32_t length) override;

 private:
  const GigeFlashRoute* RouteOf(uint32_t type) const;
  int WriteRoute(const GigeFlashRoute& route, const uint8_t* data, uint32_t length);
  int SetMarker(int word);

  const GigeFlashMap& mMap;
};

// Flash of 4 MiB, hardware "v3.0" layout (models 203 and 204).
class CUpgradeGigeCameraFlash4M : public CUpgradeGigeCamera {
 public:
  explicit CUpgradeGigeCameraFlash4M(CWQDevice* device);
};

// Flash of 4 MiB, hardware "v4.0" layout (model 205).
class CUpgradeGigeCameraFlash4MEF : public CUpgradeGigeCamera {
 public:
  explicit CUpgradeGigeCameraFlash4MEF(CWQDevice* device);
};
