/*
 * Holds a camera-side table of the placeholder design key that each model accepts for each sensor
 * and route, and checks data against it. ExpectedDesignKey looks up the key, and
 * ModelCarriesSensor uses that key to decide whether a model can run a sensor. The Recognise
 * functions parse a placeholder's header, compare its key and verify its body; for sent data they
 * also check the exact length and the trailing zeros, then return the header's version. Data
 * without the placeholder magic is judged by its size, or by whether its first byte looks erased.
 */
#include "sim/usb/fpga_designs.h"

#include <algorithm>

#include "sim/usb/fpga_placeholder.h"

namespace qzsim {
namespace {

// Zero bytes an Efinix camera needs behind its image (configuration clocks).
constexpr size_t kTrionTrailerBytes = 200;
constexpr size_t kSmallestBitstream = 1024;

struct SensorDesign {
  std::vector<SensorTypeCode> sensors;  // empty: every other sensor
  const char* key;                      // null: no design
};

struct ModelDesigns {
  DeviceModelCode model;
  DesignRoute route;
  std::vector<SensorDesign> designs;  // first match
};

const std::vector<ModelDesigns>& DesignTable() {
  using R = DesignRoute;
  // Model 7 has one row per route: stage 1 is sent and stage 2 is booted from flash. The null keys
  // in the catch-all entries of 107, 108, 110 and 111 give every other sensor no design.
  static const std::vector<ModelDesigns> table = {
      {3, R::kSent, {{{}, "model3"}}},
      {4, R::kSent, {{{}, "model4"}}},
      {5, R::kSent, {{{}, "model5"}}},
      {6, R::kSent, {{{}, "model6"}}},
      {7, R::kSent, {{{}, "model7_stage1"}}},
      {7, R::kBootFlash, {{{}, "model7_stage2"}}},
      {100, R::kSent,
       {{{22, 23}, "model100_s22_23"},
        {{24, 25, 26, 27}, "model100_s24_27"},
        {{28, 29}, "model100_s28_29"},
        {{30, 31}, "model100_s30_31"},
        {{32, 33, 34, 35}, "model100_s32_35"},
        {{46, 47}, "model100_s46_47"},
        {{57}, "model100_s57"},
        {{58}, "model100_s58"},
        {{}, "model100_other"}}},
      {102, R::kSent, {{{}, "model102"}}},
      {103, R::kSent, {{{}, "model103"}}},
      {104, R::kSent, {{{}, "model104"}}},
      {105, R::kSent, {{{}, "model105"}}},
      {106, R::kSent,
       {{{14, 37}, "model106_s14_37"},
        {{40, 41}, "model106_s40_41"},
        {{55, 56}, "model106_s55_56"},
        {{}, "model106_other"}}},
      {107, R::kSent, {{{38}, "model107_s38"}, {{39}, "model107_s39"}, {{}, nullptr}}},
      {108, R::kSent, {{{8, 9}, "model108_s8_9"}, {{14, 37}, "model108_s14_37"}, {{}, nullptr}}},
      {110, R::kSent,
       {{{8, 9}, "model110_s8_9"},
        {{17, 21}, "model110_s17_21"},
        {{19, 20}, "model110_s19_20"},
        {{22, 23}, "model110_s22_23"},
        {{30, 31}, "model110_s30_31"},
        {{32, 33, 34, 35}, "model110_s32_35"},
        {{40, 41, 68, 69}, "model110_s40_41_68_69"},
        {{46, 47}, "model110_s46_47"},
        {{53, 54}, "model110_s53_54"},
        {{57, 59}, "model110_s57_59"},
        {{58}, "model110_111_s58"},
        {{67}, "model110_s67"},
        {{71, 72}, "model110_s71_72"},
        {{}, nullptr}}},
      {111, R::kSent,
       {{{57, 59}, "model111_s57_59"},
        {{58}, "model110_111_s58"},
        {{73}, "model111_s73"},
        {{}, nullptr}}},
  };
  return table;
}

bool IsTrion(DeviceModelCode model) { return model == 110 || model == 111; }

// Models whose design stays in the FPGA and is never sent.
bool Volatile(DeviceModelCode model) {
  // True for every model except 8, 9 and 300–306. ModelCarriesSensor treats false as a design
  // already held in the FPGA, and only true lets ExpectedDesignKey fall back to "default".
  return !(model == 8 || model == 9 || (model >= 300 && model <= 306));
}

}  // namespace

std::string ExpectedDesignKey(DesignRoute route, DeviceModelCode model, SensorTypeCode sensor) {
  for (const ModelDesigns& row : DesignTable()) {
    // Only the first row with this model and route is used. Once a row matches, an uncovered
    // sensor or a null key gives "": model 108 with sensor 17 gets no key rather than "default".
    if (row.model != model || row.route != route) continue;
    for (const SensorDesign& design : row.designs) {
      if (design.sensors.empty() ||
          std::find(design.sensors.begin(), design.sensors.end(), sensor) != design.sensors.end()) {
        return design.key != nullptr ? design.key : "";
      }
    }
    return "";
  }
  // Cameras without a design of their own (1, 2, 101, 109, ...) take the common one.
  if (route == DesignRoute::kSent && Volatile(model)) return "default";
  return "";
}

bool ModelCarriesSensor(DeviceModelCode model, SensorTypeCode sensor) {
  return !Volatile(model) || !ExpectedDesignKey(DesignRoute::kSent, model, sensor).empty();
}

int RecognisePlaceholderDesign(DesignRoute route, DeviceModelCode model, SensorTypeCode sensor,
                               const uint8_t* data, size_t length) {
  PlaceholderImageInfo info;
  if (!ParsePlaceholderHeader(data, length, &info)) return -1;
  if (route != DesignRoute::kGowinFlash && info.key != ExpectedDesignKey(route, model, sensor)) {
    return -1;
  }
  if (!PlaceholderBodyIntact(data, length, info)) return -1;
  if (route == DesignRoute::kSent) {
    // Exactly the image, followed by the configuration clocks on the Efinix models.
    const size_t trailer = IsTrion(model) ? kTrionTrailerBytes : 0;
    // On model 110, a header of 5000 image bytes needs exactly 5200 bytes of data with the last
    // 200 zero; models without a trailer need exactly 5000. Flash routes skip this check, so any
    // bytes after the image are ignored there.
    if (length != info.bytes + trailer) return -1;
    for (size_t i = info.bytes; i < length; ++i) {
      if (data[i] != 0) return -1;
    }
  }
  return info.version;
}

int RecogniseConfigurationData(DeviceModelCode model, SensorTypeCode sensor,
                               const std::vector<uint8_t>& data, uint16_t otherVersion) {
  if (HasPlaceholderMagic(data.data(), data.size())) {
    return RecognisePlaceholderDesign(DesignRoute::kSent, model, sensor, data.data(), data.size());
  }
  // A few stray bytes are not a design.
  return data.size() < kSmallestBitstream ? -1 : otherVersion;
}

int RecogniseBootFlash(DeviceModelCode model, SensorTypeCode sensor, const std::vector<uint8_t>& flash,
                       uint16_t otherVersion) {
  if (HasPlaceholderMagic(flash.data(), flash.size())) {
    return RecognisePlaceholderDesign(DesignRoute::kBootFlash, model, sensor, flash.data(), flash.size());
  }
  // A first byte of 0xFF counts as erased flash, so it gives -1, as empty flash does.
  return !flash.empty() && flash[0] != 0xFF ? otherVersion : -1;
}

}  // namespace qzsim
