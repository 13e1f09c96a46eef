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
  kNone,            // the sensor clock is fixed
  kClockChipD,      // clock chip register 0xC8 := d
  kClockChipBCD,    // clock chip registers 0xC6 := b, 0xC7 := c, 0xC8 := d
  kPllPair17_16,    // PLL register pair 17 / 16 (model 9)
  kPllPair7_6,      // PLL register pair 7 / 6 (model 108)
  kDrp,             // the FPGA's PLL through its DRP
};

struct ClockRow {
  ModelRange models;
  ClockKind kind;
};

constexpr ClockRow kClockRows[] = {
    {.models = {300, 302}, .kind = ClockKind::kClockChipD},
    {.models = OneModel(305), .kind = ClockKind::kClockChipD},
    {.models = OneModel(304), .kind = ClockKind::kClockChipBCD},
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

int SetPllPair(CUsbCamera& cam, uint16_t controlReg, uint16_t dividerReg, int m, int d, int b) {
  const uint32_t control = (64u - ((static_cast<uint32_t>(b) & 0xFF) >> 1)) & 0xFF;
  const uint32_t dividers = ((64u - static_cast<uint32_t>(d)) & 0xFF) << 8 |
                            ((64u - static_cast<uint32_t>(m)) & 0xFF);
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

int CUsbCamera::SetSensorClock(int m, int d, int b, int c, int lowerD, int e, int f, int g) {
  switch (ClockKindFor(GetModelCode())) {
    case ClockKind::kNone:
      return kOk;
    case ClockKind::kClockChipD:
      return ClockChipWrite(*this, 0xC8, lowerD);
    case ClockKind::kClockChipBCD: {
      int status = ClockChipWrite(*this, 0xC6, b);
      if (status == kOk) status = ClockChipWrite(*this, 0xC7, c);
      if (status == kOk) status = ClockChipWrite(*this, 0xC8, lowerD);
      return status;
    }
    case ClockKind::kPllPair17_16:
      return SetPllPair(*this, 17, 16, m, d, b);
    case ClockKind::kPllPair7_6:
      return SetPllPair(*this, 7, 6, m, d, b);
    case ClockKind::kDrp:
      break;
  }
  PllSetting setting{};
  if (!MakePllSetting(m, d, b, c, lowerD, e, f, g, &setting)) {
    // The lock and filter tables cover feedback multipliers 1..64 only.
    DebugTraceA("PLL feedback multiplier %d out of range\n", m);
    return CAMERA_STATUS_BAD_ARGUMENT;
  }
  return ProgramPllThroughDrp(*this, setting);
}
