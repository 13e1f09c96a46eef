#pragma once
// How a simulated sensor's colour filter sites answer to light.
#include "sensors/sensor_records.h"
#include "sim/frame_generator.h"

namespace qzsim {

// The response of the sensor's red, green and blue sites: green 1.0 and red and blue
// the inverse of the sensor's factory white-balance gains relative to green, so that
// the factory gains the camera stack applies turn a grey scene into a grey picture,
// as on a real camera. A monochrome sensor, or a code without a driver, answers 1.0
// everywhere.
ColourResponse SensorColourResponse(SensorTypeCode sensorType);

}  // namespace qzsim
