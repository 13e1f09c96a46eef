/*
 * Maps board ids to model codes, and model codes to register traits, both by linear search over
 * constant tables. The traits are built at compile time from three family bases. Each row copies a
 * base through Model, which stamps the model code, and a lambda then overrides the fields where
 * that model differs. An unknown board id gives model 0, and an unknown model gets the plain base.
 */
#include "camera/usb/usb_models.h"

#include <array>

namespace qz::usb {
namespace {

struct BoardIdRow {
  uint32_t boardId;
  DeviceModelCode model;
};

// The rows are not in id order or model order; the search only needs each id to appear once, since
// the first match wins.
constexpr BoardIdRow kBoardIds[] = {
    {0xAA000001, 1},   {0xAA010001, 2},   {0xAA010002, 3},   {0xAA020001, 4},
    {0xAA030001, 6},   {0xAA030002, 5},   {0xAA040001, 300}, {0xAA040002, 305},
    {0xAA050001, 301}, {0xAA070001, 303}, {0xAA080001, 304}, {0xAA090001, 7},
    {0xAA0A0001, 306}, {0xAA0B0001, 8},   {0xAA0C0001, 9},   {0xAA210001, 100},
    {0xAA220001, 103}, {0xAA220002, 102}, {0xAA060001, 302}, {0xAA220003, 101},
    {0xAA220004, 104}, {0xAA220005, 105}, {0xAA220006, 106}, {0xAA220007, 107},
    {0xAA220008, 108}, {0xAA220009, 109}, {0xAA22000A, 110}, {0xAA22000B, 111},
};

// The camera families; each model row below is one of these with its differences.

// Cameras without a model code, and models that add nothing to it.
constexpr UsbModelTraits kPlain = {
    .model = 0,
    .triggerControlRegister = 16,
    .writesFormatFlag = true,
    .dataFormatRegister = 19,
    .geometry = UsbGeometryKind::kWindowRegisters,
    .compactFpga = false,
    .timing = UsbTimingKind::kNone,
    .triggerInputMode = false,
    .strobe = UsbStrobeKind::kRegisterPairs,
    .frameHeader = false,
    .lens = false,
    .cooler = UsbCoolerKind::kNone,
};

// Models 1-7 and 100-111 (109 aside): full FPGA register map.
constexpr UsbModelTraits kFull = [] {
  // Every full-map model therefore streams with a 16-byte header, which is what UsbFrameHeaderSize
  // reports for it.
  UsbModelTraits t = kPlain;
  t.timing = UsbTimingKind::kClassic;
  t.triggerInputMode = true;
  t.frameHeader = true;
  return t;
}();

// Models 8, 9 and 300-306: the compact FPGA register map.
constexpr UsbModelTraits kCompact = [] {
  // Only the lens and cooler fields stay as in the plain base. The trigger word moves to register
  // 10, the data format to register 0, and the strobe to the shared register.
  UsbModelTraits t = kPlain;
  t.triggerControlRegister = 10;
  t.writesFormatFlag = false;
  t.dataFormatRegister = 0;
  t.geometry = UsbGeometryKind::kFrameBytesOnly;
  t.compactFpga = true;
  t.timing = UsbTimingKind::kCompact;
  t.triggerInputMode = true;
  t.strobe = UsbStrobeKind::kShared7;
  t.frameHeader = true;
  return t;
}();

// Works on a copy, so overriding a field of the result never changes the shared base.
constexpr UsbModelTraits Model(const UsbModelTraits& base, DeviceModelCode model) {
  UsbModelTraits t = base;
  t.model = model;
  return t;
}

// Model 0 has no row, so UsbTraitsFor(0) falls through to kPlain, whose model field is also 0.
constexpr std::array kModels = {
    Model(kFull, 1), Model(kFull, 2), Model(kFull, 3), Model(kFull, 4), Model(kFull, 5),
    Model(kFull, 6),
    Model(kFull, 7),
    [] {
      // Model 8 keeps the compact map but takes the start/end window, timing register 11 only, and
      // no trigger-input mode.
      UsbModelTraits t = Model(kCompact, 8);
      t.geometry = UsbGeometryKind::kStartEnd89;
      t.timing = UsbTimingKind::kModel8;
      t.triggerInputMode = false;
      return t;
    }(),
    [] {
      // Unlike model 8, model 9 keeps the trigger-input mode and adds the motorised lens.
      UsbModelTraits t = Model(kCompact, 9);
      t.geometry = UsbGeometryKind::kStartEnd89;
      t.timing = UsbTimingKind::kModel9;
      t.lens = true;
      return t;
    }(),
    Model(kFull, 100), Model(kFull, 101), Model(kFull, 102), Model(kFull, 103),
    Model(kFull, 104), Model(kFull, 105),
    Model(kFull, 106),
    [] { UsbModelTraits t = Model(kFull, 107); t.cooler = UsbCoolerKind::kModel107; return t; }(),
    [] { UsbModelTraits t = Model(kFull, 108); t.writesFormatFlag = false; return t; }(),
    // Model 109 streams without a frame header and has no trigger timing registers.
    Model(kPlain, 109),
    [] { UsbModelTraits t = Model(kFull, 110); t.writesFormatFlag = false; return t; }(),
    [] {
      UsbModelTraits t = Model(kFull, 111);
      t.writesFormatFlag = false;
      t.cooler = UsbCoolerKind::kModel111;
      return t;
    }(),
    Model(kCompact, 300), Model(kCompact, 301), Model(kCompact, 302),
    // Model 303 shares the compact data-format register but keeps the full window
    // registers, the control word in register 16 and the strobe register pairs.
    [] {
      // Built from the plain base, so this model has no trigger timing (kNone) even though it
      // gains the frame header.
      UsbModelTraits t = Model(kPlain, 303);
      t.writesFormatFlag = false;
      t.dataFormatRegister = 0;
      t.frameHeader = true;
      return t;
    }(),
    [] {
      // Models 304 and 306 move the trigger word to register 6 and have neither strobe nor
      // trigger-input mode; they differ only in geometry and timing kind.
      UsbModelTraits t = Model(kCompact, 304);
      t.triggerControlRegister = 6;
      t.geometry = UsbGeometryKind::kStartSize304;
      t.timing = UsbTimingKind::kModel304;
      t.triggerInputMode = false;
      t.strobe = UsbStrobeKind::kNone;
      return t;
    }(),
    Model(kCompact, 305),
    [] {
      UsbModelTraits t = Model(kCompact, 306);
      t.triggerControlRegister = 6;
      t.geometry = UsbGeometryKind::kStartEnd306;
      t.timing = UsbTimingKind::kModel306;
      t.triggerInputMode = false;
      t.strobe = UsbStrobeKind::kNone;
      return t;
    }(),
};

}  // namespace

// Example: 0xAA220007 gives 107. An id missing from the table gives 0, which UsbTraitsFor treats
// as a plain camera.
DeviceModelCode UsbModelFromBoardId(uint32_t boardId) {
  for (const BoardIdRow& row : kBoardIds) {
    if (row.boardId == boardId) return row.model;
  }
  return 0;
}

// Returns a reference into a static table, so it stays valid for the whole program.
const UsbModelTraits& UsbTraitsFor(DeviceModelCode model) {
  for (const UsbModelTraits& t : kModels) {
    if (t.model == model) return t;
  }
  return kPlain;
}

}  // namespace qz::usb
