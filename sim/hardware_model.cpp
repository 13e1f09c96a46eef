/*
 * Simulates a camera's hardware: EEPROM and NOR flash with an access log and stuck-at-zero bits,
 * an FPGA register file with DRP access and software-trigger counting, GPIO lines that drive FPGA
 * configuration, I2C slaves, a cooler and frame timing and rendering. Every method that touches
 * mutable state takes mutex_, and the *Locked helpers expect the caller to hold it already.
 * Configuration bytes gathered by the FpgaConfig calls or the Gowin command port are only checked
 * by the recogniser when configuration ends or the done line is read. A recognised image marks the
 * FPGA configured and writes its version into the version register. A sensor model from the
 * process-wide registry, when one exists for the sensor type, takes precedence over the plain
 * behaviour based on registers.
 */
#include "sim/hardware_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "sensors/sensor_factory.h"
#include "sim/colour_response.h"
#include "sim/sensor_geometry.h"
#include "sim/sensors/frame_timing.h"
#include "sim/usb/fpga_designs.h"

namespace qzsim {
namespace {

constexpr uint8_t kNoLine = 255;
constexpr size_t kMaxConfigBytes = 4u << 20;  // more than any image; guards memory
constexpr uint32_t kGowinIdCode = 0x0100981B;  // placeholder identification word
// Set in gowinStatus_ while a design runs; the erase command 0x05 clears it.
constexpr uint32_t kGowinDone = 0x2000;

bool InRange(DeviceModelCode m, DeviceModelCode lo, DeviceModelCode hi) { return m >= lo && m <= hi; }

// Models whose FPGA is never loaded by the host: they keep their design.
bool NonVolatileFpga(DeviceModelCode m) { return m == 8 || m == 9 || InRange(m, 300, 306); }

// The clock chip: byte 0 of a write selects a register, the following bytes fill it
// and the next ones; reads continue from the selected register.
class ClockChip : public I2cSlave {
 public:
  // The register pointer is 8 bits and wraps: writing {0xFE, a, b, c} sets 0xFE=a, 0xFF=b and
  // 0x00=c. A zero-length write leaves the pointer where it was.
  bool Write(const uint8_t* data, size_t length, bool) override {
    if (length == 0) return true;
    pointer_ = data[0];
    for (size_t i = 1; i < length; ++i) regs_[static_cast<uint8_t>(pointer_++)] = data[i];
    return true;
  }
  // Reads continue from wherever the last write or read left the pointer.
  bool Read(uint8_t* data, size_t length) override {
    for (size_t i = 0; i < length; ++i) data[i] = regs_[static_cast<uint8_t>(pointer_++)];
    return true;
  }
  uint8_t Register(uint8_t reg) const { return regs_[reg]; }

 private:
  uint8_t regs_[256] = {};
  uint8_t pointer_ = 0;
};

// The lens: a 10-bit value sent as {(v >> 4) & 0x3F, (v << 4) & 0xFF} and read back
// in the same form.
class Lens : public I2cSlave {
 public:
  bool Write(const uint8_t* data, size_t length, bool) override {
    // A write shorter than two bytes is refused, which appears to the bus as a NAK.
    if (length < 2) return false;
    // Example: bytes {0x12, 0x30} give (0x12 << 4) | (0x30 >> 4) = 0x123, and reading that value
    // back yields {0x12, 0x30} again.
    value_ = static_cast<uint16_t>(((data[0] & 0x3F) << 4) | (data[1] >> 4));
    return true;
  }
  bool Read(uint8_t* data, size_t length) override {
    const uint8_t bytes[2] = {static_cast<uint8_t>((value_ >> 4) & 0x3F),
                              static_cast<uint8_t>((value_ << 4) & 0xFF)};
    // Bytes beyond the second read as 0.
    for (size_t i = 0; i < length; ++i) data[i] = i < 2 ? bytes[i] : 0;
    return true;
  }
  uint16_t Value() const { return value_; }

