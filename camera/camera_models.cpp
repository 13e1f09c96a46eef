/*
 * Maps a camera model code to its fixed traits through one constant table, scanned in order, with
 * an all-default row for any code not listed. Each row uses designated initialisers, so it names
 * only the fields where that model departs from CameraModelInfo's defaults. A compile-time check
 * rejects the table if a model code appears twice.
 */
#include "camera/camera_models.h"

#include <cstddef>
#include <iterator>

namespace qz {
namespace {

// Every field keeps its default. Model 0 and unknown codes get this row by reference.
constexpr CameraModelInfo kDefault{};

// The 100-107 boards bring the configuration port out on lines 25 / 23 / 27.
constexpr FpgaConfigLines kPortLines25 = {.program = 25, .ready = 23, .done = 27};
// The Efinix boards (110, 111) have no ready line.
constexpr FpgaConfigLines kTrionLines = {.program = 25, .ready = kNoFpgaLine, .done = 27};

// Designated initialisers must follow CameraModelInfo's member order, so fields within a row keep
// that order. For example, model 108 sets fpgaLoad before fpgaStartByte.
constexpr CameraModelInfo kModels[] = {
    {.model = 7, .channelCount = 2, .fpgaBootsFromFlash = true},
    {.model = 8, .fpgaLoad = FpgaLoadPath::kCompareOnly},
    {.model = 9, .fpgaLoad = FpgaLoadPath::kCompareOnly},
    {.model = 100, .fpgaLines = kPortLines25, .fpgaCheckDoneLine = 27},
    {.model = 101, .fpgaLines = kPortLines25, .fpgaCheckDoneLine = 27, .fpgaReadyLineToOutput = true},
    // Model 106 keeps the default port lines but also brings its done signal out on 27.
    {.model = 106, .channelCount = 4, .fpgaCheckDoneLine = 27},
    {.model = 107, .fpgaLines = kPortLines25, .fpgaCheckDoneLine = 27},
    {.model = 108, .fpgaLoad = FpgaLoadPath::kFirstStage, .fpgaStartByte = 0xD8},
    {.model = 110, .fpgaLines = kTrionLines, .fpgaCheckDoneLine = 27, .efinixFpga = true},
    {.model = 111, .fpgaLines = kTrionLines, .fpgaCheckDoneLine = 27, .efinixFpga = true},
    {.model = 200, .writesHeartbeat = true, .gigeTriggerInputMode = true},
    {.model = 201, .gigeTriggerInputMode = true},
    {.model = 202, .gigeTriggerInputMode = true},
    {.model = 203, .gigeTriggerInputMode = true, .gigeUpgrade = GigeUpgradeKind::kFlash4M},
    {.model = 204, .channelCount = 4, .gigeTriggerInputMode = true, .gigeUpgrade = GigeUpgradeKind::kFlash4M},
    {.model = 205,
     .nanosecondStamps = true,
     .gigeTriggerInputMode = true,
     .gigeInputState = true,
     .gigeUpgrade = GigeUpgradeKind::kFlash4MEF},
    {.model = 300, .fpgaLoad = FpgaLoadPath::kCompareOnly},
    {.model = 301, .fpgaLoad = FpgaLoadPath::kCompareOnly},
    {.model = 302, .fpgaLoad = FpgaLoadPath::kCompareOnly},
    {.model = 303, .fpgaLoad = FpgaLoadPath::kCompareOnly},
    {.model = 304, .fpgaLoad = FpgaLoadPath::kCompareOnly},
    {.model = 305, .fpgaLoad = FpgaLoadPath::kCompareOnly},
    {.model = 306, .fpgaLoad = FpgaLoadPath::kCompareOnly, .fpgaStartByte = 0xD8},
};

// Compares each pair once, each row against every later row. The cost grows with the square of the
// row count, but it is paid only at compile time.
constexpr bool EveryModelOnce() {
  for (size_t i = 0; i < std::size(kModels); ++i) {
    for (size_t j = i + 1; j < std::size(kModels); ++j) {
      if (kModels[i].model == kModels[j].model) return false;
    }
  }
  return true;
}
static_assert(EveryModelOnce(), "a model code has two rows: the second would never be read");

}  // namespace

// Linear scan that returns the first match. The returned reference stays valid for the program's
// life, since the table and the default are both static constants.
const CameraModelInfo& CameraModelInfoFor(DeviceModelCode model) {
  for (const CameraModelInfo& row : kModels) {
    if (row.model == model) return row;
  }
  return kDefault;
}

}  // namespace qz
