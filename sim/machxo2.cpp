/*
 * Simulates the configuration port of a MachXO2 as an I2C slave. Each write is logged, stored as
 * the last command, and applied to the mode, the page memories, the feature row and bits, or the
 * busy and done flags. Each read answers that last command. Erase and program commands act only
 * outside user mode, and they start a busy countdown that status reads use up. Every public method
 * takes the mutex; Log and StatusLocked expect it to be held already.
 */
#include "sim/machxo2.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qzsim {
namespace {

// Status word bits. Read sends the word high byte first in reply bytes 2 and 3, so done alone
// reads back as 00 00 01 00.
constexpr uint16_t kDone = 0x0100;
constexpr uint16_t kBusy = 0x1000;
constexpr uint16_t kFail = 0x2000;
constexpr uint8_t kEraseConfig = 0x04;  // operand bits of the erase command
constexpr uint8_t kEraseUfm = 0x08;
// A page write is four command bytes followed by one 16-byte page, 20 bytes in all; any other
// length is refused.
constexpr size_t kPageCommandBytes = 4 + 16;

// Bytes of a command before its operand data.
size_t CommandBytes(uint8_t command) {
  // Only the log uses this prefix length: a 20-byte 0x70 write shows its first four bytes and "
  // +16", and a lone 0xFF shows "FF".
  switch (command) {
    case 0xFF:
      return 1;
    case 0x74:
    case 0xC6:
    case 0x26:
    case 0x79:
      return 3;
    default:
      return 4;
  }
}

}  // namespace

SimMachXO2::SimMachXO2(const SimMachXO2Config& config)
    : config_(config),
      flashPages_(config.configPages),
      ufmPages_(config.ufmPages),
      featureRow_(config.featureRow),
      featureBits_(config.featureBits) {
  for (Page& p : flashPages_) p.fill(0);
  for (Page& p : ufmPages_) p.fill(0);
}

void SimMachXO2::Log(const uint8_t* data, size_t length) {
  std::string line;
  // Only Write calls this, after rejecting null and empty writes, so data[0] is readable; bytes
  // past the command prefix are only counted.
  const size_t shown = std::min(length, CommandBytes(data[0]));
  char hex[4];
  for (size_t i = 0; i < shown; ++i) {
    std::snprintf(hex, sizeof(hex), i == 0 ? "%02X" : " %02X", data[i]);
    line += hex;
  }
  if (length > shown) line += " +" + std::to_string(length - shown);
  commands_.push_back(line);
}

// The stop flag is ignored. The result is false only for a page or feature write of the wrong
// length, or one past the last page; null or empty writes succeed without being logged.
bool SimMachXO2::Write(const uint8_t* data, size_t length, bool) {
  if (data == nullptr || length == 0) return true;
  std::lock_guard<std::mutex> lock(mutex_);
  Log(data, length);
  lastCommand_ = data[0];
  const bool configMode = mode_ != Mode::kUser;
  switch (data[0]) {
    case 0x74:
      mode_ = Mode::kTransparent;
      break;
    case 0xC6:
      mode_ = Mode::kOffline;
      break;
    case 0x26:
      mode_ = Mode::kUser;
      break;
    case 0x0E:
      // Either erase bit resets its memory's programmed count, and any erase clears done until
      // 0x5E sets it again.
      if (!configMode || length < 2) break;
      if (data[1] & kEraseConfig) {
        for (Page& p : flashPages_) p.fill(0);
        configProgrammed_ = 0;
      }
      if (data[1] & kEraseUfm) {
        for (Page& p : ufmPages_) p.fill(0);
        ufmProgrammed_ = 0;
      }
      done_ = false;
      // With busyPolls 2, the next two status reads see busy and the third does not.
      busy_ = config_.busyPolls;
      break;
    case 0x46:
      configAddress_ = 0;
      break;
    case 0x47:
      ufmAddress_ = 0;
      break;
    case 0x70:
    case 0xC9: {
      if (!configMode) break;
      std::vector<Page>& pages = data[0] == 0x70 ? flashPages_ : ufmPages_;
      uint32_t& address = data[0] == 0x70 ? configAddress_ : ufmAddress_;
      // The bounds check comes before the copy, so nothing is written past the last page. The
      // address advances one page per write and is reset by 0x46 or 0x47.
      if (length != kPageCommandBytes || address >= pages.size()) return false;
      std::memcpy(pages[address].data(), data + 4, 16);
      ++address;
      ++(data[0] == 0x70 ? configProgrammed_ : ufmProgrammed_);
      busy_ = config_.busyPolls;
      break;
    }
    case 0xE4:
      if (!configMode) break;
      if (length != 4 + featureRow_.size()) return false;
      std::memcpy(featureRow_.data(), data + 4, featureRow_.size());
      busy_ = config_.busyPolls;
      break;
    case 0xF8:
      if (!configMode) break;
      if (length != 4 + featureBits_.size()) return false;
      std::memcpy(featureBits_.data(), data + 4, featureBits_.size());
      busy_ = config_.busyPolls;
      break;
    case 0x5E:
      if (configMode) done_ = true;
      break;
    case 0x79:
      ++refreshes_;
      mode_ = Mode::kUser;
      break;
    default:  // reads (3C, E7, FB, 73, CA), CE, FF and anything unknown
      break;
  }
  return true;
}

