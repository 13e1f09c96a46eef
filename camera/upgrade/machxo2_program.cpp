// Programming a MachXO2 from a JEDEC fuse file through its I2C configuration port:
// erase, program and verify every configuration and UFM page, mark the programming
// done, then either refresh (the device's feature row already matches the file's)
// or program the file's feature row and feature bits.
#include <cstring>

#include "camera/status_codes.h"
#include "camera/upgrade/lattice_bin.h"
#include "camera/upgrade/upgrade_u2_camera.h"
#include "camera/usb/usb_camera.h"
#include "camera/usb/usb_vendor_requests.h"
#include "platform/clock/clock.h"

namespace {

// Waits after the erase, each page program and the done commands, in the units their names give:
// milliseconds for the erase, polling and done steps, microseconds for a page program.
constexpr uint32_t kMaxOperandBytes = 16;
constexpr uint32_t kEraseWaitMs = 1000;
constexpr uint32_t kPageProgramWaitUs = 200;
constexpr uint32_t kBusyPollWaitMs = 1;
constexpr uint32_t kProgramDoneWaitMs = 10;
constexpr uint32_t kAfterProgramDoneWaitMs = 2;
constexpr uint32_t kRefreshWaitMs = 10;

}  // namespace

// Sends one command and up to 16 operand bytes as a single I2C write with stop. The 20-byte buffer
// holds the longest command, 4 bytes, followed by a 16-byte page. For a page program, the 4
// command bytes and 16 data bytes make a 20-byte transfer.
int CUpgradeU2Camera::MachXO2Write(const machxo2::Command& command, const uint8_t* data, uint32_t length) {
  if (length > kMaxOperandBytes || (length != 0 && data == nullptr)) return CAMERA_STATUS_BAD_ARGUMENT;
  uint8_t bytes[sizeof(command.bytes) + kMaxOperandBytes];
  std::memcpy(bytes, command.bytes, command.length);
  if (length != 0) std::memcpy(bytes + command.length, data, length);
  return mUsb->VendorRequest(qz::usb::kReqI2c, machxo2::kI2cAddress, machxo2::kWriteWithStop, 0, nullptr,
                             static_cast<uint16_t>(command.length + length), bytes);
}

// Every read reply carries one status byte ahead of the data, so a 4-byte read asks for 5 bytes.
// The data is copied out only when that first byte is 8. On any failure, out is left zeroed.
int CUpgradeU2Camera::MachXO2Read(uint8_t* out, uint32_t length) {
  if (length > kMaxOperandBytes) return CAMERA_STATUS_BAD_ARGUMENT;
  uint8_t reply[1 + kMaxOperandBytes] = {};
  std::memset(out, 0, length);
  if (mUsb->VendorRequest(qz::usb::kReqI2c, machxo2::kI2cAddress, machxo2::kReadIndex,
                          static_cast<uint16_t>(length + 1), reply, 0, nullptr) != CAMERA_STATUS_SUCCESS ||
      reply[0] != machxo2::kReadStatusOk) {
    return CAMERA_STATUS_FILE_CREATE_FAILED;
  }
  std::memcpy(out, reply + 1, length);
  return CAMERA_STATUS_SUCCESS;
}

// The command is written without a stop (wIndex 0), so the read that follows returns its answer.
// If the write fails, out is still zeroed and the read is never sent.
int CUpgradeU2Camera::MachXO2Query(const machxo2::Command& command, uint8_t* out, uint32_t length) {
  std::memset(out, 0, length);
  if (mUsb->VendorRequest(qz::usb::kReqI2c, machxo2::kI2cAddress, machxo2::kWriteNoStop, 0, nullptr,
                          command.length, command.bytes) != CAMERA_STATUS_SUCCESS) {
    return CAMERA_STATUS_FILE_CREATE_FAILED;
  }
  return MachXO2Read(out, length);
}

// The status word is formed even when the query fails. The query has zeroed the bytes by then, so
// a failed read gives a status of 0, which no mask check below accepts as done.
int CUpgradeU2Camera::ReadMachXO2Status(uint16_t* status) {
  uint8_t bytes[4];
  const int result = MachXO2Query(machxo2::kReadStatus, bytes, sizeof(bytes));
  *status = machxo2::StatusWord(bytes);
  return result;
}

