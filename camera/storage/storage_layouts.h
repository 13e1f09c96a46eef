#pragma once
// Camera memory formats: the two USB2 EEPROM layouts, the flash factory and user
// blocks, and the flash address of each storage class. Every offset and size here
// is part of a format that cameras in the field carry.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "camera/device_records.h"

static_assert(std::endian::native == std::endian::little,
              "camera memory records are little-endian and copied as they stand");

// ---- EEPROM ----
constexpr uint32_t kEepromBase = 0x3800;
constexpr uint32_t kEepromLayout1Magic = 0xEEAA0001;
constexpr uint32_t kEepromLayout1Version = 1;
constexpr uint32_t kEepromUserDataOffset = 1024;
constexpr uint32_t kEepromUserDataSize = 0x4000;
constexpr uint32_t kStorageFieldBytes = 32;

// Offsets from the EEPROM base of the items of one layout; -1 for an item the
// layout does not have.
struct EepromLayout {
  int32_t idRecord[3];
  int32_t friendlyName;
  int32_t seriesName;
  int32_t modelName;
  int32_t propertyConfig;
  int32_t storageValue;
  int32_t interfaceText;
  int32_t typeWord;
  int32_t sensorType;
};

constexpr EepromLayout kEepromLayout0 = {
    .idRecord = {0, 32, 64},
    .friendlyName = 96,
    .seriesName = 128,
    .modelName = 160,
    .propertyConfig = 192,
    .storageValue = 984,
    .interfaceText = 988,
    .typeWord = 1020,
    .sensorType = -1,  // the sensor type is the low half of the type word
};

constexpr EepromLayout kEepromLayout1 = {
    .idRecord = {8, 40, 72},
    .friendlyName = 104,
    .seriesName = 136,
    .modelName = 168,
    .propertyConfig = 248,
    .storageValue = 232,
    .interfaceText = 200,
    .typeWord = 236,
    .sensorType = 240,
};

// ---- flash ----
constexpr uint32_t kFlashFactoryMagic = 0x55AA0002;
constexpr uint32_t kFlashUserMagic = 0x55AA0001;
constexpr uint32_t kFlashSectorSize = 4096;
constexpr uint32_t kFlashFactoryWriteBytes = 1024;  // the block, zero-padded, at the sector start
constexpr uint32_t kFlashUserWriteBytes = 256;
constexpr uint32_t kFlashPieceBytes = 512;          // largest single flash or EEPROM transfer
constexpr uint32_t kFlashBulkDataMax = 0x40000;

struct FlashFactoryBlock {
  uint32_t mMagic;                  // +0, kFlashFactoryMagic
  uint32_t mReserved;               // +4, written as 0
  char mSerial[32];                 // +8, identity record 0
  char mSeriesName[32];             // +40
  char mModelName[32];              // +72
  char mInterfaceText[32];          // +104
  uint32_t mStorageValue;           // +136
  uint32_t mTypeWord;               // +140
  int32_t mSensorType;              // +144
  uint32_t mUnused148;              // +148
  DevicePropertyConfig mConfig;     // +152
  uint8_t mCheck;                   // +864, all 872 bytes sum to 0xFF
  uint8_t mUnused865[7];            // +865
};
static_assert(sizeof(FlashFactoryBlock) == 872);
static_assert(offsetof(FlashFactoryBlock, mSerial) == 8);
static_assert(offsetof(FlashFactoryBlock, mSeriesName) == 40);
static_assert(offsetof(FlashFactoryBlock, mModelName) == 72);
static_assert(offsetof(FlashFactoryBlock, mInterfaceText) == 104);
static_assert(offsetof(FlashFactoryBlock, mStorageValue) == 136);
static_assert(offsetof(FlashFactoryBlock, mTypeWord) == 140);
static_assert(offsetof(FlashFactoryBlock, mSensorType) == 144);
static_assert(offsetof(FlashFactoryBlock, mConfig) == 152);
static_assert(offsetof(FlashFactoryBlock, mCheck) == 864);

struct FlashUserBlock {
  uint32_t mMagic;          // +0, kFlashUserMagic
  uint32_t mReserved;       // +4, written as 0
  char mIdRecord1[32];      // +8
  char mIdRecord2[32];      // +40
  char mFriendlyName[32];   // +72
  uint8_t mCheck;           // +104, all 108 bytes sum to 0xFF
  uint8_t mUnused105[3];    // +105
};
static_assert(sizeof(FlashUserBlock) == 108);
static_assert(offsetof(FlashUserBlock, mIdRecord1) == 8);
static_assert(offsetof(FlashUserBlock, mIdRecord2) == 40);
static_assert(offsetof(FlashUserBlock, mFriendlyName) == 72);
static_assert(offsetof(FlashUserBlock, mCheck) == 104);

// Where one flash storage class keeps its blocks and areas.
struct FlashAddressMap {
  uint32_t factoryBlock;
  uint32_t userBlock;
  uint32_t userData;
  uint32_t userDataSize;
  uint32_t bulkData;  // 0: the class has no bulk data
};

constexpr FlashAddressMap kUsb3FlashMap = {
    .factoryBlock = 0x10000, .userBlock = 0x11000, .userData = 0x15000, .userDataSize = 0xB000,
    .bulkData = 0xC0000};
constexpr FlashAddressMap kGigeFlashMap = {
    .factoryBlock = 0x58000, .userBlock = 0x59000, .userData = 0x5A000, .userDataSize = 4096,
    .bulkData = 0};
constexpr FlashAddressMap kGige4MFlashMap = {
    .factoryBlock = 0x102000, .userBlock = 0x103000, .userData = 0x104000, .userDataSize = 0x40000,
    .bulkData = 0x144000};
constexpr FlashAddressMap kGige4MEFFlashMap = {
    .factoryBlock = 0x2B8000, .userBlock = 0x2B9000, .userData = 0x2BB000, .userDataSize = 0x40000,
    .bulkData = 0x2FB000};

// Byte sum of n bytes, modulo 256.
uint8_t StorageByteSum(const void* bytes, size_t n);
