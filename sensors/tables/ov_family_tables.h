#pragma once
// Constant data of the OV7725 driver: reset recipe, clock rows, gain bands and the
// fixed part of its register list. (The OV5640 driver touches no hardware.)
#include <array>
#include <cstddef>
#include <cstdint>

#include "sensors/sensor_driver_base.h"

namespace ov_family {

// ---- OV5640 ----
inline constexpr uint16_t kOv5640Width = 1280;  // the output is 1280 x 720 whatever is asked
inline constexpr uint16_t kOv5640Height = 720;
inline constexpr double kOv5640ClockPeriodNs = 20.0;

// Gain code r: r / 8 below x4.25 (steps of 125), r / 4 + ... up to x8 (steps of 250),
// whole steps of x1 above x8.
inline constexpr uint32_t kOv5640CoarseFrom = 4250;
inline constexpr uint32_t kOv5640DigitalFrom = 8000;

// ---- OV7725 ----
inline constexpr uint8_t kOv7725BusAddress = 0x42;
inline constexpr uint8_t kOv7725BusMode = 0x11;  // one address byte, one data byte
inline constexpr uint16_t kOv7725RowOffset = 15;
inline constexpr uint16_t kOv7725ColumnOffset = 136;

// Reset lines of the one camera that has them; other cameras only select the bus.
inline constexpr ResetRecipe kOv7725Reset[] = {
    {.models = Models(303),
     .steps = {GpioDirection(23), GpioLevel(23, 0), GpioDirection(71), GpioLevel(71, 0), ResetWait(10),
               GpioLevel(23, 1), GpioLevel(71, 1), ResetWait(10), GpioDirection(65), GpioLevel(65, 0)}},
};

// Registers the driver computes.
inline constexpr uint16_t kRegCommon7 = 0x12;       // 0x80 resets the sensor
inline constexpr uint16_t kRegExposureHigh = 0x08;
inline constexpr uint16_t kRegExposureLow = 0x10;
inline constexpr uint16_t kRegGain = 0x00;
inline constexpr uint16_t kRegChannelGain[3] = {0x01, 0x02, 0x03};
inline constexpr uint16_t kRegClock = 0x11;
inline constexpr uint16_t kRegClockA = 0x22;
inline constexpr uint16_t kRegClockB = 0x23;
inline constexpr uint16_t kSoftReset = 0x80;

// Data-format words: set-up, streaming, standby.
inline constexpr uint16_t kFormatSetup = 0x00;
inline constexpr uint16_t kFormatStreaming = 0x84;
inline constexpr uint16_t kFormatStandby = 0x04;

// The sensor clock by speed index; any index other than 0 and 2 takes the 12 MHz row.
struct ClockRow {
  uint16_t reg11, reg22, reg23;
  uint32_t clockHz;
};
inline constexpr ClockRow kOv7725Clocks[3] = {
    {.reg11 = 0x03, .reg22 = 0x3F, .reg23 = 0x07, .clockHz = 6000000},
    {.reg11 = 0x01, .reg22 = 0x7F, .reg23 = 0x03, .clockHz = 12000000},
    {.reg11 = 0x00, .reg22 = 0xFF, .reg23 = 0x01, .clockHz = 24000000},
};
// The timing is that of the full VGA frame, whatever the window.
inline constexpr uint32_t kOv7725LineClocks = 784;
inline constexpr uint32_t kOv7725FrameLines = 510;

// Gain bands: from `from` (x1000) the code is the band bits ORed with sixteenths of
// the gain over the band's base.
struct GainBand {
  uint32_t from;
  double base;
  uint16_t bits;
};
inline constexpr GainBand kOv7725GainBands[] = {
    {16000, 16000.0, 0xF0}, {8000, 8000.0, 0x70}, {4000, 4000.0, 0x30}, {2000, 2000.0, 0x10}, {1000, 1000.0, 0x00},
};
inline constexpr uint32_t kOv7725GainMax = 32000;
inline constexpr uint16_t kOv7725ChannelUnity = 0x80;

// Head of the list: reset, its pause and the mode writes.
inline constexpr RegisterEntry kOv7725ListHead[] = {
    {kRegCommon7, kSoftReset}, RegPause(10), {kRegCommon7, 0x03}, {0x15, 0x02}, {0x0C, 0x00}, {0x3D, 0x03},
};
// Set-up data after the window. Values other than the two writes of 0x13 are
// placeholders of the sensor's recommended settings.
inline constexpr RegisterEntry kOv7725Setup[] = {
    {0x42, 0x00}, {0x4D, 0x00}, {0x63, 0x00}, {0x64, 0x00}, {0x65, 0x00}, {0x66, 0x00}, {0x67, 0x00},
    {0x13, 0xF0}, {0x0D, 0x00}, {0x0F, 0x00}, {0x14, 0x00}, {0x24, 0x00}, {0x25, 0x00}, {0x26, 0x00},
    {0x2B, 0x00}, {0x6B, 0x00}, {0x13, 0x00}, {0x90, 0x00}, {0x91, 0x00}, {0x92, 0x00}, {0x93, 0x00},
    {0x94, 0x00}, {0x95, 0x00}, {0x96, 0x00}, {0x97, 0x00}, {0x98, 0x00}, {0x99, 0x00}, {0x9A, 0x00},
    {0x9B, 0x00}, {0x9C, 0x00}, {0x9E, 0x00}, {0x9F, 0x00}, {0xA6, 0x00}, {0x7E, 0x00}, {0x7F, 0x00},
    {0x80, 0x00}, {0x81, 0x00}, {0x82, 0x00}, {0x83, 0x00}, {0x84, 0x00}, {0x85, 0x00}, {0x86, 0x00},
    {0x87, 0x00}, {0x88, 0x00}, {0x89, 0x00}, {0x8A, 0x00}, {0x8B, 0x00}, {0x8C, 0x00}, {0x8D, 0x00},
};
static_assert(std::size(kOv7725Setup) == 49);
inline constexpr size_t kOv7725WindowWrites = 8;
inline constexpr size_t kOv7725ListLength = std::size(kOv7725ListHead) + kOv7725WindowWrites + std::size(kOv7725Setup);
static_assert(kOv7725ListLength == 63);

}  // namespace ov_family
