#include "camera/upgrade/upgrade.h"

#include <algorithm>

#include "camera/status_codes.h"
#include "camera/upgrade/package_fits_camera.h"
#include "platform/debugout/debug_trace.h"

namespace {

// While writing, progress stays below 100 whatever total the package claims: 100
// means finished.
constexpr uint64_t kWritingPercentCeiling = 99;

int MapOpenResult(int status) {
  switch (status) {
    case 0:
      return CAMERA_STATUS_SUCCESS;
    case -1:
      return CAMERA_STATUS_PACKAGE_OPEN_FAILED;
    case -2:
      return CAMERA_STATUS_FILE_OPEN_FAILED;
    default:
      // A file that does not start with the package magic is no upgrade package:
      // refused, as another camera's package is, before the camera is asked anything.
      return CAMERA_STATUS_UNSUPPORTED;
  }
}

}  // namespace

int CUpgrade::Upgrade(const char* file, UpgradeProgressCallback progress, int user) {
  UpgradePackageReader reader;
  UpgradePackageHeader header{};
  const int opened = MapOpenResult(reader.OpenPackage(file, &header));
  if (opened != CAMERA_STATUS_SUCCESS) return opened;
  const int fits = PackageFitsCamera(mDevice, reader, header);
  if (fits != CAMERA_STATUS_SUCCESS) return fits;

  mCallback = progress;
  mUser = user;
  mTotalBytes = header.mTotalBytes;
  mWritten = 0;
  mLastPercent = 0;
  if (mCallback != nullptr) mCallback(0, mUser);

  std::vector<PackageElement> elements;
  int status = LoadPackageElements(
      reader, header, [this](uint32_t type) { return DestinationOf(type); },
      [this](uint32_t type, const std::vector<uint8_t>& payload) { return CheckPayload(type, payload); },
      &elements);
  reader.Close();
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // A package whose elements are all of types this camera does not take would change
  // nothing: that is no finished upgrade. (A package of no elements at all stays a
  // valid, empty one.)
  if (!elements.empty() &&
      std::all_of(elements.begin(), elements.end(), [](const PackageElement& e) { return e.skipped; })) {
    DebugTraceA("upgrade package holds nothing for this camera\n");
    return CAMERA_STATUS_UNSUPPORTED;
  }

  for (PackageElement& e : elements) {
    if (e.skipped) {
      DebugTraceA("flash type %u\n", e.type);
      ReportBytes(e.length);
      continue;
    }
    status = WriteElement(e.type, e.payload.data(), e.length);
    e.payload.clear();
    e.payload.shrink_to_fit();
    if (status != CAMERA_STATUS_SUCCESS) return CAMERA_STATUS_UPGRADE_WRITE_FAILED;
  }
  if (mCallback != nullptr) mCallback(100, mUser);
  return CAMERA_STATUS_SUCCESS;
}

void CUpgrade::Notify(int percent) {
  if (percent == mLastPercent) return;
  mLastPercent = percent;
  if (mCallback != nullptr) mCallback(percent, mUser);
}

void CUpgrade::ReportBytes(uint32_t bytes) {
  mWritten += bytes;
  DebugTraceA("write total byte size %llu\r\n", static_cast<unsigned long long>(mWritten));
  if (mTotalBytes == 0) return;
  Notify(static_cast<int>(std::min(mWritten * 99 / mTotalBytes, kWritingPercentCeiling)));
}

void CUpgrade::ReportPercent(int percent, uint32_t elementLength) {
  const uint64_t p = static_cast<uint64_t>(std::clamp(percent, 0, 100));
  if (mTotalBytes != 0) {
    const uint64_t done = p * elementLength / 100 + mWritten;
    Notify(static_cast<int>(std::min(done * 99 / mTotalBytes, kWritingPercentCeiling)));
  }
  if (p == 100) mWritten += elementLength;
}
