#pragma once
// The FPGA configuration port of a simulated USB camera's bridge: vendor requests
// 0xE3 (port functions by wIndex) and 0xE4 (configuration data), on top of the
// hardware model's configuration state.
//
// 0xE3 functions:
//   wIndex 0xA0  IN 1   begin: status 0, or 1 while the FPGA is not ready for data
//   wIndex 0xA1  IN 1   end: status 0 once a design runs
//   wIndex 0xA2  IN 1   command of the first-stage FPGA: wValue = 0x0500, 0x0800 or
//                       0xC800 | command; status 0
//   wIndex 0xA3  IN 4   32-bit read (wValue 0x400): the ID code right after command
//                       0x11, otherwise the status word (bit 0x2000: design running)
//   wIndex 0xA3  OUT 4  wValue 0xC800: configuration-flash page address, in 32-bit
//                       words, little-endian
//   wIndex 0xA3  OUT 256 wValue 0x1A00: one configuration-flash page at that address
//   wIndex 0xA4  IN 1   status 0 once a flash erase (command 0x75) has completed
// Commands the port handles itself: 0x75 erase the configuration flash, 0x71 page
// program (no effect of its own), 0x3C reload the FPGA from the configuration flash;
// all others go to the hardware model (0x05 erase SRAM, 0x17 write SRAM, 0x3A end of
// the SRAM write, ...).
//
// Configuration flash contents: page 0 starts with the little-endian word 0x4757314E;
// every following 32-bit word holds four bytes of the design in reverse order. A
// reload takes the design found there (a placeholder is checked byte for byte) or,
// with none, leaves the FPGA unconfigured.
//
// SRAM writes through 0xE4 carry flags in wValue: bit 0 on the first chunk, 0x500 on
// the last one. A transfer whose flags are out of place leaves the FPGA unconfigured.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "sim/hardware_model.h"

namespace qzsim {

// One request on the port, as the bridge received it.
struct FpgaPortCall {
  bool in = false;
  uint16_t wValue = 0;
  uint16_t wIndex = 0;
  uint16_t inLength = 0;
  uint16_t outLength = 0;
  const uint8_t* outData = nullptr;
  uint8_t* reply = nullptr;  // inLength bytes, zeroed
};

class SimFpgaPort {
 public:
  static constexpr size_t kConfigFlashBytes = 4u << 20;
  static constexpr size_t kPageBytes = 256;
  static constexpr uint32_t kFlashMagic = 0x4757314E;

  explicit SimFpgaPort(HardwareModel& hardware) : hardware_(hardware) {}

  // Request 0xE3; false stalls. *statusIndex is the reply byte that is a status
  // byte, -1 when there is none.
  bool ConfigPort(const FpgaPortCall& call, int* statusIndex);
  // Request 0xE4; false stalls.
  bool ConfigData(const FpgaPortCall& call);

  // The configuration flash as written (erased bytes read 0xFF).
  std::vector<uint8_t> ConfigFlash() const;
  // The design bytes the configuration flash holds (empty without the start word).
  std::vector<uint8_t> ConfigFlashDesign() const;
  void PokeConfigFlash(uint32_t offset, const std::vector<uint8_t>& bytes);

 private:
  bool Command(uint16_t wValue);
  void ReloadFromFlashLocked();
  std::vector<uint8_t> DesignLocked() const;

  HardwareModel& hardware_;
  mutable std::mutex mutex_;
  std::vector<uint8_t> flash_;      // grows as pages are written; erased beyond
  uint32_t pageAddress_ = 0;        // in 32-bit words
  bool eraseDone_ = false;
  // SRAM write through the command port.
  bool sramWrite_ = false;
  uint32_t sramChunks_ = 0;
  bool sramFlagsOk_ = true;
  bool sramLastSeen_ = false;
};

}  // namespace qzsim
