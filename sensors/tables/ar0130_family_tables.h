/*
 * Each table row pairs a ModelSet with per-model data. A camera model code is looked up separately
 * in the reset, set-up and PLL tables and in the trigger set, so adding a model means adding it to
 * every table that should cover it. The Generic rows carry no model set. The fixed register lists
 * are built at compile time with the aptina_tables builders, and static_asserts pin the joined
 * list lengths, so changing a program's length or the analog list stops the build until the
 * expected count is updated. The gain steps run from highest to lowest, so a front-to-back scan
 * stops at the step a request snaps to.
 */
#pragma once
// Constant data of the AR0130, AR0144 and AR0134 drivers: reset recipes, camera
// set-up by model, PLL rows and the fixed register lists.
#include <array>
#include <cstdint>

#include "sensors/aptina_family_base.h"
#include "sensors/tables/aptina_sequencer.h"

namespace ar0130_family {

// Shared by all three sensors in this file. The AR0234 tables use the same value.
inline constexpr uint8_t kBusAddress = 0x20;
// The two-byte address form is needed because the register addresses used here, such as 0x301A or
// 0x3EDA, do not fit in one byte.
inline constexpr uint8_t kBusMode = 0x22;  // two address bytes, two data bytes

// ---- reset recipes ----
inline constexpr ResetRecipe kAr0130Reset[] = {
    {.models = Models(100), .steps = {GpioPulse(28)}},
    {.models = Models(1, 2, 3, 9), .steps = {GpioPulse(23)}},
    {.models = Models(300, 301, 302, 303, 305),
     .steps = {GpioDirection(65), GpioLevel(65, 0), GpioDirection(23), GpioLevel(23, 0),
               GpioDirection(71), GpioLevel(71, 0), ResetWait(10), GpioLevel(23, 1),
               GpioLevel(71, 1), ResetWait(10)}},
    {.models = Models(0),
     .steps = {GpioDirection(66), GpioDirection(65), GpioLevel(66, 0), GpioLevel(65, 0),
               ResetWait(100), GpioLevel(66, 1), ResetWait(10)}},
    {.models = Models(200, 201, 203, 205), .steps = {FpgaPulse()}},
};

// Only model 201 has an AR0144 recipe, and it is the model named by kAr0144Model below.
inline constexpr ResetRecipe kAr0144Reset[] = {
    {.models = Models(201), .steps = {FpgaPulse()}},
};

// Differs from the AR0130 recipes in two ways: model 9 is absent from the GPIO 23 row, and the
// shared kUsb2CameraReset recipe takes the place of the explicit 300-series GPIO sequence.
inline constexpr ResetRecipe kAr0134Reset[] = {
    {.models = Models(100), .steps = {GpioPulse(28)}},
    {.models = Models(1, 2, 3), .steps = {GpioPulse(23)}},
    kUsb2CameraReset,
    {.models = Models(0),
     .steps = {GpioDirection(66), GpioDirection(65), GpioLevel(66, 0), GpioLevel(65, 0),
               ResetWait(100), GpioLevel(66, 1), ResetWait(10)}},
    {.models = Models(200, 201, 203, 205), .steps = {FpgaPulse()}},
};

// ---- camera set-up by model ----
struct ModelRow {
  // The camera models this row applies to. Each model appears in at most one row of kAr0130Models
  // and at most one row of kAr0134Models.
  ModelSet models = {};
  // Ranges from 10 up to 400 across the AR0130 rows. Model 303 alone uses 200.
  uint32_t horizontalBlanking = 0;  // pixel clocks
  // Rows that leave fields out keep DeviceSetup's default member values. For example, the row for
  // models 9 and 300 to 305 sets only the format and trigger fields, so it gives no clock
  // settings.
  DeviceSetup setup = {};
};
// A short alias so that the model rows fit on fewer lines.
inline constexpr DeviceSetup::Format kWithData = DeviceSetup::Format::kWithDataBits;

// The clock rows for model 100 and models 1 to 3 differ only in the multiplier (24 against 26) and
// out5Divider (8 against 11). Model 303 is the only row that uses the fixed format with bits 0 and
// does not turn the trigger off.
inline constexpr ModelRow kAr0130Models[] = {
    {.models = Models(100), .horizontalBlanking = 10,
     .setup = {.setClock = true, .clock = {.multiplier = 24, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
                                           .out2Divider = 13, .out3Divider = 13, .out4Divider = 13, .out5Divider = 8},
      .waitMs = 20,
               .format = kWithData, .formatBits = 0x0C, .triggerOff = true}},
    {.models = Models(1, 2, 3), .horizontalBlanking = 20,
     .setup = {.setClock = true, .clock = {.multiplier = 26, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
                                           .out2Divider = 13, .out3Divider = 13, .out4Divider = 13, .out5Divider = 11},
      .waitMs = 20,
               .format = kWithData, .formatBits = 0x0C, .triggerOff = true}},
    {.models = Models(9, 300, 301, 302, 305), .horizontalBlanking = 20,
     .setup = {.format = kWithData, .formatBits = 0x0C, .triggerOff = true}},
    {.models = Models(303), .horizontalBlanking = 200,
     .setup = {.format = DeviceSetup::Format::kFixed, .formatBits = 0}},
    {.models = Models(200, 201, 203), .horizontalBlanking = 10,
     .setup = {.setClock = true, .clock = {.multiplier = 24, .inputDivider = 1, .out0Divider = 3, .out1Divider = 3,
                                           .out2Divider = 18, .out3Divider = 16, .out4Divider = 36, .out5Divider = 36},
      .waitMs = 20,
               .format = kWithData, .formatBits = 0x0C, .triggerOff = true}},
    {.models = Models(205), .horizontalBlanking = 10,
     .setup = {.format = kWithData, .formatBits = 0x0C, .triggerOff = true}},
};
// Has an empty model set, unlike every listed row, and the widest blanking (400). Only line67Low
// is set in its DeviceSetup.
inline constexpr ModelRow kAr0130Generic = {.horizontalBlanking = 400, .setup = {.line67Low = true}};

// Blanking 10/10 on every listed model.
inline constexpr ModelRow kAr0134Models[] = {
    {.models = Models(1, 2, 3), .horizontalBlanking = 10,
     .setup = {.setClock = true, .clock = {.multiplier = 26, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
                                           .out2Divider = 13, .out3Divider = 13, .out4Divider = 13, .out5Divider = 11},
      .waitMs = 20,
               .format = kWithData, .formatBits = 0x0C, .triggerOff = true}},
    {.models = Models(100), .horizontalBlanking = 10,
     .setup = {.setClock = true, .clock = {.multiplier = 24, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
                                           .out2Divider = 13, .out3Divider = 13, .out4Divider = 13, .out5Divider = 8},
      .waitMs = 20,
               .format = kWithData, .formatBits = 0x0C, .triggerOff = true}},
    {.models = Models(200, 201, 203), .horizontalBlanking = 10,
     .setup = {.setClock = true, .clock = {.multiplier = 24, .inputDivider = 1, .out0Divider = 3, .out1Divider = 3,
                                           .out2Divider = 18, .out3Divider = 16, .out4Divider = 36, .out5Divider = 36},
      .waitMs = 10,
               .format = kWithData, .formatBits = 0x0C, .triggerOff = true}},
    {.models = Models(205), .horizontalBlanking = 10,
     .setup = {.format = kWithData, .formatBits = 0x0C, .triggerOff = true}},
    {.models = Models(300, 301, 302, 305), .horizontalBlanking = 10,
     .setup = {.setClock = true, .clock = {.multiplier = 12, .inputDivider = 1, .out0Divider = 11, .out1Divider = 8,
                                           .out2Divider = 11, .out3Divider = 23, .out4Divider = 23, .out5Divider = 23},
      .waitMs = 20,
               .format = kWithData, .formatBits = 0x0C, .triggerOff = true}},
};
// A bare DeviceSetup rather than a ModelRow, so unlike kAr0130Generic it carries no blanking
// value.
inline constexpr DeviceSetup kAr0134Generic = {.line67Low = true};

// Matches the AR0234 set-up clock for model 201 except for out0Divider and out1Divider, which are
// 2 here and 1 there.
inline constexpr SensorClockSetting kAr0144Clock = {
    .multiplier = 18, .inputDivider = 1, .out0Divider = 2, .out1Divider = 2,
    .out2Divider = 24, .out3Divider = 12, .out4Divider = 4, .out5Divider = 27};

// ---- PLL by model: multiplier and pre-divider; the pixel clock the timing uses ----
struct PllRow {
  ModelSet models = {};
  // PLL multiplier for the rows' models. For example, 99 for models 100, 200, 201 and 203.
  uint16_t multiplier = 0;
  // Pre-divider paired with the multiplier. For example, 8 with multiplier 99 and 4 with
  // multiplier 36 or 32.
  uint16_t preDivider = 0;
  // Every AR0130 row, generic included, uses 48 MHz, so on that sensor the chosen row changes only
  // the PLL register values. The AR0134 rows differ: 74.25 MHz and 54 MHz.
  uint32_t fullSpeedClockHz = 0;  // at speed index 2 (system divider 1)
};
// The same multiplier and pre-divider pairs as kAr0134Pll, though the model lists and clocks are
// not identical.
inline constexpr PllRow kAr0130Pll[] = {
    {.models = Models(100, 200, 201, 203), .multiplier = 99, .preDivider = 8, .fullSpeedClockHz = 48000000},
    {.models = Models(1, 2, 3, 9, 300, 301, 302, 305), .multiplier = 36, .preDivider = 4,
     .fullSpeedClockHz = 48000000},
};
// The same three values as kAr0134PllGeneric.
inline constexpr PllRow kAr0130PllGeneric = {.multiplier = 32, .preDivider = 4, .fullSpeedClockHz = 48000000};
// Unlike kAr0130Pll, model 205 is in the 99/8 row here.
inline constexpr PllRow kAr0134Pll[] = {
    {.models = Models(100, 200, 201, 203, 205), .multiplier = 99, .preDivider = 8,
     .fullSpeedClockHz = 74250000},
    {.models = Models(1, 2, 3, 300, 301, 302, 305), .multiplier = 36, .preDivider = 4,
     .fullSpeedClockHz = 54000000},
};
// Used when falling back to 48 MHz, the same pixel clock as all of the AR0130 rows.
inline constexpr PllRow kAr0134PllGeneric = {.multiplier = 32, .preDivider = 4, .fullSpeedClockHz = 48000000};

// ---- fixed register lists ----
using aptina_tables::Join;
using aptina_tables::ProgramWords;
using aptina_tables::SequencerLoad;
using aptina_tables::ToArray;

// Sequencer programs: the words are placeholders of the sensor maker's recommended
// programs; only the length and the first and last three words are fixed here.
inline constexpr auto kAr0130SequencerWords =
    ProgramWords<79>({0x0225, 0x5050, 0x2D26}, {0x0050, 0x2C2C, 0x2C2C}, 0x0000);
// 133 words, so the sequencer list built below has 133 + 1 = 134 entries.
inline constexpr auto kAr0134SequencerWords =
    ProgramWords<133>({0x3227, 0x0101, 0x0F25}, {0x2A27, 0x083F, 0x2C00}, 0x0000);

// 22 entries, one of them a RegPause(10) after the first six writes. Entries are written in order,
// so a later write sees the pause already done. The list ends with a 0x301A write.
inline constexpr RegisterEntry kAr0130AnalogSetup[] = {
    {0x309E, 0x0000}, {0x30E4, 0x6372}, {0x30E2, 0x7253}, {0x30E0, 0x5470}, {0x30E6, 0xC4CC},
    {0x30E8, 0x8050}, RegPause(10),     {0x3082, 0x0029}, {0x301E, 0x00C8}, {0x3EDA, 0x0F03},
    {0x3EDE, 0xC005}, {0x3ED8, 0x09EF}, {0x3EE2, 0xA46B}, {0x3EE0, 0x047D}, {0x3EDC, 0x0070},
    {0x3044, 0x0404}, {0x3EE6, 0x8303}, {0x3EE4, 0xD208}, {0x3ED6, 0x00BD}, {0x30B0, 0x1300},
    {0x30D4, 0xE007}, {0x301A, 0x10D8},
};
// The sequencer load and the analog set-up in one list.
inline constexpr auto kAr0130InitList =
    Join(SequencerLoad(0x3088, 0x8000, 0x3086, kAr0130SequencerWords), ToArray(kAr0130AnalogSetup));
// 1 load-select entry + 79 program words + 22 analog entries = 102. Changing any of them breaks
// the build until this count is updated.
static_assert(kAr0130InitList.size() == 102);

// Uses the same 0x3088 := 0x8000 select and 0x3086 data register as the AR0130 load, but is kept
// separate rather than joined with an analog list.
inline constexpr auto kAr0134SequencerList = SequencerLoad(0x3088, 0x8000, 0x3086, kAr0134SequencerWords);
// 1 select entry + 133 words = 134.
static_assert(kAr0134SequencerList.size() == 134);

// Writes 0x301A twice with a pause between. Keep this order: the second value must follow the
// first only after the wait.
inline constexpr RegisterEntry kAr0134ResetList[] = {{0x301A, 0x0001}, RegPause(10), {0x301A, 0x00D8}};
// Four single writes, each to a different register.
inline constexpr RegisterEntry kAr0134ModeList[] = {
    {0x3032, 0x0020}, {0x3064, 0x1802}, {0x3028, 0}, {0x3046, 0x0100}};

// Writes three registers from 0x3F4C in steps of 2. The AR0234 reset list writes these same
// registers with other values.
inline constexpr RegisterEntry kAr0144AnalogList[] = {
    {0x3F4C, 0x003F}, {0x3F4E, 0x0018}, {0x3F50, 0x17DF}};
// 0x30B0, then the even registers 0x31B0 to 0x31BC. This is the same 0x31B0 to 0x31BC run that the
// AR0234 serial clock lists fill.
inline constexpr RegisterEntry kAr0144InterfaceList[] = {
    {0x30B0, 0x0028}, {0x31B0, 0x005A}, {0x31B2, 0x002E}, {0x31B4, 0x2633},
    {0x31B6, 0x210E}, {0x31B8, 0x20C7}, {0x31BA, 0x0105}, {0x31BC, 0x0004},
};

// ---- models by operation ----
inline constexpr ModelSet kAr0130TriggerModels = Models(1, 2, 3, 9, 200, 201, 203, 205, 300, 301, 302, 305);
// Differs from the AR0130 set only in that it has model 100 and lacks model 9.
inline constexpr ModelSet kAr0134TriggerModels = Models(1, 2, 3, 100, 200, 201, 203, 205, 300, 301, 302, 305);
// Also the only AR0130 model-table row with the fixed format.
inline constexpr DeviceModelCode kAr0130DoubleWidthModel = 303;
// The same model as the only AR0144 reset recipe.
inline constexpr DeviceModelCode kAr0144Model = 201;

}  // namespace ar0130_family