 private:
  uint16_t value_ = 0;
};

// Configuration port of the MachXO2: acknowledges everything and reads zeros until a
// full model is attached in its place.
class MachXO2Stub : public I2cSlave {
 public:
  bool Write(const uint8_t*, size_t, bool) override { return true; }
  bool Read(uint8_t* data, size_t length) override {
    std::memset(data, 0, length);
    return true;
  }
};

int DefaultRecogniser(DeviceModelCode model, SensorTypeCode sensor, const std::vector<uint8_t>& image) {
  // A placeholder design is checked byte for byte (sim/usb/fpga_designs.h); other
  // data of bitstream size stands in for a real image.
  return RecogniseConfigurationData(model, sensor, image, AcceptedFpgaVersion(model, sensor));
}

}  // namespace

// kNames is indexed directly by kind, so its order must follow the Kind enumerators. A read of 16
// bytes at 0x100 prints as "FlashRead(0x100, 16)".
std::string MemoryAccess::ToString() const {
  static const char* const kNames[] = {"EepromRead", "EepromWrite", "FlashErase", "FlashRead",
                                       "FlashWrite"};
  char text[64];
  std::snprintf(text, sizeof(text), "%s(0x%X, %u)", kNames[kind], address, length);
  return text;
}

// Rows are scanned in order, and the first row for the model wins if its sensor list is empty or
// contains the sensor. For example, model 106 with sensor 40 gives 0x1303, while model 106 with an
// unlisted sensor, or any unlisted model, falls through to 0x0100.
uint16_t AcceptedFpgaVersion(DeviceModelCode model, SensorTypeCode sensor) {
  struct Row {
    DeviceModelCode model;
    SensorTypeCode sensors[32];  // zero-terminated; none: any sensor
    uint16_t version;
  };
  static const Row kRows[] = {
      {1, {}, 0x1207}, {2, {}, 0x1207}, {3, {}, 0x1207}, {4, {}, 0x1407}, {5, {}, 0x1504},
      {6, {}, 0x1305}, {7, {}, 0x120A}, {100, {}, 0x1306}, {102, {}, 0x1302},
      {103, {}, 0x1305}, {104, {}, 0x1301}, {105, {}, 0x1304},
      {106, {14, 19, 20, 37}, 0x1300}, {106, {40, 41}, 0x1303}, {106, {55, 56}, 0x1301},
      {107, {38}, 0x1205}, {107, {39}, 0x1204},
      {110, {3, 4, 8, 9, 17, 19, 20, 21, 22, 23, 30, 31, 32, 33, 34, 35, 40, 41, 46, 47, 53,
             54, 57, 58, 59, 67, 68, 69, 71, 72},
       0x2300},
      {111, {57, 59, 73}, 0x2300},
      {8, {}, 0x2201}, {9, {}, 0x2201}, {300, {}, 0x2201}, {301, {}, 0x2201},
      {302, {}, 0x2201}, {303, {}, 0x2201}, {304, {}, 0x2201}, {305, {}, 0x2201},
      {306, {}, 0x2201},
  };
  for (const Row& row : kRows) {
    if (row.model != model) continue;
    if (row.sensors[0] == 0) return row.version;
    for (SensorTypeCode s : row.sensors) {
      // 0 ends a list; a list that fills all 32 slots ends at the array's end instead.
      if (s == 0) break;
      if (s == sensor) return row.version;
    }
  }
  return 0x0100;
}

HardwareModel::HardwareModel(const HardwareIdentity& identity)
    : identity_(identity),
      colour_(SensorColourResponse(identity.sensorType)),
      eeprom_(kEepromBytes, 0xFF),
      flash_(kFlashBytes, 0xFF) {
  // Identification registers answer as the real chip's do.
  if (const SensorTypeEntry* type = FindSensorType(identity.sensorType)) {
    if (const ChipProbeRow* probe = FindChipProbe(type->className)) {
      // At most two checks are used; a check bound to another sensor code is skipped, and only its
      // first expected value is stored.
      for (uint8_t i = 0; i < probe->checkCount && i < 2; ++i) {
        const ChipIdCheck& check = probe->checks[i];
        if (check.onlyForCode != 0 && check.onlyForCode != identity.sensorType) continue;
        sensorRegs_[check.reg] = check.expected[0];
      }
    }
  }
  // Placeholder DRP contents: every address differs so that kept bits show.
  for (uint32_t a = 0; a < 32; ++a) drp_[a] = static_cast<uint16_t>(0xA5C3 ^ (a * 0x1111));
  // Bit 0 of the PLL status is the lock bit; WriteFpgaReg clears and restores it around DRP
  // access.
  fpgaRegs_[kFpgaRegPllStatus] = 1;
  // Ready from the start, so FpgaConfigBegin works without the host first pulsing the PROGRAM
  // line.
  fpgaReady_ = true;
  if (NonVolatileFpga(identity.model)) {
    fpgaConfigured_ = true;
    // 0x2201 is the version AcceptedFpgaVersion lists for every non-volatile model.
    fpgaRegs_[kFpgaRegVersion] = 0x2201;
  }
  sensorModel_ = MakeSensorModel(identity);
  const SensorGeometry geometry = SensorGeometryFor(identity.sensorType);
  sensorWidth_ = geometry.maxWidth;
  sensorHeight_ = geometry.maxHeight;
  auto clock = std::make_shared<ClockChip>();
  auto lens = std::make_shared<Lens>();
  // The concrete objects are kept apart from i2c_ so that ClockChipRegister and LensValue can cast
  // them back. Attaching another slave at 0x41 or 0x0C does not change what those two methods
  // read.
  clockChip_ = clock;
  lens_ = lens;
  i2c_[0x41] = clock;
  i2c_[0x0C] = lens;
  i2c_[0x40] = std::make_shared<MachXO2Stub>();
}

HardwareModel::~HardwareModel() = default;

// The caller holds mutex_; the log grows until ClearMemoryLog empties it.
void HardwareModel::Log(MemoryAccess::Kind kind, uint32_t address, uint32_t length) {
  memoryLog_.push_back({kind, address, length});
}

// ---------------------------------------------------------------- EEPROM and flash

bool HardwareModel::ReadEeprom(uint32_t address, void* out, uint32_t length) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The sum is 64-bit so that address + length cannot wrap past the size check. Accesses that are
  // refused are not logged.
  if (out == nullptr || uint64_t{address} + length > eeprom_.size()) return false;
  Log(MemoryAccess::kEepromRead, address, length);
  std::memcpy(out, eeprom_.data() + address, length);
  return true;
}

