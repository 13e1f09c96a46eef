/*
 * Builds byte images of a camera's EEPROM layouts and its flash factory and user blocks from a
 * StorageContents, then pokes them into a HardwareModel. Texts fill fixed 32-byte fields and words
 * are stored little-endian. The configuration is copied as 712 raw bytes. The flash blocks carry a
 * magic word and a check byte computed over their leading bytes.
 */
#include "sim/storage_builder.h"

#include <cstring>

#include "sim/hardware_model.h"

namespace qzsim {
namespace {

void PutText(std::vector<uint8_t>& image, size_t offset, const std::string& text) {
  // A text of 32 bytes or more fills the field with no zero byte; shorter texts are zero-padded to
  // 32.
  const size_t n = std::min<size_t>(text.size(), 32);
  std::memset(image.data() + offset, 0, 32);
  std::memcpy(image.data() + offset, text.data(), n);
}

void PutWord(std::vector<uint8_t>& image, size_t offset, uint32_t value) {
  // Least significant byte first: 0x55AA0002 is stored as 02 00 AA 55.
  for (int i = 0; i < 4; ++i) image[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutConfig(std::vector<uint8_t>& image, size_t offset, const DevicePropertyConfig& config) {
  // The 712 bytes start at the struct's address; in layout 0 they span 192..903, ending before
  // storageValue at 984.
  std::memcpy(image.data() + offset, &config, 712);
}

}  // namespace

FlashLayout FlashLayoutFor(uint16_t deviceType, const std::string& hardwareVersion) {
  if (deviceType == 0x2001) {
    if (hardwareVersion == "v4.0") return {0x2B8000, 0x2B9000, 0x2BB000, 0x40000, 0x2FB000};
    if (hardwareVersion == "v3.0") return {0x102000, 0x103000, 0x104000, 0x40000, 0x144000};
    // Camera type 0x2001 with any other version text gets a 4096-byte user area and bulkData 0,
    // meaning no bulk area.
    return {0x58000, 0x59000, 0x5A000, 4096, 0};
  }
  return {0x10000, 0x11000, 0x15000, 0xB000, 0xC0000};
}

uint8_t BlockCheckByte(const uint8_t* bytes, size_t n) {
  uint8_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
  // Complementing the sum makes sum plus check byte equal 0xFF: a sum of 0x12 gives 0xED, and 0x12
  // + 0xED = 0xFF.
  return static_cast<uint8_t>(~sum);
}

std::vector<uint8_t> EepromLayoutImage(int layout, const StorageContents& c) {
  std::vector<uint8_t> image(1024, 0);
  if (layout == 0) {
    PutText(image, 0, c.serial);
    PutText(image, 32, c.idRecord1);
    PutText(image, 64, c.idRecord2);
    PutText(image, 96, c.friendlyName);
    PutText(image, 128, c.seriesName);
    PutText(image, 160, c.modelName);
    PutConfig(image, 192, c.config);
    PutWord(image, 984, c.storageValue);
    PutText(image, 988, c.interfaceText);
    PutWord(image, 1020, c.typeWord);
  } else {
    PutWord(image, 0, 0xEEAA0001);
    PutWord(image, 4, 1);
    PutText(image, 8, c.serial);
    PutText(image, 40, c.idRecord1);
    PutText(image, 72, c.idRecord2);
    PutText(image, 104, c.friendlyName);
    PutText(image, 136, c.seriesName);
    PutText(image, 168, c.modelName);
    PutText(image, 200, c.interfaceText);
    PutWord(image, 232, c.storageValue);
    PutWord(image, 236, c.typeWord);
    PutWord(image, 240, static_cast<uint32_t>(c.sensorType));
    PutConfig(image, 248, c.config);
  }
  return image;
}

std::vector<uint8_t> FactoryBlockImage(const StorageContents& c) {
  std::vector<uint8_t> image(1024, 0);
  PutWord(image, 0, 0x55AA0002);
  PutText(image, 8, c.serial);
  PutText(image, 40, c.seriesName);
  PutText(image, 72, c.modelName);
  PutText(image, 104, c.interfaceText);
  PutWord(image, 136, c.storageValue);
  PutWord(image, 140, c.typeWord);
  PutWord(image, 144, static_cast<uint32_t>(c.sensorType));
  PutConfig(image, 152, c.config);
  // The configuration ends at 863, and the check byte at 864 is still 0 when the 872 bytes are
  // summed.
  image[864] = BlockCheckByte(image.data(), 872);
  return image;
}

std::vector<uint8_t> UserBlockImage(const StorageContents& c) {
  std::vector<uint8_t> image(256, 0);
  PutWord(image, 0, 0x55AA0001);
  PutText(image, 8, c.idRecord1);
  PutText(image, 40, c.idRecord2);
  PutText(image, 72, c.friendlyName);
  // The three texts end at 103, and the check byte at 104 is still 0 while the 108 bytes are
  // summed.
  image[104] = BlockCheckByte(image.data(), 108);
  return image;
}

void WriteEepromLayout(HardwareModel& hardware, int layout, const StorageContents& contents) {
  const std::vector<uint8_t> image = EepromLayoutImage(layout, contents);
  hardware.PokeEeprom(kEepromLayoutBase, image.data(), static_cast<uint32_t>(image.size()));
}

void WriteFlashBlocks(HardwareModel& hardware, const FlashLayout& layout, const StorageContents& contents) {
  // A block is written at the start of its erased sector; the rest of the sector
  // keeps the erased state.
  std::vector<uint8_t> sector(kFlashSectorBytes, 0xFF);
  const std::vector<uint8_t> factory = FactoryBlockImage(contents);
  std::memcpy(sector.data(), factory.data(), factory.size());
  hardware.PokeFlash(layout.factoryBlock, sector.data(), kFlashSectorBytes);
  // Refilling with 0xFF keeps the factory block's bytes out of the user block's sector.
  std::fill(sector.begin(), sector.end(), 0xFF);
  const std::vector<uint8_t> user = UserBlockImage(contents);
  std::memcpy(sector.data(), user.data(), user.size());
  hardware.PokeFlash(layout.userBlock, sector.data(), kFlashSectorBytes);
}

}  // namespace qzsim
