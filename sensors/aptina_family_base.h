#pragma once
// Common part of the MT9 and AR sensor drivers (MT9T001, MT9P031, MT9V024, MT9M001,
// MT9J003, AR0130, AR0134, AR0144, AR0234, AR0135, AR0521/AR0522).
//
// These chips share a register vocabulary and a handful of operation bodies:
// - the MT9 members (row/column start, blanking, gain register shadow, clock divider);
// - the MT9 getters, window store and frame description, which are the common bodies
//   of SensorDriverBase and are inherited unchanged;
// - the AR reset-on-release, exposure (register 0x3012) and window-move bodies;
// - the MT9 piecewise gain on register 0x35 (with a digital part above x8) and the
//   black level on register 0x4B;
// - the device-side trigger set-up and the per-model device set-up (sensor clock,
//   data-format word, trigger off, GPIO line 67) that InitSensor runs.
//
// The line-period and frame-period report bodies of the MT9J003 are also used by
// another family (SC130GS); they are the free functions ReportLinePeriodNs and
// ReportFramePeriodUs below.
#include <cstdint>
#include <span>

#include "sensors/sensor_driver_base.h"

// ---- period report bodies shared beyond this family ----
// When `ns` is set: the line period truncated toward zero to whole nanoseconds
// (saturated to the int range); returns 0.
int ReportLinePeriodNs(double linePeriodNs, int* ns);
// When `us` is set: the frame period in microseconds; returns 0.
int ReportFramePeriodUs(double framePeriodNs, double* us);

// A register write whose value is the low 16 bits of `value` (window sums and
// timing members are wider than the registers they go to).
constexpr RegisterEntry SensorReg(uint16_t address, uint32_t value) {
  return RegisterEntry{address, static_cast<uint16_t>(value & 0xFFFF)};
}

// Exposure of the AR sensors: the lines on register 0x3012 (low 16 bits, no clamp).
inline constexpr SensorTiming kArExposureTiming = {
    .control = ExposureControl::kLineRegister,  // no frame stretch
    .minimumExposureLines = 1,                  // an exposure time is at least 1 line
    .exposureReg = 0x3012,                      // coarse integration time
};

// What InitSensor does to the camera (not the sensor) for a group of models.
struct DeviceSetup {
  enum class Format : uint8_t {
    kNone,           // no data-format call
    kWithDataBits,   // imginf::SetDataFormat(mDataFormat | extra | bits)
    kFixed,          // imginf::SetDataFormat(bits)
  };
  bool setClock = false;            // imginf::SetSensorClock(clock)
  SensorClockSetting clock = {};
  uint16_t waitMs = 0;              // after the clock call (or alone without one)
  Format format = Format::kNone;
  uint16_t formatBits = 0;
  bool triggerOff = false;          // imginf::WriteTriggerControl(0, 0, 1, 0)
  bool line67Low = false;           // GPIO 67 becomes an output driven low
};

// The first row whose model set holds `model`, or null.
template <typename Row>
const Row* FindModelRow(std::span<const Row> rows, DeviceModelCode model) {
  for (const Row& row : rows) {
    if (row.models.Contains(model)) return &row;
  }
  return nullptr;
}

// The sensor reset of the USB 2 cameras (models 300, 301, 302 and 305), the same for
// the AR and MT9 sensors they carry: reset lines 23 and 71 low, 10 ms, both high, 10 ms,
// then line 65 low.
inline constexpr ResetRecipe kUsb2CameraReset = {
    .models = Models(300, 301, 302, 305),
    .steps = {GpioDirection(23), GpioLevel(23, 0), GpioDirection(71), GpioLevel(71, 0), ResetWait(10),
              GpioLevel(23, 1), GpioLevel(71, 1), ResetWait(10), GpioDirection(65), GpioLevel(65, 0)}};
// The reset on a camera without a model code: lines 66 and 65 low, 100 ms, line 66 high.
inline constexpr ResetRecipe kNoModelCameraReset = {
    .models = Models(0),
    .steps = {GpioDirection(66), GpioDirection(65), GpioLevel(66, 0), GpioLevel(65, 0), ResetWait(100),
              GpioLevel(66, 1)}};

