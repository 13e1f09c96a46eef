#pragma once
// Sensor model of the short-wave infrared sensors (IMX990, IMX991, IMX992) for the
// simulated camera: switching the die-temperature unit on (bit 0 of 0x3588) latches
// the die temperature into 0x3490/0x3491 as a 12-bit two's-complement count of
// eighths of a degree. Hardware models of the three sensor types start with it, at a
// die temperature of 25 degrees.
#include <atomic>
#include <cstdint>

#include "sim/hardware_model.h"

namespace qzsim {

class SwirTemperatureModel : public SensorModel {
 public:
  static constexpr uint16_t kControl = 0x3588;
  static constexpr uint16_t kReadingLow = 0x3490;
  static constexpr uint16_t kReadingHigh = 0x3491;

  explicit SwirTemperatureModel(double celsius = 25.0) : eighths_(ToEighths(celsius)) {}

  // The die temperature the next reading latches; clamped to -256.0 .. 255.875.
  void SetDieTemperature(double celsius) { eighths_.store(ToEighths(celsius)); }

  void OnRegisterWrite(SensorRegisters& regs, uint16_t reg, uint16_t value) override;

  // The 12-bit reading of a temperature (nearest eighth of a degree, clamped).
  static uint16_t Encode(double celsius);

 private:
  static int32_t ToEighths(double celsius);
  std::atomic<int32_t> eighths_;
};

}  // namespace qzsim
