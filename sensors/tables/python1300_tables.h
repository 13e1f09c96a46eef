#pragma once
// Constant data of the PYTHON1300 driver: reset recipes, per-model clocks and frame
// times, and the bring-up, configuration and shut-down register lists.
#include <array>
#include <cstddef>
#include <cstdint>

#include "sensors/aptina_family_base.h"
#include "sensors/sensor_records.h"  // SensorClockSetting
#include "sensors/sensor_driver_base.h"

namespace python1300 {

inline constexpr uint8_t kBusAddress = 0x00;
inline constexpr uint8_t kBusMode = 0x22;  // two address bytes, two data bytes
inline constexpr uint32_t kPowerUpWaitMs = 20;
inline constexpr ModelSet kDrivenModels = Models(100, 201, 203);

// Registers the driver computes.
inline constexpr uint16_t kRegControl = 0xC0;      // operation control: output and trigger
inline constexpr uint16_t kRegTimerMult = 0xC7;    // pixel clocks per exposure/frame unit
inline constexpr uint16_t kRegFrameLength = 0xC8;  // frame time in units
inline constexpr uint16_t kRegExposure = 0xC9;     // exposure in units
inline constexpr uint16_t kRegGainCode = 0xCC;
inline constexpr uint16_t kRegDigitalGain = 0xCD;
inline constexpr uint16_t kRegSyncHold = 0xCE;     // holds the timer registers while they change
inline constexpr uint16_t kRegWindowX = 0x100;     // end and start column in units of 8
inline constexpr uint16_t kRegWindowYStart = 0x101;
inline constexpr uint16_t kRegWindowYEnd = 0x102;

inline constexpr uint16_t kControlStopped = 0x080C;
inline constexpr uint16_t kControlContinuous = 0x080D;
inline constexpr uint16_t kControlTriggered = 0x081D;
inline constexpr uint16_t kSyncHoldOn = 0x0377;
inline constexpr uint16_t kSyncHoldOff = 0x037F;
inline constexpr uint16_t kGainCodeUnity = 0x01E1;

// Data-format word parts: set-up, streaming, standby.
inline constexpr uint16_t kFormatSetup = 0x10;
inline constexpr uint16_t kFormatStreaming = 0xD0;
inline constexpr uint16_t kFormatStandby = 0x140;

inline constexpr uint32_t kFullArea = 1280 * 1024;
inline constexpr uint32_t kMaxPlainExposure = 65535;
inline constexpr uint32_t kStretchedExposure = 60000;

// Camera models: reset, clock, pixel clock and frame times (microseconds at full
// size) by speed index, for 8-bit and 12-bit data.
struct ModelRow {
  ModelSet models = {};
  SensorClockSetting clock = {};
  int clockDivider12Bit = 0;  // nonzero: replaces the clock's out0Divider and out1Divider at 12 bits
  uint32_t pixelClock = 0;
  uint32_t frameUs8[3] = {};
  uint32_t frameUs12[3] = {};
};
inline constexpr ModelRow kModelRows[] = {
    {.models = Models(100), .clock = {.multiplier = 36, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
                                      .out2Divider = 12, .out3Divider = 13, .out4Divider = 13, .out5Divider = 4},
     .clockDivider12Bit = 1,
     .pixelClock = 72000000, .frameUs8 = {20000, 10000, 4762}, .frameUs12 = {20000, 20000, 9524}},
    {.models = Models(201, 203), .clock = {.multiplier = 18, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
                                           .out2Divider = 18, .out3Divider = 12, .out4Divider = 4, .out5Divider = 27},
     .pixelClock = 36000000,
     .frameUs8 = {40000, 20000, 11111}, .frameUs12 = {40000, 33333, 22222}},
};

inline constexpr ResetRecipe kReset[] = {
    {.models = Models(100), .steps = {GpioPulse(28)}},
    {.models = Models(201, 203), .steps = {FpgaPulse()}},
};

// Bring-up in three steps around the configuration list, and shut-down in reverse.
inline constexpr RegisterEntry kBringUp1[] = {
    {0x02, 0x0000}, {0x08, 0x0000}, {0x10, 0x0003}, {0x11, 0x2113},
    {0x14, 0x0000}, {0x1A, 0x2280}, {0x1B, 0x3D2D}, {0x20, 0x7004},
};
inline constexpr RegisterEntry kBringUp2[] = {{0x09, 0x0000}, {0x20, 0x7006}, {0x22, 0x0001}, {0x80, 0x0000}};
inline constexpr RegisterEntry kBringUp3[] = {
    {0x0A, 0x0000}, {0x20, 0x7007}, {0x28, 0x0003}, {0x2A, 0x4113},
    {0x30, 0x0001}, {0x40, 0x0001}, {0x48, 0x0017}, {0x70, 0x0007},
};
inline constexpr RegisterEntry kShutDown1[] = {
    {0xC0, 0x080C}, {0x0A, 0x0999}, {0x20, 0x7006}, {0x28, 0x0000}, {0x2A, 0x4110},
    {0x30, 0x0000}, {0x40, 0x0000}, {0x48, 0x0010}, {0x70, 0x0000},
};
inline constexpr RegisterEntry kShutDown2[] = {{0x09, 0x0000}, {0x20, 0x7004}, {0x22, 0x0000}};
inline constexpr RegisterEntry kShutDown3[] = {{0x08, 0x0099}, {0x10, 0x0000}};

// The configuration list: 29 registers below 0x100, then one write to every register
// of the block 0x180-0x1DE in address order. Inside the block, values other than the
// first four and the last three rows are placeholders of the sensor's sequencer data.
inline constexpr RegisterEntry kConfigLow[] = {
    {0x29, 0x085F}, {0x2A, 0x4110}, {0x2B, 0x0008}, {0x41, 0x382B}, {0x42, 0x53C8}, {0x43, 0x0665},
    {0x44, 0x0085}, {0x46, 0x1111}, {0x48, 0x0017}, {0x80, 0x4714}, {0x81, 0x8001}, {0xAB, 0x1002},
    {0xAF, 0x0080}, {0xB0, 0x00E6}, {0xB1, 0x0400}, {0xC2, 0x02A4}, {0xC5, 0x0306}, {0xCC, 0x01E1},
    {0xCF, 0x0000}, {0xD3, 0x0E49}, {0xD7, 0x111F}, {0xD8, 0x7F00}, {0xDB, 0x0020}, {0xDC, 0x3A28},
    {0xDD, 0x624D}, {0xDE, 0x624D}, {0xE0, 0x3E5E}, {0xE3, 0x0000}, {0xFA, 0x2081},
};
static_assert(std::size(kConfigLow) == 29);
inline constexpr uint16_t kSequencerFirst = 0x180;
inline constexpr uint16_t kSequencerLast = 0x1DE;
inline constexpr RegisterEntry kSequencerFixed[] = {
    {0x180, 0xC800}, {0x181, 0xFB1F}, {0x182, 0xFB1F}, {0x183, 0xFB12},
    {0x1DC, 0x10B4}, {0x1DD, 0x00B1}, {0x1DE, 0x0030},
};
inline constexpr uint16_t kSequencerPlaceholder = 0x0000;

inline constexpr size_t kConfigLength = 124;
constexpr std::array<RegisterEntry, kConfigLength> BuildConfigList() {
  std::array<RegisterEntry, kConfigLength> list{};
  size_t n = 0;
  for (const RegisterEntry& e : kConfigLow) list[n++] = e;
  for (uint32_t a = kSequencerFirst; a <= kSequencerLast; ++a) {
    uint16_t value = kSequencerPlaceholder;
    for (const RegisterEntry& fixed : kSequencerFixed) {
      if (fixed.mAddress == a) value = fixed.mValue;
    }
    list[n++] = RegisterEntry{static_cast<uint16_t>(a), value};
  }
  return n == kConfigLength ? list : std::array<RegisterEntry, kConfigLength>{};
}
inline constexpr std::array<RegisterEntry, kConfigLength> kConfigList = BuildConfigList();
static_assert(kConfigList[kConfigLength - 1].mAddress == kSequencerLast, "the block must fill the list exactly");

// Analog gain codes with the factor each takes out before the digital value.
struct GainStage {
  double above;  // taken when the gain is above this
  uint16_t code;
  double factor;
};
inline constexpr GainStage kGainStages[] = {{8.0, 0x1E8, 8.0}, {1.8, 0x1E4, 1.8}, {0.0, 0x1E1, 1.0}};

}  // namespace python1300
