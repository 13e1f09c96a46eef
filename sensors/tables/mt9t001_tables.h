#pragma once
// Constant data of the MT9T001 driver: reset recipes, per-model camera set-up and the
// fixed register lists.
#include <cstdint>

#include "sensors/aptina_family_base.h"

namespace mt9t001 {

inline constexpr uint8_t kBusAddress = 0xBA;
inline constexpr uint8_t kBusMode = 0x21;  // one address byte, two data bytes
inline constexpr uint32_t kBaseClockHz = 48000000;

inline constexpr ResetRecipe kResetRecipes[] = {
    {.models = Models(1, 2, 3), .steps = {GpioPulse(23)}},
    kUsb2CameraReset,
    kNoModelCameraReset,
    {.models = Models(200, 201, 203), .steps = {FpgaPulse()}},
};

// Camera set-up by model; models without a row keep the generic blanking and get no
// camera call.
struct ModelRow {
  ModelSet models = {};
  uint32_t horizontalBlanking = 0;  // pixel clocks
  uint32_t verticalBlanking = 0;    // lines
  DeviceSetup setup = {};
};
inline constexpr ModelRow kModelRows[] = {
    {.models = Models(1, 2, 3),
     .horizontalBlanking = 10,
     .verticalBlanking = 2,
     .setup = {.setClock = true, .clock = {.multiplier = 26, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
                                           .out2Divider = 13, .out3Divider = 13, .out4Divider = 13, .out5Divider = 11},
      .waitMs = 10,
               .format = DeviceSetup::Format::kWithDataBits, .formatBits = 0x0D, .triggerOff = true}},
    {.models = Models(300, 301, 302, 305),
     .horizontalBlanking = 10,
     .verticalBlanking = 2,
     .setup = {.format = DeviceSetup::Format::kWithDataBits, .formatBits = 0x0C, .triggerOff = true}},
    {.models = Models(200, 201, 203),
     .horizontalBlanking = 10,
     .verticalBlanking = 2,
     .setup = {.setClock = true, .clock = {.multiplier = 12, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
                                           .out2Divider = 9, .out3Divider = 9, .out4Divider = 36, .out5Divider = 36},
      .waitMs = 10,
               .format = DeviceSetup::Format::kWithDataBits, .formatBits = 0x0D, .triggerOff = true}},
};
inline constexpr uint32_t kGenericHorizontalBlanking = 255;
inline constexpr uint32_t kGenericVerticalBlanking = 10;

// Restart pulse and black-level reset at the start of InitSensor.
inline constexpr RegisterEntry kRestartList[] = {
    {0x0D, 1}, RegPause(10), {0x0D, 0}, RegPause(10), {0x49, 0},
};

// Models whose camera takes the trigger, data-format and soft-trigger calls.
inline constexpr ModelSet kTriggerModels = Models(1, 2, 3, 200, 201, 203, 300, 301, 302, 305);
// Data-format words of Img_Enable / Img_Disable: the first group uses ...D, the second ...C.
inline constexpr ModelSet kFormatModelsD = Models(1, 2, 3, 200, 201, 203, 300, 305);
inline constexpr ModelSet kFormatModelsC = Models(301, 302);

// Exposure: the lines on the shutter width registers, upper and lower.
inline constexpr SensorTiming kExposureTiming = {
    .control = ExposureControl::kLineRegister,  // no frame stretch
    .minimumExposureLines = 1,                  // an exposure time is at least 1 line
    .exposureReg = 0x09,                        // shutter width, lower 16 bits
    .exposureHighReg = 0x08,                    // shutter width, upper bits
};

}  // namespace mt9t001
