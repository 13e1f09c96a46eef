#include "camera/upgrade/package_loader.h"

#include "camera/status_codes.h"
#include "platform/debugout/debug_trace.h"

int LoadPackageElements(UpgradePackageReader& reader, const UpgradePackageHeader& header,
                        const DestinationOf& destinationOf, const PayloadCheck& check,
                        std::vector<PackageElement>* out) {
  if (out == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  out->clear();
  for (uint32_t i = 0; i < header.mElementCount; ++i) {
    UpgradeElementHeader element{};
    // A package that ends before its element count is a cut-off file, not a
    // complete one: nothing of it is written.
    if (reader.ReadElementHeader(&element) != kElementRead) {
      DebugTraceA("upgrade element %u of %u cannot be read\n", i, header.mElementCount);
      return CAMERA_STATUS_PACKAGE_READ_FAILED;
    }
    const ElementDestination destination = destinationOf ? destinationOf(element.mType) : ElementDestination{};
    PackageElement e;
    e.type = element.mType;
    e.length = element.mLength;
    e.skipped = destination.skipped;
    if (destination.skipped) {
      if (reader.SkipElementPayload(element) != 0) return CAMERA_STATUS_PACKAGE_READ_FAILED;
      out->push_back(std::move(e));
      continue;
    }
    if (element.mLength > destination.capacity) {
      // No genuine package holds more than its area: it is damaged, and nothing of it
      // is written.
      DebugTraceA("upgrade element type %u: %u bytes do not fit in %llu\n", element.mType, element.mLength,
                  static_cast<unsigned long long>(destination.capacity));
      return CAMERA_STATUS_PACKAGE_READ_FAILED;
    }
    if (reader.ReadElementPayload(element, &e.payload) != 0) return CAMERA_STATUS_PACKAGE_READ_FAILED;
    if (check && check(element.mType, e.payload) != 0) {
      // Nothing has reached the camera yet: the package is refused, not a write failed.
      DebugTraceA("upgrade element type %u is not usable for its destination\n", element.mType);
      return CAMERA_STATUS_PACKAGE_READ_FAILED;
    }
    out->push_back(std::move(e));
  }
  return CAMERA_STATUS_SUCCESS;
}
