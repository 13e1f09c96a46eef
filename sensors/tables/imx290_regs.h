/*
 * Constant register lists, clock rows and frame-speed rules for the IMX290 driver. Each list pairs
 * a 16-bit register address with an 8-bit value, and an entry built by RegPause marks a pause. The
 * general one-channel models combine the standby and common lists with one readout's lists. Models
 * 106 and 204 use the multi-channel set-up, a depth list and a lane-timing row instead.
 * kSpeedRules is indexed by SpeedGroup and by the frame-speed list. A rule's laneList of 1 to 3
 * names a row of kLaneTiming; a laneList of 0 names none.
 */
#pragma once
// Register lists of the IMX290 driver (16-bit addresses, 8-bit values; an entry at
// 0xFFFF is a pause in milliseconds).
#include <cstdint>

#include "sensors/sensor_driver_base.h"
#include "sensors/sensor_records.h"

namespace imx290 {

// Standby, master stop and the readout defaults.
inline constexpr RegisterEntry kStandby[] = {
    {0x3000, 0x01}, {0x3002, 0x01}, RegPause(50), {0x3055, 0x00}, {0x3005, 0x01}, {0x3007, 0x00}, {0x3009, 0x00}};
// The count of 7 includes the RegPause(50) entry, so adding or dropping a row here stops the build
// until this number is updated.
static_assert(sizeof(kStandby) / sizeof(RegisterEntry) == 7);

// Writes zero to both registers 0x300A and 0x300B.
inline constexpr RegisterEntry kBlackLevelZero[] = {{0x300A, 0x00}, {0x300B, 0x00}};

// Analog and timing set-up common to every model.
inline constexpr RegisterEntry kCommonSetup[] = {
    {0x3070, 0x02}, {0x3071, 0x11}, {0x309B, 0x10}, {0x309C, 0x22}, {0x30A2, 0x02}, {0x30A6, 0x20},
    {0x30A8, 0x20}, {0x30AA, 0x20}, {0x30AC, 0x20}, {0x30B0, 0x43}, {0x3119, 0x9E}, {0x311C, 0x1E},
    {0x311E, 0x08}, {0x3128, 0x05}, {0x3129, 0x00}, {0x313D, 0x83}, {0x3150, 0x03}, {0x315E, 0x1A},
    {0x3164, 0x1A}, {0x317C, 0x00}, {0x317E, 0x00}, {0x31EC, 0x0E}, {0x32B8, 0x50}, {0x32B9, 0x10},
    {0x32BA, 0x00}, {0x32BB, 0x04}, {0x32C8, 0x50}, {0x32C9, 0x10}, {0x32CA, 0x00}, {0x32CB, 0x04},
    {0x332C, 0xD3}, {0x332D, 0x10}, {0x332E, 0x0D}, {0x3358, 0x06}, {0x3359, 0xE1}, {0x335A, 0x11},
    {0x3360, 0x1E}, {0x3361, 0x61}, {0x3362, 0x10}, {0x33B0, 0x50}, {0x33B2, 0x1A}, {0x33B3, 0x04},
    {0x3480, 0x49},
};
// The 43 rows include 0x3129, 0x317C and 0x31EC. kReadout720Tail overwrites these three, and
// kReadoutTail writes back the values listed here.
static_assert(sizeof(kCommonSetup) / sizeof(RegisterEntry) == 43);

// ---- general set-up (one output channel) ----
inline constexpr RegisterEntry kGeneralOutput[] = {
    {0x300F, 0x00}, {0x3010, 0x21}, {0x3012, 0x64}, {0x3016, 0x09}, {0x3046, 0xE1},
    {0x304B, 0x0A}, {0x315E, 0x1A}, {0x3164, 0x1A}, {0x305C, 0x18}, {0x305D, 0x00},
};
// Kept apart from kGeneralOutput; kMultiChannelSetup writes the same two values to 0x305E and
// 0x305F inline.
inline constexpr RegisterEntry kGeneralClockLanes[] = {{0x305E, 0x20}, {0x305F, 0x10}};
// The dedicated 1280 x 720 readout.
inline constexpr RegisterEntry kReadout720[] = {
    {0x3007, 0x10}, {0x3009, 0x00}, {0x3018, 0xEE}, {0x3019, 0x02}, {0x301C, 0x72}, {0x301D, 0x06}};
// The values for 0x3129, 0x317C and 0x31EC equal those in kMultiChannel10Bit. kReadoutTail writes
// the same four registers with the kCommonSetup values, plus 0x18 for 0x305C as in kGeneralOutput.
inline constexpr RegisterEntry kReadout720Tail[] = {{0x305C, 0x20}, {0x3129, 0x1D}, {0x317C, 0x12}, {0x31EC, 0x37}};
// The 640 x 360 binned readout.
inline constexpr RegisterEntry kReadoutBinnedMode[] = {{0x3007, 0x00}};
// Writes the same registers as kReadout720 except 0x3007, which kReadoutBinnedMode sets on its own
// to 0x00 rather than 0x10.
inline constexpr RegisterEntry kReadoutBinnedLengths[] = {
    {0x3009, 0x00}, {0x3018, 0x65}, {0x3019, 0x04}, {0x301C, 0x98}, {0x301D, 0x08}};
// Closing list of the full, binned and cropped readouts.
inline constexpr RegisterEntry kReadoutTail[] = {{0x305C, 0x18}, {0x3129, 0x00}, {0x317C, 0x00}, {0x31EC, 0x0E}};

// ---- multi-channel set-up (models 106 and 204) ----
inline constexpr RegisterEntry kMultiChannelSetup[] = {
    {0x300F, 0x00}, {0x3010, 0x21}, {0x3012, 0x64}, {0x3013, 0x00}, {0x3016, 0x09}, {0x304B, 0x0A},
    {0x315E, 0x1A}, {0x3164, 0x1A}, {0x305C, 0x18}, {0x305D, 0x03}, {0x305E, 0x20}, {0x305F, 0x10},
    {0x3407, 0x03}, {0x3414, 0x0A}, {0x3443, 0x03}, {0x3444, 0x20}, {0x3445, 0x25}, {0x3480, 0x49},
};
// The 18 rows include the clock-lane pair and 0x3480, which kGeneralOutput leaves out.
static_assert(sizeof(kMultiChannelSetup) / sizeof(RegisterEntry) == 18);
// Writes 0x00 to 0x3007, the same value kReadoutBinnedMode uses.
inline constexpr RegisterEntry kMultiChannelFull[] = {
    {0x3007, 0x00}, {0x3418, 0x49}, {0x3419, 0x04}, {0x3472, 0x9C}, {0x3473, 0x07}};
// This list and kMultiChannel10Bit write the same seven registers, so writing either one replaces
// every setting the other made.
inline constexpr RegisterEntry kMultiChannel12Bit[] = {
    {0x3005, 0x01}, {0x3046, 0x01}, {0x3129, 0x00}, {0x317C, 0x00}, {0x31EC, 0x0E}, {0x3441, 0x0C}, {0x3442, 0x0C}};
inline constexpr RegisterEntry kMultiChannel10Bit[] = {
    {0x3005, 0x00}, {0x3046, 0x00}, {0x3129, 0x1D}, {0x317C, 0x12}, {0x31EC, 0x37}, {0x3441, 0x0A}, {0x3442, 0x0A}};

// Output timing of the multi-channel models by frame-speed list 1, 2, 3: 0x3405, then
// 0x3446..0x3455 with the odd registers 0.
#define QZ_IMX290_LANE_LIST(r3405, a, b, c, d, e, f, g, h)                                          \
  {                                                                                                \
    {0x3405, r3405}, {0x3446, a}, {0x3447, 0}, {0x3448, b}, {0x3449, 0}, {0x344A, c}, {0x344B, 0}, \
        {0x344C, d}, {0x344D, 0}, {0x344E, e}, {0x344F, 0}, {0x3450, f}, {0x3451, 0}, {0x3452, g}, \
        {0x3453, 0}, {0x3454, h}, {0x3455, 0}                                                      \
  }
// Row k holds lane list k+1. Each row has 17 entries: 0x3405 first, then the even registers 0x3446
// to 0x3454 with a to h, each followed by its odd neighbour set to 0.
inline constexpr RegisterEntry kLaneTiming[3][17] = {
    QZ_IMX290_LANE_LIST(0x20, 0x47, 0x1F, 0x17, 0x0F, 0x17, 0x47, 0x0F, 0x0F),
    QZ_IMX290_LANE_LIST(0x10, 0x57, 0x37, 0x1F, 0x1F, 0x1F, 0x77, 0x1F, 0x17),
    QZ_IMX290_LANE_LIST(0x00, 0x77, 0x67, 0x47, 0x37, 0x3F, 0xFF, 0x3F, 0x37),
};
#undef QZ_IMX290_LANE_LIST

// ---- sensor clocks: imginf::SetSensorClock settings and the input clock ----
struct ClockRow {
  // The divider settings handed to imginf::SetSensorClock.
  SensorClockSetting args;
  // The input clock in hertz that goes with these settings.
  uint32_t inputHz;
};
// Shares the multiplier, out3Divider, out4Divider and inputHz with kClock102Fast; only out0, out1,
// out2 and out5 differ.
inline constexpr ClockRow kClock102Slow = {
    {.multiplier = 24, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
     .out2Divider = 13, .out3Divider = 17, .out4Divider = 13, .out5Divider = 8}, 36705882};
inline constexpr ClockRow kClock102Fast = {
    {.multiplier = 24, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
     .out2Divider = 10, .out3Divider = 17, .out4Divider = 13, .out5Divider = 6}, 36705882};
// Field for field the same values as kClock102Fast.
inline constexpr ClockRow kClock106 = {
    {.multiplier = 24, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
     .out2Divider = 10, .out3Divider = 17, .out4Divider = 13, .out5Divider = 6}, 36705882};
// Differs from kClock106 only in out3Divider (22 against 17) and in the lower inputHz.
inline constexpr ClockRow kClock106OneChannelFast = {
    {.multiplier = 24, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
     .out2Divider = 10, .out3Divider = 22, .out4Divider = 13, .out5Divider = 6}, 28363636};
// Only three fields are listed; the other dividers take whatever SensorClockSetting initialises
// them to.
inline constexpr ClockRow kClock108 = {{.multiplier = 7, .inputDivider = 5, .out0Divider = 32}, 36400000};
// Models 4 and 5 share this row. It matches kClock102Slow except for multiplier 26 in place of 24.
inline constexpr ClockRow kClock4And5 = {
    {.multiplier = 26, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
     .out2Divider = 13, .out3Divider = 17, .out4Divider = 13, .out5Divider = 8}, 36705882};
// Matches kClock304 except out2Divider 33 against 16, and inputHz is exactly half: 36705882 / 2 =
// 18352941.
inline constexpr ClockRow kClock304_12Bit = {
    {.multiplier = 13, .inputDivider = 1, .out0Divider = 12, .out1Divider = 7,
     .out2Divider = 33, .out3Divider = 13, .out4Divider = 13, .out5Divider = 13}, 18352941};
inline constexpr ClockRow kClock304 = {
    {.multiplier = 13, .inputDivider = 1, .out0Divider = 12, .out1Divider = 7,
     .out2Divider = 16, .out3Divider = 13, .out4Divider = 13, .out5Divider = 13}, 36705882};
// Against kClock9, both inputDivider and inputHz are halved, from 4 to 8 and from 36 MHz to 18
// MHz, and out0Divider triples from 16 to 48.
inline constexpr ClockRow kClock9_12Bit = {{.multiplier = 3, .inputDivider = 8, .out0Divider = 48}, 18000000};
inline constexpr ClockRow kClock9 = {{.multiplier = 3, .inputDivider = 4, .out0Divider = 16}, 36000000};
// kClock201 and kClock200 differ only in out4Divider and out5Divider.
inline constexpr ClockRow kClock201 = {
    {.multiplier = 18, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
     .out2Divider = 18, .out3Divider = 16, .out4Divider = 4, .out5Divider = 27}, 36000000};
inline constexpr ClockRow kClock200 = {
    {.multiplier = 18, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
     .out2Divider = 18, .out3Divider = 16, .out4Divider = 36, .out5Divider = 36}, 36000000};
inline constexpr ClockRow kClock204 = {
    {.multiplier = 18, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
     .out2Divider = 40, .out3Divider = 16, .out4Divider = 20, .out5Divider = 27}, 16200000};
// The slow input clocks of the long exposures (codes 13 and 36).
inline constexpr ClockRow kSlowClock102 = {
    {.multiplier = 12, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
     .out2Divider = 5, .out3Divider = 78, .out4Divider = 6, .out5Divider = 3}, 4000000};
// Sets only three fields, like the other three-field rows kClock108, kClock9 and kSlowClock9.
inline constexpr ClockRow kSlowClock108 = {{.multiplier = 1, .inputDivider = 6, .out0Divider = 128}, 4333333};
inline constexpr ClockRow kSlowClock4 = {
    {.multiplier = 12, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
     .out2Divider = 6, .out3Divider = 72, .out4Divider = 6, .out5Divider = 12}, 4000000};
inline constexpr ClockRow kSlowClock304 = {
    {.multiplier = 5, .inputDivider = 1, .out0Divider = 5, .out1Divider = 3,
     .out2Divider = 71, .out3Divider = 12, .out4Divider = 12, .out5Divider = 12}, 4000000};
inline constexpr ClockRow kSlowClock9 = {{.multiplier = 1, .inputDivider = 12, .out0Divider = 128}, 4000000};

// ---- frame-speed rules ----
// How one frame speed scales the line length L and frame length F that InitSensor
// chose: F := even(F x fMul / fDiv) when fDiv is set, L := L / lDiv, the frame-rate
// select value, the lane list (1..3, 0 none) and whether L is raised to 1000.
struct SpeedRule {
  // With a set fDiv, F becomes the even value of F x fMul / fDiv; for example, 30 and 10 turn an F
  // of 1000 into 3000.
  uint8_t fMul;     // 0: F unchanged
  uint8_t fDiv;
  // Divides L; for example, an lDiv of 4 turns an L of 2000 into 500.
  uint8_t lDiv;     // 1: L unchanged
  // Across every row of kSpeedRules, select 2 goes with an lDiv of 1, select 1 with 2 and select 0
  // with 4.
  uint8_t select;   // register 0x3009
  // Zero in every group except the three multi-channel ones. kMulti34 uses lane list 1 for all
  // three speeds.
  uint8_t laneList;
  bool lineAtLeast1000;
};
// The enumerators follow the row order of kSpeedRules, so the enum and the table must be reordered
// together.
enum class SpeedGroup : uint8_t {
  kUsbFast12,   // models 102, 105, 108 with 12-bit media
  kUsbFast,     // models 102, 105, 108, other media
  kGige12,      // models 201, 205 with 12-bit media
  kGige,        // models 201, 205, other media
  kGige200,     // models 200, 202
  kUsbSlow,     // models 4, 5, 304, 9
  kMulti1,      // models 106, 204, one channel
  kMulti2,      // two channels
  kMulti34,     // three or four channels
};
// Indexed as [group][speed list - 1]. For example, kGige200 with speed list 2 scales an F of 1000
// by 30/20 to 1500, leaves L unchanged, selects 2 and uses no lane list.
inline constexpr SpeedRule kSpeedRules[9][3] = {
    /* kUsbFast12 */ {{.fMul = 30, .fDiv = 10, .lDiv = 1, .select = 2, .laneList = 0, .lineAtLeast1000 = false},
                      {.fMul = 0, .fDiv = 0, .lDiv = 1, .select = 2, .laneList = 0, .lineAtLeast1000 = false},
                      {.fMul = 0, .fDiv = 0, .lDiv = 2, .select = 1, .laneList = 0, .lineAtLeast1000 = false}},
    /* kUsbFast */ {{.fMul = 0, .fDiv = 0, .lDiv = 1, .select = 2, .laneList = 0, .lineAtLeast1000 = true},
                    {.fMul = 0, .fDiv = 0, .lDiv = 2, .select = 1, .laneList = 0, .lineAtLeast1000 = true},
                    {.fMul = 0, .fDiv = 0, .lDiv = 4, .select = 0, .laneList = 0, .lineAtLeast1000 = true}},
    /* kGige12 */ {{.fMul = 30, .fDiv = 15, .lDiv = 1, .select = 2, .laneList = 0, .lineAtLeast1000 = false},
                   {.fMul = 0, .fDiv = 0, .lDiv = 1, .select = 2, .laneList = 0, .lineAtLeast1000 = false},
                   {.fMul = 0, .fDiv = 0, .lDiv = 1, .select = 2, .laneList = 0, .lineAtLeast1000 = false}},
    /* kGige */ {{.fMul = 30, .fDiv = 15, .lDiv = 1, .select = 2, .laneList = 0, .lineAtLeast1000 = true},
                 {.fMul = 0, .fDiv = 0, .lDiv = 1, .select = 2, .laneList = 0, .lineAtLeast1000 = true},
                 {.fMul = 60, .fDiv = 57, .lDiv = 2, .select = 1, .laneList = 0, .lineAtLeast1000 = true}},
    /* kGige200 */ {{.fMul = 30, .fDiv = 10, .lDiv = 1, .select = 2, .laneList = 0, .lineAtLeast1000 = false},
                    {.fMul = 30, .fDiv = 20, .lDiv = 1, .select = 2, .laneList = 0, .lineAtLeast1000 = false},
                    {.fMul = 1, .fDiv = 1, .lDiv = 1, .select = 2, .laneList = 0, .lineAtLeast1000 = true}},
    /* kUsbSlow */ {{.fMul = 30, .fDiv = 5, .lDiv = 1, .select = 2, .laneList = 0, .lineAtLeast1000 = false},
                    {.fMul = 30, .fDiv = 10, .lDiv = 1, .select = 2, .laneList = 0, .lineAtLeast1000 = false},
                    {.fMul = 30, .fDiv = 23, .lDiv = 1, .select = 2, .laneList = 0, .lineAtLeast1000 = false}},
    /* kMulti1 */ {{.fMul = 0, .fDiv = 0, .lDiv = 1, .select = 2, .laneList = 1, .lineAtLeast1000 = true},
                   {.fMul = 0, .fDiv = 0, .lDiv = 2, .select = 1, .laneList = 2, .lineAtLeast1000 = true},
                   {.fMul = 0, .fDiv = 0, .lDiv = 4, .select = 0, .laneList = 3, .lineAtLeast1000 = true}},
    /* kMulti2 */ {{.fMul = 30, .fDiv = 15, .lDiv = 1, .select = 2, .laneList = 1, .lineAtLeast1000 = true},
                   {.fMul = 0, .fDiv = 0, .lDiv = 1, .select = 2, .laneList = 1, .lineAtLeast1000 = true},
                   {.fMul = 0, .fDiv = 0, .lDiv = 2, .select = 1, .laneList = 2, .lineAtLeast1000 = true}},
    /* kMulti34 */ {{.fMul = 30, .fDiv = 10, .lDiv = 1, .select = 2, .laneList = 1, .lineAtLeast1000 = false},
                    {.fMul = 30, .fDiv = 20, .lDiv = 1, .select = 2, .laneList = 1, .lineAtLeast1000 = false},
                    {.fMul = 1, .fDiv = 1, .lDiv = 1, .select = 2, .laneList = 1, .lineAtLeast1000 = true}},
};

}  // namespace imx290
