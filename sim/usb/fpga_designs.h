#pragma once
// Which FPGA design a simulated camera accepts. A camera knows the placeholder
// design (sim/usb/fpga_placeholder.h) that belongs to its model and sensor, and
// takes configuration data as a design only when it is exactly that placeholder:
// the right key, every byte, and on the Efinix models 110 and 111 the 200 zero bytes
// that must follow the image. The version in the placeholder's header is then what
// FPGA register 129 reads.
//
// This table is the camera's own, written independently of the loader's, so that a
// wrong selection on the host side shows up as a refused design.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "camera/device_records.h"
#include "sensors/sensor_records.h"

namespace qzsim {

// How a design reaches the FPGA.
enum class DesignRoute : uint8_t {
  kSent,        // configuration data through the configuration or command port
  kBootFlash,   // booted from the configuration flash behind the bridge (model 7)
  kGowinFlash,  // reloaded from the first-stage FPGA's own configuration flash
};

// Key of the placeholder a camera accepts on a route; empty when none.
std::string ExpectedDesignKey(DesignRoute route, DeviceModelCode model, SensorTypeCode sensor);

// True when a USB camera of the model can run with the sensor: its design stays in
// the FPGA (models 8, 9 and 300-306), or the camera accepts a design for the sensor.
// A camera with neither never gets an FPGA design and so never streams.
bool ModelCarriesSensor(DeviceModelCode model, SensorTypeCode sensor);

// The version the camera reports after taking `data` as a design on the route, or
// -1 when the data is not the placeholder it expects. Flash routes look at a prefix
// of the flash (the rest is erased or unused); kGowinFlash accepts any intact
// placeholder, whatever its key.
int RecognisePlaceholderDesign(DesignRoute route, DeviceModelCode model, SensorTypeCode sensor,
                               const uint8_t* data, size_t length);

// Recogniser for configuration data, as the hardware model uses it: a placeholder is
// checked exactly; other data of at least 1024 bytes stands in for a real bitstream
// and gives the version `otherVersion`.
int RecogniseConfigurationData(DeviceModelCode model, SensorTypeCode sensor,
                               const std::vector<uint8_t>& data, uint16_t otherVersion);

// What booting model 7 from its configuration flash gives: the placeholder's version,
// `otherVersion` for a flash holding anything else, -1 for an erased flash or a
// damaged placeholder.
int RecogniseBootFlash(DeviceModelCode model, SensorTypeCode sensor, const std::vector<uint8_t>& flash,
                       uint16_t otherVersion);

}  // namespace qzsim
