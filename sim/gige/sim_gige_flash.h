#pragma once
// Writes the identity a GigE camera keeps in its flash: the factory block (serial
// number, names, type word, configuration block) and the user block, at the addresses
// the camera's hardware version text selects.
#include <cstdint>
#include <string>

#include "camera/device_records.h"
#include "sim/hardware_model.h"

namespace qzsim {

struct GigeFlashIdentity {
  std::string serialNumber;
  std::string seriesName;
  std::string modelName;
  std::string interfaceText = "GigE";
  std::string friendlyName;
  uint32_t storageValue = 0;
  uint16_t cameraType = DEVICE_TYPE_GIGE;
  SensorTypeCode sensorType = 0;
  DevicePropertyConfig config = {};  // written as given
};

struct GigeFlashLayout {
  uint32_t factoryBlock;
  uint32_t userBlock;
  uint32_t userData;
  uint32_t userDataBytes;
};

// "v4.0" and "v3.0" have layouts of their own; any other text gets the small one.
GigeFlashLayout GigeFlashLayoutFor(const std::string& hardwareVersion);

// Fills the two block sectors (raw, not logged) with both blocks, valid magics and checks.
void WriteGigeFlashIdentity(HardwareModel& model, const std::string& hardwareVersion, const GigeFlashIdentity& id);

}  // namespace qzsim
