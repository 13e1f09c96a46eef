/*
 * Builds the factory and user identity blocks a GigE camera keeps in flash and pokes them into the
 * hardware model at the sectors that the hardware version text selects. Each block is filled into
 * a zeroed buffer and given a check byte. It is then padded with 0xFF to a whole sector.
 */
#include "sim/gige/sim_gige_flash.h"

#include <cstring>
#include <vector>

namespace qzsim {
namespace {

// Rows are searched in order, so the null row must stay last: it matches any text and ends the
// search.
struct LayoutRow {
  const char* hardwareVersion;  // null: any other text
  GigeFlashLayout layout;
};
constexpr LayoutRow kLayouts[] = {
    {"v4.0", {.factoryBlock = 0x2B8000, .userBlock = 0x2B9000, .userData = 0x2BB000, .userDataBytes = 0x40000}},
    {"v3.0", {.factoryBlock = 0x102000, .userBlock = 0x103000, .userData = 0x104000, .userDataBytes = 0x40000}},
    {nullptr, {.factoryBlock = 0x58000, .userBlock = 0x59000, .userData = 0x5A000, .userDataBytes = 4096}},
};

constexpr uint32_t kFactoryMagic = 0x55AA0002;
constexpr uint32_t kUserMagic = 0x55AA0001;
constexpr size_t kFactoryBlockBytes = 872;
constexpr size_t kFactoryWritten = 1024;
constexpr size_t kUserBlockBytes = 108;
constexpr size_t kUserWritten = 256;

// Copies at most 31 bytes and no terminator, so each 32-byte field keeps a zero byte from the
// zeroed buffer; longer text is cut.
void PutText(std::vector<uint8_t>& block, size_t at, const std::string& text) {
  std::memcpy(block.data() + at, text.data(), std::min<size_t>(text.size(), 31));
}

void Put32(std::vector<uint8_t>& block, size_t at, uint32_t v) { std::memcpy(block.data() + at, &v, 4); }

// All bytes of the block sum to 0xFF once the check byte is in place.
void SetCheckByte(std::vector<uint8_t>& block, size_t blockBytes, size_t at) {
  uint8_t sum = 0;
  // The sum wraps at 256 and the check byte must still be zero here; e.g. covered bytes summing to
  // 0x37 give a check byte of 0xC8, and 0x37 + 0xC8 = 0xFF.
  for (size_t i = 0; i < blockBytes; ++i) sum = static_cast<uint8_t>(sum + block[i]);
  block[at] = static_cast<uint8_t>(~sum);
}

}  // namespace

GigeFlashLayout GigeFlashLayoutFor(const std::string& hardwareVersion) {
  for (const LayoutRow& row : kLayouts) {
    if (row.hardwareVersion == nullptr || hardwareVersion == row.hardwareVersion) return row.layout;
  }
  return kLayouts[2].layout;
}

void WriteGigeFlashIdentity(HardwareModel& model, const std::string& hardwareVersion, const GigeFlashIdentity& id) {
  const GigeFlashLayout layout = GigeFlashLayoutFor(hardwareVersion);
  std::vector<uint8_t> factory(kFactoryWritten, 0);
  Put32(factory, 0, kFactoryMagic);
  PutText(factory, 8, id.serialNumber);
  PutText(factory, 40, id.seriesName);
  PutText(factory, 72, id.modelName);
  PutText(factory, 104, id.interfaceText);
  Put32(factory, 136, id.storageValue);
  // Camera type in the upper 16 bits and the sensor type's low 16 bits below; the full sensor type
  // follows at 144.
  Put32(factory, 140, static_cast<uint32_t>(id.cameraType) << 16 | (static_cast<uint32_t>(id.sensorType) & 0xFFFF));
  Put32(factory, 144, static_cast<uint32_t>(id.sensorType));
  std::memcpy(factory.data() + 152, &id.config, sizeof(id.config));
  SetCheckByte(factory, kFactoryBlockBytes, 864);

  std::vector<uint8_t> user(kUserWritten, 0);
  Put32(user, 0, kUserMagic);
  PutText(user, 72, id.friendlyName);
  SetCheckByte(user, kUserBlockBytes, 104);

  // As the camera leaves it after an erase and a write: the block, then erased bytes.
  factory.resize(kFlashSectorBytes, 0xFF);
  user.resize(kFlashSectorBytes, 0xFF);
  model.PokeFlash(layout.factoryBlock, factory.data(), static_cast<uint32_t>(factory.size()));
  model.PokeFlash(layout.userBlock, user.data(), static_cast<uint32_t>(user.size()));
}

}  // namespace qzsim
