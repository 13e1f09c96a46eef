#pragma once
// Reads every element of a package and checks it against where it would go, before
// a single byte reaches the camera: a bad file never gets as far as an erase.
//
// An element is refused when the file ends before the header's element count is
// reached or inside an element, when its payload is larger than its destination, or
// when it fails the destination's own check (a fuse file that does not parse): all
// -54, a damaged package that was refused with nothing written. -55 stays for a
// write to the camera that failed.
#include <cstdint>
#include <functional>
#include <vector>

#include "camera/upgrade/package_reader.h"

// What the camera does with one element type.
struct ElementDestination {
  bool skipped = true;     // the type is not written: traced and counted as written
  uint64_t capacity = 0;   // most payload bytes the destination holds
};

// One element as it will be written: payload unscrambled; empty for skipped types.
struct PackageElement {
  uint32_t type = 0;
  uint32_t length = 0;
  bool skipped = true;
  std::vector<uint8_t> payload;
};

using DestinationOf = std::function<ElementDestination(uint32_t type)>;
// 0 when the payload can be written to the destination of its type, else negative.
using PayloadCheck = std::function<int(uint32_t type, const std::vector<uint8_t>& payload)>;

// Reads the header's element count of elements from the reader's position (after
// the compatibility table): 0 and the elements, or -54 as above.
int LoadPackageElements(UpgradePackageReader& reader, const UpgradePackageHeader& header,
                        const DestinationOf& destinationOf, const PayloadCheck& check,
                        std::vector<PackageElement>* out);