// The results of these two writes are ignored. Every error path after the device has been enabled
// leaves through here and returns CAMERA_STATUS_FAILED.
int CUpgradeU2Camera::MachXO2ErrorExit() {
  MachXO2Write(machxo2::kDisable);
  MachXO2Write(machxo2::kNoOperation);
  return CAMERA_STATUS_FAILED;
}

// Polls at most 10000 times, 1 ms apart, so it gives up after at least 10 s of sleeping. The fail
// bit is tested before the busy bit, so a failed operation ends the wait even when the device is
// no longer busy.
int CUpgradeU2Camera::WaitMachXO2Busy() {
  for (int poll = 0; poll < machxo2::kBusyPolls; ++poll) {
    if (MachXO2Write(machxo2::kReadStatus) != CAMERA_STATUS_SUCCESS) return CAMERA_STATUS_FILE_CREATE_FAILED;
    uint8_t bytes[4];
    if (MachXO2Read(bytes, sizeof(bytes)) != CAMERA_STATUS_SUCCESS) return CAMERA_STATUS_FILE_CREATE_FAILED;
    const uint16_t s = machxo2::StatusWord(bytes);
    if (s & machxo2::kStatusFail) return CAMERA_STATUS_FAILED;
    if ((s & machxo2::kStatusBusy) == 0) return CAMERA_STATUS_SUCCESS;
    qz::SleepMs(kBusyPollWaitMs);
  }
  return CAMERA_STATUS_FAILED;
}

