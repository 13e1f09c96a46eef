/*
 * Converts package records between their decoded structs and file bytes, each 32-bit field read or
 * written little-endian at its fixed offset whatever the host byte order, and XORs payload words
 * with an element's four keys. Each Encode is the inverse of its Decode, so an encoded record
 * decodes to the same values.
 */
#include "camera/upgrade/upgrade_package.h"

namespace {

// Byte 0 is the least significant: bytes 01 02 03 04 give 0x04030201.
uint32_t GetLe32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void PutLe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace

// The array parameter is only a pointer: the caller must supply at least 20 readable bytes.
UpgradePackageHeader DecodePackageHeader(const uint8_t bytes[kUpgradePackageHeaderBytes]) {
  return UpgradePackageHeader{
      .mMagic = GetLe32(bytes),
      .mCameraType = GetLe32(bytes + 4),
      .mTotalBytes = GetLe32(bytes + 8),
      .mElementCount = GetLe32(bytes + 12),
      .mCompatibilityCount = GetLe32(bytes + 16),
  };
}

void EncodePackageHeader(const UpgradePackageHeader& header, uint8_t bytes[kUpgradePackageHeaderBytes]) {
  PutLe32(bytes, header.mMagic);
  PutLe32(bytes + 4, header.mCameraType);
  PutLe32(bytes + 8, header.mTotalBytes);
  PutLe32(bytes + 12, header.mElementCount);
  PutLe32(bytes + 16, header.mCompatibilityCount);
}

CompatibilityEntry DecodeCompatibilityEntry(const uint8_t bytes[kCompatibilityEntryBytes]) {
  return CompatibilityEntry{.mSensorType = GetLe32(bytes), .mBoardId = GetLe32(bytes + 4)};
}

void EncodeCompatibilityEntry(const CompatibilityEntry& entry, uint8_t bytes[kCompatibilityEntryBytes]) {
  PutLe32(bytes, entry.mSensorType);
  PutLe32(bytes + 4, entry.mBoardId);
}

UpgradeElementHeader DecodeElementHeader(const uint8_t bytes[kUpgradeElementHeaderBytes]) {
  UpgradeElementHeader h{};
  h.mMagic = GetLe32(bytes);
  h.mUnused = GetLe32(bytes + 4);
  h.mLength = GetLe32(bytes + 8);
  h.mType = GetLe32(bytes + 12);
  // The four keys sit at offsets 16, 20, 24 and 28.
  for (int k = 0; k < 4; ++k) h.mKeys[k] = GetLe32(bytes + 16 + 4 * k);
  return h;
}

void EncodeElementHeader(const UpgradeElementHeader& header, uint8_t bytes[kUpgradeElementHeaderBytes]) {
  PutLe32(bytes, header.mMagic);
  PutLe32(bytes + 4, header.mUnused);
  PutLe32(bytes + 8, header.mLength);
  PutLe32(bytes + 12, header.mType);
  for (int k = 0; k < 4; ++k) PutLe32(bytes + 16 + 4 * k, header.mKeys[k]);
}

// With length 10 there are 2 words, so bytes 8 and 9 are left alone; keys repeat every 16 bytes,
// and word 5 takes keys[1]. Applying it twice restores the payload.
void ScramblePayload(uint8_t* payload, size_t length, const uint32_t keys[4]) {
  const size_t words = length / 4;
  for (size_t i = 0; i < words; ++i) {
    uint8_t* w = payload + 4 * i;
    PutLe32(w, GetLe32(w) ^ keys[i % 4]);
  }
}