uint16_t SimMachXO2::StatusLocked() {
  uint16_t s = extraStatus_;
  if (done_) s |= kDone;
  if (fail_) s |= kFail;
  // Busy is reported before the countdown drops, so busy_ equals the number of polls that will
  // still see it.
  if (stuckBusy_ || busy_ > 0) s |= kBusy;
  if (busy_ > 0) --busy_;
  return s;
}

bool SimMachXO2::Read(uint8_t* data, size_t length) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (readsFail_) return false;
  // These faults return before any state changes, so a failed read neither advances a page address
  // nor uses up a busy poll.
  if (featureReadsFail_ && (lastCommand_ == 0xE7 || lastCommand_ == 0xFB)) return false;
  std::memset(data, 0, length);
  uint8_t reply[16] = {};
  size_t n = 0;
  const bool configMode = mode_ != Mode::kUser;
  switch (lastCommand_) {
    case 0x3C: {
      const uint16_t s = StatusLocked();
      reply[2] = static_cast<uint8_t>(s >> 8);
      reply[3] = static_cast<uint8_t>(s);
      n = 4;
      break;
    }
    case 0xE7:
      std::memcpy(reply, featureRow_.data(), featureRow_.size());
      n = featureRow_.size();
      break;
    case 0xFB:
      std::memcpy(reply, featureBits_.data(), featureBits_.size());
      n = featureBits_.size();
      break;
    case 0x73:
      // Outside configuration mode, or past the last page, the read returns 16 zero bytes and the
      // address stays put. Stuck-zero faults alter only this readback, never the stored page.
      if (configMode && configAddress_ < flashPages_.size()) {
        std::memcpy(reply, flashPages_[configAddress_].data(), 16);
        for (const Stuck& s : stuck_) {
          if (s.page == configAddress_) reply[s.byte] &= static_cast<uint8_t>(~s.mask);
        }
        ++configAddress_;
      }
      n = 16;
      break;
    case 0xCA:
      if (configMode && ufmAddress_ < ufmPages_.size()) {
        std::memcpy(reply, ufmPages_[ufmAddress_].data(), 16);
        ++ufmAddress_;
      }
      n = 16;
      break;
    default:
      break;
  }
  std::memcpy(data, reply, std::min(length, n));
  return true;
}

SimMachXO2::Page SimMachXO2::ConfigPage(uint32_t page) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return page < flashPages_.size() ? flashPages_[page] : Page{};
}

SimMachXO2::Page SimMachXO2::UfmPage(uint32_t page) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return page < ufmPages_.size() ? ufmPages_[page] : Page{};
}

uint32_t SimMachXO2::ConfigPagesProgrammed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return configProgrammed_;
}

uint32_t SimMachXO2::UfmPagesProgrammed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ufmProgrammed_;
}

std::array<uint8_t, 8> SimMachXO2::FeatureRow() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return featureRow_;
}

std::array<uint8_t, 2> SimMachXO2::FeatureBits() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return featureBits_;
}

bool SimMachXO2::InConfigMode() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return mode_ != Mode::kUser;
}

bool SimMachXO2::Done() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return done_;
}

uint32_t SimMachXO2::RefreshCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return refreshes_;
}

std::vector<std::string> SimMachXO2::Commands() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return commands_;
}

void SimMachXO2::ClearCommands() {
  std::lock_guard<std::mutex> lock(mutex_);
  commands_.clear();
}

void SimMachXO2::SetConfigStuckZero(uint32_t page, uint8_t byte, uint8_t mask) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The byte index wraps to a page's 16 bytes, so 17 names byte 1.
  stuck_.push_back({page, static_cast<uint8_t>(byte & 15), mask});
}

void SimMachXO2::SetFailBit(bool fail) {
  std::lock_guard<std::mutex> lock(mutex_);
  fail_ = fail;
}

void SimMachXO2::SetStuckBusy(bool busy) {
  std::lock_guard<std::mutex> lock(mutex_);
  stuckBusy_ = busy;
}

void SimMachXO2::SetExtraStatusBits(uint16_t bits) {
  std::lock_guard<std::mutex> lock(mutex_);
  extraStatus_ = bits;
}

void SimMachXO2::SetReadsFail(bool fail) {
  std::lock_guard<std::mutex> lock(mutex_);
  readsFail_ = fail;
}

void SimMachXO2::SetFeatureReadsFail(bool fail) {
  std::lock_guard<std::mutex> lock(mutex_);
  featureReadsFail_ = fail;
}

}  // namespace qzsim
