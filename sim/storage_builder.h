#pragma once
// Writes a camera's identity and configuration into simulated EEPROM or flash in
// the camera's own memory formats. It is written from the formats' offsets alone and
// shares no code with the storage classes of the camera stack, so that tests of
// those classes are checked against an independent reading of the formats.
#include <cstdint>
#include <string>
#include <vector>

#include "camera/device_records.h"

namespace qzsim {

class HardwareModel;

// What a camera keeps in its memory. Texts longer than their 32-byte field are cut.
struct StorageContents {
  std::string serial;         // identity record 0
  std::string idRecord1;
  std::string idRecord2;
  std::string friendlyName;
  std::string seriesName;
  std::string modelName;
  std::string interfaceText;
  uint32_t storageValue = 0;
  uint32_t typeWord = 0;      // low 16 bits sensor type code, high 16 bits camera type
  int32_t sensorType = 0;     // layouts with a field of its own
  DevicePropertyConfig config = {};
};

// EEPROM: both layouts start at this address.
constexpr uint32_t kEepromLayoutBase = 0x3800;

// Flash addresses of the blocks and areas of one flash layout.
struct FlashLayout {
  uint32_t factoryBlock;
  uint32_t userBlock;
  uint32_t userData;
  uint32_t userDataSize;
  uint32_t bulkData;  // 0: none
};
// Layout by camera type and, for GigE cameras, hardware version text ("v3.0", "v4.0").
FlashLayout FlashLayoutFor(uint16_t deviceType, const std::string& hardwareVersion);

// The first 1024 bytes from the EEPROM base in layout 0 or 1 (user data not included).
std::vector<uint8_t> EepromLayoutImage(int layout, const StorageContents& contents);
// The 1024 bytes written for a factory block and the 256 written for a user block,
// with magic and check byte.
std::vector<uint8_t> FactoryBlockImage(const StorageContents& contents);
std::vector<uint8_t> UserBlockImage(const StorageContents& contents);
// Byte that makes the first n bytes (the check byte among them, taken as 0) sum to
// 0xFF modulo 256.
uint8_t BlockCheckByte(const uint8_t* bytes, size_t n);

// Store the images in a camera's memory (raw: no erase, no log).
void WriteEepromLayout(HardwareModel& hardware, int layout, const StorageContents& contents);
void WriteFlashBlocks(HardwareModel& hardware, const FlashLayout& layout, const StorageContents& contents);

}  // namespace qzsim
