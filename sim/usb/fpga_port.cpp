/*
 * Implements the simulated bridge's FPGA configuration port on top of the hardware model, with one
 * mutex guarding all of it. ConfigPort decodes vendor request 0xE3 by wIndex. Command handles
 * flash erase, page program and reload itself and passes every other command to the hardware
 * model. ConfigData forwards 0xE4 data chunks and tracks the first/last flags of an SRAM write,
 * which decide what the closing 0x3A does. The configuration flash is a byte vector that page
 * writes AND into; DesignLocked turns it back into design bytes, which a reload either recognises
 * or rejects.
 */
#include "sim/usb/fpga_port.h"

#include <algorithm>

#include "sim/usb/fpga_designs.h"
#include "sim/usb/fpga_placeholder.h"

namespace qzsim {
namespace {

constexpr uint16_t kPortBegin = 0xA0;
constexpr uint16_t kPortEnd = 0xA1;
constexpr uint16_t kPortCommand = 0xA2;
constexpr uint16_t kPortWord = 0xA3;
constexpr uint16_t kPortEraseStatus = 0xA4;
constexpr uint16_t kFlashAddress = 0xC800;
constexpr uint16_t kFlashPage = 0x1A00;
constexpr uint16_t kFirstChunk = 0x001;
constexpr uint16_t kLastChunk = 0x500;
constexpr size_t kMaxChunk = 1024;

enum : uint8_t {
  kCmdEraseSram = 0x05,
  kCmdWriteSram = 0x17,
  kCmdDisableConfig = 0x3A,
  kCmdReload = 0x3C,
  kCmdPageProgram = 0x71,
  kCmdEraseFlash = 0x75,
};

uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

bool SimFpgaPort::ConfigPort(const FpgaPortCall& call, int* statusIndex) {
  *statusIndex = -1;
  const bool in1 = call.in && call.inLength == 1;
  std::lock_guard<std::mutex> lock(mutex_);
  switch (call.wIndex) {
    case kPortBegin:
      if (!in1) return false;
      call.reply[0] = hardware_.FpgaConfigBegin() ? 0 : 1;
      *statusIndex = 0;
      return true;
    case kPortEnd:
      if (!in1) return false;
      call.reply[0] = hardware_.FpgaConfigEnd() ? 0 : 1;
      *statusIndex = 0;
      return true;
    case kPortCommand:
      if (!in1 || !Command(call.wValue)) return false;
      call.reply[0] = 0;
      *statusIndex = 0;
      return true;
    case kPortWord:
      if (call.in) {
        if (call.inLength != 4) return false;
        PutLe32(call.reply, hardware_.FpgaConfigRead32());
        return true;
      }
      if (call.wValue == kFlashAddress && call.outLength == 4) {
        pageAddress_ = Le32(call.outData);
        return true;
      }
      if (call.wValue == kFlashPage && call.outLength == kPageBytes) {
        // pageAddress_ counts 32-bit words, so address 64 selects byte offset 256, the second
        // page. A page write does not advance the address, so each page needs its own address call
        // first.
        const size_t offset = size_t{pageAddress_} * 4;
        if (offset + kPageBytes > kConfigFlashBytes) return false;
        // Bytes between the old end and the new page read as erased 0xFF.
        if (flash_.size() < offset + kPageBytes) flash_.resize(offset + kPageBytes, 0xFF);
        // Flash bits are only ever cleared by a write.
        for (size_t i = 0; i < kPageBytes; ++i) flash_[offset + i] &= call.outData[i];
        return true;
      }
      return false;
    case kPortEraseStatus:
      if (!in1) return false;
      call.reply[0] = eraseDone_ ? 0 : 1;
      *statusIndex = 0;
      return true;
    default:
      return false;
  }
}

bool SimFpgaPort::Command(uint16_t wValue) {
  const uint16_t prefix = wValue & 0xFF00;
  // Only the high byte is checked against the three accepted prefixes, and the low byte alone
  // picks the command. So 0x0575 and 0xC875 both erase the flash.
  if (prefix != 0x0500 && prefix != 0x0800 && prefix != 0xC800) return false;
  const uint8_t command = static_cast<uint8_t>(wValue & 0xFF);
  switch (command) {
    case kCmdEraseFlash:
      // An empty vector stands for a fully erased flash: DesignLocked then finds no start word.
      // The erase completes at once, and nothing here clears eraseDone_, so port 0xA4 reports done
      // from then on.
      flash_.clear();
      eraseDone_ = true;
      return true;
    case kCmdPageProgram:
      return true;
    case kCmdReload:
      ReloadFromFlashLocked();
      return true;
    case kCmdWriteSram:
      // Starts tracking a new SRAM transfer; the command itself still reaches the hardware model
      // below.
      sramWrite_ = true;
      sramChunks_ = 0;
      sramFlagsOk_ = true;
      sramLastSeen_ = false;
      break;
    case kCmdDisableConfig:
      // Only a transfer begun with 0x17 through this port is judged. Otherwise 0x3A goes straight
      // to the hardware model.
      if (sramWrite_) {
        sramWrite_ = false;
        if (!sramFlagsOk_ || !sramLastSeen_) {
          // The transfer never ended properly: the SRAM holds no design.
          hardware_.FpgaConfigCommand(kCmdEraseSram);
          return true;
        }
      }
      break;
    default:
      break;
  }
  hardware_.FpgaConfigCommand(command);
  return true;
}

bool SimFpgaPort::ConfigData(const FpgaPortCall& call) {
  // Chunks must be 1 to 1024 bytes; a larger one stalls without being counted.
  if (call.in || call.outLength == 0 || call.outLength > kMaxChunk) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  if (sramWrite_) {
    const bool first = sramChunks_ == 0;
    // Any of three faults spoils the transfer: the first-chunk bit set on a later chunk or missing
    // from the first, a chunk after the last one, or a flag bit outside 0x501. Example: a
    // two-chunk write uses wValue 0x001 then 0x500, and a one-chunk write uses 0x501.
    if (((call.wValue & kFirstChunk) != 0) != first || sramLastSeen_ ||
        (call.wValue & ~(kFirstChunk | kLastChunk)) != 0) {
      sramFlagsOk_ = false;
    }
    if ((call.wValue & kLastChunk) == kLastChunk) sramLastSeen_ = true;
    ++sramChunks_;
  }
  // Data is forwarded even when the flags are wrong; only the later 0x3A decides whether the SRAM
  // keeps a design.
  return hardware_.FpgaConfigData(call.outData, call.outLength);
}

std::vector<uint8_t> SimFpgaPort::DesignLocked() const {
  // Without the start word 0x4757314E in the first four bytes there is no design.
  if (flash_.size() < 4 || Le32(flash_.data()) != kFlashMagic) return {};
  std::vector<uint8_t> design;
  design.reserve(flash_.size());
  // Each following whole word is emitted in reverse: flash bytes 11 22 33 44 at offset 4 give
  // design bytes 44 33 22 11. A trailing partial word is dropped.
  for (size_t word = 4; word + 4 <= flash_.size(); word += 4) {
    for (int i = 3; i >= 0; --i) design.push_back(flash_[word + static_cast<size_t>(i)]);
  }
  return design;
}

void SimFpgaPort::ReloadFromFlashLocked() {
  const std::vector<uint8_t> design = DesignLocked();
  const HardwareIdentity& id = hardware_.Identity();
  int version = -1;
  // A placeholder is recognised against the camera's model and sensor. Any other non-empty design
  // takes the version the model accepts, and an empty flash keeps -1.
  if (HasPlaceholderMagic(design.data(), design.size())) {
    version = RecognisePlaceholderDesign(DesignRoute::kGowinFlash, id.model, id.sensorType, design.data(),
                                         design.size());
  } else if (!design.empty()) {
    version = AcceptedFpgaVersion(id.model, id.sensorType);  // stands in for a real design
  }
  // A negative version, from an empty flash or an unrecognised placeholder, erases the SRAM so no
  // design runs.
  if (version < 0) {
    hardware_.FpgaConfigCommand(kCmdEraseSram);
    return;
  }
  hardware_.SetFpgaConfigured(static_cast<uint16_t>(version));
}

std::vector<uint8_t> SimFpgaPort::ConfigFlash() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return flash_;
}

std::vector<uint8_t> SimFpgaPort::ConfigFlashDesign() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return DesignLocked();
}

void SimFpgaPort::PokeConfigFlash(uint32_t offset, const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Pokes that would run past the 4 MiB flash are silently ignored. Unlike a page write, a poke
  // overwrites bytes instead of ANDing them, so it can set bits back to 1.
  if (offset + bytes.size() > kConfigFlashBytes) return;
  if (flash_.size() < offset + bytes.size()) flash_.resize(offset + bytes.size(), 0xFF);
  std::copy(bytes.begin(), bytes.end(), flash_.begin() + offset);
}

}  // namespace qzsim