bool HardwareModel::WriteEeprom(uint32_t address, const void* data, uint32_t length) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (data == nullptr || uint64_t{address} + length > eeprom_.size()) return false;
  Log(MemoryAccess::kEepromWrite, address, length);
  std::memcpy(eeprom_.data() + address, data, length);
  return true;
}

bool HardwareModel::EraseFlashSector(uint32_t address) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (address >= flash_.size()) return false;
  // Masking rounds down to the sector start, which requires kFlashSectorBytes to be a power of
  // two; with 0x1000-byte sectors, address 0x1234 erases from 0x1000.
  const uint32_t start = address & ~(kFlashSectorBytes - 1);
  Log(MemoryAccess::kFlashErase, start, kFlashSectorBytes);
  std::memset(flash_.data() + start, 0xFF, kFlashSectorBytes);
  // Erasing sets every bit, so stuck-at-zero bits are cleared again afterwards. lower_bound starts
  // at the first stuck address inside the sector.
  for (auto it = flashStuckZero_.lower_bound(start);
       it != flashStuckZero_.end() && it->first < start + kFlashSectorBytes; ++it) {
    flash_[it->first] &= static_cast<uint8_t>(~it->second);
  }
  return true;
}

void HardwareModel::EraseFlashChip() {
  std::lock_guard<std::mutex> lock(mutex_);
  Log(MemoryAccess::kFlashErase, 0, static_cast<uint32_t>(flash_.size()));
  std::fill(flash_.begin(), flash_.end(), 0xFF);
  for (const auto& [address, mask] : flashStuckZero_) flash_[address] &= static_cast<uint8_t>(~mask);
}

bool HardwareModel::ReadFlash(uint32_t address, void* out, uint32_t length) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (out == nullptr || uint64_t{address} + length > flash_.size()) return false;
  Log(MemoryAccess::kFlashRead, address, length);
  std::memcpy(out, flash_.data() + address, length);
  return true;
}

bool HardwareModel::WriteFlash(uint32_t address, const void* data, uint32_t length) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (data == nullptr || uint64_t{address} + length > flash_.size()) return false;
  Log(MemoryAccess::kFlashWrite, address, length);
  const auto* bytes = static_cast<const uint8_t*>(data);
  // NOR programming only pulls bits to 0; raising one needs an erase.
  for (uint32_t i = 0; i < length; ++i) flash_[address + i] &= bytes[i];
  return true;
}

// Masks accumulate per address and take effect at once; both erase paths apply them again, so the
// bits stay 0 through any erase.
void HardwareModel::SetFlashStuckZero(uint32_t address, uint8_t mask) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (address >= flash_.size()) return;
  flashStuckZero_[address] |= mask;
  flash_[address] &= static_cast<uint8_t>(~mask);
}

// The Poke and Peek calls bypass the access log. Poking copies the bytes as given, with neither
// the AND of NOR programming nor the stuck bits. Peeking out of range returns an empty vector.
void HardwareModel::PokeEeprom(uint32_t address, const void* data, uint32_t length) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (data == nullptr || uint64_t{address} + length > eeprom_.size()) return;
  std::memcpy(eeprom_.data() + address, data, length);
}

std::vector<uint8_t> HardwareModel::PeekEeprom(uint32_t address, uint32_t length) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (uint64_t{address} + length > eeprom_.size()) return {};
  return {eeprom_.begin() + address, eeprom_.begin() + address + length};
}

void HardwareModel::PokeFlash(uint32_t address, const void* data, uint32_t length) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (data == nullptr || uint64_t{address} + length > flash_.size()) return;
  std::memcpy(flash_.data() + address, data, length);
}

std::vector<uint8_t> HardwareModel::PeekFlash(uint32_t address, uint32_t length) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (uint64_t{address} + length > flash_.size()) return {};
  return {flash_.begin() + address, flash_.begin() + address + length};
}

