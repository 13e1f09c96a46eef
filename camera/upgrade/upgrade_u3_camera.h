#pragma once
// Upgrade of USB3 cameras: element type 1 is the bridge firmware at flash address 0,
// type 2 the image at 0x20000, both written in verified 1024-byte pages; other
// types are skipped. The bridge firmware must end before the factory block at
// 0x10000 and the type-2 image before the bulk-data area at 0xC0000, so that an
// upgrade never overwrites the camera's identity and configuration.
#include <cstdint>

#include "camera/upgrade/upgrade.h"

struct U3FlashRoute {
  uint32_t type;
  uint32_t address;
  uint32_t capacity;
};

class CUpgradeU3Camera : public CUpgrade {
 public:
  explicit CUpgradeU3Camera(CWQDevice* device) : CUpgrade(device) {}

 protected:
  ElementDestination DestinationOf(uint32_t type) const override;
  int WriteElement(uint32_t type, const uint8_t* data, uint32_t length) override;
};
