// Fuzzes the upgrade package reader and the whole-package check that runs before
// anything is written: header, compatibility table, elements skipped or loaded,
// fuse files among them parsed. Beyond not crashing, what the check accepts must be
// writable as it stands: every loaded element fits its destination and holds the
// bytes its header announced, and skipped types carry no payload.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "camera/status_codes.h"
#include "camera/upgrade/lattice_bin.h"
#include "camera/upgrade/package_loader.h"
#include "camera/upgrade/package_reader.h"

namespace {

// Types 1 and 2 go to bounded areas, 3 is a fuse file, 4 goes to an area smaller
// than most payloads, the rest is skipped.
ElementDestination DestinationFor(uint32_t type) {
  if (type == 1 || type == 2) return ElementDestination{.skipped = false, .capacity = 0x10000};
  if (type == 3) return ElementDestination{.skipped = false, .capacity = UINT32_MAX};
  if (type == 4) return ElementDestination{.skipped = false, .capacity = 64};
  return ElementDestination{.skipped = true, .capacity = 0};
}

void Require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<uint8_t> copy(data, data + size);
  std::FILE* stream = fmemopen(copy.data(), copy.size(), "rb");
  if (stream == nullptr) return 0;
  UpgradePackageReader reader;
  UpgradePackageHeader header{};
  if (reader.OpenPackageStream(stream, &header) != 0) return 0;
  std::vector<CompatibilityEntry> table;
  if (reader.ReadCompatibilityTable(header, &table) != 0) return 0;
  Require(table.size() == header.mCompatibilityCount);
  std::vector<PackageElement> elements;
  size_t checked = 0;
  const int result = LoadPackageElements(
      reader, header, DestinationFor,
      [&checked](uint32_t type, const std::vector<uint8_t>& payload) {
        Require(!DestinationFor(type).skipped);
        ++checked;
        if (type != 3) return 0;
        CLatticeBin bin(reinterpret_cast<const char*>(payload.data()), payload.size());
        return bin.ParseJedec();
      },
      &elements);
  Require(result == 0 || result == CAMERA_STATUS_PACKAGE_READ_FAILED || result == CAMERA_STATUS_UPGRADE_WRITE_FAILED);
  if (result != 0) return 0;
  Require(elements.size() == header.mElementCount);
  uint64_t payloadBytes = 0;
  size_t loaded = 0;
  for (const PackageElement& e : elements) {
    const ElementDestination destination = DestinationFor(e.type);
    Require(e.skipped == destination.skipped);
    if (e.skipped) {
      Require(e.payload.empty());
      continue;
    }
    ++loaded;
    Require(e.payload.size() == e.length);
    Require(e.length <= destination.capacity);
    payloadBytes += e.payload.size();
  }
  // Every loaded element went through the destination's check, and no payload came
  // from anywhere but the file.
  Require(checked == loaded);
  Require(payloadBytes <= size);
  return 0;
}