std::vector<MemoryAccess> HardwareModel::MemoryLog() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return memoryLog_;
}

void HardwareModel::ClearMemoryLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  memoryLog_.clear();
}

// ---------------------------------------------------------------- FPGA registers

bool HardwareModel::HasDrp() const {
  // For the models listed here, DRP register writes are stored as plain words, without strobe
  // handling or PLL side effects.
  const DeviceModelCode m = identity_.model;
  return !(m == 8 || m == 9 || m == 108 || m == 110 || m == 111 || m == 300 || m == 301 ||
           m == 302 || InRange(m, 304, 306) || InRange(m, 200, 299));
}

// The index of the FPGA register that holds the trigger control word read by TriggerEnabled; it
// depends on the model.
uint32_t HardwareModel::TriggerControlRegister() const {
  const DeviceModelCode m = identity_.model;
  if (m == 304 || m == 306) return 6;
  if (m == 8 || m == 9 || InRange(m, 300, 302) || m == 305) return 10;
  return 16;
}

// Selector bit 0 enables access and bits 1 to 5 give the DRP address: for example, 0x0B selects
// address 5. A strobe of 1 copies that word into the read-data register, a strobe of 2 stores the
// write-data register into it, and any other value does nothing.
void HardwareModel::DrpStrobeLocked(uint32_t value) {
  const uint32_t selector = fpgaRegs_[kFpgaRegDrpAddress];
  if ((selector & 1) == 0) return;  // no access selected
  const uint32_t address = (selector >> 1) & 0x1F;
  if (value == 1) {
    fpgaRegs_[kFpgaRegDrpReadData] = drp_[address];
  } else if (value == 2) {
    if (drpWriteDrops_ > 0) {
      --drpWriteDrops_;  // scripted fault: the write is lost
      return;
    }
    drp_[address] = static_cast<uint16_t>(fpgaRegs_[kFpgaRegDrpWriteData]);
    // drpWritten_ tells the frame timing in FramePeriodUs that the DRP contents now come from the
    // host.
    drpWritten_ = true;
  }
}

uint32_t HardwareModel::ReadFpgaReg(uint32_t reg) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = fpgaRegs_.find(reg);
  return it == fpgaRegs_.end() ? 0 : it->second;
}

void HardwareModel::WriteFpgaReg(uint32_t reg, uint32_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Read-only words return before anything is stored, and trigger commands return before the DRP
  // handling; every other register is stored first and then checked for DRP side effects.
  switch (reg) {
    case kFpgaRegVersion:
    case kFpgaRegInputLevel:
    case kFpgaRegPllStatus:
      return;  // read-only status words
    case kFpgaRegTriggerCommand:
      // Each write of 1 queues one more trigger, which TakeSoftTrigger later consumes; the stream
      // waits on these when the trigger is enabled.
      if (value == 1) ++softTriggers_;
      if (value == 2) ++command2Count_;
      fpgaRegs_[reg] = value;
      return;
    default:
      break;
  }
  fpgaRegs_[reg] = value;
  if (!HasDrp()) return;
  if (reg == kFpgaRegDrpStrobe) {
    DrpStrobeLocked(value);
  } else if (reg == kFpgaRegDrpAddress) {
    // A non-zero selector clears the PLL lock bit. Writing 0 after that sets it again unless
    // SetPllLockFails was used; writing 0 with no access before it leaves the status unchanged.
    if (value != 0) {
      // The PLL runs unlocked while it is being reconfigured.
      drpTouched_ = true;
      fpgaRegs_[kFpgaRegPllStatus] &= ~1u;
    } else if (drpTouched_) {
      drpTouched_ = false;
      if (!pllLockFails_) fpgaRegs_[kFpgaRegPllStatus] |= 1u;
    }
  }
}

// This reads exactly as ReadFpgaReg does. SetFpgaRegister below stores directly, ignoring the
// read-only words, trigger counting and DRP rules.
uint32_t HardwareModel::FpgaRegister(uint32_t reg) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = fpgaRegs_.find(reg);
  return it == fpgaRegs_.end() ? 0 : it->second;
}

void HardwareModel::SetFpgaRegister(uint32_t reg, uint32_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  fpgaRegs_[reg] = value;
}

uint32_t HardwareModel::PendingSoftTriggers() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return softTriggers_;
}

bool HardwareModel::TakeSoftTrigger() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (softTriggers_ == 0) return false;
  --softTriggers_;
  return true;
}

uint32_t HardwareModel::TriggerCommand2Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return command2Count_;
}

void HardwareModel::SetInputLevel(uint32_t level) {
  std::lock_guard<std::mutex> lock(mutex_);
  fpgaRegs_[kFpgaRegInputLevel] = level;
}

void HardwareModel::SetPllLockFails(bool fails) {
  std::lock_guard<std::mutex> lock(mutex_);
  pllLockFails_ = fails;
}

