/*
 * Constant tables for the MT9P031 and AR0521/AR0522 drivers, keyed by camera model code. Each
 * reset recipe, model row and PLL row names the models it covers in a ModelSet; the two Generic
 * rows carry no models and sit outside the arrays. Register lists are address/value pairs, some
 * with RegPause entries between writes. In the AR052x PLL list, the multiplier entry holds 0 and
 * is paired with per-model multiplier constants. Static asserts pin list lengths and end
 * addresses, so editing a list means updating its assert.
 */
#pragma once
// Constant data of the MT9P031 and AR0521/AR0522 drivers: reset recipes, camera
// set-up by model, PLL rows and the fixed register lists.
#include <array>
#include <cstdint>

#include "sensors/aptina_family_base.h"
#include "sensors/tables/aptina_sequencer.h"

namespace mt9p031_family {

// ---- MT9P031 ----
inline constexpr uint8_t kMt9p031BusAddress = 0x90;
inline constexpr uint8_t kMt9p031BusMode = 0x21;  // one address byte, two data bytes

// Model 0 has a reset recipe but no row in kMt9p031Models. Model 205 shares the FPGA pulse with
// 200, 201 and 203 here, yet has its own set-up row below.
inline constexpr ResetRecipe kMt9p031Reset[] = {
    {.models = Models(100), .steps = {GpioPulse(28)}},
    {.models = Models(110), .steps = {GpioPulse(29)}},
    {.models = Models(1, 2, 3), .steps = {GpioPulse(23)}},
    {.models = Models(300, 301, 302),
     .steps = {GpioDirection(23), GpioLevel(23, 0), GpioDirection(71), GpioLevel(71, 0),
               ResetWait(10), GpioLevel(23, 1), GpioLevel(71, 1), ResetWait(10),
               GpioDirection(65), GpioLevel(65, 1)}},
    {.models = Models(305), .steps = {GpioPulse(23), GpioDirection(65), GpioLevel(65, 1)}},
    {.models = Models(0),
     .steps = {GpioDirection(66), GpioDirection(65), GpioLevel(66, 0), GpioLevel(65, 1),
               ResetWait(100), GpioLevel(66, 1)}},
    {.models = Models(200, 201, 203, 205), .steps = {FpgaPulse()}},
};

// Short alias so the model rows fit the data-format choice on one line.
inline constexpr DeviceSetup::Format kWithData = DeviceSetup::Format::kWithDataBits;
// Pairs a model set with its vertical blanking and camera set-up. Horizontal blanking is not per
// row; it is the single kMt9p031HorizontalBlanking value.
struct Mt9p031ModelRow {
  ModelSet models = {};
  uint32_t verticalBlanking = 0;  // lines
  DeviceSetup setup = {};
};
// The union of these sets is exactly the 13 models of kMt9p031KnownModels. Rows 110 and 205 set no
// clock and no wait, only the format bits and trigger-off. Every row uses format bits 0x4C.
inline constexpr Mt9p031ModelRow kMt9p031Models[] = {
    {.models = Models(1, 2, 3), .verticalBlanking = 2,
     .setup = {.setClock = true, .clock = {.multiplier = 26, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
                                           .out2Divider = 13, .out3Divider = 26, .out4Divider = 13, .out5Divider = 13},
      .waitMs = 10,
               .format = kWithData, .formatBits = 0x4C, .triggerOff = true}},
    {.models = Models(100), .verticalBlanking = 10,
     .setup = {.setClock = true, .clock = {.multiplier = 24, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
                                           .out2Divider = 13, .out3Divider = 26, .out4Divider = 13, .out5Divider = 6},
      .waitMs = 10,
               .format = kWithData, .formatBits = 0x4C, .triggerOff = true}},
    {.models = Models(110), .verticalBlanking = 10,
     .setup = {.format = kWithData, .formatBits = 0x4C, .triggerOff = true}},
    {.models = Models(300, 301, 302, 305), .verticalBlanking = 2,
     .setup = {.setClock = true, .clock = {.multiplier = 12, .inputDivider = 1, .out0Divider = 11, .out1Divider = 8,
                                           .out2Divider = 23, .out3Divider = 23, .out4Divider = 23, .out5Divider = 23},
      .waitMs = 10,
               .format = kWithData, .formatBits = 0x4C, .triggerOff = true}},
    {.models = Models(200, 201, 203), .verticalBlanking = 2,
     .setup = {.setClock = true, .clock = {.multiplier = 18, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
                                           .out2Divider = 27, .out3Divider = 12, .out4Divider = 27, .out5Divider = 27},
      .waitMs = 10,
               .format = kWithData, .formatBits = 0x4C, .triggerOff = true}},
    {.models = Models(205), .verticalBlanking = 2,
     .setup = {.format = kWithData, .formatBits = 0x4C, .triggerOff = true}},
};
// Has no model set. It differs from the listed rows: blanking 10 with only line67Low set, and no
// format or trigger-off request.
inline constexpr Mt9p031ModelRow kMt9p031Generic = {.verticalBlanking = 10, .setup = {.line67Low = true}};
// One value shared by every model, listed or generic.
inline constexpr uint32_t kMt9p031HorizontalBlanking = 300;

// The models whose camera takes the data-format, trigger and soft-trigger calls.
inline constexpr ModelSet kMt9p031KnownModels =
    Models(1, 2, 3, 100, 110, 200, 201, 203, 205, 300, 301, 302, 305);

// PLL multiplier, and pixel clock and output divider by speed index.
struct Mt9p031PllRow {
  // Models 110 and 205 share a PLL row here although they have separate set-up rows.
  ModelSet models = {};
  uint16_t multiplier = 0;
  // Indexed by speed index 0 to 2. For example, model 100 at index 1 gives 48000000 Hz with output
  // divider 5.
  uint32_t clockHz[3] = {};
  // Same index as clockHz.
  uint16_t outputDivider[3] = {};
};
inline constexpr Mt9p031PllRow kMt9p031Pll[] = {
    {.models = Models(100, 110, 200, 201, 203, 205), .multiplier = 24,
     .clockHz = {24000000, 48000000, 96000000}, .outputDivider = {11, 5, 2}},
    {.models = Models(1, 2, 3, 300, 301, 302, 305), .multiplier = 20,
     .clockHz = {12000000, 24000000, 48000000}, .outputDivider = {19, 9, 4}},
};
// Has no model set. Model 0 appears in neither PLL row.
inline constexpr Mt9p031PllRow kMt9p031PllGeneric = {
    .multiplier = 20, .clockHz = {15000000, 20000000, 40000000}, .outputDivider = {15, 11, 5}};

inline constexpr RegisterEntry kMt9p031Analog[] = {
    {0x29, 0x0481}, {0x3E, 0x0087}, {0x3F, 0x0007}, {0x41, 0x0003}, {0x42, 0x0003},
    {0x43, 0x0003}, {0x4F, 0x0014}, {0x48, 0x0018}, {0x5D, 0x2D13}, {0x5E, 0x41FF},
    {0x5F, 0x1C16}, {0x57, 0x0007}, {0x70, 0x005C}, {0x71, 0x5B00}, {0x72, 0x5900},
    {0x73, 0x0200}, {0x74, 0x0200}, {0x75, 0x2800}, {0x76, 0x3E29}, {0x77, 0x3E29},
    {0x78, 0x583F}, {0x79, 0x5B00}, {0x7A, 0x5A00}, {0x7B, 0x5900}, {0x7C, 0x5900},
    {0x7E, 0x5900}, {0x7F, 0x5900}, {0x07, 0x1F82}, {0x1E, 0x4006}, {0x0B, 0x0001},
};
// The count must change with any added or removed entry. This list writes 0x07 as 0x1F82, StartA
// writes it as 0x1F80, and StartB writes it as 0x1F83.
static_assert(std::size(kMt9p031Analog) == 30);
// Sets 0x0D to 1; kMt9p031StartB clears it again before the last 0x07 write.
inline constexpr RegisterEntry kMt9p031StartA[] = {{0x07, 0x1F80}, {0x0D, 1}};
// The 100 pause separates clearing 0x0D from the final 0x07 write.
inline constexpr RegisterEntry kMt9p031StartB[] = {{0x0D, 0}, RegPause(100), {0x07, 0x1F83}};

// ---- AR0521 / AR0522 ----
inline constexpr uint8_t kAr052xBusAddress = 0x6C;
inline constexpr uint8_t kAr052xBusMode = 0x22;  // two address bytes, two data bytes

// Only the two model codes below, 9 and 201, have reset recipes.
inline constexpr ResetRecipe kAr052xReset[] = {
    {.models = Models(9), .steps = {GpioPulse(23)}},
    {.models = Models(201), .steps = {FpgaPulse()}},
};
// A single clock setting; no clock row exists for the USB model code.
inline constexpr SensorClockSetting kAr052xGigeClock = {
    .multiplier = 18, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
    .out2Divider = 24, .out3Divider = 12, .out4Divider = 4, .out5Divider = 27};
inline constexpr DeviceModelCode kAr052xGigeModel = 201;
inline constexpr DeviceModelCode kAr052xUsbModel = 9;
// Input clocks in Hz, one per model code above.
inline constexpr uint32_t kAr052xGigeInputClock = 74250000;
inline constexpr uint32_t kAr052xUsbInputClock = 27000000;
inline constexpr uint32_t kAr052xLineLength = 8000;  // timing line length in clocks
inline constexpr uint32_t kAr052xFrameLength = 2346;  // full frame in lines

// PLL: 0x0306 (multiplier) differs by model; the multiplier the timing uses beside it.
inline constexpr RegisterEntry kAr052xPllList[] = {
    {0x0304, 0x0303}, {0x0306, 0x0000}, {0x0302, 0x0001}, {0x030A, 0x0001},
    {0x0300, 0x0006}, {0x0308, 0x000C}, {0x3016, 0x0111},
};
// Index of the {0x0306, 0x0000} entry in kAr052xPllList. Reordering that list must keep this index
// pointing at it.
inline constexpr size_t kAr052xPllMultiplierIndex = 1;
// Each model has its own multiplier register and value: 0x7059 with 112, or 0x3227 with 50.
inline constexpr uint16_t kAr052xGigeMultiplierReg = 0x7059;
inline constexpr uint16_t kAr052xUsbMultiplierReg = 0x3227;
inline constexpr uint32_t kAr052xGigeMultiplier = 112;
inline constexpr uint32_t kAr052xUsbMultiplier = 50;

// Sequencer program, one word per register from 0x3D00 to 0x3EB4: the words are
// placeholders of the sensor maker's recommended program; only the length, the first
// five words and the last five (zero) words are fixed here.
inline constexpr auto kAr052xSequencer = aptina_tables::AddressRun(
    0x3D00, aptina_tables::ProgramWords<219>({0x043E, 0x4760, 0xFFFF, 0xFFFF, 0x8000},
                                             {0x0000, 0x0000, 0x0000, 0x0000, 0x0000}, 0x0000));
// With 219 words ending at 0x3EB4, addresses step by two: 0x3D00 + 2 × 218 = 0x3EB4. A different
// word count fails this assert.
static_assert(kAr052xSequencer.back().mAddress == 0x3EB4);

// Starts at 0x3EB6, the address right after the sequencer's last word.
inline constexpr RegisterEntry kAr052xAnalog[] = {
    {0x3EB6, 0x004C}, {0x3EBA, 0xAAAA}, {0x3EBC, 0x0086}, {0x3EC0, 0x1E00}, {0x3EC2, 0x100B},
    {0x3EC4, 0x3300}, {0x3EC6, 0xEA44}, {0x3EC8, 0x6F6F}, {0x3ECA, 0x2F4A}, {0x3ECC, 0x0506},
    {0x3ECE, 0x203B}, {0x3ED0, 0x13F0}, {0x3ED2, 0x9A3D}, {0x3ED4, 0x862F}, {0x3ED6, 0x4081},
    {0x3ED8, 0x4003}, {0x3EDA, 0x9A80}, {0x3EDC, 0xC000}, {0x3EDE, 0xC303}, {0x3426, 0x1600},
    {0x342A, 0x0038}, {0x3F3E, 0x0001}, {0x341A, 0x6051}, {0x3420, 0x6051},
};
// The count must change with any added or removed entry.
static_assert(std::size(kAr052xAnalog) == 24);
// Writes the 0x31B0 to 0x31BC registers, plus 0x0112.
inline constexpr RegisterEntry kAr052xInterfaceTiming[] = {
    {0x31B0, 0x0058}, {0x31B2, 0x002C}, {0x31B4, 0x23D2}, {0x31B6, 0x13E9},
    {0x31B8, 0x2413}, {0x31BA, 0x1C68}, {0x31BC, 0x860B}, {0x0112, 0x0C0C},
};
// Writes 0x30B0 and the same 0x31B0 to 0x31BC registers as kAr052xInterfaceTiming, with other
// values. Whichever list is written later leaves its values in place.
inline constexpr RegisterEntry kAr052xLaneTiming[] = {
    {0x30B0, 0x0028}, {0x31B0, 0x005A}, {0x31B2, 0x002E}, {0x31B4, 0x2633},
    {0x31B6, 0x210E}, {0x31B8, 0x20C7}, {0x31BA, 0x0105}, {0x31BC, 0x0004},
};
// The full-frame mode: window 4..2603 x 4..1955, output 2600 x 1952.
inline constexpr RegisterEntry kAr052xFullFrame[] = {
    {0x3004, 0x0004}, {0x3008, 0x0A2B}, {0x3002, 0x0004}, {0x3006, 0x07A3},
    {0x034C, 0x0A28}, {0x034E, 0x07A0}, {0x300C, 0x1178}, {0x300A, 0x092A},
    {0x3040, 0x0041}, {0x317A, 0x416E}, {0x3F3C, 0x0003}, {0x301E, 0x00A8},
};
// Three plain writes with no pauses.
inline constexpr RegisterEntry kAr052xFinish[] = {{0x30EE, 0x1136}, {0x3F2C, 0x442E}, {0x3120, 0x0001}};

}  // namespace mt9p031_family