namespace ar0130_family {

// Analog gain steps of the AR0130 and AR0134: a request is snapped down to the first
// step it reaches; each step has a coarse gain (register 0x30B0 bits 4-5) and a fine flag.
struct GainStep {
  // Rows must stay in descending order so that the first step where the request is at least
  // atLeast is the highest one it reaches.
  uint32_t atLeast;   // x1000
  // Equals atLeast except in the last row, where a threshold of 0 reports 1000. Any request below
  // 1250, 0 included, therefore reports 1x.
  int32_t reported;   // x1000
  // Values 0x00, 0x10, 0x20 and 0x30 are the two-bit codes 0 to 3 already shifted into bits 4 and
  // 5.
  uint16_t coarse;
  // Set on the upper row of each coarse pair. That row is 1.25 times its partner: 1250/1000,
  // 2500/2000, 5000/4000 and 10000/8000.
  bool fine;
};
// The last row's atLeast of 0 catches every request, so a scan always finds a step. Example: a
// request of 3000 skips 10000, 8000, 5000 and 4000, then stops at 2500, giving coarse 0x10 with
// fine set and reporting 2500.
inline constexpr GainStep kGainSteps[] = {
    {.atLeast = 10000, .reported = 10000, .coarse = 0x30, .fine = true},
    {.atLeast = 8000, .reported = 8000, .coarse = 0x30, .fine = false},
    {.atLeast = 5000, .reported = 5000, .coarse = 0x20, .fine = true},
    {.atLeast = 4000, .reported = 4000, .coarse = 0x20, .fine = false},
    {.atLeast = 2500, .reported = 2500, .coarse = 0x10, .fine = true},
    {.atLeast = 2000, .reported = 2000, .coarse = 0x10, .fine = false},
    {.atLeast = 1250, .reported = 1250, .coarse = 0x00, .fine = true},
    {.atLeast = 0, .reported = 1000, .coarse = 0x00, .fine = false},
};

}  // namespace ar0130_family