void HardwareModel::DropNextDrpWrites(uint32_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  drpWriteDrops_ = count;
}

uint16_t HardwareModel::DrpRegister(uint8_t address) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return drp_[address & 0x1F];
}

void HardwareModel::SetSensorClockCommand(const uint8_t* bytes, size_t length) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Input shorter than the stored command is ignored, and only its first sizeof(clockCommand_)
  // bytes are kept. FramePeriodUs passes them to the timing calculation once set.
  if (bytes == nullptr || length < sizeof(clockCommand_)) return;
  std::memcpy(clockCommand_, bytes, sizeof(clockCommand_));
  clockCommandSet_ = true;
}

// Bit 0 enables the trigger and bits 1 to 3 give the source: the word 0x07 means enabled with
// source 3. A register that was never written reads as 0, which means disabled.
bool HardwareModel::TriggerEnabled(uint32_t* source) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = fpgaRegs_.find(TriggerControlRegister());
  const uint32_t word = it == fpgaRegs_.end() ? 0 : it->second;
  if (source) *source = (word >> 1) & 7;
  return (word & 1) != 0;
}

// ---------------------------------------------------------------- sensor

void HardwareModel::SetSensorBus(uint8_t address, uint8_t mode) {
  std::lock_guard<std::mutex> lock(mutex_);
  busAddress_ = address;
  busMode_ = mode;
}

uint8_t HardwareModel::SensorBusAddress() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return busAddress_;
}

uint8_t HardwareModel::SensorBusMode() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return busMode_;
}

// The sensor model sees the whole register map after the store; SetSensorRegister stores without
// notifying it.
void HardwareModel::WriteSensorReg(uint16_t reg, uint16_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  sensorRegs_[reg] = value;
  if (sensorModel_) sensorModel_->OnRegisterWrite(sensorRegs_, reg, value);
}

uint16_t HardwareModel::ReadSensorReg(uint16_t reg) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = sensorRegs_.find(reg);
  return it == sensorRegs_.end() ? 0 : it->second;
}

uint16_t HardwareModel::SensorRegister(uint16_t reg) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = sensorRegs_.find(reg);
  return it == sensorRegs_.end() ? 0 : it->second;
}

void HardwareModel::SetSensorRegister(uint16_t reg, uint16_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  sensorRegs_[reg] = value;
}

void HardwareModel::SetSensorModel(std::shared_ptr<SensorModel> model) {
  std::lock_guard<std::mutex> lock(mutex_);
  sensorModel_ = std::move(model);
}

// ---------------------------------------------------------------- GPIO

uint8_t HardwareModel::ProgramLine() const {
  const DeviceModelCode m = identity_.model;
  if (m == 100 || m == 101 || m == 107 || m == 110 || m == 111) return 25;
  return 64;
}

uint8_t HardwareModel::ReadyLine() const {
  const DeviceModelCode m = identity_.model;
  if (m == 110 || m == 111) return kNoLine;
  if (m == 100 || m == 101 || m == 107) return 23;
  return 67;
}

uint8_t HardwareModel::DoneLine() const {
  const DeviceModelCode m = identity_.model;
  if (m == 100 || m == 101 || m == 107 || m == 110 || m == 111) return 27;
  return 65;
}

// The caller holds mutex_. fpgaReady_ stays false until PROGRAM rises again, so FpgaConfigBegin
// fails in between; the version register reads 0 and gowinStatus_ is left as it was.
void HardwareModel::ResetFpgaLocked() {
  fpgaConfigured_ = false;
  fpgaReady_ = false;
  configMode_ = false;
  configDirty_ = false;
  configData_.clear();
  configData_.shrink_to_fit();
  fpgaRegs_[kFpgaRegVersion] = 0;
}

void HardwareModel::SetGpioDirection(uint8_t line, bool input) {
  std::lock_guard<std::mutex> lock(mutex_);
  gpioInput_[line] = input;
}

void HardwareModel::SetGpioLevel(uint8_t line, uint8_t level) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A line never written counts as high, so the first write of 0 to PROGRAM is a falling edge.
  const uint8_t old = gpioLevel_.count(line) ? gpioLevel_[line] : 1;
  gpioLevel_[line] = level ? 1 : 0;
  // Only edges on the PROGRAM line have effects, and models whose FPGA keeps its design ignore
  // even those.
  if (line != ProgramLine() || NonVolatileFpga(identity_.model)) return;
  if (old != 0 && level == 0) {
    ResetFpgaLocked();  // PROGRAM low clears the design
  } else if (old == 0 && level != 0) {
    fpgaReady_ = true;  // initialisation done: ready for data
    // Model 7 boots its second design from the configuration flash when its mode
    // line is held low.
    auto mode = gpioLevel_.find(16);
    if (identity_.model == 7 && mode != gpioLevel_.end() && mode->second == 0) {
      // RecogniseBootFlash returns a version, or a negative value when the flash holds no
      // acceptable design, in which case the FPGA stays unconfigured.
      const int version = RecogniseBootFlash(7, identity_.sensorType, flash_,
                                             AcceptedFpgaVersion(7, identity_.sensorType));
      if (version >= 0) {
        fpgaConfigured_ = true;
        fpgaRegs_[kFpgaRegVersion] = static_cast<uint16_t>(version);
        ++configCount_;
      }
    }
  }
}

