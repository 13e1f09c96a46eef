#pragma once
// Constant data of the MT9V024 and MT9M001 drivers: reset recipes, camera set-up by
// model and the fixed register lists.
#include <array>
#include <cstddef>
#include <cstdint>

#include "sensors/aptina_family_base.h"

namespace mt9v024_family {

inline constexpr uint8_t kMt9v024BusAddress = 0xB8;
inline constexpr uint8_t kMt9m001BusAddress = 0xBA;
inline constexpr uint8_t kBusMode = 0x21;  // one address byte, two data bytes

// The camera models these drivers set up; all others (and cameras without a model
// code) take the generic branch.
inline constexpr ModelSet kListedModels = Models(1, 2, 3, 200, 201, 203, 205, 300, 301, 302, 305);
// Data-format words of Img_Enable / Img_Disable: ...D on the first group, ...C on the second.
inline constexpr ModelSet kFormatModelsD = Models(1, 2, 3, 200, 201, 203, 205, 300, 305);
inline constexpr ModelSet kFormatModelsC = Models(301, 302);

inline constexpr ResetRecipe kMt9v024Reset[] = {
    {.models = Models(1, 2, 3), .steps = {GpioPulse(23)}},
    kUsb2CameraReset,
    {.models = Models(200, 201, 203, 205), .steps = {FpgaPulse()}},
    kNoModelCameraReset,
};
inline constexpr ResetRecipe kMt9m001Reset[] = {
    {.models = Models(1, 2, 3), .steps = {GpioPulse(23)}},
    {.models = Models(300, 301, 302, 305),
     .steps = {GpioDirection(23), GpioLevel(23, 0), GpioDirection(71), GpioLevel(71, 0),
               ResetWait(10), GpioLevel(23, 1), GpioLevel(71, 1), GpioDirection(65),
               GpioLevel(65, 0), ResetWait(10)}},
    {.models = Models(200, 201, 203, 205), .steps = {FpgaPulse()}},
    kNoModelCameraReset,
};

inline constexpr DeviceSetup::Format kWithData = DeviceSetup::Format::kWithDataBits;

// ---- MT9V024 ----
struct Mt9v024ModelRow {
  ModelSet models = {};
  uint32_t pixelClockHz = 0;
  uint32_t horizontalBlanking = 0;
  uint32_t verticalBlanking = 0;
  DeviceSetup setup = {};
};
inline constexpr Mt9v024ModelRow kMt9v024Models[] = {
    {.models = Models(1, 2, 3), .pixelClockHz = 48000000, .horizontalBlanking = 94, .verticalBlanking = 45,
     .setup = {.setClock = true, .clock = {.multiplier = 26, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
                                           .out2Divider = 13, .out3Divider = 13, .out4Divider = 13, .out5Divider = 13},
      .waitMs = 20,
               .format = kWithData, .formatBits = 0x0D, .triggerOff = true}},
    {.models = Models(300, 301, 302, 305), .pixelClockHz = 48000000, .horizontalBlanking = 94,
     .verticalBlanking = 45, .setup = {.format = kWithData, .formatBits = 0x0C, .triggerOff = true}},
    {.models = Models(200, 201, 203), .pixelClockHz = 48000000, .horizontalBlanking = 94, .verticalBlanking = 45,
     .setup = {.setClock = true, .clock = {.multiplier = 24, .inputDivider = 1, .out0Divider = 3, .out1Divider = 3,
                                           .out2Divider = 18, .out3Divider = 16, .out4Divider = 36, .out5Divider = 36},
      .waitMs = 20,
               .format = kWithData, .formatBits = 0x0D, .triggerOff = true}},
    {.models = Models(205), .pixelClockHz = 48000000, .horizontalBlanking = 94, .verticalBlanking = 45,
     .setup = {.format = kWithData, .formatBits = 0x0D, .triggerOff = true}},
};
inline constexpr Mt9v024ModelRow kMt9v024Generic = {
    .pixelClockHz = 24000000, .horizontalBlanking = 330, .verticalBlanking = 55, .setup = {.line67Low = true}};

// The initial register list: soft reset, then every register from 0x01 up in address
// runs, then the reset released. Values not fixed below are placeholders of the
// sensor's recommended settings; the registers the driver rewrites afterwards and
// 0x80-0x98 carry their fixed values.
struct AddressSpan {
  uint16_t first;
  uint16_t last;
};
inline constexpr AddressSpan kMt9v024InitSpans[] = {
    {0x01, 0x3C}, {0x46, 0x47}, {0x4C, 0x4C}, {0x70, 0x72},
    {0x7F, 0xA6}, {0xA8, 0xB7}, {0xBF, 0xC0}, {0xC2, 0xD9},
};
inline constexpr RegisterEntry kMt9v024InitFixed[] = {
    {0x01, 1},      {0x02, 4},  {0x03, 480},    {0x04, 752},    {0x05, 94}, {0x06, 45},
    {0x07, 0x0190}, {0x0B, 0x1278}, {0x0D, 0x0300}, {0x35, 0x0020}, {0x72, 0},
};
inline constexpr uint16_t kMt9v024AnalogRunFirst = 0x80;
inline constexpr uint16_t kMt9v024AnalogRunLast = 0x98;
inline constexpr uint16_t kMt9v024AnalogRunValue = 0x04F4;

constexpr std::array<RegisterEntry, 151> BuildMt9v024InitList() {
  std::array<RegisterEntry, 151> list{};
  size_t n = 0;
  list[n++] = RegisterEntry{0x0C, 0x0003};  // soft reset
  list[n++] = RegPause(10);
  for (const AddressSpan& span : kMt9v024InitSpans) {
    for (uint32_t a = span.first; a <= span.last; ++a) {
      uint16_t value = 0x0000;
      if (a >= kMt9v024AnalogRunFirst && a <= kMt9v024AnalogRunLast) value = kMt9v024AnalogRunValue;
      for (const RegisterEntry& fixed : kMt9v024InitFixed) {
        if (fixed.mAddress == a) value = fixed.mValue;
      }
      list[n++] = RegisterEntry{static_cast<uint16_t>(a), value};
    }
  }
  list[n++] = RegisterEntry{0x0C, 0x0000};  // reset released
  return n == 151 ? list : std::array<RegisterEntry, 151>{};
}
inline constexpr std::array<RegisterEntry, 151> kMt9v024InitList = BuildMt9v024InitList();
static_assert(kMt9v024InitList[150].mAddress == 0x0C, "the address runs must fill the list exactly");

// ---- MT9M001 ----
struct Mt9m001ModelRow {
  ModelSet models = {};
  bool setClock = false;
  SensorClockSetting clockBySpeed[3] = {};  // speed index 0, 1, any other
};
inline constexpr Mt9m001ModelRow kMt9m001Models[] = {
    {.models = Models(1, 2, 3), .setClock = true,
     .clockBySpeed = {{.multiplier = 26, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
                       .out2Divider = 13, .out3Divider = 52, .out4Divider = 13, .out5Divider = 13},
                      {.multiplier = 26, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
                       .out2Divider = 13, .out3Divider = 26, .out4Divider = 13, .out5Divider = 13},
                      {.multiplier = 26, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
                       .out2Divider = 13, .out3Divider = 13, .out4Divider = 13, .out5Divider = 11}}},
    {.models = Models(200, 201, 203), .setClock = true,
     .clockBySpeed = {{.multiplier = 24, .inputDivider = 1, .out0Divider = 3, .out1Divider = 3,
                       .out2Divider = 72, .out3Divider = 16, .out4Divider = 36, .out5Divider = 36},
                      {.multiplier = 24, .inputDivider = 1, .out0Divider = 3, .out1Divider = 3,
                       .out2Divider = 36, .out3Divider = 16, .out4Divider = 36, .out5Divider = 36},
                      {.multiplier = 24, .inputDivider = 1, .out0Divider = 3, .out1Divider = 3,
                       .out2Divider = 18, .out3Divider = 16, .out4Divider = 36, .out5Divider = 36}}},
    {.models = Models(300, 301, 302, 305), .setClock = true,
     .clockBySpeed = {{.multiplier = 12, .inputDivider = 1, .out0Divider = 11, .out1Divider = 8,
                       .out2Divider = 47, .out3Divider = 23, .out4Divider = 23, .out5Divider = 23},
                      {.multiplier = 12, .inputDivider = 1, .out0Divider = 11, .out1Divider = 8,
                       .out2Divider = 23, .out3Divider = 23, .out4Divider = 23, .out5Divider = 23},
                      {.multiplier = 12, .inputDivider = 1, .out0Divider = 11, .out1Divider = 8,
                       .out2Divider = 11, .out3Divider = 23, .out4Divider = 23, .out5Divider = 23}}},
    {.models = Models(205), .setClock = false},
};
inline constexpr uint32_t kMt9m001ListedBlanking = 10;
inline constexpr uint32_t kMt9m001RowOverhead = 225;  // clocks of a row beyond columns and blanking
inline constexpr uint32_t kMt9m001ShutterOverhead = 180;  // clocks
inline constexpr DeviceModelCode kMt9m001FixedClockModel = 205;
// Horizontal blanking on a camera without a model code, by speed index 0, 1, 2.
inline constexpr uint32_t kMt9m001GenericBlanking[] = {1840, 1000, 350};

inline constexpr RegisterEntry kMt9m001RestartList[] = {{0x0D, 1}, RegPause(10), {0x0D, 0}, RegPause(20)};
inline constexpr RegisterEntry kMt9m001ModeList[] = {
    {0x62, 0x8498}, {0x07, 0}, RegPause(100), {0x1E, 0x8000}, {0x20, 0x1104}, {0x0C, 0}, {0x09, 50},
};
inline constexpr uint16_t kMt9m001ReadMode = 0x1104;

// Exposure of the MT9V024: the lines on the total shutter width register.
inline constexpr SensorTiming kMt9v024Timing = {
    .control = ExposureControl::kLineRegister,  // no frame stretch
    .minimumExposureLines = 1,                  // an exposure time is at least 1 line
    .exposureReg = 0x0B,                        // total shutter width (low 16 bits)
};
// Exposure of the MT9M001: the lines on the shutter width register; the exposure is
// kMt9m001ShutterOverhead clocks shorter than the lines.
inline constexpr SensorTiming kMt9m001Timing = {
    .control = ExposureControl::kLineRegister,            // no frame stretch
    .exposureReg = 0x09,                                  // shutter width (low 16 bits)
    .shutterOverheadClocks = kMt9m001ShutterOverhead,     // clocks short of the lines
};

}  // namespace mt9v024_family
