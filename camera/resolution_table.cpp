/*
 * Turns a fixed table of preset resolutions into a camera's resolution entries. Each row gives an
 * id, a display name with an optional alternative for some sensor codes, the output size, and up
 * to three area rules. Chosen by sensor type code, a rule sets the sensor area read out and a
 * decimation value gated by the device's decimation-mode bits. Table order is the display order,
 * and a compile-time check makes every id from 0 to 37 appear exactly once. BuildResolutionTable
 * keeps the rows the device's masks enable and fills consecutive entries through FillPresetEntry,
 * which centres the area in the sensor's maximum size unless the row's origin codes apply.
 */
#include "camera/resolution_table.h"

#include <cstring>

#include "camera/camera_capability.h"
#include "camera/wq_device.h"

namespace {

// A few sensor type codes; an empty set matches every code.
struct CodeSet {
  // Only the first count codes are compared; the slots past count stay 0 and are ignored.
  int8_t codes[8] = {};
  uint8_t count = 0;
  constexpr bool Matches(SensorTypeCode code) const {
    // A count of 0 is the wildcard: kAllCodes and every defaulted CodeSet match any code.
    if (count == 0) return true;
    for (uint8_t i = 0; i < count; ++i) {
      if (codes[i] == code) return true;
    }
    return false;
  }
};
template <typename... T>
constexpr CodeSet Codes(T... codes) {
  // More than eight codes would not fit the array, so they fail at compile time; each code is
  // narrowed to int8_t.
  static_assert(sizeof...(T) >= 1 && sizeof...(T) <= 8);
  return CodeSet{{static_cast<int8_t>(codes)...}, static_cast<uint8_t>(sizeof...(T))};
}
constexpr CodeSet kAllCodes{};

// Which decimation field a rule sets.
enum class DecimationField : uint8_t { kNone, kField36, kField40, kField44 };

// A decimation value: `value` into the field, only when bit `requiresBit` of the
// block's decimation modes (+488) is set (-1: unconditionally).
struct Decimation {
  // kNone leaves every decimation field at the zero the entry was cleared to.
  DecimationField field = DecimationField::kNone;
  int8_t value = 0;
  int8_t requiresBit = -1;
};
// +44 := mode n when bit n-1 of the decimation modes is set.
constexpr Decimation ModeIf(int8_t mode) {
  // Example: ModeIf(3) writes 3 into the +44 field, and only when bit 2 of the decimation modes is
  // set.
  return {DecimationField::kField44, mode, static_cast<int8_t>(mode - 1)};
}
// Set ignores the mode bits.
constexpr Decimation Set(DecimationField field, int8_t value) { return {field, value, -1}; }

// Sensor area and decimation for a group of codes.
struct AreaRule {
  CodeSet codes;            // empty: every code not taken by an earlier rule
  uint16_t width = 0;
  uint16_t height = 0;
  Decimation decimation{};
  // False only for the array slots a row leaves unfilled, so FillPresetEntry skips them; Area
  // always sets it.
  bool used = false;
};
constexpr AreaRule Area(CodeSet codes, uint16_t w, uint16_t h, Decimation d = {}) {
  return {codes, w, h, d, true};
}

struct PresetRow {
  // Also the preset's bit in the resolution masks and the index written into its entry.
  uint8_t id = 0;
  const char* name = nullptr;
  const char* altName = nullptr;  // name for altCodes, or null
  CodeSet altCodes{};
  AreaRule areas[3] = {};         // first matching rule wins; none: no sensor area
  CodeSet originCodes{};          // codes whose area starts at 0, 0 instead of centred
  uint16_t width = 0;             // output size
  uint16_t height = 0;
};

// Display order. Rows with a single "every code" area use the output size.
constexpr PresetRow kPresetRows[kPresetResolutionCount] = {
    {.id = 8, .name = "320X240", .altName = "320X240 crop", .altCodes = Codes(13, 14, 36, 37),
     .areas = {Area(Codes(1, 3, 4, 15), 1280, 960, ModeIf(3)),
               Area(Codes(5, 6, 7, 12), 640, 480, ModeIf(1)), Area(kAllCodes, 320, 240)},
     .width = 320, .height = 240},
    {.id = 0, .name = "512X384",
     .areas = {Area(Codes(1, 3, 4, 15), 2048, 1536, ModeIf(3)), Area(Codes(7, 12), 1024, 768, ModeIf(1)),
               Area(Codes(2, 5, 6, 10, 11), 512, 384)},
     .width = 512, .height = 384},
    {.id = 19, .name = "640x360", .altName = "640x360 skip", .altCodes = Codes(14, 37),
     .areas = {Area(Codes(14, 37), 1920, 1080, ModeIf(2)), Area(kAllCodes, 640, 360, ModeIf(2))},
     .width = 640, .height = 360},
    {.id = 1, .name = "640X480",
     .areas = {Area(Codes(1, 3, 4, 7, 8, 9, 12, 15), 1280, 960, ModeIf(1)), Area(kAllCodes, 640, 480)},
     .width = 640, .height = 480},
    {.id = 36, .name = "640X512", .areas = {Area(kAllCodes, 640, 512)}, .width = 640, .height = 512},
    {.id = 12, .name = "752X480", .areas = {Area(kAllCodes, 752, 480)}, .width = 752, .height = 480},
    {.id = 29, .name = "720X540", .areas = {Area(kAllCodes, 720, 540)}, .width = 720, .height = 540},
    {.id = 13, .name = "768X576",
     .areas = {Area(Codes(1, 8, 9), 1536, 1152, ModeIf(1)), Area(Codes(3, 4, 15), 2304, 1728, ModeIf(2)),
               Area(kAllCodes, 768, 576)},
     .width = 768, .height = 576},
    {.id = 2, .name = "800X600",
     .areas = {Area(Codes(1, 3, 4, 8, 9, 15), 1600, 1200, ModeIf(1)),
               Area(Codes(2, 7, 10, 11, 12), 800, 600)},
     .width = 800, .height = 600},
    {.id = 33, .name = "960x600", .altName = "960x600 binning", .altCodes = Codes(19, 20),
     .areas = {Area(Codes(19, 20), 1920, 1200, Set(DecimationField::kField40, 1)),
               Area(kAllCodes, 960, 600)},
     .width = 960, .height = 600},
    {.id = 3, .name = "1024X768",
     .areas = {Area(Codes(1, 3, 4, 8, 9, 15), 2048, 1536, ModeIf(1)),
               Area(Codes(2, 7, 10, 11, 12), 1024, 768)},
     .width = 1024, .height = 768},
    {.id = 32, .name = "1296x972", .altName = "1296x972 skip", .altCodes = Codes(40, 41, 68, 69),
     .areas = {Area(Codes(40, 41, 68, 69), 2592, 1944, Set(DecimationField::kField44, 1)),
               Area(kAllCodes, 1296, 972)},
     .width = 1296, .height = 972},
    {.id = 4, .name = "1280X720",
     .areas = {Area(Codes(8, 9), 2560, 1440, ModeIf(1)), Area(kAllCodes, 1280, 720)},
     .originCodes = Codes(14, 37), .width = 1280, .height = 720},
    {.id = 31, .name = "1280X800", .areas = {Area(kAllCodes, 1280, 800)}, .width = 1280, .height = 800},
    {.id = 5, .name = "1280X960",
     .areas = {Area(Codes(8, 9), 2560, 1920, ModeIf(1)), Area(kAllCodes, 1280, 960)},
     .width = 1280, .height = 960},
    {.id = 9, .name = "1280X1024", .areas = {Area(kAllCodes, 1280, 1024)}, .width = 1280, .height = 1024},
    {.id = 35, .name = "1424x1424", .altName = "1424x1424 binning", .altCodes = Codes(58),
     .areas = {Area(Codes(58), 2848, 2848, Set(DecimationField::kField36, 1)), Area(kAllCodes, 1424, 1424)},
     .width = 1424, .height = 1424},
    {.id = 30, .name = "1440X1080", .areas = {Area(kAllCodes, 1440, 1080)}, .width = 1440, .height = 1080},
    {.id = 10, .name = "1600X1200", .areas = {Area(kAllCodes, 1600, 1200)}, .width = 1600, .height = 1200},
    {.id = 15, .name = "1920X1080", .areas = {Area(kAllCodes, 1920, 1080)}, .width = 1920, .height = 1080},
    {.id = 21, .name = "1920X1200", .areas = {Area(kAllCodes, 1920, 1200)}, .width = 1920, .height = 1200},
    {.id = 6, .name = "1920X1280", .areas = {Area(kAllCodes, 1920, 1280)}, .width = 1920, .height = 1280},
    {.id = 16, .name = "2304X1296", .altName = "2304X1296 binning crop", .altCodes = Codes(16),
     .areas = {Area(kAllCodes, 2304, 1296)}, .width = 2304, .height = 1296},
    {.id = 7, .name = "2048X1536", .areas = {Area(kAllCodes, 2048, 1536)}, .width = 2048, .height = 1536},
    {.id = 17, .name = "2304X1728", .altName = "2304X1728 binning", .altCodes = Codes(16),
     .areas = {Area(kAllCodes, 2304, 1728)}, .width = 2304, .height = 1728},
    {.id = 27, .name = "2736X1824", .altName = "2736X1824(2 binning)", .altCodes = Codes(22, 23),
     .areas = {Area(kAllCodes, 2736, 1824)}, .width = 2736, .height = 1824},
    {.id = 23, .name = "2448X2048", .areas = {Area(kAllCodes, 2448, 2048)}, .width = 2448, .height = 2048},
    {.id = 11, .name = "2592X1944", .areas = {Area(kAllCodes, 2592, 1944)}, .width = 2592, .height = 1944},
    {.id = 37, .name = "2560x2048", .areas = {Area(kAllCodes, 2560, 2048)}, .width = 2560, .height = 2048},
    {.id = 20, .name = "3072X2048", .areas = {Area(kAllCodes, 3072, 2048)}, .width = 3072, .height = 2048},
    {.id = 34, .name = "2848x2848", .areas = {Area(kAllCodes, 2848, 2848)}, .width = 2848, .height = 2848},
    {.id = 25, .name = "3008X3008", .areas = {Area(kAllCodes, 3008, 3008)}, .width = 3008, .height = 3008},
    {.id = 26, .name = "4096X2160", .areas = {Area(kAllCodes, 4096, 2160)}, .width = 4096, .height = 2160},
    {.id = 14, .name = "3664X2748", .areas = {Area(kAllCodes, 3664, 2748)}, .width = 3664, .height = 2748},
    {.id = 28, .name = "4144X2822", .areas = {Area(kAllCodes, 4144, 2822)}, .width = 4144, .height = 2822},
    {.id = 24, .name = "4000X3000", .areas = {Area(kAllCodes, 4000, 3000)}, .width = 4000, .height = 3000},
    {.id = 18, .name = "4608X3456", .areas = {Area(kAllCodes, 4608, 3456)}, .width = 4608, .height = 3456},
    {.id = 22, .name = "5472X3648", .areas = {Area(kAllCodes, 5472, 3648)}, .width = 5472, .height = 3648},
};

// The display order is the table order: kDisplayOrder[i] is the id of row i.
constexpr uint8_t MakeDisplayOrder(size_t i) { return kPresetRows[i].id; }
constexpr uint8_t kDisplayOrder[kPresetResolutionCount] = {
    MakeDisplayOrder(0),  MakeDisplayOrder(1),  MakeDisplayOrder(2),  MakeDisplayOrder(3),
    MakeDisplayOrder(4),  MakeDisplayOrder(5),  MakeDisplayOrder(6),  MakeDisplayOrder(7),
    MakeDisplayOrder(8),  MakeDisplayOrder(9),  MakeDisplayOrder(10), MakeDisplayOrder(11),
    MakeDisplayOrder(12), MakeDisplayOrder(13), MakeDisplayOrder(14), MakeDisplayOrder(15),
    MakeDisplayOrder(16), MakeDisplayOrder(17), MakeDisplayOrder(18), MakeDisplayOrder(19),
    MakeDisplayOrder(20), MakeDisplayOrder(21), MakeDisplayOrder(22), MakeDisplayOrder(23),
    MakeDisplayOrder(24), MakeDisplayOrder(25), MakeDisplayOrder(26), MakeDisplayOrder(27),
    MakeDisplayOrder(28), MakeDisplayOrder(29), MakeDisplayOrder(30), MakeDisplayOrder(31),
    MakeDisplayOrder(32), MakeDisplayOrder(33), MakeDisplayOrder(34), MakeDisplayOrder(35),
    MakeDisplayOrder(36), MakeDisplayOrder(37),
};

// Every id 0..37 appears exactly once.
constexpr bool EveryIdOnce() {
  // A duplicate or out-of-range id fails the static_assert below. A row left to its defaults would
  // carry id 0 a second time and fail as well, so the table fills the array exactly.
  bool seen[kPresetResolutionCount] = {};
  for (const PresetRow& row : kPresetRows) {
    if (row.id >= kPresetResolutionCount || seen[row.id]) return false;
    seen[row.id] = true;
  }
  return true;
}
static_assert(EveryIdOnce(), "each preset id appears once in the display order");

// Linear search by id; an id not in the table gives null.
const PresetRow* FindRow(int id) {
  for (const PresetRow& row : kPresetRows) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

// Example: full 2592 and part 1280 give 656. When the part is larger, full 640 and part 1280 give
// -320.
int32_t Centre(int32_t full, int32_t part) {
  // Signed division truncating toward zero; 64-bit so a hostile maximum cannot overflow.
  return static_cast<int32_t>((static_cast<int64_t>(full) - part) / 2);
}

}  // namespace

// Returns the ids in display order; count, when given, receives how many there are.
const uint8_t* PresetDisplayOrder(size_t* count) {
  if (count) *count = kPresetResolutionCount;
  return kDisplayOrder;
}

// Ids 0 to 31 test the low mask and 32 to 37 the high one, so id 33 is bit 1 of
// mResolutionMaskHigh. Out-of-range ids are never enabled.
bool PresetEnabled(const DevicePropertyConfig& config, int id) {
  if (id < 0 || id >= kPresetResolutionCount) return false;
  if (id < 32) return (config.mResolutionMaskLow >> id) & 1u;
  return (config.mResolutionMaskHigh >> (id - 32)) & 1u;
}

bool FillPresetEntry(int id, const DevicePropertyConfig& config, SensorTypeCode code,
                     ResolutionEntry* entry) {
  // An unknown id or a null entry returns false without touching the entry.
  const PresetRow* row = FindRow(id);
  if (row == nullptr || entry == nullptr) return false;
  // Clearing first makes every field this function does not set 0, the sensor size included when
  // no area rule matches.
  std::memset(entry, 0, sizeof(*entry));
  entry->mIndex = row->id;
  // The altName test comes first because an empty altCodes set matches every code. Example: id 19
  // with code 37 is named "640x360 skip".
  const char* name = row->altName != nullptr && row->altCodes.Matches(code) ? row->altName : row->name;
  CopyTextField(entry->mName, sizeof(entry->mName), name);
  entry->mWidth = row->width;
  entry->mHeight = row->height;

  // Rules are tried in order, and the loop breaks at the first match. Example: id 8 with code 5
  // skips the first rule and matches the second, giving a 640x480 area with +44 set to 1 when bit
  // 0 of the decimation modes is set, else 0.
  for (const AreaRule& area : row->areas) {
    if (!area.used || !area.codes.Matches(code)) continue;
    entry->mSensorWidth = area.width;
    entry->mSensorHeight = area.height;
    const Decimation& d = area.decimation;
    const bool allowed = d.requiresBit < 0 || ((config.mDecimationModes >> d.requiresBit) & 1u);
    // A gated value whose bit is clear still writes 0 into its field.
    const int32_t value = allowed ? d.value : 0;
    switch (d.field) {
      case DecimationField::kField36: entry->mDecimation2 = value; break;
      case DecimationField::kField40: entry->mDecimation3 = value; break;
      case DecimationField::kField44: entry->mDecimation = value; break;
      case DecimationField::kNone: break;
    }
    break;
  }
  // The count test is needed because an empty originCodes would match every code and put every row
  // at 0, 0.
  if (row->originCodes.count != 0 && row->originCodes.Matches(code)) {
    entry->mOffsetX = 0;
    entry->mOffsetY = 0;
  } else {
    // Example: id 4 with code 8 on a sensor 2592 wide gets an area 2560 wide and an offset of
    // (2592 - 2560) / 2 = 16.
    entry->mOffsetX = Centre(config.mMaxWidth, entry->mSensorWidth);
    entry->mOffsetY = Centre(config.mMaxHeight, entry->mSensorHeight);
  }
  return true;
}

void BuildResolutionTable(CameraCapability* cap, const DevicePropertyConfig* config,
                          SensorTypeCode code) {
  // A null capability or config leaves the table untouched.
  if (cap == nullptr || config == nullptr) return;
  size_t next = 0;
  for (const PresetRow& row : kPresetRows) {
    // Filling stops when cap's entries run out, and any later enabled presets are dropped.
    if (next >= cap->mResolutions.size()) break;
    if (!PresetEnabled(*config, row.id)) continue;
    // Entries are packed, so disabled presets leave no gap and entry n is the n-th enabled preset
    // in display order. Entries after the last one filled keep their old contents.
    FillPresetEntry(row.id, *config, code, &cap->mResolutions[next]);
    ++next;
  }
}
