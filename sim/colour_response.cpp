#include "sim/colour_response.h"

#include <memory>

#include "sensors/sensor_factory.h"

namespace qzsim {

ColourResponse SensorColourResponse(SensorTypeCode sensorType) {
  // The factory gains are a property of the chip that its driver states; no hardware
  // is touched to read them.
  std::unique_ptr<SensorInf> driver = CreateSensorDriverNoProbe(sensorType, nullptr);
  if (!driver) return {};
  SensorDefaults defaults;
  driver->GetDefaults(&defaults);
  if (defaults.mMono != 0 || defaults.mRedGain <= 0 || defaults.mGreenGain <= 0 || defaults.mBlueGain <= 0) return {};
  ColourResponse response;
  response.red = static_cast<double>(defaults.mGreenGain) / defaults.mRedGain;
  response.blue = static_cast<double>(defaults.mGreenGain) / defaults.mBlueGain;
  return response;
}

}  // namespace qzsim
