#pragma once
// Constant data of the EV76C560 and EV76C570 drivers: reset recipes, per-model clocks,
// frame rates and line lengths, the initial register lists, and the facts that tell the
// two twins apart.
#include <cstdint>
#include <span>

#include "sensors/aptina_family_base.h"
#include "sensors/sensor_records.h"  // SensorClockSetting
#include "sensors/sensor_driver_base.h"

namespace ev76c5x0 {

inline constexpr uint8_t kBusAddress = 0x86;
inline constexpr uint8_t kBusMode = 0x21;  // one address byte, two data bytes
inline constexpr uint32_t kPowerUpWaitMs = 20;

// Sensor registers the driver computes.
inline constexpr uint16_t kRegLineLength = 0x84;   // line-length base, or the stretched unit
inline constexpr uint16_t kRegReadout = 0x87;
inline constexpr uint16_t kRegAdcClock = 0x88;
inline constexpr uint16_t kRegTiming = 0x89;
inline constexpr uint16_t kRegMode = 0x8B;         // standby, continuous or triggered
inline constexpr uint16_t kRegFrameLength = 0x8C;
inline constexpr uint16_t kRegExposure = 0x8E;
inline constexpr uint16_t kRegGain = 0x91;
inline constexpr uint16_t kRegRowStart = 0x92;
inline constexpr uint16_t kRegRowCount = 0x93;
inline constexpr uint16_t kRegColumnStart = 0x94;
inline constexpr uint16_t kRegColumnCount = 0x95;
inline constexpr uint16_t kRegBias = 0xC4;

inline constexpr uint16_t kModeStandby = 0x0005;
inline constexpr uint16_t kModeContinuous = 0x004E;
inline constexpr uint16_t kModeTriggered = 0x0144;
inline constexpr uint16_t kReadoutMono = 0x3A01;
inline constexpr uint16_t kReadoutColour = 0x3E01;
inline constexpr uint16_t kTimingValue = 0x634B;
inline constexpr uint16_t kAdcClock8Bit = 0xCF21;
inline constexpr uint16_t kAdcClock12Bit = 0xCF42;
inline constexpr uint16_t kBiasValue = 0x5C00;
inline constexpr uint32_t kPixelClock8Bit = 57000000;
inline constexpr uint32_t kPixelClock12Bit = 28500000;
inline constexpr uint16_t kWindowStartMargin = 6;  // rows and columns before the first read

// Data-format words: set-up, streaming and standby parts.
inline constexpr uint16_t kFormatSetup = 0x1D;
inline constexpr uint16_t kFormatStreaming = 0xDC;
inline constexpr uint16_t kFormatStandby = 0x14C;

// Exposures above this many lines stretch the exposure unit so that the exposure
// register stays within 16 bits; the stretched unit aims at this many units.
inline constexpr uint32_t kMaxPlainExposure = 65535;
inline constexpr double kStretchTarget = 60000.0;

// One camera model group: its clock, its frame rates at full size by speed index and
// its line length.
struct ModelRow {
  ModelSet models = {};
  bool setClock = false;               // imginf::SetSensorClock(clock), then a 10 ms wait
  SensorClockSetting clock = {};
  uint16_t rates[3] = {};              // frames per second at full size, index 0..2
  uint16_t rate2At12Bit = 0;           // index 2 with 12-bit data
  uint16_t lineBase = 0;               // line length / 8
};

// What tells the two sensors apart.
struct Variant {
  const char* chipName;
  const char* description;
  SensorTypeCode colourCode;
  SensorTypeCode monoCode;
  int32_t sensorOption;             // full-size preset
  int32_t defaultResolution;
  uint64_t resolutionMask;
  int32_t maxWidth;
  int32_t maxHeight;
  uint32_t exposureLinesMax;        // constructor's limit
  bool exposureMaxFollowsSpeed;     // SetFrameSpeed sets the limit to the lines in 2 s
  uint16_t lineLengthFlags;         // ORed into register 0x84
  uint16_t stretchUnitMax;          // largest stretched unit beside those flags
  bool gainStageInclusive;          // stage thresholds compare with >= instead of >
  bool exposureTimeBeforeWrite;     // exposure time updated before the 0x84 write
  uint16_t triggerTimingA;          // first argument of imginf::SetTriggerTiming
  std::span<const ResetRecipe> reset;
  std::span<const ModelRow> models;
  std::span<const RegisterEntry> initList;
  std::span<const RegisterEntry> initList2;  // may be empty
};

// ---- EV76C560 ----
inline constexpr ResetRecipe kReset560[] = {
    {.models = Models(100), .steps = {GpioPulse(28)}},
    {.models = Models(201, 203), .steps = {FpgaPulse()}},
    {.models = Models(305), .steps = {GpioPulse(23)}},
};
inline constexpr ModelRow kModels560[] = {
    {.models = Models(100), .setClock = true,
     .clock = {.multiplier = 24, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
               .out2Divider = 10, .out3Divider = 26, .out4Divider = 13, .out5Divider = 6},
     .rates = {15, 30, 60}, .rate2At12Bit = 60, .lineBase = 112},
    {.models = Models(201, 203), .setClock = true,
     .clock = {.multiplier = 18, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
               .out2Divider = 27, .out3Divider = 16, .out4Divider = 27, .out5Divider = 27},
     .rates = {15, 30, 60}, .rate2At12Bit = 60, .lineBase = 112},
    {.models = Models(305), .setClock = true,
     .clock = {.multiplier = 12, .inputDivider = 1, .out0Divider = 11, .out1Divider = 8,
               .out2Divider = 23, .out3Divider = 23, .out4Divider = 23, .out5Divider = 23},
     .rates = {8, 15, 34}, .rate2At12Bit = 15, .lineBase = 112},
};
inline constexpr RegisterEntry kInit560[] = {
    {0xB9, 0x0880}, {0xC1, 0x9E37}, {0xC6, 0x0300}, {0xC7, 0x0013}, {0xC8, 0x7D55}, {0xCA, 0x8EAF},
    {0xCC, 0x3C57}, {0xCD, 0x016F}, {0xCE, 0x798D}, {0xCF, 0x5557}, {0xD0, 0x5057}, {0xD1, 0x0207},
    {0xD2, 0x017B}, {0xD3, 0x0540}, {0xD5, 0x053C}, {0xD6, 0x3F59}, {0xD7, 0x4042}, {0xD8, 0x053C},
    {0xDA, 0x0758}, {0xDB, 0x0542}, {0xDE, 0x5A5C}, {0xFA, 0x0004},
};
static_assert(std::size(kInit560) == 22);

inline constexpr Variant kEv76c560 = {
    .chipName = "EV76C560",
    .description = "CMOS_1.3M10B",
    .colourCode = 24,
    .monoCode = 25,
    .sensorOption = 9,
    .defaultResolution = 9,
    .resolutionMask = 0x200,
    .maxWidth = 1280,
    .maxHeight = 1024,
    .exposureLinesMax = 65535,
    .exposureMaxFollowsSpeed = true,
    .lineLengthFlags = 0x8000,
    .stretchUnitMax = 0x7FFF,
    .gainStageInclusive = false,
    .exposureTimeBeforeWrite = false,
    .triggerTimingA = 10,
    .reset = kReset560,
    .models = kModels560,
    .initList = kInit560,
    .initList2 = {},
};

// ---- EV76C570 ----
inline constexpr ResetRecipe kReset570[] = {
    {.models = Models(100), .steps = {GpioPulse(28)}},
    {.models = Models(201, 203, 205), .steps = {FpgaPulse()}},
    {.models = Models(305), .steps = {GpioPulse(23)}},
};
inline constexpr ModelRow kModels570[] = {
    {.models = Models(100), .setClock = true,
     .clock = {.multiplier = 24, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
               .out2Divider = 10, .out3Divider = 26, .out4Divider = 13, .out5Divider = 6},
     .rates = {12, 25, 50}, .rate2At12Bit = 50, .lineBase = 116},
    {.models = Models(201, 203), .setClock = true,
     .clock = {.multiplier = 18, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
               .out2Divider = 27, .out3Divider = 16, .out4Divider = 27, .out5Divider = 27},
     .rates = {12, 25, 50}, .rate2At12Bit = 50, .lineBase = 116},
    {.models = Models(205), .setClock = false, .rates = {12, 25, 50}, .rate2At12Bit = 50, .lineBase = 116},
    {.models = Models(305), .setClock = true,
     .clock = {.multiplier = 12, .inputDivider = 1, .out0Divider = 11, .out1Divider = 8,
               .out2Divider = 23, .out3Divider = 23, .out4Divider = 23, .out5Divider = 23},
     .rates = {5, 10, 22}, .rate2At12Bit = 10, .lineBase = 232},
};
inline constexpr RegisterEntry kInit570[] = {
    {0x87, 0x0A06}, {0xBA, 0x80AF}, {0xBF, 0x1E1E}, {0xC7, 0x034F}, {0xC8, 0xFFFD}, {0xC9, 0x8D6F},
    {0xCA, 0xBAC8}, {0xCB, 0x0127}, {0xCC, 0x0B1E}, {0xCD, 0x161C}, {0xCE, 0xA0B9}, {0xCF, 0x0124},
    {0xD1, 0x308C}, {0xD2, 0x8383}, {0xD3, 0x053D}, {0xD4, 0x6F8C}, {0xD5, 0x053C}, {0xD6, 0x3F44},
    {0xD7, 0x3F4E}, {0xD8, 0x053C}, {0xD9, 0x708B}, {0xDA, 0x0760}, {0xDB, 0x053D}, {0xDC, 0x6F8C},
    {0xDE, 0x5257}, {0xE7, 0x4452}, {0xE8, 0x0541}, {0xE9, 0x5471}, {0xEA, 0x0941}, {0xEB, 0x5470},
    {0xEC, 0x0871}, {0xEE, 0x0941}, {0xEF, 0x0745}, {0xF0, 0x0541}, {0xF1, 0x5471}, {0xF3, 0x5053},
    {0xF9, 0x2000}, {0xFA, 0x308A}, {0xFB, 0x0101},
};
static_assert(std::size(kInit570) == 39);
inline constexpr RegisterEntry kInit570Second[] = {{0xC1, 0x9922}, {0xC6, 0x4300}, {0xED, 0x516E}};

inline constexpr Variant kEv76c570 = {
    .chipName = "EV76C570",
    .description = "CMOS_2M10B",
    .colourCode = 26,
    .monoCode = 27,
    .sensorOption = 10,
    .defaultResolution = 10,
    .resolutionMask = 0x400,
    .maxWidth = 1600,
    .maxHeight = 1200,
    .exposureLinesMax = 9600,
    .exposureMaxFollowsSpeed = false,
    .lineLengthFlags = 0x8800,
    .stretchUnitMax = 0x07FF,
    .gainStageInclusive = true,
    .exposureTimeBeforeWrite = true,
    .triggerTimingA = 50,
    .reset = kReset570,
    .models = kModels570,
    .initList = kInit570,
    .initList2 = kInit570Second,
};

// Analog gain stages: above (or from) the threshold the stage's factor is taken out
// before the digital step.
struct GainStage {
  double threshold;
  uint16_t code;
  double factor;
};
inline constexpr GainStage kGainStages[] = {
    {8.0, 6, 8.0}, {6.0, 5, 6.0}, {4.0, 4, 4.0}, {3.0, 3, 3.0}, {2.0, 2, 2.0}, {1.5, 1, 1.5},
};
// Digital steps (x1, x2, x4, x8) with the fine value's resolution inside each.
struct DigitalStep {
  double from;
  uint16_t code;
  double finePerUnit;
};
inline constexpr DigitalStep kDigitalSteps[] = {
    {8.0, 3, 8.0}, {4.0, 2, 16.0}, {2.0, 1, 32.0}, {1.0, 0, 64.0},
};

}  // namespace ev76c5x0
