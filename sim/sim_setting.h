#pragma once
// The QZCAM_SIM setting: which simulated cameras the product attaches.
//
//   QZCAM_SIM="usb:imx178:110:SIM0001;gige:imx290:201:SIM0002"
//   QZCAM_SIM="@/path/to/cameras.txt"     (the same entries, ';' or one per line)
//
// Each entry is kind:sensor:model:serial:
//   kind    usb or gige
//   sensor  a sensor type code (17) or a sensor name (IMX178C, imx178m; a bare chip
//           name such as imx178 means its first code, usually the colour one)
//   model   the camera's model code (USB 1-9, 100-111, 300-306; GigE 200-205); a USB
//           model must be able to carry the sensor (an FPGA design for it, where the
//           model loads one), else no camera of it could ever stream
//   serial  1 to 31 characters of letters, digits, '-', '_' and '.'; unique per kind
// Blank entries and text after '#' on a line are ignored.
#include <string>
#include <string_view>
#include <vector>

#include "camera/device_records.h"
#include "sensors/sensor_records.h"

namespace qzsim {

enum class SimCameraKind { kUsb, kGige };

struct SimCameraEntry {
  SimCameraKind kind = SimCameraKind::kUsb;
  SensorTypeCode sensorType = 0;
  DeviceModelCode model = 0;
  std::string serial;
  bool operator==(const SimCameraEntry& o) const {
    return kind == o.kind && sensorType == o.sensorType && model == o.model && serial == o.serial;
  }
};

// Parses the entries. 0 and the entries (out replaced), or -6 with out empty and a
// message naming the first bad entry and what is wrong with it.
int ParseSimSetting(std::string_view text, std::vector<SimCameraEntry>* out, std::string* error);

// Reads the setting from the environment (a value starting with '@' names a file).
// 0 with no entries when QZCAM_SIM is not set; -6 with a message for a bad setting
// or an unreadable file.
int LoadSimSetting(std::vector<SimCameraEntry>* out, std::string* error);

// A sensor type code for a name or number as the setting accepts it; 0 when none.
SensorTypeCode SensorTypeFromName(std::string_view name);

}  // namespace qzsim
