#pragma once
// Register lists and timing tables of the IMX178 and IMX225 drivers (16-bit addresses,
// 8-bit values; an entry at 0xFFFF is a pause in milliseconds).
#include <array>
#include <cstddef>
#include <cstdint>

#include "sensors/sensor_driver_base.h"
#include "sensors/sensor_records.h"
#include "sensors/sensor_timing.h"

namespace imx178_family {

// ---- register map ----
constexpr uint16_t kImx178FrameLength = 0x302C;  // VMAX: low, middle, bit 16
constexpr uint16_t kImx178LineLength = 0x302F;   // HMAX: low, high
constexpr uint16_t kImx178Shutter = 0x3034;      // SHS1: low, middle, bit 16
constexpr uint16_t kImx178GainLow = 0x301F;
constexpr uint16_t kImx178GainHigh = 0x3020;     // bit 8 of the gain code
constexpr uint16_t kImx178BlackLevel = 0x300A;
constexpr uint16_t kImx178Standby = 0x3000;      // 0 run, 7 standby
constexpr uint16_t kImx178Stop = 0x3008;         // 0 run, 1 standby
constexpr uint16_t kImx178Window = 0x319C;       // x, width, y, height (low, high nibble)
constexpr uint16_t kImx178BitDepth = 0x300D;     // 5: 12-bit readout, 0: 8-bit

constexpr uint16_t kImx225FrameLength = 0x3018;
constexpr uint16_t kImx225LineLength = 0x301B;   // low, bits 8-13
constexpr uint16_t kImx225Shutter = 0x3020;
constexpr uint16_t kImx225GainLow = 0x3014;
constexpr uint16_t kImx225GainHigh = 0x3015;     // bits 8-9 of the gain code
constexpr uint16_t kImx225FrameRateSelect = 0x3009;  // frame-rate select, bit 4 high gain
constexpr uint16_t kImx225Standby = 0x3000;      // 0 run, 1 standby
constexpr uint16_t kImx225Master = 0x3002;       // 0 run, 1 stop

// ---- exposure timing ----
// The shutter keeps 8 lines to the frame's end; frame length and shutter have 17 bits.
inline constexpr SensorTiming kImx178Timing = {
    .frameLengthReg = kImx178FrameLength,  // VMAX: low, middle, bit 16
    .lineLengthReg = kImx178LineLength,    // HMAX: low, high
    .shutterReg = kImx178Shutter,          // SHS1: low, middle, bit 16
    .topByteMask = 0x01,                   // 17-bit values
    .fit = FitTest::kRequestedLines,       // the request, not the capped lines, decides
    .maxExposureLines = 0x1FFF8,           // the most lines a request keeps
    .stretchLimit = 0x1FFFF,               // the longest frame
    .maxFrameLength = 0x1FFFF,             // the longest frame
    .maxStretchedLines = 0x1FFF7,          // the longest frame less the margin
    .trace = TimingTrace::kHexBytes,       // "explines", "VMax,shs1" in hex, the bytes
};
// The shutter keeps 3 lines and counts one line less; a stretched frame puts it at 2.
inline constexpr SensorTiming kImx225Timing = {
    .frameLengthReg = kImx225FrameLength,                 // VMAX: low, middle, bit 16
    .lineLengthReg = kImx225LineLength,                   // HMAX: low, bits 8-13
    .lineLengthTopMask = 0x3F,                            // bits 8-13 of the line length
    .shutterReg = kImx225Shutter,                         // SHS1: low, middle, bit 16
    .topByteMask = 0x01,                                  // 17-bit values
    .margin = 3,                                          // lines kept from the frame start
    .shutter = ShutterFormula::kFrameMinusLinesMinusOne,  // frame - lines - 1
    .fit = FitTest::kRequestedLines,                      // the request decides
    .maxExposureLines = 0x1FFFC,                          // the most lines a request keeps
    .stretchLimit = 0x1FFFC,                              // a longer stretch takes the longest frame
    .maxFrameLength = 0x1FFFF,                            // the longest frame
    .maxStretchedLines = 0x1FFFC,                         // lines with the longest frame
    .stretchedShutter = 2,                                // the shutter of a stretched frame
};

// ---- IMX178 start-up list (list A) ----
// The list is built from parts: a single row (count 1) or a block of `count` rising
// addresses spread from `first` to `last`, each written `value`.
struct ListPart {
  uint16_t first;
  uint16_t last;
  uint16_t count;
  uint16_t value;
};
constexpr ListPart Row(uint16_t address, uint16_t value) { return {address, address, 1, value}; }
constexpr ListPart Block(uint16_t first, uint16_t last, uint16_t count) { return {first, last, count, 0}; }

// PLACEHOLDER VALUES: the standby rows, the 50 ms pause and the single rows with their
// values (0x300D, 0x300F, 0x3010, 0x310C, 0x3011, 0x3310, 0x3338, 0x33B4, 0x33B5,
// 0x33B9) are fixed; the analog set-up blocks only keep their structure (address
// ranges, order, the list length of 93 entries) and are written 0 until the sensor's
// own set-up data replaces them.
inline constexpr ListPart kImx178StartUpParts[] = {
    Row(0x3000, 0x07), Row(0x3003, 0x40), Row(0x3004, 0x01), Row(0x3008, 0x01),
    Row(kRegisterPause, 50),
    Row(0x300D, 0x00), Row(0x300F, 0x00), Row(0x3010, 0x00), Row(0x310C, 0x01),
    Block(0x33BE, 0x33C5, 8), Block(0x311C, 0x3140, 8), Block(0x3220, 0x3227, 8),
    Block(0x32A9, 0x32B4, 8), Block(0x33D6, 0x33DA, 5),
    Row(0x3011, 0x00),
    Block(0x3037, 0x3039, 3), Block(0x30AD, 0x30C4, 10), Block(0x3103, 0x310F, 8),
    Block(0x32E5, 0x32FC, 10),
    Row(0x3310, 0x11), Row(0x3338, 0x81),
    Block(0x333D, 0x336E, 10),
    Row(0x33B4, 0xFE), Row(0x33B5, 0x06), Row(0x33B9, 0x00),
};

template <size_t PartCount>
constexpr size_t ListLength(const ListPart (&parts)[PartCount]) {
  size_t n = 0;
  for (const ListPart& p : parts) n += p.count;
  return n;
}

constexpr size_t kImx178StartUpLength = ListLength(kImx178StartUpParts);

constexpr std::array<RegisterEntry, kImx178StartUpLength> BuildImx178StartUp() {
  std::array<RegisterEntry, kImx178StartUpLength> out{};
  size_t k = 0;
  for (const ListPart& p : kImx178StartUpParts) {
    for (uint16_t i = 0; i < p.count; ++i) {
      const uint32_t span = static_cast<uint32_t>(p.last - p.first);
      const uint32_t step = p.count > 1 ? span * i / (p.count - 1u) : 0;
      out[k++] = RegisterEntry{static_cast<uint16_t>(p.first + step), p.value};
    }
  }
  return out;
}

inline constexpr auto kImx178StartUp = BuildImx178StartUp();

// The start-up list leaves the registers the driver computes to the driver.
constexpr bool Imx178StartUpAvoidsComputedRegisters() {
  for (const RegisterEntry& e : kImx178StartUp) {
    const uint16_t a = e.mAddress;
    if (a == kRegisterPause) continue;
    if ((a >= 0x302C && a <= 0x3030) || (a >= 0x3034 && a <= 0x3036) || a == 0x301F || a == 0x3020 ||
        a == 0x300A || (a >= 0x319C && a <= 0x31A5)) {
      return false;
    }
  }
  return true;
}

// Block addresses do not rewrite a single row of the list with another value.
constexpr bool Imx178StartUpRowsUnique() {
  for (size_t i = 0; i < kImx178StartUp.size(); ++i) {
    for (size_t j = i + 1; j < kImx178StartUp.size(); ++j) {
      if (kImx178StartUp[i].mAddress != kRegisterPause && kImx178StartUp[i].mAddress == kImx178StartUp[j].mAddress &&
          kImx178StartUp[i].mValue != kImx178StartUp[j].mValue && kImx178StartUp[i].mAddress != 0x3000 &&
          kImx178StartUp[i].mAddress != 0x3008) {
        return false;
      }
    }
  }
  return true;
}

static_assert(kImx178StartUp.size() == 93);
static_assert(kImx178StartUp[4].mAddress == kRegisterPause && kImx178StartUp[4].mValue == 50);
static_assert(kImx178StartUp[5].mAddress == 0x300D && kImx178StartUp.back().mAddress == 0x33B9);
static_assert(Imx178StartUpAvoidsComputedRegisters());
static_assert(Imx178StartUpRowsUnique());

// ---- IMX178, after the start-up list ----
inline constexpr RegisterEntry kImx178ClearSync[] = {{0x3015, 0}, {0x3016, 0}};
// Output mode {0x305B, 0x305C, 0x300E = m, 0x300F, 0x3010, 0x3066 = n}: the 1920 x 1080
// output has a readout mode of its own.
inline constexpr RegisterEntry kImx178OutputMode1080[] = {
    {0x305B, 0}, {0x305C, 0}, {0x300E, 1}, {0x300F, 0}, {0x3010, 0}, {0x3066, 3}};
inline constexpr RegisterEntry kImx178OutputModeOther[] = {
    {0x305B, 0}, {0x305C, 0}, {0x300E, 0}, {0x300F, 0}, {0x3010, 0}, {0x3066, 6}};
inline constexpr RegisterEntry kImx178BitDepth12[] = {{0x300D, 5}, {0x3003, 0}, {0x3101, 0x30}};
inline constexpr RegisterEntry kImx178BitDepth8[] = {{0x300D, 0}, {0x3003, 0}, {0x3101, 0x30}};
inline constexpr RegisterEntry kImx178Output12[] = {{0x3059, 0x11}, {0x3004, 1}};
inline constexpr RegisterEntry kImx178Output8[] = {{0x3059, 0x10}, {0x3004, 1}};
inline constexpr RegisterEntry kImx178Output12Model205[] = {{0x3059, 0x31}, {0x3004, 3}};
inline constexpr RegisterEntry kImx178Output8Model205[] = {{0x3059, 0x30}, {0x3004, 3}};
// Gain, the window-cut registers and a rest shutter of 0x0DF6 lines.
inline constexpr RegisterEntry kImx178Final[] = {
    {0x301F, 0}, {0x3020, 0}, {0x3041, 0}, {0x3042, 0}, {0x3043, 0},
    {0x3044, 0}, {0x3034, 0xF6}, {0x3035, 0x0D}, {0x3036, 0},
};

// ---- IMX178 clocks and frame timing by model ----
struct Imx178ModelRow {
  DeviceModelCode model;
  bool setsClock;               // imginf::SetSensorClock is called
  SensorClockSetting clock8;    // its setting for 8-bit media types
  SensorClockSetting clock12;   // and for 12-bit ones
  uint32_t pixelClock8;     // Hz
  uint32_t pixelClock12;
  uint32_t lineLength8;     // HMAX
  uint32_t lineLength12;
  uint32_t frameLength[3];  // VMAX for speed 0, 1, 2
  uint16_t formatExtraBits;
};
inline constexpr Imx178ModelRow kImx178Models[] = {
    {.model = 104, .setsClock = true,
     .clock8 = {.multiplier = 27, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
                .out2Divider = 10, .out3Divider = 13, .out4Divider = 13, .out5Divider = 6},
     .clock12 = {.multiplier = 27, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
                 .out2Divider = 10, .out3Divider = 26, .out4Divider = 13, .out5Divider = 6},
     .pixelClock8 = 54000000, .pixelClock12 = 27000000, .lineLength8 = 604, .lineLength12 = 604,
     .frameLength = {11920, 5960, 2980}, .formatExtraBits = 0},
    {.model = 110, .setsClock = false, .clock8 = {}, .clock12 = {},
     .pixelClock8 = 54000000, .pixelClock12 = 54000000, .lineLength8 = 604, .lineLength12 = 1208,
     .frameLength = {11920, 5960, 2980}, .formatExtraBits = 0},
    {.model = 201, .setsClock = true,
     .clock8 = {.multiplier = 18, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
                .out2Divider = 12, .out3Divider = 12, .out4Divider = 4, .out5Divider = 27},
     .clock12 = {.multiplier = 18, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
                 .out2Divider = 12, .out3Divider = 12, .out4Divider = 4, .out5Divider = 27},
     .pixelClock8 = 54000000, .pixelClock12 = 54000000, .lineLength8 = 1224, .lineLength12 = 1224,
     .frameLength = {9619, 4809, 2405}, .formatExtraBits = 0},
    {.model = 203, .setsClock = true,
     .clock8 = {.multiplier = 18, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
                .out2Divider = 12, .out3Divider = 12, .out4Divider = 4, .out5Divider = 27},
     .clock12 = {.multiplier = 18, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
                 .out2Divider = 12, .out3Divider = 12, .out4Divider = 4, .out5Divider = 27},
     .pixelClock8 = 54000000, .pixelClock12 = 54000000, .lineLength8 = 1224, .lineLength12 = 1224,
     .frameLength = {9619, 4809, 2405}, .formatExtraBits = 0},
    {.model = 205, .setsClock = false, .clock8 = {}, .clock12 = {},
     .pixelClock8 = 54000000, .pixelClock12 = 54000000, .lineLength8 = 1224, .lineLength12 = 2448,
     .frameLength = {9619, 4809, 2405}, .formatExtraBits = 4},
};

// ---- IMX225 start-up list (list A), the sensor's own set-up ----
inline constexpr RegisterEntry kImx225StartUp[] = {
    {0x3000, 0x01}, {0x3001, 0x00}, RegPause(10), {0x300F, 0x00}, {0x3012, 0x2C},
    {0x3013, 0x01}, {0x3016, 0x09}, {0x301D, 0xC2}, {0x3054, 0x67}, {0x3070, 0x02},
    {0x3071, 0x01}, {0x309E, 0x22}, {0x30A5, 0xFB}, {0x30A6, 0x02}, {0x30B3, 0xFF},
    {0x30B4, 0x01}, {0x30B5, 0x42}, {0x30B8, 0x10}, {0x30C2, 0x01}, {0x310F, 0x0F},
    {0x3110, 0x0E}, {0x3111, 0xE7}, {0x3112, 0x9C}, {0x3113, 0x83}, {0x3114, 0x10},
    {0x3115, 0x42}, {0x3128, 0x1E}, {0x31ED, 0x38}, {0x320C, 0xCF}, {0x324C, 0x40},
    {0x324D, 0x03}, {0x3261, 0xE0}, {0x3262, 0x02}, {0x326E, 0x2F}, {0x326F, 0x30},
    {0x3270, 0x03}, {0x3298, 0x00}, {0x329A, 0x12}, {0x329B, 0xF1}, {0x329C, 0x0C},
};
static_assert(sizeof(kImx225StartUp) / sizeof(RegisterEntry) == 40);

// ---- IMX225 clock set-up (0x305C..0x305F) ----
inline constexpr RegisterEntry kImx225Clock12[] = {{0x305C, 0x10}, {0x305D, 0x10}, {0x305E, 0x10}, {0x305F, 0x10}};
inline constexpr RegisterEntry kImx225Clock8[] = {{0x305C, 0x20}, {0x305D, 0x10}, {0x305E, 0x20}, {0x305F, 0x10}};
inline constexpr RegisterEntry kImx225ClockSlow[] = {{0x305C, 0x08}, {0x305D, 0x10}, {0x305E, 0x08}, {0x305F, 0x10}};

// ---- IMX225 AD depth ----
inline constexpr RegisterEntry kImx225Adc12[] = {{0x3044, 0xE1}, {0x3005, 1}};
inline constexpr RegisterEntry kImx225Adc10[] = {{0x3044, 0xE0}, {0x3005, 0}};

// ---- IMX225 readout by preset ----
inline constexpr RegisterEntry kImx225Readout640[] = {{0x3005, 0}, {0x3006, 0x22}, {0x3007, 0}};
inline constexpr RegisterEntry kImx225Readout720[] = {{0x3006, 0}, {0x3007, 0x10}};
inline constexpr RegisterEntry kImx225ReadoutWindow[] = {{0x3006, 0}, {0x3007, 0x40}};
inline constexpr RegisterEntry kImx225BlackLevelZero[] = {{0x300A, 0}, {0x300B, 0}};
inline constexpr RegisterEntry kImx225Final[] = {{0x30E8, 0}, {0x30E9, 0}, {0x3058, 0xF6}, {0x3059, 0x0D}, {0x305A, 0}};

// ---- IMX225 clocks and frame timing by model ----
struct Imx225ModelRow {
  DeviceModelCode model;
  bool setsClock;
  SensorClockSetting clockAdc12;  // SetSensorClock setting with the 12-bit AD depth
  SensorClockSetting clockAdc10;  // and with the 10-bit one
  uint32_t pixelClock;   // Hz, before the 12-bit halving
  uint16_t formatExtraBits;
  uint32_t lineLength[3];    // HMAX by speed (0: the length InitSensor chose)
  uint32_t frameLength[3];   // VMAX by speed (0: the length InitSensor chose)
  bool doubleFrameFor12Bit;
  uint8_t frameRateSelect[3];
};
inline constexpr Imx225ModelRow kImx225Models[] = {
    {.model = 100, .setsClock = true,
     .clockAdc12 = {.multiplier = 27, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
                    .out2Divider = 10, .out3Divider = 13, .out4Divider = 13, .out5Divider = 6},
     .clockAdc10 = {.multiplier = 27, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
                    .out2Divider = 10, .out3Divider = 13, .out4Divider = 13, .out5Divider = 6},
     .pixelClock = 148500000, .formatExtraBits = 0, .lineLength = {4500, 2250, 1125},
     .frameLength = {1100, 1100, 1100}, .doubleFrameFor12Bit = false, .frameRateSelect = {2, 1, 0}},
    {.model = 201, .setsClock = true,
     .clockAdc12 = {.multiplier = 18, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
                    .out2Divider = 48, .out3Divider = 12, .out4Divider = 5, .out5Divider = 27},
     .clockAdc10 = {.multiplier = 18, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
                    .out2Divider = 48, .out3Divider = 12, .out4Divider = 5, .out5Divider = 27},
     .pixelClock = 148500000, .formatExtraBits = 4, .lineLength = {4500, 2250, 1125},
     .frameLength = {1100, 1100, 1320}, .doubleFrameFor12Bit = true, .frameRateSelect = {2, 1, 0}},
    // Model 8 scales the lengths InitSensor chose for the window (see the driver).
    {.model = 8, .setsClock = false, .clockAdc12 = {}, .clockAdc10 = {},
     .pixelClock = 96000000, .formatExtraBits = 4, .lineLength = {0, 0, 0},
     .frameLength = {0, 0, 0}, .doubleFrameFor12Bit = false, .frameRateSelect = {2, 2, 1}},
};

}  // namespace imx178_family
