#pragma once
// The configuration block a maker writes into a new camera: the ranges and lists the
// camera offers and its default image settings. Simulated cameras carry it so that
// the camera control opens them as it would open a real one.
#include "camera/device_records.h"

namespace qzsim {

DevicePropertyConfig FactoryPropertyConfig(int sensorType, bool mono);

}  // namespace qzsim
