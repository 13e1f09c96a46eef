#pragma once
// The FPGA designs a USB camera can be given: the 43 stored images, which one fits
// a camera's model and sensor, and which FPGA versions count as up to date. Pure
// data and lookups; the loader (fpga_loader.cpp) decides when to use them.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "camera/camera_models.h"
#include "camera/device_records.h"
#include "sensors/sensor_records.h"

namespace qz::usb {

// A set of sensor type codes 0..127, or every code.
class SensorSet {
 public:
  constexpr SensorSet() = default;
  constexpr SensorSet(std::initializer_list<int> codes) {
    for (int code : codes) Add(code);
  }
  static constexpr SensorSet Any() {
    SensorSet s;
    s.any_ = true;
    return s;
  }
  static constexpr SensorSet Range(int first, int last) {
    SensorSet s;
    for (int code = first; code <= last; ++code) s.Add(code);
    return s;
  }
  constexpr SensorSet operator|(const SensorSet& other) const {
    SensorSet s = *this;
    s.bits_[0] |= other.bits_[0];
    s.bits_[1] |= other.bits_[1];
    s.any_ = any_ || other.any_;
    return s;
  }
  constexpr bool Contains(SensorTypeCode code) const {
    if (any_) return true;
    if (code < 0 || code > 127) return false;
    return (bits_[code >> 6] >> (code & 63)) & 1u;
  }

 private:
  constexpr void Add(int code) {
    if (code >= 0 && code <= 127) bits_[code >> 6] |= uint64_t{1} << (code & 63);
  }
  uint64_t bits_[2] = {0, 0};
  bool any_ = false;
};

// Inclusive range of model codes.
struct ModelRange {
  DeviceModelCode first;
  DeviceModelCode last;
  constexpr bool Contains(DeviceModelCode m) const { return m >= first && m <= last; }
};
constexpr ModelRange OneModel(DeviceModelCode m) { return {m, m}; }
inline constexpr ModelRange kAnyModel = {INT32_MIN, INT32_MAX};

// The stored images, in the order of the table below.
enum class FpgaImage : uint8_t {
  kModel3, kModel4, kModel5, kModel6, kModel7FirstStage, kModel7FlashStage,
  kModel100Sensors22, kModel100Sensors24, kModel100Sensors28, kModel100Sensors30,
  kModel100Sensors32, kModel100Sensors46, kModel100Sensor57, kModel100Sensor58,
  kModel100Other,
  kModel102, kModel103, kModel104, kModel105,
  kModel106Sensors14, kModel106Sensors40, kModel106Sensors55, kModel106Other,
  kModel107Sensor38, kModel107Sensor39,
  kModel108Sensors8, kModel108Sensors14,
  kModel110Sensors8, kModel110Sensors17, kModel110Sensors19, kModel110Sensors22,
  kModel110Sensors30, kModel110Sensors32, kModel110Sensors40, kModel110Sensors46,
  kModel110Sensors53, kModel110Sensors57, kModel110And111Sensor58, kModel110Sensor67,
  kModel110Sensors71,
  kModel111Sensors57, kModel111Sensor73,
  kDefault,
  kNone,  // no image
};
inline constexpr size_t kFpgaImageCount = static_cast<size_t>(FpgaImage::kNone);

struct FpgaImageInfo {
  FpgaImage id;
  // Name of the image: the placeholder built into the program carries it, and a
  // replacement file in the image folder is called "<key>.zlib". Only [a-z0-9_].
  const char* key;
  uint32_t inflatedBytes;  // size of the design once inflated
};

// Where an image goes.
enum class FpgaImagePurpose : uint8_t {
  kConfigPort,   // sent through the GPIO-driven configuration port
  kConfigFlash,  // written to the configuration flash (model 7 second stage)
  kCommandPort,  // sent through the first-stage FPGA's command port (model 108)
};

// How a model's FPGA gets its design (its row in the camera-model table).
using qz::FpgaLoadPath;
FpgaLoadPath FpgaLoadPathFor(DeviceModelCode model);

// Every stored image, indexed by FpgaImage.
std::span<const FpgaImageInfo> FpgaImages();
const FpgaImageInfo& FpgaImageInfoOf(FpgaImage image);

// The image for a camera, or null when the model and sensor have none.
const FpgaImageInfo* SelectFpgaImage(FpgaImagePurpose purpose, DeviceModelCode model,
                                     SensorTypeCode sensor);

// True when the FPGA version counts as the current design for the model and sensor.
bool FpgaVersionAccepted(DeviceModelCode model, SensorTypeCode sensor, uint16_t version);
// The newest accepted version for the model and sensor, 0 when none is.
uint16_t NewestAcceptedFpgaVersion(DeviceModelCode model, SensorTypeCode sensor);

// True for a key of the form the image folder accepts ([a-z0-9_], 1..40 characters).
bool ValidFpgaImageKey(const char* key);

}  // namespace qz::usb
