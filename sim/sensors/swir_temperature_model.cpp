/*
 * Converts a die temperature to the sensor's 12-bit count of eighths of a degree. When a write
 * sets bit 0 of the control register, it copies the current count into the two reading registers.
 * Factories for codes 57, 59 and 73 build it.
 */
#include "sim/sensors/swir_temperature_model.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace qzsim {

int32_t SwirTemperatureModel::ToEighths(double celsius) {
  if (std::isnan(celsius)) return 0;
  // Clamping before the multiply keeps the count within -2048..2047; for example, 25.0 gives 200
  // and -1.0 gives -8.
  const double eighths = std::round(std::clamp(celsius, -256.0, 255.875) * 8.0);
  return static_cast<int32_t>(eighths);
}

uint16_t SwirTemperatureModel::Encode(double celsius) {
  return static_cast<uint16_t>(static_cast<uint32_t>(ToEighths(celsius)) & 0xFFF);
}

void SwirTemperatureModel::OnRegisterWrite(SensorRegisters& regs, uint16_t reg, uint16_t value) {
  if (reg != kControl || (value & 1) == 0) return;
  const uint16_t raw = static_cast<uint16_t>(static_cast<uint32_t>(eighths_.load()) & 0xFFF);
  regs[kReadingLow] = static_cast<uint16_t>(raw & 0xFF);
  regs[kReadingHigh] = static_cast<uint16_t>(raw >> 8);
}

namespace {

std::shared_ptr<SensorModel> MakeSwirSensor(const HardwareIdentity&) {
  return std::make_shared<SwirTemperatureModel>();
}

}  // namespace

QZSIM_REGISTER_SENSOR_MODEL(57, MakeSwirSensor);  // IMX990
QZSIM_REGISTER_SENSOR_MODEL(59, MakeSwirSensor);  // IMX991
QZSIM_REGISTER_SENSOR_MODEL(73, MakeSwirSensor);  // IMX992

}  // namespace qzsim
