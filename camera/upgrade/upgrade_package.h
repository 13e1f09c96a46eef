#pragma once
// The upgrade package file: a header, a compatibility table of (sensor, board) pairs
// and a run of elements, each a scrambled payload headed by its type and keys. All
// values are 32-bit little-endian in the file; these records are their decoded
// form, read from the file bytes by the decoders below (never by casting).
//
//   file:    UpgradePackageHeader (20) | CompatibilityEntry (8) x N | elements...
//   element: UpgradeElementHeader (32) | payload (length bytes, scrambled)
#include <cstddef>
#include <cstdint>

constexpr uint32_t kUpgradePackageMagic = 0xBB7863D1;
constexpr uint32_t kUpgradeElementMagic = 0xBB7863DD;

struct UpgradePackageHeader {
  uint32_t mMagic;               // +0, kUpgradePackageMagic
  uint32_t mCameraType;          // +4, camera type of the DeviceInfo (+396)
  uint32_t mTotalBytes;          // +8, payload bytes of the package: base of the percentage
  uint32_t mElementCount;        // +12
  uint32_t mCompatibilityCount;  // +16, entries that follow the header
};
static_assert(sizeof(UpgradePackageHeader) == 20);
static_assert(offsetof(UpgradePackageHeader, mElementCount) == 12);
static_assert(offsetof(UpgradePackageHeader, mCompatibilityCount) == 16);

struct CompatibilityEntry {
  uint32_t mSensorType;  // +0, SensorTypeCode
  uint32_t mBoardId;     // +4, BoardId of the DevicePropertyConfig
};
static_assert(sizeof(CompatibilityEntry) == 8);

struct UpgradeElementHeader {
  uint32_t mMagic;     // +0, kUpgradeElementMagic
  uint32_t mUnused;    // +4
  uint32_t mLength;    // +8, payload bytes
  uint32_t mType;      // +12, where the payload goes (flash type)
  uint32_t mKeys[4];   // +16, K0..K3 of the scramble
};
static_assert(sizeof(UpgradeElementHeader) == 32);
static_assert(offsetof(UpgradeElementHeader, mLength) == 8);
static_assert(offsetof(UpgradeElementHeader, mType) == 12);
static_assert(offsetof(UpgradeElementHeader, mKeys) == 16);

constexpr size_t kUpgradePackageHeaderBytes = 20;
constexpr size_t kCompatibilityEntryBytes = 8;
constexpr size_t kUpgradeElementHeaderBytes = 32;

// Decoders and encoders of the file form (little-endian words at the offsets above).
UpgradePackageHeader DecodePackageHeader(const uint8_t bytes[kUpgradePackageHeaderBytes]);
void EncodePackageHeader(const UpgradePackageHeader& header, uint8_t bytes[kUpgradePackageHeaderBytes]);
CompatibilityEntry DecodeCompatibilityEntry(const uint8_t bytes[kCompatibilityEntryBytes]);
void EncodeCompatibilityEntry(const CompatibilityEntry& entry, uint8_t bytes[kCompatibilityEntryBytes]);
UpgradeElementHeader DecodeElementHeader(const uint8_t bytes[kUpgradeElementHeaderBytes]);
void EncodeElementHeader(const UpgradeElementHeader& header, uint8_t bytes[kUpgradeElementHeaderBytes]);

// Scrambles or unscrambles a payload in place (the operation is its own inverse):
// little-endian word i is XORed with keys[i % 4]; the last length % 4 bytes stay.
void ScramblePayload(uint8_t* payload, size_t length, const uint32_t keys[4]);
