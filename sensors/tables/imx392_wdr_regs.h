#pragma once
// Register lists of the IMX392 and IMX290 WDR drivers (16-bit addresses, 8-bit values).
#include <cstdint>

#include "sensors/sensor_records.h"
#include "sensors/sensor_timing.h"

namespace imx392 {

inline constexpr RegisterEntry kStartUp[] = {
    {0x3000, 0x01}, {0x3502, 0x82}, {0x3503, 0x2B}, {0x3D0C, 0x49}, {0x3D0E, 0x44}, {0x3224, 0x45},
    {0x3226, 0x03}, {0x322A, 0x20}, {0x3830, 0xF3}, {0x3831, 0x00}, {0x3832, 0x06}, {0x4040, 0x06},
    {0x3541, 0x72}, {0x3848, 0x5F}, {0x4049, 0x00}, {0x384A, 0x8E}, {0x404A, 0x41}, {0x3D54, 0x49},
    {0x3170, 0x4A}, {0x3172, 0x01}, {0x3276, 0x90}, {0x3277, 0x07}, {0x3079, 0x08}, {0x317A, 0x01},
    {0x3890, 0x5E}, {0x3892, 0x8F}, {0x3198, 0x4A}, {0x319A, 0x01}, {0x38A0, 0xF2}, {0x38A1, 0x00},
    {0x31A2, 0x01}, {0x38A2, 0x07}, {0x40BB, 0x02}, {0x40C0, 0x10}, {0x31C8, 0xFE}, {0x31C9, 0x00},
    {0x31D0, 0xFF}, {0x31D1, 0x00},
};
static_assert(sizeof(kStartUp) / sizeof(RegisterEntry) == 38);

inline constexpr RegisterEntry kTiming[] = {
    {0x3089, 0xB0}, {0x308A, 0x0C}, {0x308B, 0xB0}, {0x308C, 0x0C}, {0x3005, 0x20},
    {0x301C, 0x30}, {0x3212, 0x08}, {0x300E, 0x00}, {0x301B, 0x00},
};
static_assert(sizeof(kTiming) / sizeof(RegisterEntry) == 9);

// AD and output depth: 12 bits, or 8 bits.
inline constexpr RegisterEntry kDepth12A[] = {{0x309E, 0x04}, {0x30A0, 0x04}, {0x30AF, 0x0B}};
inline constexpr RegisterEntry kDepth12B[] = {
    {0x4014, 0x16}, {0x40A2, 0x0A}, {0x300C, 0x01}, {0x3016, 0x01}, {0x3254, 0xF0}, {0x3255, 0x00}};
inline constexpr RegisterEntry kDepth8A[] = {{0x309E, 0x06}, {0x30A0, 0x06}, {0x30AF, 0x0D}};
inline constexpr RegisterEntry kDepth8B[] = {
    {0x4010, 0xFC}, {0x4011, 0x0B}, {0x3165, 0x40}, {0x3169, 0x50}, {0x3182, 0x01},
    {0x300C, 0x02}, {0x3016, 0x02}, {0x3254, 0x0F}, {0x3255, 0x00}};

inline constexpr RegisterEntry kFullWindow[] = {{0x300D, 0x00}};

// Model 106: clock and lengths by the number of output channels and the depth.
struct ChannelTiming {
  uint8_t channels;  // 1, 2, or 4 for three or four
  bool twelveBit;
  SensorClockSetting clock;
  uint32_t pixelClock;
  uint32_t lineLength;
  uint32_t frameLength;
};
inline constexpr ChannelTiming kChannelTimings[] = {
    {.channels = 1, .twelveBit = false,
     .clock = {.multiplier = 27, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
               .out2Divider = 10, .out3Divider = 13, .out4Divider = 13, .out5Divider = 8},
     .pixelClock = 74250000, .lineLength = 540, .frameLength = 1244},
    {.channels = 1, .twelveBit = true,
     .clock = {.multiplier = 27, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
               .out2Divider = 10, .out3Divider = 13, .out4Divider = 13, .out5Divider = 8},
     .pixelClock = 74250000, .lineLength = 994, .frameLength = 1244},
    {.channels = 2, .twelveBit = false,
     .clock = {.multiplier = 27, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
               .out2Divider = 10, .out3Divider = 13, .out4Divider = 13, .out5Divider = 8},
     .pixelClock = 74250000, .lineLength = 994, .frameLength = 1244},
    {.channels = 2, .twelveBit = true,
     .clock = {.multiplier = 27, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
               .out2Divider = 10, .out3Divider = 13, .out4Divider = 13, .out5Divider = 13},
     .pixelClock = 74250000, .lineLength = 1988, .frameLength = 1244},
    {.channels = 4, .twelveBit = false,
     .clock = {.multiplier = 24, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
               .out2Divider = 7, .out3Divider = 13, .out4Divider = 13, .out5Divider = 8},
     .pixelClock = 66000000, .lineLength = 1772, .frameLength = 1242},
    {.channels = 4, .twelveBit = true,
     .clock = {.multiplier = 24, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
               .out2Divider = 7, .out3Divider = 26, .out4Divider = 13, .out5Divider = 13},
     .pixelClock = 33000000, .lineLength = 1772, .frameLength = 1242},
};

// Models 100, 201 and 9: line and frame lengths by the output depth, chosen here from
// the sensor's timing (the makers' values are not ours). 1244 lines are the 1200 image
// rows with the blanking of the one-channel readout. At 74.25 MHz (model 100) the lines
// are those of the one-channel readout of model 106; at 37.125 MHz (models 201 and 9) a
// full frame of 8 bits (2.3 MB, 600 clocks a line: 20.1 ms) or 12 bits in two bytes (4.6
// MB, 1200 clocks: 40.2 ms) stays within the 115 MB/s a gigabit link carries.
struct ModelTiming {
  DeviceModelCode model;
  bool twelveBit;
  uint32_t lineLength;
  uint32_t frameLength;
};
inline constexpr ModelTiming kModelTimings[] = {
    {.model = 100, .twelveBit = false, .lineLength = 540, .frameLength = 1244},
    {.model = 100, .twelveBit = true, .lineLength = 994, .frameLength = 1244},
    {.model = 201, .twelveBit = false, .lineLength = 600, .frameLength = 1244},
    {.model = 201, .twelveBit = true, .lineLength = 1200, .frameLength = 1244},
    {.model = 9, .twelveBit = false, .lineLength = 600, .frameLength = 1244},
    {.model = 9, .twelveBit = true, .lineLength = 1200, .frameLength = 1244},
};

inline constexpr SensorClockSetting kClockModel100 = {
    .multiplier = 27, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
    .out2Divider = 10, .out3Divider = 13, .out4Divider = 13, .out5Divider = 6};
inline constexpr SensorClockSetting kClockModel201 = {
    .multiplier = 18, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
    .out2Divider = 24, .out3Divider = 12, .out4Divider = 6, .out5Divider = 27};
inline constexpr SensorClockSetting kClockModel9 = {.multiplier = 1, .inputDivider = 8, .out0Divider = 128};

// Exposure against the frame length (VMAX) and the shutter (SHS), 20 bits each.
inline constexpr SensorTiming kExposureTiming = {
    .frameLengthReg = 0x3010,        // VMAX: low, middle, bits 16-19
    .lineLengthReg = 0x3014,         // HMAX: low, high
    .shutterReg = 0x308D,            // SHS: low, middle, bits 16-19
    .longestExposureUs = 3000000.0,  // 3 s of lines after a frame-speed change
    .trace = TimingTrace::kDecimal,  // "explines", "VMax,shs1"
};

}  // namespace imx392

