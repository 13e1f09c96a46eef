/*
 * Holds the bodies shared by the MT9 and AR sensor drivers. Thin wrappers forward GPIO, clock,
 * data-format, trigger and FPGA calls to the camera device and return
 * CAMERA_STATUS_NOT_INITIALIZED when none is attached. RunDeviceSetup chains those wrappers in a
 * fixed order for InitSensor and stops at the first failure. The MT9 gain body writes a 16-bit
 * code to register 0x35 and sets the reported gain from that code through Mt9DigitalGainReadBack,
 * so the reported gain is what the code holds rather than what was asked. The AR window move first
 * lets ComputeWindow refresh the derived members, then writes them.
 */
#include "sensors/aptina_family_base.h"

#include <cmath>
#include <limits>

#include "camera/status_codes.h"
#include "camera/wq_device.h"

// A null `ns` skips the store but still reports success.
int ReportLinePeriodNs(double linePeriodNs, int* ns) {
  if (ns) *ns = SaturateToInt32(linePeriodNs);
  return CAMERA_STATUS_SUCCESS;
}

int ReportFramePeriodUs(double framePeriodNs, double* us) {
  // Example: a frame period of 33,333,333 ns gives 33,333.333 us.
  if (us) *us = framePeriodNs / 1000.0;
  return CAMERA_STATUS_SUCCESS;
}

AptinaFamilyBase::AptinaFamilyBase(SensorTypeCode code, CWQDevice* device)
    : SensorDriverBase(code, device) {}

// Default rule: the request becomes the window with no start or length derivation; the AR drivers
// override this.
void AptinaFamilyBase::ComputeWindow() { ApplyWindowRequest(); }

// ---- device access ----

int AptinaFamilyBase::SetGpioOutput(uint8_t line) {
  return mDevice ? mDevice->SetGpioDirection(line, 0) : CAMERA_STATUS_NOT_INITIALIZED;
}

int AptinaFamilyBase::SetGpio(uint8_t line, uint8_t level) {
  return mDevice ? mDevice->SetGpioLevel(line, level) : CAMERA_STATUS_NOT_INITIALIZED;
}

int AptinaFamilyBase::SetSensorClock(const SensorClockSetting& clock) {
  return mDevice ? mDevice->SetSensorClock(clock) : CAMERA_STATUS_NOT_INITIALIZED;
}

int AptinaFamilyBase::SetDataFormatWord(uint32_t word) {
  // Only the low 16 bits reach the device, e.g. 0x1008C goes out as 0x008C.
  return mDevice ? mDevice->SetDataFormat(static_cast<uint16_t>(word & 0xFFFF))
                 : CAMERA_STATUS_NOT_INITIALIZED;
}

int AptinaFamilyBase::SetFormatFlag(int flag) {
  return mDevice ? mDevice->SetFormatFlag(flag) : CAMERA_STATUS_NOT_INITIALIZED;
}

int AptinaFamilyBase::WriteTriggerControl(uint32_t outputs, uint32_t source, uint32_t flag,
                                          uint32_t enable) {
  return mDevice ? mDevice->WriteTriggerControl(outputs, source, flag, enable)
                 : CAMERA_STATUS_NOT_INITIALIZED;
}

int AptinaFamilyBase::FireSoftTrigger() {
  return mDevice ? mDevice->FireSoftTrigger() : CAMERA_STATUS_NOT_INITIALIZED;
}

int AptinaFamilyBase::WriteFpgaReg(uint16_t reg, uint32_t value) {
  return mDevice ? mDevice->WriteFpgaReg(reg, value) : CAMERA_STATUS_NOT_INITIALIZED;
}

int AptinaFamilyBase::RunDeviceSetup(const DeviceSetup& setup, uint16_t extraFormatBits) {
  // Starts at success so that Format::kNone, which makes no call, leaves nothing to fail at the
  // check after the switch.
  int status = CAMERA_STATUS_SUCCESS;
  if (setup.setClock && (status = SetSensorClock(setup.clock)) != CAMERA_STATUS_SUCCESS) {
    return status;
  }
  if (setup.waitMs != 0) SleepMs(setup.waitMs);
  switch (setup.format) {
    case DeviceSetup::Format::kNone:
      break;
    case DeviceSetup::Format::kWithDataBits:
      // The driver's data-format bits, the caller's extra bits and the row's bits are ORed, e.g.
      // 0x08 | 0x00 | 0x04 gives 0x0C.
      status = SetDataFormatWord(uint32_t{mDataFormat} | extraFormatBits | setup.formatBits);
      break;
    case DeviceSetup::Format::kFixed:
      status = SetDataFormatWord(setup.formatBits);
      break;
  }
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if (setup.triggerOff && (status = WriteTriggerControl(0, 0, 1, 0)) != CAMERA_STATUS_SUCCESS) {
    return status;
  }
  if (setup.line67Low) {
    if ((status = SetGpioOutput(67)) != CAMERA_STATUS_SUCCESS) return status;
    if ((status = SetGpio(67, 0)) != CAMERA_STATUS_SUCCESS) return status;
  }
  return CAMERA_STATUS_SUCCESS;
}

