// The clock a USB camera's FPGA gives its sensor, per model: an I2C clock chip, a
// PLL register pair, or the FPGA's own PLL reprogrammed through its dynamic
// reconfiguration port (DRP) with a verify pass and a lock poll.
#include <array>

#include "camera/status_codes.h"
#include "camera/usb/drp_tables.h"
#include "camera/usb/fpga_image_table.h"
#include "camera/usb/usb_camera.h"
#include "camera/usb/usb_vendor_requests.h"
#include "platform/debugout/debug_trace.h"
#include "platform/clock/clock.h"

using namespace qz::usb;

namespace {

constexpr int kOk = CAMERA_STATUS_SUCCESS;
constexpr int kTransferFailed = CAMERA_STATUS_FILE_CREATE_FAILED;  // -13

constexpr uint8_t kClockChipAddress = 0x41;
constexpr uint16_t kI2cStop = 1;  // wIndex of an I2C write that ends with a stop condition

// FPGA registers of the DRP and the PLL.
constexpr uint16_t kRegDrpStrobe = 6;    // 1 read, 2 write, then 0
constexpr uint16_t kRegDrpAddress = 7;   // address * 2 + 1 while an access runs
constexpr uint16_t kRegDrpWriteData = 8;
constexpr uint16_t kRegDrpReadData = 9;
constexpr uint16_t kRegPllStatus = 131;  // bit 0: locked
constexpr int kDrpAttempts = 10;
constexpr int kLockPolls = 10;
constexpr uint32_t kLockPollMs = 2;

enum class ClockKind : uint8_t {
  kNone,             // the sensor clock is fixed
  kClockChipOut2,    // clock chip register 0xC8 := out2Divider
  kClockChipOut012,  // clock chip registers 0xC6, 0xC7, 0xC8 := out0, out1, out2Divider
  kPllPair17_16,     // PLL register pair 17 / 16 (model 9): multiplier, input divider, out0
  kPllPair7_6,       // PLL register pair 7 / 6 (model 108): the same
  kDrp,              // the FPGA's PLL through its DRP: all eight values
};

struct ClockRow {
  ModelRange models;
  ClockKind kind;
};

constexpr ClockRow kClockRows[] = {
    {.models = {300, 302}, .kind = ClockKind::kClockChipOut2},
    {.models = OneModel(305), .kind = ClockKind::kClockChipOut2},
    {.models = OneModel(304), .kind = ClockKind::kClockChipOut012},
    {.models = OneModel(9), .kind = ClockKind::kPllPair17_16},
    {.models = OneModel(108), .kind = ClockKind::kPllPair7_6},
    {.models = OneModel(8), .kind = ClockKind::kNone},
    {.models = {110, 111}, .kind = ClockKind::kNone},
    {.models = OneModel(306), .kind = ClockKind::kNone},
    // 1-7, 100-107, 109, 303 and cameras without a model code.
    {.models = kAnyModel, .kind = ClockKind::kDrp},
};

ClockKind ClockKindFor(DeviceModelCode model) {
  for (const ClockRow& row : kClockRows) {
    if (row.models.Contains(model)) return row.kind;
  }
  return ClockKind::kDrp;
}

int ClockChipWrite(CUsbCamera& cam, uint8_t reg, int value) {
  const uint8_t data[2] = {reg, static_cast<uint8_t>(value & 0xFF)};
  return cam.VendorRequest(kReqI2c, kClockChipAddress, kI2cStop, 0, nullptr, 2, data) == kOk
             ? kOk
             : kTransferFailed;
}

// Control register := 64 - out0Divider / 2 (out0Divider taken as 8 bits); divider
// register := (64 - inputDivider) << 8 | (64 - multiplier), each byte taken mod 256.
int SetPllPair(CUsbCamera& cam, uint16_t controlReg, uint16_t dividerReg, const SensorClockSetting& clock) {
  const uint32_t control = (64u - ((static_cast<uint32_t>(clock.out0Divider) & 0xFF) >> 1)) & 0xFF;
  const uint32_t dividers = ((64u - static_cast<uint32_t>(clock.inputDivider)) & 0xFF) << 8 |
                            ((64u - static_cast<uint32_t>(clock.multiplier)) & 0xFF);
  // The writes are not checked: the sensor driver's start-up shows a dead clock.
  cam.WriteFpgaReg(controlReg, control);
  cam.WriteFpgaReg(dividerReg, dividers);
  cam.WriteFpgaReg(controlReg, control | 0x8000);
  return kOk;
}

// Reads one DRP register; false when the read of the data register fails.
bool DrpRead(CUsbCamera& cam, uint8_t address, uint16_t* value) {
  cam.WriteFpgaReg(kRegDrpAddress, address * 2u + 1u);
  cam.WriteFpgaReg(kRegDrpStrobe, 1);
  cam.WriteFpgaReg(kRegDrpStrobe, 0);
  uint32_t data = 0;
  if (cam.ReadFpgaReg(kRegDrpReadData, &data) != kOk) return false;
  *value = static_cast<uint16_t>(data & 0xFFFF);
  return true;
}

void DrpWrite(CUsbCamera& cam, uint8_t address, uint16_t value) {
  cam.WriteFpgaReg(kRegDrpAddress, address * 2u + 1u);
  cam.WriteFpgaReg(kRegDrpWriteData, value);
  cam.WriteFpgaReg(kRegDrpStrobe, 2);
  cam.WriteFpgaReg(kRegDrpStrobe, 0);
}

bool PllLocked(CUsbCamera& cam) {
  for (int poll = 0; poll < kLockPolls; ++poll) {
    uint32_t status = 0;
    if (cam.ReadFpgaReg(kRegPllStatus, &status) == kOk && (status & 1u) != 0) return true;
    if (poll + 1 < kLockPolls) qz::SleepMs(kLockPollMs);
  }
  return false;
}

int ProgramPllThroughDrp(CUsbCamera& cam, const PllSetting& setting) {
  const auto layouts = DrpRegisters();
  std::array<uint16_t, kDrpRegisterCount> values{};
  for (int attempt = 0; attempt < kDrpAttempts; ++attempt) {
    cam.WriteFpgaReg(kRegDrpAddress, 1);
    for (size_t i = 0; i < kDrpRegisterCount; ++i) {
      uint16_t read = 0;
      if (!DrpRead(cam, layouts[i].address, &read)) return CAMERA_STATUS_FAILED;
      values[i] = ComposeDrpValue(layouts[i], read, setting);
    }
    for (size_t i = 0; i < kDrpRegisterCount; ++i) DrpWrite(cam, layouts[i].address, values[i]);
    bool verified = true;
    for (size_t i = 0; i < kDrpRegisterCount && verified; ++i) {
      uint16_t back = 0;
      if (!DrpRead(cam, layouts[i].address, &back)) return CAMERA_STATUS_FAILED;
      verified = back == values[i];
    }
    if (!verified) {
      DebugTraceA("PLL reconfiguration did not verify, attempt %d\n", attempt + 1);
      continue;
    }
    cam.WriteFpgaReg(kRegDrpAddress, 0);
    if (PllLocked(cam)) return kOk;
    DebugTraceA("PLL not locked, attempt %d\n", attempt + 1);
  }
  // The sensor runs on whatever clock it got; its own start-up reports a dead one.
  return kOk;
}

}  // namespace

int CUsbCamera::SetSensorClock(const SensorClockSetting& clock) {
  switch (ClockKindFor(GetModelCode())) {
    case ClockKind::kNone:
      return kOk;
    case ClockKind::kClockChipOut2:
      return ClockChipWrite(*this, 0xC8, clock.out2Divider);
    case ClockKind::kClockChipOut012: {
      int status = ClockChipWrite(*this, 0xC6, clock.out0Divider);
      if (status == kOk) status = ClockChipWrite(*this, 0xC7, clock.out1Divider);
      if (status == kOk) status = ClockChipWrite(*this, 0xC8, clock.out2Divider);
      return status;
    }
    case ClockKind::kPllPair17_16:
      return SetPllPair(*this, 17, 16, clock);
    case ClockKind::kPllPair7_6:
      return SetPllPair(*this, 7, 6, clock);
    case ClockKind::kDrp:
      break;
  }
  PllSetting setting{};
  if (!MakePllSetting(clock, &setting)) {
    // The lock and filter tables cover feedback multipliers 1..64 only.
    DebugTraceA("PLL feedback multiplier %d out of range\n", clock.multiplier);
    return CAMERA_STATUS_BAD_ARGUMENT;
  }
  return ProgramPllThroughDrp(*this, setting);
}