namespace imx290_wdr {

// Set-up of the processing stage behind the sensor bus, written one by one.
inline constexpr RegisterEntry kStageSetup[] = {
    {0x8168, 0x00}, {0x803D, 0x00}, {0x306E, 0x01}, {0x82C1, 0x03}, {0x82CA, 0xFF}, {0x82CB, 0xFF},
    {0x82CC, 0xFF}, {0x82CD, 0xFF}, {0x8197, 0x01}, {0x8198, 0x0A}, {0x819A, 0x01}, {0x81B0, 0x01},
    {0x81B1, 0x0A}, {0x8307, 0x01}, {0x8308, 0xA3}, {0x803D, 0x08}, {0x803C, 0x40}, {0x803F, 0x27},
    {0x803D, 0x08}, {0x806E, 0x19}, {0x8075, 0x64}, {0x8076, 0x64},
};
static_assert(sizeof(kStageSetup) / sizeof(RegisterEntry) == 22);

inline constexpr SensorClockSetting kClock = {
    .multiplier = 18, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
    .out2Divider = 12, .out3Divider = 12, .out4Divider = 5, .out5Divider = 27};

// Shutter step of the processing stage by exposure: the first row whose limit the
// exposure is below.
struct ShutterStep {
  double belowUs;
  uint16_t step;
};
inline constexpr ShutterStep kShutterSteps[] = {
    {20.0, 0x4A},   {100.0, 0x49},   {200.0, 0x48},   {500.0, 0x47},   {1000.0, 0x46},  {3000.0, 0x45},
    {5000.0, 0x44}, {10000.0, 0x43}, {20000.0, 0x42}, {40000.0, 0x41}, {80000.0, 0x4B},
};
inline constexpr uint16_t kShutterStepLongest = 0x4C;  // 80 ms or more

}  // namespace imx290_wdr
