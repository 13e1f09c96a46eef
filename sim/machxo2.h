#pragma once
// A simulated MachXO2 on the camera's I2C bus (address 0x40): its configuration
// port with configuration-flash and UFM pages, feature row and feature bits, and a
// status word whose busy bit stays set for a few polls after each erase or program
// command. It keeps a log of the commands it was sent, so tests can check how a
// programming run ended (refresh, feature-row programming, error exit).
//
//   auto xo2 = std::make_shared<qzsim::SimMachXO2>();
//   hardware.AttachI2cSlave(0x40, xo2);
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "sim/hardware_model.h"

namespace qzsim {

struct SimMachXO2Config {
  uint32_t configPages = 2175;  // an LCMXO2-1200
  uint32_t ufmPages = 2048;
  uint32_t busyPolls = 2;       // status reads that see busy after an erase or program
  std::array<uint8_t, 8> featureRow = {};
  std::array<uint8_t, 2> featureBits = {};
};

class SimMachXO2 : public I2cSlave {
 public:
  using Page = std::array<uint8_t, 16>;

  explicit SimMachXO2(const SimMachXO2Config& config = {});

  // I2cSlave: a write is a command and its operands; a read answers the last command.
  bool Write(const uint8_t* data, size_t length, bool stop) override;
  bool Read(uint8_t* data, size_t length) override;

  // ---- state ----
  Page ConfigPage(uint32_t page) const;
  Page UfmPage(uint32_t page) const;
  uint32_t ConfigPagesProgrammed() const;  // since the last erase
  uint32_t UfmPagesProgrammed() const;
  std::array<uint8_t, 8> FeatureRow() const;
  std::array<uint8_t, 2> FeatureBits() const;
  bool InConfigMode() const;
  bool Done() const;
  uint32_t RefreshCount() const;
  // Commands as hex bytes, operand data as "+n": "74 08 00", "70 00 00 01 +16".
  std::vector<std::string> Commands() const;
  void ClearCommands();

  // ---- faults ----
  // Bits of mask in byte `byte` of configuration page `page` read back as 0.
  void SetConfigStuckZero(uint32_t page, uint8_t byte, uint8_t mask);
  void SetFailBit(bool fail);
  // Busy for ever: every status read sees the busy bit.
  void SetStuckBusy(bool busy);
  // Status bits always added to the status word (e.g. 0x0200).
  void SetExtraStatusBits(uint16_t bits);
  // Reads answer with a missing acknowledge.
  void SetReadsFail(bool fail);
  // Only the feature row and feature bits reads do.
  void SetFeatureReadsFail(bool fail);

 private:
  uint16_t StatusLocked();
  void Log(const uint8_t* data, size_t length);

  const SimMachXO2Config config_;
  mutable std::mutex mutex_;
  std::vector<Page> flashPages_;
  std::vector<Page> ufmPages_;
  uint32_t configAddress_ = 0;
  uint32_t ufmAddress_ = 0;
  uint32_t configProgrammed_ = 0;
  uint32_t ufmProgrammed_ = 0;
  std::array<uint8_t, 8> featureRow_;
  std::array<uint8_t, 2> featureBits_;
  enum class Mode { kUser, kTransparent, kOffline } mode_ = Mode::kUser;
  bool done_ = true;
  uint32_t busy_ = 0;
  uint32_t refreshes_ = 0;
  uint8_t lastCommand_ = 0;
  bool fail_ = false;
  bool stuckBusy_ = false;
  bool readsFail_ = false;
  bool featureReadsFail_ = false;
  uint16_t extraStatus_ = 0;
  struct Stuck {
    uint32_t page;
    uint8_t byte;
    uint8_t mask;
  };
  std::vector<Stuck> stuck_;
  std::vector<std::string> commands_;
};

}  // namespace qzsim