int CUpgradeU2Camera::ProgramMachXO2(uint32_t length, const uint8_t* payload, const PercentStep& step) {
  CLatticeBin bin(reinterpret_cast<const char*>(payload), payload != nullptr ? length : 0);
  // Without its feature row the file would end by programming zeros into the
  // device's: refused before the erase.
  if (bin.ParseJedec() != 0 || !bin.Parsed() || !bin.HasFeatureRow()) return CAMERA_STATUS_FAILED;
  const uint32_t configPages = bin.ConfigBytes() / kMachXO2PageBytes;
  const uint32_t ufmPages = bin.UfmBytes() / kMachXO2PageBytes;
  // Each page counts twice: once programmed, once verified.
  const uint64_t steps = 2 * (uint64_t{configPages} + ufmPages);
  uint64_t stepsDone = 0;
  // A file with no pages gives steps 0, and then the callback is never called.
  auto pageDone = [&] {
    ++stepsDone;
    if (steps != 0 && step) step(static_cast<int>(100 * stepsDone / steps));
  };

  // The result of the enable is not checked; a device that ignores it fails at the first status
  // poll or read.
  MachXO2Write(machxo2::kEnableTransparent);
  // The device's own feature row and bits decide below whether they need
  // programming; values that could not be read count as different.
  uint8_t deviceRow[kMachXO2FeatureRowBytes];
  uint8_t deviceBits[kMachXO2FeatureBitsBytes];
  const bool rowRead = MachXO2Query(machxo2::kReadFeatureRow, deviceRow, sizeof(deviceRow)) == CAMERA_STATUS_SUCCESS;
  const bool bitsRead =
      MachXO2Query(machxo2::kReadFeatureBits, deviceBits, sizeof(deviceBits)) == CAMERA_STATUS_SUCCESS;

  // The erase covers configuration and UFM together. Its wait and busy poll have to finish before
  // the first page program.
  MachXO2Write(machxo2::kEraseConfigAndUfm);
  qz::SleepMs(kEraseWaitMs);
  if (WaitMachXO2Busy() != CAMERA_STATUS_SUCCESS) return MachXO2ErrorExit();

  // Each area is programmed completely and then read back completely. When there are no UFM pages,
  // UfmData may be null, but with a count of 0 neither loop reads it.
  struct Area {
    const machxo2::Command& address;
    const machxo2::Command& program;
    const machxo2::Command& read;
    const uint8_t* pages;
    uint32_t count;
  };
  const Area areas[] = {
      {machxo2::kConfigAddressFirst, machxo2::kProgramConfigPage, machxo2::kReadConfigPage, bin.ConfigData(),
       configPages},
      {machxo2::kUfmAddressFirst, machxo2::kProgramUfmPage, machxo2::kReadUfmPage, bin.UfmData(), ufmPages},
  };
  for (const Area& area : areas) {
    // The address goes back to the first page before programming and again before verifying. The
    // loops send no per-page address, so each program or read moves on to the next page.
    MachXO2Write(area.address);
    for (uint32_t page = 0; page < area.count; ++page) {
      MachXO2Write(area.program, area.pages + page * kMachXO2PageBytes, kMachXO2PageBytes);
      qz::SleepUs(kPageProgramWaitUs);
      if (WaitMachXO2Busy() != CAMERA_STATUS_SUCCESS) return MachXO2ErrorExit();
      pageDone();
    }
    MachXO2Write(area.address);
    for (uint32_t page = 0; page < area.count; ++page) {
      uint8_t back[kMachXO2PageBytes];
      // A page that cannot be read back is not verified: it counts as different.
      if (MachXO2Query(area.read, back, sizeof(back)) != CAMERA_STATUS_SUCCESS ||
          std::memcmp(back, area.pages + page * kMachXO2PageBytes, kMachXO2PageBytes) != 0) {
        return MachXO2ErrorExit();
      }
      pageDone();
    }
  }

  // Programming is done only when the status shows done set with busy and fail clear. For example,
  // 0x0100 passes, while 0x1100 (still busy) fails the 0x3100 mask and exits.
  MachXO2Write(machxo2::kProgramDone);
  qz::SleepMs(kProgramDoneWaitMs);
  MachXO2Write(machxo2::kAfterProgramDone);
  qz::SleepMs(kAfterProgramDoneWaitMs);
  uint16_t status = 0;
  if (ReadMachXO2Status(&status) != CAMERA_STATUS_SUCCESS ||
      (status & machxo2::kProgrammedMask) != machxo2::kStatusDone) {
    return MachXO2ErrorExit();
  }

  const bool featuresMatch = rowRead && bitsRead &&
                             std::memcmp(deviceRow, bin.FeatureRow(), sizeof(deviceRow)) == 0 &&
                             std::memcmp(deviceBits, bin.FeatureBits(), sizeof(deviceBits)) == 0;
  // When the features match, a refresh loads the new configuration. The status must then show done
  // and no other bit from 8 to 13.
  if (featuresMatch) {
    MachXO2Write(machxo2::kDisable);
    MachXO2Write(machxo2::kRefresh);
    qz::SleepMs(kRefreshWaitMs);
    if (ReadMachXO2Status(&status) != CAMERA_STATUS_SUCCESS ||
        (status & machxo2::kRefreshedMask) != machxo2::kStatusDone) {
      return MachXO2ErrorExit();
    }
    return CAMERA_STATUS_SUCCESS;
  }

  // The feature row differs: program the file's. It takes effect at the next
  // power-up, so there is no refresh.
  MachXO2Write(machxo2::kDisable);
  // The feature row and feature bits are programmed in offline mode, each followed by the program
  // wait. Only the final busy poll checks the device's status.
  MachXO2Write(machxo2::kEnableOffline);
  if (MachXO2Write(machxo2::kProgramFeatureRow, bin.FeatureRow(), kMachXO2FeatureRowBytes) != CAMERA_STATUS_SUCCESS) {
    return MachXO2ErrorExit();
  }
  qz::SleepUs(kPageProgramWaitUs);
  if (MachXO2Write(machxo2::kProgramFeatureBits, bin.FeatureBits(), kMachXO2FeatureBitsBytes) !=
      CAMERA_STATUS_SUCCESS) {
    return MachXO2ErrorExit();
  }
  qz::SleepUs(kPageProgramWaitUs);
  if (WaitMachXO2Busy() != CAMERA_STATUS_SUCCESS) return MachXO2ErrorExit();
  return CAMERA_STATUS_SUCCESS;
}