uint8_t HardwareModel::GetGpioLevel(uint8_t line) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Model 106 also brings its done signal out on line 27.
  if (line == DoneLine() || (identity_.model == 106 && line == 27)) {
    // Configuration is judged lazily: reading the done line is one of the points where the
    // gathered data is checked.
    EvaluateConfigLocked();
    return fpgaConfigured_ ? 1 : 0;
  }
  if (line == ReadyLine()) return fpgaReady_ ? 1 : 0;
  auto in = gpioInput_.find(line);
  // A line with no direction set is treated as an input. An output reads back its own level, and
  // an input reads what DriveGpioInput set, or 0.
  const bool isInput = in == gpioInput_.end() || in->second;
  if (!isInput) return gpioLevel_.count(line) ? gpioLevel_[line] : 0;
  auto ext = gpioExternal_.find(line);
  return ext == gpioExternal_.end() ? 0 : ext->second;
}

void HardwareModel::DriveGpioInput(uint8_t line, uint8_t level) {
  std::lock_guard<std::mutex> lock(mutex_);
  gpioExternal_[line] = level ? 1 : 0;
}

// ---------------------------------------------------------------- I2C

std::shared_ptr<I2cSlave> HardwareModel::SlaveLocked(uint8_t address) const {
  auto it = i2c_.find(address);
  return it == i2c_.end() ? nullptr : it->second;
}

void HardwareModel::AttachI2cSlave(uint8_t address, std::shared_ptr<I2cSlave> slave) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (slave) {
    i2c_[address] = std::move(slave);
  } else {
    i2c_.erase(address);
  }
}

// An unknown address or a null buffer with a non-zero length fails, as a NAK would. The slave runs
// under mutex_, which is not recursive, so a slave must not call back into this model.
bool HardwareModel::I2cWrite(uint8_t address, const uint8_t* data, size_t length, bool stop) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto slave = SlaveLocked(address);
  if (!slave || (data == nullptr && length != 0)) return false;
  return slave->Write(data, length, stop);
}

bool HardwareModel::I2cRead(uint8_t address, uint8_t* data, size_t length) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto slave = SlaveLocked(address);
  if (!slave || (data == nullptr && length != 0)) return false;
  return slave->Read(data, length);
}

uint8_t HardwareModel::ClockChipRegister(uint8_t reg) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // The cast relies on clockChip_ always holding the ClockChip made in the constructor; the same
  // goes for lens_ below.
  return static_cast<const ClockChip&>(*clockChip_).Register(reg);
}

uint16_t HardwareModel::LensValue() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<const Lens&>(*lens_).Value();
}

// ---------------------------------------------------------------- cooler

void HardwareModel::SetCoolerDrive(uint16_t code) {
  std::lock_guard<std::mutex> lock(mutex_);
  coolerDrive_ = code;
}

uint16_t HardwareModel::CoolerDrive() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return coolerDrive_;
}

// The cooler counts as powered when bit 0x20 of the cooler register is set. Each read moves a
// quarter of the way toward the settling point, so the model advances per read rather than per
// unit of time. With ambient 25, temperature 25 and full drive 0, settle is -10 and the first read
// returns 25 + (-35 × 0.25) = 16.25.
double HardwareModel::ReadTemperature() {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = fpgaRegs_.find(kFpgaRegCooler);
  const bool powered = it != fpgaRegs_.end() && (it->second & 0x20) != 0;
  // Drive code 127 is no cooling, 0 full cooling (about 35 degrees below ambient).
  const double power = powered ? (127.0 - std::min<uint16_t>(coolerDrive_, 127)) / 127.0 : 0.0;
  const double settle = ambient_ - 35.0 * power;
  temperature_ += (settle - temperature_) * 0.25;
  return temperature_;
}

void HardwareModel::SetTemperature(double celsius) {
  std::lock_guard<std::mutex> lock(mutex_);
  temperature_ = celsius;
}

void HardwareModel::SetAmbientTemperature(double celsius) {
  std::lock_guard<std::mutex> lock(mutex_);
  ambient_ = celsius;
}

// ---------------------------------------------------------------- FPGA configuration

