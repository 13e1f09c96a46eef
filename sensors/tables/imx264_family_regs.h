#pragma once
// Register lists of the IMX264 and IMX265 drivers (16-bit addresses in 0x0200..0x12FF,
// 8-bit values).
#include <array>
#include <cstddef>
#include <cstdint>

#include "sensors/sensor_records.h"
#include "sensors/sensor_timing.h"

namespace imx264_family {

// ---- start-up list ----
// The list is built from parts: a single row (count 1, `first` = `value`) or a block of
// `count` rising addresses spread from `first` to `last`, each written `value`.
struct StartUpPart {
  uint16_t first;
  uint16_t last;
  uint16_t count;
  uint16_t value;
};
constexpr StartUpPart Row(uint16_t address, uint16_t value) { return {address, address, 1, value}; }
constexpr StartUpPart Block(uint16_t first, uint16_t last, uint16_t count) { return {first, last, count, 0}; }

// PLACEHOLDER VALUES: the fixed rows (the opening 0x0200..0x0202, 0x0218, 0x0223, 0x0280,
// 0x0412, 0x0426, 0x120C and the closing 0x03EA) are the sensor's; the analog and timing
// blocks are placeholders of the stated structure (their address ranges, order and the
// list length of 194 entries), written 0, to be replaced by the sensor's start-up table.
inline constexpr StartUpPart kStartUpParts[] = {
    Row(0x0200, 0x01), Row(0x0201, 0xD0), Row(0x0202, 0xAA),
    Row(0x0218, 0x01), Row(0x0223, 0x00), Row(0x0280, 0x62), Row(0x0412, 0x08), Row(0x0426, 0x03),
    Block(0x0F02, 0x0FE7, 36),
    Block(0x1004, 0x120B, 80), Row(0x120C, 0x54), Block(0x120E, 0x1298, 20),
    Block(0x091C, 0x0946, 22),
    Block(0x0368, 0x03A5, 16),
    Block(0x07AA, 0x07AC, 2),
    Block(0x0BC4, 0x0BC7, 4),
    Block(0x0AE0, 0x0AE3, 4),
    Row(0x03EA, 0x00),
};

constexpr size_t StartUpLength() {
  size_t n = 0;
  for (const StartUpPart& p : kStartUpParts) n += p.count;
  return n;
}

constexpr std::array<RegisterEntry, StartUpLength()> BuildStartUp() {
  std::array<RegisterEntry, StartUpLength()> out{};
  size_t k = 0;
  for (const StartUpPart& p : kStartUpParts) {
    for (uint16_t i = 0; i < p.count; ++i) {
      const uint32_t span = static_cast<uint32_t>(p.last - p.first);
      const uint32_t step = p.count > 1 ? span * i / (p.count - 1u) : 0;
      out[k++] = RegisterEntry{static_cast<uint16_t>(p.first + step), p.value};
    }
  }
  return out;
}

// The IMX265 list is the IMX264 one with 0x120D = 0xB8 right after 0x120C.
constexpr uint16_t kImx265ExtraAfter = 0x120C;
constexpr RegisterEntry kImx265Extra = {0x120D, 0xB8};

constexpr std::array<RegisterEntry, StartUpLength() + 1> BuildImx265StartUp() {
  const auto base = BuildStartUp();
  std::array<RegisterEntry, StartUpLength() + 1> out{};
  size_t k = 0;
  for (const RegisterEntry& e : base) {
    out[k++] = e;
    if (e.mAddress == kImx265ExtraAfter) out[k++] = kImx265Extra;
  }
  return out;
}

inline constexpr auto kImx264StartUp = BuildStartUp();
inline constexpr auto kImx265StartUp = BuildImx265StartUp();
static_assert(kImx264StartUp.size() == 194);
static_assert(kImx265StartUp.size() == 195);
static_assert(kImx264StartUp.front().mAddress == 0x0200 && kImx264StartUp.back().mAddress == 0x03EA);
static_assert(kImx265StartUp.back().mAddress == 0x03EA && kImx265StartUp[194].mAddress == 0x03EA);

// ---- after the start-up list ----
inline constexpr RegisterEntry kOutputSetup[] = {
    {0x020D, 0x00}, {0x0219, 0x00}, {0x0289, 0x16}, {0x028A, 0x00}, {0x028B, 0x16}, {0x028C, 0x00},
    {0x029E, 0x08}, {0x02A0, 0x04}, {0x02AF, 0x0E}, {0x0454, 0xF0}, {0x0455, 0x00},
};
static_assert(sizeof(kOutputSetup) / sizeof(RegisterEntry) == 11);

// ---- clocks ----
inline constexpr SensorClockSetting kClockModel100 = {
    .multiplier = 27, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
    .out2Divider = 10, .out3Divider = 13, .out4Divider = 13, .out5Divider = 6};
inline constexpr SensorClockSetting kClockGige = {
    .multiplier = 18, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
    .out2Divider = 12, .out3Divider = 12, .out4Divider = 4, .out5Divider = 27};

// ---- per-sensor facts ----
struct SensorFacts {
  const char* chipName;
  uint16_t fullWidth;
  uint16_t fullHeight;
  uint32_t fullFrameLength;
  uint32_t lineUsb8, lineUsb12;    // models 100, 110
  uint32_t lineGige8, lineGige12;  // models 201, 203, 205
  uint32_t exposureLinesMax;
  int32_t defaultResolution;
  SensorTiming timing;             // exposure against VMAX / SHS (offset: added to the time)
};

// Exposure against the frame length (VMAX) and the shutter (SHS), 20 bits each, with
// the offset of the sensor added to the exposure time it reports.
constexpr SensorTiming Imx264Timing(double exposureOffsetUs) {
  return SensorTiming{
      .frameLengthReg = 0x0210,                  // VMAX: low, middle, bits 16-19
      .lineLengthReg = 0x0214,                   // HMAX: low, high
      .shutterReg = 0x028D,                      // SHS: low, middle, bits 16-19
      .exposureOffsetUs = exposureOffsetUs,      // added to the time the lines make
      .trace = TimingTrace::kDecimal,            // "explines", "VMax,shs1"
  };
}
inline constexpr SensorFacts kImx264 = {.chipName = "IMX264", .fullWidth = 2448, .fullHeight = 2048,
                                        .fullFrameLength = 2088, .lineUsb8 = 996, .lineUsb12 = 1992,
                                        .lineGige8 = 1482, .lineGige12 = 2964, .exposureLinesMax = 16384,
                                        .defaultResolution = 23, .timing = Imx264Timing(0.0)};
inline constexpr SensorFacts kImx265 = {.chipName = "IMX265", .fullWidth = 2048, .fullHeight = 1536,
                                        .fullFrameLength = 1576, .lineUsb8 = 846, .lineUsb12 = 1692,
                                        .lineGige8 = 1254, .lineGige12 = 2508, .exposureLinesMax = 12288,
                                        .defaultResolution = 7, .timing = Imx264Timing(14.0)};

}  // namespace imx264_family
