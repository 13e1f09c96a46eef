/*
 * Constant register tables for the IMX206, IMX183 and IMX226, grouped by the InitSensor step that
 * writes them. The steps are: clearing frame, shutter and gain registers; the set-up list B; black
 * level, window and output select; and the sequencer restart. Readout modes are given as four-byte
 * records for 0x04..0x07, except the IMX226, which has a full list with one depth-dependent entry.
 * Clock rows pair an imginf::SetSensorClock setting with the pixel clock it gives. Everything is
 * constexpr data, so writing it in the right order is up to the driver.
 */
#pragma once
// Register lists of the IMX206, IMX183 and IMX226 drivers (16-bit addresses, 8-bit
// values; an entry at 0xFFFF is a pause in milliseconds).
#include <cstdint>

#include "sensors/sensor_driver_base.h"
#include "sensors/sensor_records.h"

namespace imx206_family {

// ---- InitSensor, steps 1 to 4: shutter, frame count and gain at rest ----
inline constexpr RegisterEntry kImx206ClearFrames[] = {{0x0D, 0}, {0x0E, 0}, {0x08, 0}};
// The IMX183 clears 0x0F and 0x10 besides the IMX206 registers, then 0x08 last as the IMX206 does.
inline constexpr RegisterEntry kImx183ClearFrames[] = {{0x0D, 0}, {0x0E, 0}, {0x0F, 0}, {0x10, 0}, {0x08, 0}};
// The same four registers as the IMX183, but 0x08 is not cleared here.
inline constexpr RegisterEntry kImx226ClearFrames[] = {{0x0D, 0}, {0x0E, 0}, {0x0F, 0}, {0x10, 0}};
// Step 2 has a write for the IMX206 only; the other two sensors have no counterpart in this file.
inline constexpr RegisterEntry kImx206Step2[] = {{0x05A2, 0x10}};
// Shared by all three sensors: registers 0x0B and 0x0C together hold the rest shutter.
inline constexpr RegisterEntry kInitialShutter[] = {{0x0B, 0x11}, {0x0C, 0x0D}};
// All three gain registers are written as one group and all set to zero.
inline constexpr RegisterEntry kInitialGain[] = {{0x11, 0}, {0x09, 0}, {0x0A, 0}};

// ---- InitSensor, step 5: sensor set-up ----
inline constexpr RegisterEntry kImx183ListB[] = {
    {0x0058, 0x37}, {0x005A, 0x2B}, {0x0312, 0x11}, {0x0355, 0x00}, {0x0381, 0x00},
    {0x052E, 0x02}, {0x0530, 0x0B}, {0x0531, 0x0B}, {0x0532, 0x0B}, {0x0533, 0x0B},
    {0x0534, 0x0B}, {0x0535, 0x0B}, {0x053F, 0x1D}, {0x0541, 0x1D}, {0x0545, 0x00},
    {0x0549, 0x02}, {0x054B, 0x00}, {0x0555, 0x02}, {0x0563, 0x05}, {0x05A4, 0x00},
    {0x05A5, 0x07}, {0x05AA, 0x00}, {0x05D1, 0x16}, {0x05D2, 0x15}, {0x05D3, 0x14},
    {0x065C, 0x01}, {0x065E, 0x01},
};
// Pins the list length, so adding or dropping an entry fails the build until the count is changed
// on purpose.
static_assert(sizeof(kImx183ListB) / sizeof(RegisterEntry) == 27);

// Several addresses come in neighbouring pairs (0x0210/0x0211, 0x021C/0x021D, 0x057A/0x057B); both
// bytes of a pair belong to one setting.
inline constexpr RegisterEntry kImx226ListB[] = {
    {0x004D, 0x10}, {0x0054, 0x04}, {0x0057, 0x24}, {0x0210, 0x0A}, {0x0211, 0x00},
    {0x0212, 0x31}, {0x0213, 0x01}, {0x021C, 0x64}, {0x021D, 0x00}, {0x021E, 0xEF},
    {0x021F, 0x00}, {0x0222, 0x30}, {0x0223, 0x01}, {0x0313, 0x10}, {0x0366, 0x01},
    {0x0371, 0x01}, {0x0528, 0x0F}, {0x0529, 0x0F}, {0x052C, 0x1F}, {0x052D, 0x01},
    {0x052E, 0x04}, {0x0534, 0x10}, {0x057A, 0x0B}, {0x057B, 0x00}, {0x057D, 0x0A},
    {0x057E, 0x00}, {0x0582, 0x07}, {0x0617, 0x10}, {0x0650, 0x00}, {0x065C, 0x07},
    {0x0700, 0x19}, {0x0701, 0x19},
};
// Same length guard as for the IMX183 list.
static_assert(sizeof(kImx226ListB) / sizeof(RegisterEntry) == 32);

// ---- InitSensor, steps 7, 8 and 10 ----
inline constexpr RegisterEntry kBlackLevelZero[] = {{0x45, 0}};
// The IMX183 zeroes the four window registers, 0x6F..0x72, that the IMX206 preset windows write.
inline constexpr RegisterEntry kImx183WindowZero[] = {{0x6F, 0}, {0x70, 0}, {0x71, 0}, {0x72, 0}};
// The default output select is 0.
inline constexpr RegisterEntry kOutputSelect[] = {{0x03, 0}};
// Register 0x03 takes 0x33 instead of 0 for the model-205 case.
inline constexpr RegisterEntry kOutputSelectModel205[] = {{0x03, 0x33}};

// IMX206 window of the binned presets 16 and 17.
inline constexpr RegisterEntry kImx206WindowPreset16[] = {
    {0x6F, 0x6C}, {0x70, 0}, {0x71, 0xD8}, {0x72, 0}, {0xF8, 0}, {0xF9, 0}, {0xFA, 0}, {0xFB, 0}, {0xFC, 0}};
// Preset 17 zeroes every register preset 16 sets (0x6F = 0x6C, 0x71 = 0xD8), so switching from 16
// to 17 leaves no window offset behind.
inline constexpr RegisterEntry kImx206WindowPreset17[] = {
    {0x6F, 0}, {0x70, 0}, {0x71, 0}, {0x72, 0}, {0xF8, 0}, {0xF9, 0}, {0xFA, 0}, {0xFB, 0}, {0xFC, 0}};

// ---- InitSensor, step 11: restart of the sensor sequencer ----
inline constexpr RegisterEntry kSequencerRestart[] = {
    {0x00, 2}, RegPause(1), {0x00, 0}, {0x01, 1}, {0x02, 1}, RegPause(100)};
// Same sequence as kSequencerRestart except register 0x01 = 0x11 instead of 1. Both write 0x00 =
// 2, wait 1 ms and clear 0x00, then write 0x01 and 0x02 and wait 100 ms.
inline constexpr RegisterEntry kImx226SequencerRestart[] = {
    {0x00, 2}, RegPause(1), {0x00, 0}, {0x01, 0x11}, {0x02, 1}, RegPause(100)};

// ---- readout modes: registers 0x04..0x07 by mode, then 0x08 and 0x1A cleared ----
struct ReadoutMode {
  // Field rNN holds the value for register 0xNN; the four are written in field order.
  uint8_t r04, r05, r06, r07;
};
// Full readout differs from standard only in 0x05 (3 against 1) and 0x06 (0x30 against 0x20).
inline constexpr ReadoutMode kImx206ReadoutFull12 = {.r04 = 0x00, .r05 = 0x03, .r06 = 0x30, .r07 = 0x00};
inline constexpr ReadoutMode kImx206ReadoutBinned = {.r04 = 0x10, .r05 = 0x11, .r06 = 0x20, .r07 = 0x09};
inline constexpr ReadoutMode kImx206ReadoutStandard = {.r04 = 0x00, .r05 = 0x01, .r06 = 0x20, .r07 = 0x00};
inline constexpr ReadoutMode kImx183ReadoutFull = {.r04 = 0x00, .r05 = 0x03, .r06 = 0x10, .r07 = 0x00};
// Unlike the IMX206, the IMX183 standard mode is not a near copy of its full mode: 0x04 = 0x54 and
// 0x05 = 0x41.
inline constexpr ReadoutMode kImx183ReadoutBinned = {.r04 = 0x19, .r05 = 0x11, .r06 = 0x50, .r07 = 0x00};
inline constexpr ReadoutMode kImx183ReadoutStandard = {.r04 = 0x54, .r05 = 0x41, .r06 = 0x00, .r07 = 0x00};

// The IMX226 readout list (50 entries); entry 1 (register 0x05) is 1 for the 10-bit
// readout and 7 for the 12-bit one.
inline constexpr RegisterEntry kImx226Readout[] = {
    {0x04, 0x00}, {0x05, 0x01}, {0x06, 0x00}, {0x07, 0x00}, {0x1A, 0x00},
    {0x26, 0x74}, {0x27, 0x74}, {0x28, 0x74}, {0x7E, 0x20}, {0x7F, 0x01},
    {0x80, 0}, {0x81, 0}, {0x82, 0}, {0x83, 0}, {0x84, 0}, {0x85, 0}, {0x86, 0}, {0x87, 0},
    {0x95, 0}, {0x96, 0}, {0x97, 0}, {0x98, 0}, {0x99, 0}, {0x9A, 0}, {0x9B, 0}, {0x9C, 0},
    {0xB6, 0x47},
    {0xB7, 0}, {0xB8, 0}, {0xB9, 0}, {0xBA, 0}, {0xBB, 0}, {0xBC, 0}, {0xBD, 0}, {0xBE, 0},
    {0xBF, 0}, {0xC0, 0}, {0xC1, 0}, {0xC2, 0}, {0xC3, 0}, {0xC4, 0}, {0xC5, 0}, {0xC6, 0},
    {0xC7, 0}, {0xC8, 0}, {0xC9, 0}, {0xCA, 0}, {0xCB, 0}, {0xCC, 0},
    {0xCE, 0x0E},
};
// The length guard also protects kImx226ReadoutDepthEntry, which indexes into this list.
static_assert(sizeof(kImx226Readout) / sizeof(RegisterEntry) == 50);
// The position of {0x05, 0x01} in kImx226Readout; reordering the first entries must keep register
// 0x05 at index 1.
inline constexpr size_t kImx226ReadoutDepthEntry = 1;
// Equals the value written in the list itself, so the list as stored selects the 10-bit readout.
inline constexpr uint16_t kImx226Readout10Bit = 0x01;
inline constexpr uint16_t kImx226Readout12Bit = 0x07;

// ---- sensor clocks: imginf::SetSensorClock settings and the resulting pixel clock ----
struct ClockRow {
  // The setting handed to imginf::SetSensorClock.
  SensorClockSetting args;
  // The pixel clock in Hz that the setting gives, truncated to an integer.
  uint32_t hz;
};
// IMX206 by frame speed 0, 1, 2.
inline constexpr ClockRow kImx206ClockModel103[3] = {
    {{.multiplier = 24, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
      .out2Divider = 13, .out3Divider = 26, .out4Divider = 13, .out5Divider = 6}, 24000000},
    {{.multiplier = 24, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
      .out2Divider = 13, .out3Divider = 13, .out4Divider = 13, .out5Divider = 3}, 48000000},
    {{.multiplier = 36, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
      .out2Divider = 12, .out3Divider = 13, .out4Divider = 13, .out5Divider = 4}, 72000000},
};
// In each row, hz is 624000000 / out3Divider truncated; for example 624000000 / 46 = 13565217.
inline constexpr ClockRow kImx206ClockModel6[3] = {
    {{.multiplier = 26, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
      .out2Divider = 13, .out3Divider = 104, .out4Divider = 13, .out5Divider = 10}, 6000000},
    {{.multiplier = 26, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
      .out2Divider = 13, .out3Divider = 46, .out4Divider = 13, .out5Divider = 10}, 13565217},
    {{.multiplier = 26, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
      .out2Divider = 13, .out3Divider = 34, .out4Divider = 13, .out5Divider = 10}, 18352941},
};
// In each row, hz is 648000000 / out2Divider truncated: 54 gives 12000000, 27 gives 24000000 and
// 14 gives 46285714.
inline constexpr ClockRow kImx206ClockGige[3] = {
    {{.multiplier = 18, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
      .out2Divider = 54, .out3Divider = 12, .out4Divider = 16, .out5Divider = 27}, 12000000},
    {{.multiplier = 18, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
      .out2Divider = 27, .out3Divider = 12, .out4Divider = 8, .out5Divider = 27}, 24000000},
    {{.multiplier = 18, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
      .out2Divider = 14, .out3Divider = 12, .out4Divider = 4, .out5Divider = 27}, 46285714},
};
// IMX183 on model 100: full readout (preset 22) or any other, 12-bit or 8-bit media.
inline constexpr ClockRow kImx183Model100Full12 = {
    {.multiplier = 50, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
     .out2Divider = 13, .out3Divider = 36, .out4Divider = 13, .out5Divider = 10}, 36111111};
// The 8-bit row halves out3Divider (36 to 18), doubling the clock; hz is 1300000000 / out3Divider
// truncated.
inline constexpr ClockRow kImx183Model100Full8 = {
    {.multiplier = 50, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
     .out2Divider = 13, .out3Divider = 18, .out4Divider = 13, .out5Divider = 10}, 72222222};
// Same rule as the full-readout rows: 1300000000 / 44 = 29545454 for 12-bit media, and /22 for
// 8-bit.
inline constexpr ClockRow kImx183Model100Other12 = {
    {.multiplier = 50, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
     .out2Divider = 13, .out3Divider = 44, .out4Divider = 13, .out5Divider = 10}, 29545454};
inline constexpr ClockRow kImx183Model100Other8 = {
    {.multiplier = 50, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
     .out2Divider = 13, .out3Divider = 22, .out4Divider = 13, .out5Divider = 10}, 59090909};
// Follows the GigE rule of 648000000 / out2Divider: 648000000 / 30 = 21600000.
inline constexpr ClockRow kImx183Gige = {
    {.multiplier = 18, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
     .out2Divider = 30, .out3Divider = 12, .out4Divider = 4, .out5Divider = 27}, 21600000};
// IMX226, 12-bit or 8-bit media.
inline constexpr ClockRow kImx226Model100_12 = {
    {.multiplier = 24, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
     .out2Divider = 10, .out3Divider = 18, .out4Divider = 13, .out5Divider = 6}, 34666666};
// Both model-100 rows give 624000000 / out3Divider: 18 gives 34666666 and 9 gives 69333333.
inline constexpr ClockRow kImx226Model100_8 = {
    {.multiplier = 24, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
     .out2Divider = 8, .out3Divider = 9, .out4Divider = 13, .out5Divider = 6}, 69333333};
// 648000000 / 54 = 12000000; the 8-bit row halves out2Divider to 27 for 24000000.
inline constexpr ClockRow kImx226Gige12 = {
    {.multiplier = 18, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
     .out2Divider = 54, .out3Divider = 12, .out4Divider = 5, .out5Divider = 27}, 12000000};
inline constexpr ClockRow kImx226Gige8 = {
    {.multiplier = 18, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
     .out2Divider = 27, .out3Divider = 12, .out4Divider = 5, .out5Divider = 27}, 24000000};

}  // namespace imx206_family
