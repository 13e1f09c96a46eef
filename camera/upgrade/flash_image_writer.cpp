// Paged writing of an image into a camera's NOR flash, every page verified.
#include <algorithm>
#include <cstring>
#include <vector>

#include "camera/status_codes.h"
#include "camera/upgrade/upgrade.h"

namespace {
constexpr uint32_t kFlashSectorBytes = 0x1000;
constexpr uint8_t kErasedByte = 0xFF;
}  // namespace

// Erases each 4 KiB step of the range first, then writes pageBytes pages and reads each back to
// compare. The first failure ends the call.
int CUpgrade::WriteImage(uint32_t address, uint32_t length, const uint8_t* data, uint32_t pageBytes) {
  if (pageBytes == 0 || (length != 0 && data == nullptr)) return CAMERA_STATUS_FAILED;
  // 64-bit, so address plus length cannot wrap.
  const uint64_t end = uint64_t{address} + length;
  for (uint64_t sector = address; sector < end; sector += kFlashSectorBytes) {
    const int status = mDevice->EraseFlashSector(static_cast<uint32_t>(sector), 0);
    if (status != CAMERA_STATUS_SUCCESS) return status;
  }
  std::vector<uint8_t> page(pageBytes);
  std::vector<uint8_t> back(pageBytes);
  uint32_t offset = 0;
  while (offset < length) {
    // Only the last page can be short: length 700 with 256-byte pages gives 256, 256 and 188.
    const uint32_t n = std::min(length - offset, pageBytes);
    std::memcpy(page.data(), data + offset, n);
    // Erased flash reads 0xFF, so the padding reads back as written.
    std::fill(page.begin() + n, page.end(), kErasedByte);
    const uint32_t at = address + offset;
    if (mDevice->WriteFlash(at, pageBytes, page.data()) != CAMERA_STATUS_SUCCESS) return CAMERA_STATUS_FAILED;
    // Cleared so a read that fills nothing cannot match.
    std::fill(back.begin(), back.end(), 0);
    if (mDevice->ReadFlash(at, pageBytes, back.data()) != CAMERA_STATUS_SUCCESS) return CAMERA_STATUS_FAILED;
    if (back != page) return CAMERA_STATUS_FAILED;
    offset += n;
    // Progress counts data bytes only, never padding.
    ReportBytes(n);
  }
  return CAMERA_STATUS_SUCCESS;
}
