/*
 * Each row pairs a ModelSet with per-model data. The AR0234 clock lists are fixed register
 * sequences that a ClockRow completes: its multiplierRegister fills the 0x3030 entry, and its m,
 * p, s and inputHz give the pixel clock that the timing uses. The p and s values agree with each
 * list's 0x302E and 0x3038 entries: 9 and 2 for the serial list, 6 and 4 for the multi-channel
 * list, 3 and 1 for the parallel list. kMultiChannelClock is indexed by channel count minus 2, and
 * its rows give 30.15 MHz, 29.7 MHz and 22.5 MHz. The AR0135 part is simpler, with one set-up,
 * fixed timing numbers and a gain scan that ends in a separate floor row.
 */
#pragma once
// Constant data of the AR0234 and AR0135 drivers: reset recipes, camera set-up by
// model, the AR0234 clock lists and clock rows, and the fixed register lists.
#include <cstdint>
#include <iterator>

#include "sensors/aptina_family_base.h"

namespace ar0234_family {

// The same address and bus mode as the AR0130 family.
inline constexpr uint8_t kBusAddress = 0x20;
inline constexpr uint8_t kBusMode = 0x22;  // two address bytes, two data bytes

// The model 305 recipe drives GPIO 65 low at the end, after the release. The AR0130 300-series
// recipe instead drives it low first.
inline constexpr ResetRecipe kAr0234Reset[] = {
    {.models = Models(100, 106), .steps = {GpioPulse(28)}},
    {.models = Models(110), .steps = {GpioPulse(29)}},
    {.models = Models(9), .steps = {GpioPulse(23)}},
    {.models = Models(305),
     .steps = {GpioDirection(23), GpioLevel(23, 0), GpioDirection(71), GpioLevel(71, 0),
               ResetWait(10), GpioLevel(23, 1), GpioLevel(71, 1), ResetWait(10),
               GpioDirection(65), GpioLevel(65, 0)}},
    {.models = Models(201, 205), .steps = {FpgaPulse()}},
};

// Each of the two AR0135 models, 110 and 205, has its own row here, beside the shared USB2 recipe.
inline constexpr ResetRecipe kAr0135Reset[] = {
    {.models = Models(110), .steps = {GpioPulse(29)}},
    kUsb2CameraReset,
    {.models = Models(205), .steps = {FpgaPulse()}},
};

// ---- camera set-up by model ----
inline constexpr DeviceSetup::Format kWithData = DeviceSetup::Format::kWithDataBits;

struct Ar0234ModelRow {
  ModelSet models = {};
  // True on exactly the rows whose models make up kAr0234SerialModels.
  bool serialOutput = false;  // the MIPI-fed models: format extra bits 4
  // formatBits is 0x44 on the serial rows and 0x0C on the parallel rows 305 and 9.
  DeviceSetup setup = {};     // format word also carries the bit-depth bits
};
// Models 110 and 205 set no clock here. The model 9 row alone uses inputDivider 2.
inline constexpr Ar0234ModelRow kAr0234Models[] = {
    {.models = Models(100, 106), .serialOutput = true,
     .setup = {.setClock = true, .clock = {.multiplier = 27, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
                                           .out2Divider = 8, .out3Divider = 26, .out4Divider = 13, .out5Divider = 6},
      .waitMs = 20,
               .format = kWithData, .formatBits = 0x44, .triggerOff = true}},
    {.models = Models(110, 205), .serialOutput = true,
     .setup = {.format = kWithData, .formatBits = 0x44, .triggerOff = true}},
    {.models = Models(201), .serialOutput = true,
     .setup = {.setClock = true, .clock = {.multiplier = 18, .inputDivider = 1, .out0Divider = 1, .out1Divider = 1,
                                           .out2Divider = 24, .out3Divider = 12, .out4Divider = 4, .out5Divider = 27},
      .waitMs = 10,
               .format = kWithData, .formatBits = 0x44, .triggerOff = true}},
    {.models = Models(305),
     .setup = {.setClock = true, .clock = {.multiplier = 12, .inputDivider = 1, .out0Divider = 11, .out1Divider = 7,
                                           .out2Divider = 23, .out3Divider = 23, .out4Divider = 23, .out5Divider = 23},
      .waitMs = 10,
               .format = kWithData, .formatBits = 0x0C, .triggerOff = true}},
    {.models = Models(9),
     .setup = {.setClock = true, .clock = {.multiplier = 1, .inputDivider = 2, .out0Divider = 32, .out1Divider = 7,
                                           .out2Divider = 23, .out3Divider = 23, .out4Divider = 23, .out5Divider = 23},
      .waitMs = 10,
               .format = kWithData, .formatBits = 0x0C, .triggerOff = true}},
};
inline constexpr ModelSet kAr0234SerialModels = Models(100, 106, 110, 201, 205);
inline constexpr ModelSet kAr0234ParallelModels = Models(305, 9);
// The union of the serial and parallel sets, so every listed AR0234 model accepts a trigger.
inline constexpr ModelSet kAr0234TriggerModels = Models(100, 106, 110, 201, 205, 305, 9);
// The camera that merges up to four sensors' outputs side by side.
inline constexpr DeviceModelCode kAr0234MultiChannelModel = 106;
// The FPGA register that holds the channel mask of the merging model 106.
inline constexpr uint16_t kChannelMaskFpgaRegister = 40;

inline constexpr ModelSet kAr0135Models = Models(110, 205);
// One set-up serves both AR0135 models. It uses the 0x0C format bits of the AR0234 parallel rows.
inline constexpr DeviceSetup kAr0135Setup = {.format = kWithData, .formatBits = 0x0C, .triggerOff = true};

// ---- AR0234 clock lists ----
// The PLL multiplier register (0x3030) is the only entry that changes between the rows
// using one list; kMultiplierIndex is its position.
inline constexpr size_t kMultiplierIndex = 1;
// 15 entries. The 0x3030 entry at kMultiplierIndex takes ClockRow::multiplierRegister. Its 0x302E
// value of 9 and 0x3038 value of 2 equal p and s in kGigeClock and kUsbSingleClock.
inline constexpr RegisterEntry kSerialClockList[] = {
    {0x31AE, 0x0204}, {0x3030, 0x0000}, {0x302E, 9},      {0x302C, 2},      {0x302A, 5},
    {0x3038, 2},      {0x3036, 10},     {0x31B0, 0x0069}, {0x31B2, 0x004E}, {0x31B4, 0x4207},
    {0x31B6, 0x21D2}, {0x31B8, 0x704A}, {0x31BA, 0x0289}, {0x31BC, 0x8B87}, {0x31D0, 0},
};
// The same registers in the same order as kSerialClockList, so kMultiplierIndex holds here as
// well. It differs in 0x302E (6), 0x302C (4), 0x3038 (4) and the 0x31B0 to 0x31BC values.
inline constexpr RegisterEntry kMultiChannelClockList[] = {
    {0x31AE, 0x0204}, {0x3030, 0x0000}, {0x302E, 6},      {0x302C, 4},      {0x302A, 5},
    {0x3038, 4},      {0x3036, 10},     {0x31B0, 0x002F}, {0x31B2, 0x002C}, {0x31B4, 0x1144},
    {0x31B6, 0x00C7}, {0x31B8, 0x3047}, {0x31BA, 0x0103}, {0x31BC, 0x8583}, {0x31D0, 0},
};
// 0x302E (pre-divider) is the entry after the multiplier.
inline constexpr RegisterEntry kParallelClockList[] = {
    {0x3030, 0x0000}, {0x302E, 3},      {0x302C, 1},      {0x302A, 5}, {0x3038, 1},
    {0x3036, 10},     {0x30B0, 0x0028}, {0x31AE, 0x0200}, {0x31D0, 0},
};
// In the parallel list, 0x3030 comes first, not second as in the serial lists.
inline constexpr size_t kParallelMultiplierIndex = 0;
// The entry holding 3, which is p in kParallel8BitClock.
inline constexpr size_t kParallelPreDividerIndex = 1;

// The numbers the timing uses for a clock list: pixel clock = M x F / P / S / 5.
struct ClockRow {
  uint16_t multiplierRegister = 0;  // value written to 0x3030
  // Example for kGigeClock: 128 × 27 MHz / 9 / 2 / 5 = 38.4 MHz.
  uint32_t m = 0, p = 0, s = 0;
  // 27 MHz on the serial rows and 24 MHz on the parallel 8-bit row.
  uint32_t inputHz = 0;
};
// Used by kGigeClockModels, that is models 201 and 205.
inline constexpr ClockRow kGigeClock = {.multiplierRegister = 0x008A, .m = 128, .p = 9, .s = 2, .inputHz = 27000000};
// 232 × 27 MHz / 9 / 2 / 5 = 69.6 MHz.
inline constexpr ClockRow kUsbSingleClock = {.multiplierRegister = 0x00E8, .m = 232, .p = 9, .s = 2, .inputHz = 27000000};
// By channel count 2, 3, 4 on the merging cameras.
inline constexpr ClockRow kMultiChannelClock[] = {
    {.multiplierRegister = 0x0084, .m = 134, .p = 6, .s = 4, .inputHz = 27000000},
    {.multiplierRegister = 0x0084, .m = 132, .p = 6, .s = 4, .inputHz = 27000000},
    {.multiplierRegister = 0x0064, .m = 100, .p = 6, .s = 4, .inputHz = 27000000},
};
// 18 × 24 MHz / 3 / 1 / 5 = 28.8 MHz.
inline constexpr ClockRow kParallel8BitClock = {.multiplierRegister = 0x0012, .m = 18, .p = 3, .s = 1, .inputHz = 24000000};
// 12-bit parallel output: the multiplier follows the sensor width (72960 / width).
inline constexpr uint32_t kParallel12BitMultiplierNumerator = 72960;
// With a width of 1280 the quotient is 72960 / 1280 = 57. With 1920 it is 38.
inline constexpr uint32_t kParallel12BitMinWidth = 1280;
// Differs from the 3 held in kParallelClockList's pre-divider entry.
inline constexpr uint32_t kParallel12BitPreDivider = 4;
// Both models are also in kAr0234SerialModels.
inline constexpr ModelSet kGigeClockModels = Models(201, 205);
inline constexpr uint32_t kMinTimingLineLength = 2448;

// ---- AR0234 fixed register lists ----
inline constexpr RegisterEntry kAr0234ResetList[] = {
    {0x301A, 0x00D9}, RegPause(100), {0x3F4C, 0x121F}, {0x3F4E, 0x121F},
    {0x3F50, 0x0B81}, {0x31E0, 0x0003}, {0x31E0, 0x0003}, {0x31AC, 0x0A0A},
};
// Uses the same 0x3088 select and 0x3086 data pair as the AR0130 and AR0134 sequencer loads, with
// a single word, then writes 0x3028 := 0.
inline constexpr RegisterEntry kAr0234ParallelSequencer[] = {{0x3088, 0x81C6}, {0x3086, 0x3D02}, {0x3028, 0}};
// Its 0x30BA value is written again in kAr0234AnalogList.
inline constexpr RegisterEntry kAr0234ReadoutList[] = {
    {0x3044, 0x0410}, {0x3094, 0x03D4}, {0x3096, 0x0480}, {0x30BA, 0x7602}, {0x30FE, 0x002A},
};
// Several registers are written more than once, such as 0x3ECC with two values, 0x3ED2 and 0x3EEE
// with two values each, and 0x3EE8 three times. Writes apply in order and the last value stays, so
// reordering entries changes the result.
inline constexpr RegisterEntry kAr0234AnalogList[] = {
    {0x31DE, 0x0410}, {0x3ED6, 0x1435}, {0x3ED8, 0x9865}, {0x3EDA, 0x7698}, {0x3EDC, 0x99FF},
    {0x3EE2, 0xBB88}, {0x3EE4, 0x8836}, {0x3EF0, 0x1CF0}, {0x3EF2, 0x0000}, {0x3EF8, 0x6166},
    {0x3EFA, 0x3333}, {0x3EFC, 0x6634}, {0x3276, 0x05DC}, {0x3F00, 0x9D05}, {0x3ED2, 0xFA86},
    {0x3EEE, 0xA4FE}, {0x30BA, 0x7602}, {0x3180, 0xC24F}, {0x3ECC, 0x6E42}, {0x3ECC, 0x0E42},
    {0x3EEC, 0x0C0C}, {0x3EE8, 0xAAE4}, {0x3EE6, 0x3363}, {0x3EE6, 0x3363}, {0x3EE8, 0xAAE4},
    {0x3EE8, 0xAAE4}, {0x3102, 0x5000}, {0x3060, 0x000D}, {0x3ED0, 0xFF44}, {0x3ED2, 0xAA86},
    {0x3ED4, 0x031F}, {0x3EEE, 0xA4AA},
};
// Pins the count so that an accidental edit to the list stops the build.
static_assert(std::size(kAr0234AnalogList) == 32);
// The same single write that appears inside kAr0234AnalogList.
inline constexpr RegisterEntry kAr0234GainList[] = {{0x3060, 0x000D}};

// ---- AR0135 fixed register lists ----
inline constexpr RegisterEntry kAr0135ResetList[] = {{0x301A, 0x00D9}, RegPause(10), {0x301A, 0x10D8}};
// Ends with RegPause(100), so anything written after this list follows the wait.
inline constexpr RegisterEntry kAr0135PllList[] = {
    {0x302C, 1}, {0x302A, 8}, {0x302E, 2}, {0x3030, 0x2C}, {0x30B0, 0x0080}, RegPause(100),
};
inline constexpr RegisterEntry kAr0135ModeList[] = {{0x3064, 0x1802}, {0x3028, 0x0010}, {0x3046, 0x0100}};
// Writes 100 to 0x3012, then 0x0028 to 0x305E.
inline constexpr RegisterEntry kAr0135ExposureList[] = {{0x3012, 100}, {0x305E, 0x0028}};
// The same 74.25 MHz as the AR0134 full-speed clock for models 100 and 200 to 205.
inline constexpr uint32_t kAr0135PixelClock = 74250000;
inline constexpr uint32_t kAr0135LineLength = 1388;
inline constexpr uint32_t kAr0135FrameLength = 997;

// AR0135 analog gain steps: coarse gain in register 0x30B0 bits 4-5.
struct Ar0135GainStep {
  // Signed, unlike the unsigned atLeast of the AR0130 gain steps.
  int32_t atLeast;
  int32_t reported;
  uint16_t coarse;
};
// Descending, with no fine flag. Example: a request of 3000 skips 8000 and 4000 and stops at 2000,
// giving coarse 0x10.
inline constexpr Ar0135GainStep kAr0135GainSteps[] = {
    {8000, 8000, 0x30}, {4000, 4000, 0x20}, {2000, 2000, 0x10}, {1250, 1250, 0x00},
};
// Kept outside the array because no row there has a threshold of 0. Any request below 1250 falls
// through to here and reports 1000 with coarse 0.
inline constexpr Ar0135GainStep kAr0135GainFloor = {0, 1000, 0x00};

}  // namespace ar0234_family
