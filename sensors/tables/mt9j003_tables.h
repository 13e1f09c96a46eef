#pragma once
// Constant data of the MT9J003 driver: reset recipes, camera set-up by model, PLL rows
// and the fixed register lists.
#include <cstdint>
#include <iterator>

#include "sensors/aptina_family_base.h"

namespace mt9j003 {

inline constexpr uint8_t kBusAddress = 0x20;
inline constexpr uint8_t kBusMode = 0x22;  // two address bytes, two data bytes

// Models the driver sets up (clocks, data format, trigger).
inline constexpr ModelSet kDrivenModels =
    Models(1, 2, 3, 7, 9, 100, 108, 110, 200, 201, 203, 205, 300, 301, 302, 305);
// The camera that takes the sensor's output on one or two channels.
inline constexpr DeviceModelCode kDualChannelModel = 7;
inline constexpr uint16_t kChannelMaskFpgaRegister = 40;
inline constexpr DeviceModelCode kPlainFormatModel = 110;  // streaming word ...8C, not ...9C

inline constexpr ResetRecipe kReset[] = {
    {.models = Models(100), .steps = {GpioPulse(28)}},
    {.models = Models(108, 110), .steps = {GpioPulse(29)}},
    {.models = Models(1, 2, 3, 7, 9), .steps = {GpioPulse(23)}},
    kUsb2CameraReset,
    {.models = Models(200, 201, 203, 205), .steps = {FpgaPulse()}},
    {.models = Models(0),
     .steps = {GpioDirection(66), GpioDirection(65), GpioLevel(66, 0), GpioLevel(65, 0),
               ResetWait(100), GpioLevel(66, 1), ResetWait(20)}},
};

// Blanking: the column-fast read-out needs less of it than the slow one.
struct Blanking {
  uint32_t vertical = 0;          // lines
  uint32_t horizontalExtra = 0;   // clocks added to the requested width
};
inline constexpr Blanking kFast = {.vertical = 180, .horizontalExtra = 20};
inline constexpr Blanking kSlow = {.vertical = 250, .horizontalExtra = 300};

inline constexpr DeviceSetup::Format kWithData = DeviceSetup::Format::kWithDataBits;
struct ModelRow {
  ModelSet models = {};
  Blanking blanking = {};
  DeviceSetup setup = {};
};
inline constexpr ModelRow kModelRows[] = {
    {.models = Models(100), .blanking = kFast,
     .setup = {.setClock = true, .clock = {.multiplier = 25, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
                                           .out2Divider = 13, .out3Divider = 65, .out4Divider = 14, .out5Divider = 8},
      .waitMs = 10,
               .format = kWithData, .formatBits = 0x1C, .triggerOff = true}},
    {.models = Models(110), .blanking = kFast,
     .setup = {.waitMs = 10, .format = kWithData, .formatBits = 0x0C, .triggerOff = true}},
    {.models = Models(108), .blanking = kFast,
     .setup = {.waitMs = 10, .format = kWithData, .formatBits = 0x1C, .triggerOff = true}},
    {.models = Models(200, 201, 203), .blanking = kFast,
     .setup = {.setClock = true, .clock = {.multiplier = 10, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
                                           .out2Divider = 36, .out3Divider = 6, .out4Divider = 36, .out5Divider = 36},
      .waitMs = 10,
               .format = kWithData, .formatBits = 0x1C, .triggerOff = true}},
    {.models = Models(205), .blanking = kFast,
     .setup = {.format = kWithData, .formatBits = 0x1C, .triggerOff = true}},
    {.models = Models(1, 2, 3, 7), .blanking = kSlow,
     .setup = {.setClock = true, .clock = {.multiplier = 26, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
                                           .out2Divider = 13, .out3Divider = 26, .out4Divider = 13, .out5Divider = 8},
      .waitMs = 20,
               .format = kWithData, .formatBits = 0x1C, .triggerOff = true}},
    {.models = Models(300, 301, 302, 305), .blanking = kSlow,
     .setup = {.setClock = true, .clock = {.multiplier = 12, .inputDivider = 1, .out0Divider = 11, .out1Divider = 8,
                                           .out2Divider = 23, .out3Divider = 23, .out4Divider = 23, .out5Divider = 23},
      .waitMs = 20,
               .format = kWithData, .formatBits = 0x1C, .triggerOff = true}},
    {.models = Models(9), .blanking = kSlow,
     .setup = {.waitMs = 20, .format = kWithData, .formatBits = 0x1C, .triggerOff = true}},
};
inline constexpr ModelRow kGenericRow = {.blanking = kSlow};

// PLL dividers (0x0300, 0x0302, 0x0304, 0x0306, 0x0308, 0x030A) and the clock the
// timing uses.
struct PllRow {
  ModelSet models = {};
  uint16_t values[6] = {};
  uint32_t clockHz = 0;
};
inline constexpr uint16_t kPllRegisters[6] = {0x0300, 0x0302, 0x0304, 0x0306, 0x0308, 0x030A};
inline constexpr PllRow kPllRows[] = {
    {.models = Models(100, 110, 200, 201, 203, 205), .values = {2, 2, 1, 0x40, 8, 1}, .clockHz = 80000000},
    {.models = Models(108), .values = {2, 2, 1, 0x31, 8, 1}, .clockHz = 79625000},
    {.models = Models(1, 2, 3, 7, 9, 300, 301, 302, 305), .values = {4, 2, 2, 0x48, 8, 2}, .clockHz = 48000000},
};
inline constexpr PllRow kPllGeneric = {.values = {4, 2, 3, 0x48, 8, 2}, .clockHz = 36000000};

inline constexpr RegisterEntry kPllPreset[] = {{0x0300, 4}, {0x0302, 2}};
inline constexpr RegisterEntry kResetList[] = {
    {0x0103, 0x0001}, RegPause(20),     {0x301A, 0x0001}, RegPause(20),
    {0x301A, 0x0010}, {0x3064, 0x0805}, {0x301E, 0x0000}, {0x301A, 0x90D8},
};
// The analog and read-out set-up that precedes the window registers.
inline constexpr RegisterEntry kAnalogSetup[] = {
    {0x3ECC, 0x0FE4}, {0x316C, 0x0429}, {0x3174, 0x8000}, {0x3E40, 0xDC05}, {0x3E42, 0x6E22},
    {0x3E44, 0xDC22}, {0x3E46, 0xFF00}, {0x3ED4, 0xF998}, {0x3ED6, 0x9789}, {0x3EDE, 0xE41A},
    {0x3EE0, 0xA43F}, {0x3EE2, 0xA4BF}, {0x3EEC, 0x1C21}, {0x31AE, 0x0301}, {0x3040, 0x0041},
    {0x0400, 0x0000}, {0x0404, 0x0010},
};
static_assert(std::size(kAnalogSetup) == 17);
inline constexpr uint16_t kInitialGain = 0x1060;  // x1
inline constexpr uint32_t kRowOverhead = 100;   // clocks of a row beyond columns and blanking

// Exposure: the lines on the coarse integration time register.
inline constexpr SensorTiming kExposureTiming = {
    .control = ExposureControl::kLineRegister,  // no frame stretch
    .minimumExposureLines = 1,                  // an exposure time is at least 1 line
    .exposureReg = 0x0202,                      // coarse integration time (low 16 bits)
};

}  // namespace mt9j003