int AptinaFamilyBase::RunTriggerDevicePart(int mode, uint16_t softwareTiming,
                                           uint16_t hardwareTiming, uint32_t triggeredFlag) {
  // Out-of-range modes are treated as success without touching the device.
  if (mode < 0 || mode > 2) return CAMERA_STATUS_SUCCESS;
  const int status = RunTriggerControlWrite(mode, triggeredFlag);
  // Mode 0 ends after the control write; mode 1 takes the software timing and mode 2 the hardware
  // timing.
  if (status != CAMERA_STATUS_SUCCESS || mode == 0) return status;
  return mDevice->SetTriggerTiming(mode == 1 ? softwareTiming : hardwareTiming, kTriggerTimingDefault);
}

// ---- MT9 shared bodies ----

int AptinaFamilyBase::Mt9UninitOutputOff() {
  WriteReg(0x07, 0);
  return CAMERA_STATUS_SUCCESS;
}

// Gains are in thousandths (1000 is x1). Example: 3000 gives code 24, read back as 24*1000/8 =
// 3000; 6000 gives 64+24 = 88, read back as (88000-64000)/4 = 6000; 10000 gives 0x260 with digital
// bits or 98 with analog steps, and both read back as 10000.
int AptinaFamilyBase::Mt9SetAnalogGain(int gain, Mt9GainAboveEight above) {
  const bool digital = above == Mt9GainAboveEight::kDigitalBits;
  // Because the comparison is unsigned, a negative gain lands in the above-x8 branch.
  const uint32_t g = static_cast<uint32_t>(gain);  // compared unsigned
  uint32_t r;
  if (g > 8000) {
    const uint32_t steps = (g - 8000) / 1000;
    r = digital ? (steps << 8) + 0x60 : 96 + steps;
  } else if (g >= 4250) {
    r = 64 + (4 * g) / 1000;
  } else {
    r = (8 * g) / 1000;
  }
  // The register is 16 bits wide; any higher bits of the computed code are dropped.
  const uint16_t reg = static_cast<uint16_t>(r & 0xFFFF);
  mGainRegister = reg;
  const int status = WriteReg(0x35, reg);
  // Codes of 96 and above in analog-step mode count x1 per step from 96 (96 is x8), so they are
  // read back here instead of through the digital formula.
  if (digital || reg < 96) {
    mAnalogGain = Mt9DigitalGainReadBack(reg);
  } else {
    mAnalogGain = int32_t{reg} * 1000 - 88000;
  }
  return status;
}

// Inverts the 0x35 coding: bits 8 and up give x(8+n), codes 81 to 255 give (code-64)/4, lower
// codes give code/8. Example: 81 gives 4250, 32 gives 4000.
int32_t AptinaFamilyBase::Mt9DigitalGainReadBack(uint16_t reg) {
  const int32_t r = reg;
  if ((r >> 8) != 0) return ((r >> 8) + 8) * 1000;
  if (r >= 81) return (r * 1000 - 64000) / 4;
  return r * 1000 / 8;
}

int AptinaFamilyBase::Mt9SetBlackLevel4B(int level) {
  // Only 8 bits are kept, e.g. 300 becomes 44, and the same value is stored and written.
  mBlackLevel = level & 0xFF;
  WriteReg(0x4B, static_cast<uint16_t>(level & 0xFF));
  return CAMERA_STATUS_SUCCESS;
}

// ---- AR shared bodies ----

int AptinaFamilyBase::ArUninitStandby() {
  WriteReg(0x301A, 0x0058);
  return CAMERA_STATUS_SUCCESS;
}

int AptinaFamilyBase::ArSetRoiOffset(int x, int y) {
  mRoiX = x;
  mRoiY = y;
  // Must run before the writes below, which read the line length, frame length, start and size
  // members it derives.
  ComputeWindow();
  WriteReg(0x300C, static_cast<uint16_t>(mLineLength));
  WriteReg(0x300A, static_cast<uint16_t>(mFrameLength));
  WriteReg(0x3004, mColumnStart);
  WriteReg(0x3002, mRowStart);
  // End column is inclusive: width 1280 from column 0 ends at 1279.
  WriteReg(0x3008, static_cast<uint16_t>(mImageWidth - 1 + mColumnStart));
  WriteReg(0x3006, static_cast<uint16_t>(mImageHeight - 1 + mRowStart));
  return CAMERA_STATUS_SUCCESS;
}

// ---- timing helpers ----

uint32_t AptinaFamilyBase::LinesForTime(double numeratorNs, double linePeriodNs, double minimum) {
  double lines;
  // A NaN request yields the minimum whatever the line period is.
  if (std::isnan(numeratorNs)) {
    lines = minimum;
  } else if (!(linePeriodNs > 0.0)) {
    lines = numeratorNs > 0.0 ? std::numeric_limits<double>::infinity() : minimum;
  } else {
    // Adding 0.5 before truncation rounds to the nearest line: 1,000,000 ns over 30,000 ns is
    // 33.33, plus 0.5 gives 33.83, then 33.
    lines = numeratorNs / linePeriodNs + 0.5;
  }
  // Also catches NaN from the division, e.g. an infinite request over an infinite period, and
  // negative results.
  if (std::isnan(lines) || lines < minimum) lines = minimum;
  return SaturateToUint32(lines);
}