class AptinaFamilyBase : public SensorDriverBase {
 protected:
  AptinaFamilyBase(SensorTypeCode code, CWQDevice* device);

  // ---- window ----
  // Turns the last request into the window in force and derives the start
  // registers and line/frame lengths; no register write. Each driver has its rule.
  virtual void ComputeWindow();

  // ---- device access (each returns -5 without a device) ----
  int SetGpioOutput(uint8_t line);                 // direction (line, 0)
  int SetGpio(uint8_t line, uint8_t level);
  int SetSensorClock(const SensorClockSetting& clock);
  int SetDataFormatWord(uint32_t word);            // low 16 bits
  int SetFormatFlag(int flag);
  int WriteTriggerControl(uint32_t outputs, uint32_t source, uint32_t flag, uint32_t enable);
  int FireSoftTrigger();
  int WriteFpgaReg(uint16_t reg, uint32_t value);
  // Clock, wait, data-format word, trigger off and line 67, in that order; the first
  // failing call ends it. `extraFormatBits` is ORed into a kWithDataBits word.
  int RunDeviceSetup(const DeviceSetup& setup, uint16_t extraFormatBits = 0);
  // The camera side of a trigger mode change: read the trigger control (outputs, and
  // the source for mode 2, which is 1 unless the read changes it), write it back with
  // outputs | 0x108 and source 0 / 6 / as read, enable 0 / 1 / 1; modes 1 and 2 then
  // set the trigger timing (timing, 50000). `triggeredFlag` is the flag written for
  // modes 1 and 2 (mode 0 always writes 1). Other modes: 0 without a call.
  int RunTriggerDevicePart(int mode, uint16_t softwareTiming, uint16_t hardwareTiming,
                           uint32_t triggeredFlag = 1);

  // ---- MT9 shared bodies ----
  // Register 0x07 := 0 (output off) before the driver goes; result ignored; 0.
  int Mt9UninitOutputOff();
  // How register 0x35 codes a gain above x8: whole x1 steps of digital gain in bits 8
  // and up over 0x60, or further analog codes counting on from 96.
  enum class Mt9GainAboveEight : uint8_t { kDigitalBits, kAnalogSteps };
  // Piecewise gain on register 0x35: x1..x8 analog, whole steps of x1 above as `above`
  // says. The members are set whatever the write returns; the write's result is returned.
  int Mt9SetAnalogGain(int gain, Mt9GainAboveEight above = Mt9GainAboveEight::kDigitalBits);
  static int32_t Mt9DigitalGainReadBack(uint16_t reg);
  // Black level (8 bits) on register 0x4B; write result ignored; 0.
  int Mt9SetBlackLevel4B(int level);

  // ---- AR shared bodies ----
  // Register 0x301A := 0x0058 (standby) before the driver goes; result ignored; 0.
  int ArUninitStandby();
  // Moves the window while streaming: ComputeWindow, then line and frame length and
  // the four window registers, each a single write whose result is ignored; 0.
  int ArSetRoiOffset(int x, int y);

  // ---- timing helpers ----
  // numeratorNs / linePeriodNs + 0.5, at least `minimum`, truncated; a NaN request
  // gives the minimum, an unset line period or a huge request saturates.
  static uint32_t LinesForTime(double numeratorNs, double linePeriodNs, double minimum);
  // lines x line period in microseconds.
  static double LinesToUs(uint32_t lines, double linePeriodNs) {
    return static_cast<double>(lines) * linePeriodNs / 1000.0;
  }

  // ---- MT9 members ----
  uint16_t mRowStart = 0;            // value of the row-start register
  uint16_t mColumnStart = 0;         // value of the column-start register
  uint32_t mHorizontalBlanking = 0;  // pixel clocks
  uint32_t mVerticalBlanking = 0;    // lines
  uint32_t mGainRegister = 0;        // last value written to the gain register
  uint8_t mClockDivider = 0;
};
