// Fuzzes the upgrade package reader and the whole-package check that runs before
// anything is written: header, compatibility table, elements skipped or loaded,
// fuse files among them parsed.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "camera/upgrade/lattice_bin.h"
#include "camera/upgrade/package_loader.h"
#include "camera/upgrade/package_reader.h"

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
  std::vector<PackageElement> elements;
  LoadPackageElements(
      reader, header,
      [](uint32_t type) {
        // Types 1 and 2 go to bounded areas, 3 is a fuse file, the rest is skipped.
        if (type == 1 || type == 2) return ElementDestination{.skipped = false, .capacity = 0x10000};
        if (type == 3) return ElementDestination{.skipped = false, .capacity = UINT32_MAX};
        return ElementDestination{.skipped = true, .capacity = 0};
      },
      [](uint32_t type, const std::vector<uint8_t>& payload) {
        if (type != 3) return 0;
        CLatticeBin bin(reinterpret_cast<const char*>(payload.data()), payload.size());
        return bin.ParseJedec();
      },
      &elements);
  return 0;
}