void HardwareModel::EvaluateConfigLocked() {
  // Nothing is checked outside configuration mode or when no data arrived since the last check.
  // Clearing configDirty_ first keeps a rejected image from being checked again until more data
  // arrives. A rejected image leaves an earlier design in place, and configCount_ counts only
  // changes from unconfigured to configured.
  if (!configMode_ || !configDirty_ || configData_.empty()) return;
  configDirty_ = false;
  const int version = recogniser_ ? recogniser_(identity_.model, identity_.sensorType, configData_)
                                  : DefaultRecogniser(identity_.model, identity_.sensorType, configData_);
  if (version < 0) return;
  if (!fpgaConfigured_) ++configCount_;
  fpgaConfigured_ = true;
  fpgaRegs_[kFpgaRegVersion] = static_cast<uint16_t>(version);
}

bool HardwareModel::FpgaConfigBegin() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Fails until the FPGA is ready, which is initially or after PROGRAM rises again.
  if (!fpgaReady_) return false;
  configMode_ = true;
  configDirty_ = false;
  configData_.clear();
  return true;
}

bool HardwareModel::FpgaConfigData(const uint8_t* data, size_t length) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!configMode_ || (data == nullptr && length != 0)) return false;
  // The limit is checked before inserting, so an oversized chunk adds nothing and the data
  // gathered so far is kept.
  if (configData_.size() + length > kMaxConfigBytes) return false;
  configData_.insert(configData_.end(), data, data + length);
  configDirty_ = true;
  // Kept after FpgaConfigEnd clears the data, so FpgaConfigBytesReceived still reports the size of
  // the last image.
  lastConfigBytes_ = configData_.size();
  return true;
}

bool HardwareModel::FpgaConfigEnd() {
  std::lock_guard<std::mutex> lock(mutex_);
  EvaluateConfigLocked();
  const bool wasConfiguring = configMode_;
  configMode_ = false;
  configData_.clear();
  configData_.shrink_to_fit();
  // True when a configuration was under way, even if its image was rejected, or when a design is
  // already running.
  return wasConfiguring || fpgaConfigured_;
}

void HardwareModel::FpgaConfigCommand(uint8_t command) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Every command is recorded, including unknown ones, because FpgaConfigRead32 answers according
  // to the last command.
  gowinLastCommand_ = command;
  switch (command) {
    case 0x05:  // erase SRAM
      gowinStatus_ &= ~kGowinDone;
      // The version register is not cleared here, unlike in ResetFpgaLocked.
      fpgaConfigured_ = false;
      break;
    case 0x17:  // write SRAM: the data transfers that follow are the design
      configMode_ = true;
      configDirty_ = false;
      configData_.clear();
      break;
    case 0x3A:  // disable configuration: the written design starts
      if (configMode_) {
        EvaluateConfigLocked();
        configMode_ = false;
        configData_.clear();
        configData_.shrink_to_fit();
        if (fpgaConfigured_) gowinStatus_ |= kGowinDone;
      }
      break;
    default:
      break;
  }
}

uint32_t HardwareModel::FpgaConfigRead32() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The identification word answers only the read right after the read-ID command;
  // every other 32-bit read is the status word, whatever command went before
  // (the upgrade reads the status with no command of its own).
  if (gowinLastCommand_ == 0x11) return kGowinIdCode;
  return gowinStatus_;
}

bool HardwareModel::FpgaConfigured() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fpgaConfigured_;
}

size_t HardwareModel::FpgaConfigBytesReceived() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastConfigBytes_;
}

uint32_t HardwareModel::FpgaConfigCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return configCount_;
}

// Marks the FPGA configured without counting it in configCount_, and without any data passing
// through the recogniser.
void HardwareModel::SetFpgaConfigured(uint16_t version) {
  std::lock_guard<std::mutex> lock(mutex_);
  fpgaConfigured_ = true;
  fpgaReady_ = true;
  fpgaRegs_[kFpgaRegVersion] = version;
  gowinStatus_ |= kGowinDone;  // the command port's status word shows a running design
}

void HardwareModel::SetFpgaImageRecogniser(FpgaImageRecogniser recogniser) {
  std::lock_guard<std::mutex> lock(mutex_);
  recogniser_ = std::move(recogniser);
}

// ---------------------------------------------------------------- sensor models

