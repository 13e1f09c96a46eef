/*
 * Holds the 43 stored FPGA images in one table indexed by their FpgaImage value, the ordered rules
 * that pick an image for a load purpose, model and sensor, and the ordered rules that list the
 * FPGA versions accepted per model and sensor. Both rule tables are scanned from the top, and the
 * first row that matches decides, so a specific sensor row must stay above its model's catch-all
 * row. Compile-time checks keep the image table in step with the enum, which lets the lookups
 * index it directly. The functions only read constant data and keep no state, so they can be
 * called in any order.
 */
#include "camera/usb/fpga_image_table.h"

#include <cstring>
#include <iterator>

namespace qz::usb {
namespace {

using enum FpgaImage;

// Inflated size of every Efinix Trion image (models 110 and 111).
constexpr uint32_t kTrionBytes = 1'016'361;

// Row i must describe image i, because FpgaImageInfoOf and SelectFpgaImage index this array by the
// enum value. The checks below enforce that order.
constexpr FpgaImageInfo kImages[] = {
    {.id = kModel3, .key = "model3", .inflatedBytes = 443'682},
    {.id = kModel4, .key = "model4", .inflatedBytes = 441'666},
    {.id = kModel5, .key = "model5", .inflatedBytes = 445'294},
    {.id = kModel6, .key = "model6", .inflatedBytes = 444'774},
    {.id = kModel7FirstStage, .key = "model7_stage1", .inflatedBytes = 129'412},
    {.id = kModel7FlashStage, .key = "model7_stage2", .inflatedBytes = 447'854},
    {.id = kModel100Sensors22, .key = "model100_s22_23", .inflatedBytes = 431'262},
    {.id = kModel100Sensors24, .key = "model100_s24_27", .inflatedBytes = 442'780},
    {.id = kModel100Sensors28, .key = "model100_s28_29", .inflatedBytes = 445'282},
    {.id = kModel100Sensors30, .key = "model100_s30_31", .inflatedBytes = 445'796},
    {.id = kModel100Sensors32, .key = "model100_s32_35", .inflatedBytes = 443'488},
    {.id = kModel100Sensors46, .key = "model100_s46_47", .inflatedBytes = 449'372},
    {.id = kModel100Sensor57, .key = "model100_s57", .inflatedBytes = 445'076},
    {.id = kModel100Sensor58, .key = "model100_s58", .inflatedBytes = 449'496},
    {.id = kModel100Other, .key = "model100_other", .inflatedBytes = 405'008},
    {.id = kModel102, .key = "model102", .inflatedBytes = 427'024},
    {.id = kModel103, .key = "model103", .inflatedBytes = 444'842},
    {.id = kModel104, .key = "model104", .inflatedBytes = 445'844},
    {.id = kModel105, .key = "model105", .inflatedBytes = 444'736},
    {.id = kModel106Sensors14, .key = "model106_s14_37", .inflatedBytes = 451'998},
    {.id = kModel106Sensors40, .key = "model106_s40_41", .inflatedBytes = 452'220},
    {.id = kModel106Sensors55, .key = "model106_s55_56", .inflatedBytes = 452'350},
    {.id = kModel106Other, .key = "model106_other", .inflatedBytes = 451'838},
    {.id = kModel107Sensor38, .key = "model107_s38", .inflatedBytes = 302'452},
    {.id = kModel107Sensor39, .key = "model107_s39", .inflatedBytes = 283'731},
    {.id = kModel108Sensors8, .key = "model108_s8_9", .inflatedBytes = 577'178},
    {.id = kModel108Sensors14, .key = "model108_s14_37", .inflatedBytes = 577'174},
    {.id = kModel110Sensors8, .key = "model110_s8_9", .inflatedBytes = kTrionBytes},
    {.id = kModel110Sensors17, .key = "model110_s17_21", .inflatedBytes = kTrionBytes},
    {.id = kModel110Sensors19, .key = "model110_s19_20", .inflatedBytes = kTrionBytes},
    {.id = kModel110Sensors22, .key = "model110_s22_23", .inflatedBytes = kTrionBytes},
    {.id = kModel110Sensors30, .key = "model110_s30_31", .inflatedBytes = kTrionBytes},
    {.id = kModel110Sensors32, .key = "model110_s32_35", .inflatedBytes = kTrionBytes},
    {.id = kModel110Sensors40, .key = "model110_s40_41_68_69", .inflatedBytes = kTrionBytes},
    {.id = kModel110Sensors46, .key = "model110_s46_47", .inflatedBytes = kTrionBytes},
    {.id = kModel110Sensors53, .key = "model110_s53_54", .inflatedBytes = kTrionBytes},
    {.id = kModel110Sensors57, .key = "model110_s57_59", .inflatedBytes = kTrionBytes},
    {.id = kModel110And111Sensor58, .key = "model110_111_s58", .inflatedBytes = kTrionBytes},
    {.id = kModel110Sensor67, .key = "model110_s67", .inflatedBytes = kTrionBytes},
    {.id = kModel110Sensors71, .key = "model110_s71_72", .inflatedBytes = kTrionBytes},
    {.id = kModel111Sensors57, .key = "model111_s57_59", .inflatedBytes = kTrionBytes},
    {.id = kModel111Sensor73, .key = "model111_s73", .inflatedBytes = kTrionBytes},
    {.id = kDefault, .key = "default", .inflatedBytes = 440'344},
};
// kFpgaImageCount is the value of kNone, so adding an enum member before kNone without adding a
// row here stops the build.
static_assert(std::size(kImages) == kFpgaImageCount);
// Pins the count at 43, so adding or removing an image needs this line changed as well.
static_assert(kFpgaImageCount == 43);

// Evaluated at compile time: false as soon as a row's id differs from its position. Swapping the
// model3 and model4 rows, for example, makes row 0 carry id 1 and fails the assertion below.
constexpr bool ImagesInEnumOrder() {
  for (size_t i = 0; i < std::size(kImages); ++i) {
    if (static_cast<size_t>(kImages[i].id) != i) return false;
  }
  return true;
}
static_assert(ImagesInEnumOrder());

// A rule matches when its purpose is the one asked for, the model lies in its inclusive range and
// the sensor is in its set.
struct SelectionRule {
  FpgaImagePurpose purpose;
  ModelRange models;
  SensorSet sensors;
  FpgaImage image;  // kNone: the model and sensor have no image
};

using enum FpgaImagePurpose;
// Any() makes Contains return true before the 0..127 range check, so kAny also matches negative or
// larger sensor codes.
constexpr SensorSet kAny = SensorSet::Any();

// First matching rule wins.
constexpr SelectionRule kSelection[] = {
    {.purpose = kConfigPort, .models = OneModel(3), .sensors = kAny, .image = kModel3},
    {.purpose = kConfigPort, .models = OneModel(4), .sensors = kAny, .image = kModel4},
    {.purpose = kConfigPort, .models = OneModel(5), .sensors = kAny, .image = kModel5},
    {.purpose = kConfigPort, .models = OneModel(6), .sensors = kAny, .image = kModel6},
    {.purpose = kConfigPort, .models = OneModel(7), .sensors = kAny, .image = kModel7FirstStage},
    {.purpose = kConfigFlash, .models = OneModel(7), .sensors = kAny, .image = kModel7FlashStage},
    {.purpose = kConfigPort, .models = OneModel(100), .sensors = {22, 23}, .image = kModel100Sensors22},
    {.purpose = kConfigPort, .models = OneModel(100), .sensors = SensorSet::Range(24, 27), .image = kModel100Sensors24},
    {.purpose = kConfigPort, .models = OneModel(100), .sensors = {28, 29}, .image = kModel100Sensors28},
    {.purpose = kConfigPort, .models = OneModel(100), .sensors = {30, 31}, .image = kModel100Sensors30},
    {.purpose = kConfigPort, .models = OneModel(100), .sensors = SensorSet::Range(32, 35), .image = kModel100Sensors32},
    {.purpose = kConfigPort, .models = OneModel(100), .sensors = {46, 47}, .image = kModel100Sensors46},
    {.purpose = kConfigPort, .models = OneModel(100), .sensors = {57}, .image = kModel100Sensor57},
    {.purpose = kConfigPort, .models = OneModel(100), .sensors = {58}, .image = kModel100Sensor58},
    {.purpose = kConfigPort, .models = OneModel(100), .sensors = kAny, .image = kModel100Other},
    {.purpose = kConfigPort, .models = OneModel(102), .sensors = kAny, .image = kModel102},
    {.purpose = kConfigPort, .models = OneModel(103), .sensors = kAny, .image = kModel103},
    {.purpose = kConfigPort, .models = OneModel(104), .sensors = kAny, .image = kModel104},
    {.purpose = kConfigPort, .models = OneModel(105), .sensors = kAny, .image = kModel105},
    {.purpose = kConfigPort, .models = OneModel(106), .sensors = {14, 37}, .image = kModel106Sensors14},
    {.purpose = kConfigPort, .models = OneModel(106), .sensors = {40, 41}, .image = kModel106Sensors40},
    {.purpose = kConfigPort, .models = OneModel(106), .sensors = {55, 56}, .image = kModel106Sensors55},
    {.purpose = kConfigPort, .models = OneModel(106), .sensors = kAny, .image = kModel106Other},
    {.purpose = kConfigPort, .models = OneModel(107), .sensors = {38}, .image = kModel107Sensor38},
    {.purpose = kConfigPort, .models = OneModel(107), .sensors = {39}, .image = kModel107Sensor39},
    {.purpose = kConfigPort, .models = OneModel(107), .sensors = kAny, .image = kNone},
    {.purpose = kCommandPort, .models = OneModel(108), .sensors = {8, 9}, .image = kModel108Sensors8},
    {.purpose = kCommandPort, .models = OneModel(108), .sensors = {14, 37}, .image = kModel108Sensors14},
    {.purpose = kConfigPort, .models = OneModel(110), .sensors = {8, 9}, .image = kModel110Sensors8},
    {.purpose = kConfigPort, .models = OneModel(110), .sensors = {17, 21}, .image = kModel110Sensors17},
    {.purpose = kConfigPort, .models = OneModel(110), .sensors = {19, 20}, .image = kModel110Sensors19},
    {.purpose = kConfigPort, .models = OneModel(110), .sensors = {22, 23}, .image = kModel110Sensors22},
    {.purpose = kConfigPort, .models = OneModel(110), .sensors = {30, 31}, .image = kModel110Sensors30},
    {.purpose = kConfigPort, .models = OneModel(110), .sensors = SensorSet::Range(32, 35), .image = kModel110Sensors32},
    {.purpose = kConfigPort, .models = OneModel(110), .sensors = {40, 41, 68, 69}, .image = kModel110Sensors40},
    {.purpose = kConfigPort, .models = OneModel(110), .sensors = {46, 47}, .image = kModel110Sensors46},
    {.purpose = kConfigPort, .models = OneModel(110), .sensors = {53, 54}, .image = kModel110Sensors53},
    {.purpose = kConfigPort, .models = OneModel(110), .sensors = {57, 59}, .image = kModel110Sensors57},
    {.purpose = kConfigPort, .models = {110, 111}, .sensors = {58}, .image = kModel110And111Sensor58},
    {.purpose = kConfigPort, .models = OneModel(110), .sensors = {67}, .image = kModel110Sensor67},
    {.purpose = kConfigPort, .models = OneModel(110), .sensors = {71, 72}, .image = kModel110Sensors71},
    {.purpose = kConfigPort, .models = OneModel(111), .sensors = {57, 59}, .image = kModel111Sensors57},
    {.purpose = kConfigPort, .models = OneModel(111), .sensors = {73}, .image = kModel111Sensor73},
    {.purpose = kConfigPort, .models = {110, 111}, .sensors = kAny, .image = kNone},
    // Models 8, 9, 108 and 300-306 never reach the configuration port.
    {.purpose = kConfigPort, .models = kAnyModel, .sensors = kAny, .image = kDefault},
};

// An entry written with one version, such as {0x1207}, leaves the second slot zero-initialised,
// and zero is read as "no further version".
struct VersionRule {
  ModelRange models;
  SensorSet sensors;
  uint16_t versions[2];  // 0: no further version
};

// First matching rule decides; a model and sensor without a rule has no current
// version, so its image is always sent.
constexpr VersionRule kVersions[] = {
    {.models = {1, 3}, .sensors = kAny, .versions = {0x1207}},
    {.models = OneModel(4), .sensors = kAny, .versions = {0x1407}},
    {.models = OneModel(5), .sensors = kAny, .versions = {0x1504}},
    {.models = OneModel(6), .sensors = kAny, .versions = {0x1305}},
    {.models = OneModel(7), .sensors = kAny, .versions = {0x120A}},
    {.models = OneModel(100), .sensors = {22, 23}, .versions = {0x1301, 0x1306}},
    {.models = OneModel(100),
     .sensors = SensorSet::Range(24, 35) | SensorSet{46, 47, 57, 58},
     .versions = {0x1305, 0x1306}},
    {.models = OneModel(100), .sensors = kAny, .versions = {0x1306}},
    {.models = OneModel(102), .sensors = kAny, .versions = {0x1302}},
    {.models = OneModel(103), .sensors = kAny, .versions = {0x1305}},
    {.models = OneModel(104), .sensors = kAny, .versions = {0x1301}},
    {.models = OneModel(105), .sensors = kAny, .versions = {0x1304}},
    {.models = OneModel(106), .sensors = {14, 19, 20, 37}, .versions = {0x1300}},
    {.models = OneModel(106), .sensors = {40, 41}, .versions = {0x1303}},
    {.models = OneModel(106), .sensors = {55, 56}, .versions = {0x1301}},
    {.models = OneModel(107), .sensors = {38}, .versions = {0x1205}},
    {.models = OneModel(107), .sensors = {39}, .versions = {0x1204}},
    {.models = OneModel(110),
     .sensors = SensorSet{3, 4, 8, 9, 17, 40, 41, 46, 47, 53, 54, 71, 72} | SensorSet::Range(19, 23) |
                SensorSet::Range(30, 35) | SensorSet::Range(57, 59) | SensorSet::Range(67, 69),
     .versions = {0x2300}},
    {.models = OneModel(111), .sensors = {57, 59, 73}, .versions = {0x2300}},
    // The non-volatile designs: compared only, never loaded.
    {.models = {8, 9}, .sensors = kAny, .versions = {0x2201}},
    {.models = {300, 306}, .sensors = kAny, .versions = {0x2201}},
};

// Linear first-match scan, so order decides the result. Model 100 with sensor 22 stops at its own
// row and gets {0x1301, 0x1306}. Sensor 24 falls through to the 24..35 row and gets {0x1305,
// 0x1306}. Sensor 36 reaches the catch-all row and gets only {0x1306}. Model 101 matches no row
// and gets null.
const VersionRule* FindVersionRule(DeviceModelCode model, SensorTypeCode sensor) {
  for (const VersionRule& rule : kVersions) {
    if (rule.models.Contains(model) && rule.sensors.Contains(sensor)) return &rule;
  }
  return nullptr;
}

}  // namespace

// Reads the fpgaLoad field of the model's row in the camera-model table; this file adds nothing of
// its own.
FpgaLoadPath FpgaLoadPathFor(DeviceModelCode model) { return qz::CameraModelInfoFor(model).fpgaLoad; }

// The span covers all 43 rows and not kNone, so its index is the FpgaImage value.
std::span<const FpgaImageInfo> FpgaImages() { return kImages; }

// An out-of-range value, including kNone (index 43), returns the kDefault row instead of reading
// past the array.
const FpgaImageInfo& FpgaImageInfoOf(FpgaImage image) {
  const size_t index = static_cast<size_t>(image);
  return kImages[index < kFpgaImageCount ? index : static_cast<size_t>(kDefault)];
}

// A matching rule whose image is kNone returns null and ends the scan. Model 107 with sensor 40,
// for example, gets null instead of reaching the kDefault catch-all. Only kConfigPort has a
// catch-all row, so kConfigFlash for any model but 7, or kCommandPort for model 108 with sensor
// 20, also gets null. For example, model 110 with sensor 58 matches the {110, 111} row for sensor
// 58.
const FpgaImageInfo* SelectFpgaImage(FpgaImagePurpose purpose, DeviceModelCode model,
                                     SensorTypeCode sensor) {
  for (const SelectionRule& rule : kSelection) {
    if (rule.purpose != purpose || !rule.models.Contains(model) || !rule.sensors.Contains(sensor)) {
      continue;
    }
    // Direct indexing is valid because of the enum-order check.
    return rule.image == kNone ? nullptr : &kImages[static_cast<size_t>(rule.image)];
  }
  return nullptr;
}

// Only the first matching rule counts, even if a later one lists the version. Model 100 with
// sensor 22 accepts 0x1306 but not 0x1305, which only the 24..35 row holds. The v != 0 test keeps
// an empty slot from accepting version 0. No rule means false.
bool FpgaVersionAccepted(DeviceModelCode model, SensorTypeCode sensor, uint16_t version) {
  const VersionRule* rule = FindVersionRule(model, sensor);
  if (rule == nullptr) return false;
  for (uint16_t v : rule->versions) {
    if (v != 0 && v == version) return true;
  }
  return false;
}

// The largest entry of the first matching rule, so empty zero slots never win over a real version.
// Model 100 with sensor 22 gives 0x1306. A model without a rule gives 0, which FpgaVersionAccepted
// never accepts.
uint16_t NewestAcceptedFpgaVersion(DeviceModelCode model, SensorTypeCode sensor) {
  const VersionRule* rule = FindVersionRule(model, sensor);
  if (rule == nullptr) return 0;
  uint16_t newest = 0;
  for (uint16_t v : rule->versions) newest = v > newest ? v : newest;
  return newest;
}

// The key becomes part of a file name in the replacement folder. Limiting it to lower-case
// letters, digits and '_' excludes '/', '.' and upper case. The longest key in the table,
// "model110_s40_41_68_69", has 21 characters and passes.
bool ValidFpgaImageKey(const char* key) {
  if (key == nullptr) return false;
  const size_t length = std::strlen(key);
  // A null or empty key or one over 40 characters is refused before its characters are checked.
  if (length == 0 || length > 40) return false;
  for (size_t i = 0; i < length; ++i) {
    const char c = key[i];
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

}  // namespace qz::usb