namespace {

std::map<SensorTypeCode, SensorModelMaker>& SensorModelMakers() {
  static std::map<SensorTypeCode, SensorModelMaker> makers;
  return makers;
}

std::mutex& SensorModelMakersMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

// The first maker registered for a code wins; registering the code again returns false and leaves
// the first maker in place.
bool RegisterSensorModel(SensorTypeCode code, SensorModelMaker maker) {
  std::lock_guard<std::mutex> lock(SensorModelMakersMutex());
  return SensorModelMakers().emplace(code, maker).second;
}

std::shared_ptr<SensorModel> MakeSensorModel(const HardwareIdentity& identity) {
  SensorModelMaker maker = nullptr;
  {
    std::lock_guard<std::mutex> lock(SensorModelMakersMutex());
    auto it = SensorModelMakers().find(identity.sensorType);
    if (it != SensorModelMakers().end()) maker = it->second;
  }
  // The maker runs after the registry lock is released, and a code with no maker yields null.
  return maker != nullptr ? maker(identity) : nullptr;
}

// ---------------------------------------------------------------- frames

void HardwareModel::SetFrameLayoutHint(const FrameLayout& layout) {
  std::lock_guard<std::mutex> lock(mutex_);
  layoutHint_ = layout;
}

// Candidates are tried in order, and each is used only if it fits imageBytes exactly: the sensor
// model's layout, then the transport's layout, then the hint. The fallback is one byte per pixel,
// using the sensor width when it divides the size and otherwise min(bytes, 1024). For example,
// 5000 bytes with a 1280-pixel sensor give 1024 × 4, which covers 4096 of the bytes.
FrameLayout HardwareModel::CurrentLayout(size_t imageBytes, const FrameLayout* transport) const {
  std::lock_guard<std::mutex> lock(mutex_);
  FrameLayout layout;
  if (sensorModel_ && sensorModel_->Layout(sensorRegs_, &layout) && layout.ImageBytes() == imageBytes) {
    return layout;
  }
  if (imageBytes == 0) return {};
  if (transport != nullptr && transport->ImageBytes() == imageBytes) return *transport;
  if (layoutHint_.ImageBytes() == imageBytes) return layoutHint_;
  layout.bytesPerPixel = 1;
  if (sensorWidth_ != 0 && imageBytes % sensorWidth_ == 0) {
    layout.width = sensorWidth_;
  } else {
    layout.width = static_cast<uint32_t>(std::min<size_t>(imageBytes, 1024));
  }
  layout.height = static_cast<uint32_t>(imageBytes / layout.width);
  return layout;
}

void HardwareModel::SetExposure(double exposureUs, double gainDb) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Written as a negated comparison so that NaN is caught as well as negative values; both become
  // 0.
  if (!(exposureUs >= 0.0)) exposureUs = 0.0;
  if (!std::isfinite(gainDb)) gainDb = 0.0;
  // The sensor model gets the first chance to apply the values; only if it declines are they kept
  // here as the plain exposure.
  if (sensorModel_ && sensorModel_->SetExposure(sensorRegs_, exposureUs, gainDb)) {
    plainExposureSet_ = false;
    return;
  }
  plainExposureSet_ = true;
  plainExposureUs_ = exposureUs;
  plainGainDb_ = gainDb;
}

void HardwareModel::Exposure(double* exposureUs, double* gainDb) const {
  std::lock_guard<std::mutex> lock(mutex_);
  double us = plainExposureUs_, db = plainGainDb_;
  if (!plainExposureSet_ && sensorModel_) sensorModel_->Exposure(sensorRegs_, &us, &db);
  if (exposureUs) *exposureUs = us;
  if (gainDb) *gainDb = db;
}

double HardwareModel::SceneBrightness() const {
  std::lock_guard<std::mutex> lock(mutex_);
  double brightness = sensorModel_ ? sensorModel_->Brightness(sensorRegs_) : 1.0;
  // Gain in dB scales amplitude: twice the nominal exposure with 6 dB of gain gives 2 × 1.995,
  // about 3.99 times the brightness.
  if (plainExposureSet_) brightness *= plainExposureUs_ / kNominalExposureUs * std::pow(10.0, plainGainDb_ / 20.0);
  return brightness;
}

uint32_t HardwareModel::FramePeriodUs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  uint32_t period = sensorModel_ ? sensorModel_->FramePeriodUs(sensorRegs_) : 0;
  // When the sensor model gives no period, it is derived from the registers, the DRP and the clock
  // command; 0 from both falls back to 33333 µs.
  if (period == 0) {
    TimingInputs in;
    in.model = identity_.model;
    in.sensor = identity_.sensorType;
    in.gige = identity_.deviceType == DEVICE_TYPE_GIGE;
    in.sensorRegs = &sensorRegs_;
    in.fpgaRegs = &fpgaRegs_;
    in.drp = drp_;
    in.drpWritten = drpWritten_;
    in.clockCommand = clockCommandSet_ ? clockCommand_ : nullptr;
    period = PacedFramePeriodUs(in);
  }
  return period ? period : 33333;
}

void HardwareModel::RenderFrame(uint8_t* out, size_t length, uint32_t frameNumber,
                                const FrameLayout* transport) const {
  // RenderFrame takes no lock of its own; the layout and the brightness each take mutex_
  // separately, and the scene is rendered with the lock released.
  const FrameLayout layout = CurrentLayout(length, transport);
  RenderScene(out, length, layout, frameNumber, SceneBrightness(), colour_);
}

}  // namespace qzsim
