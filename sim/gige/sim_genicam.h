#pragma once
// The GenICam description a simulated GigE camera serves, so that standard GigE
// Vision clients can find, set up and stream from it: the first URL register names a
// file in the camera's memory ("Local:<file>;<address>;<length>", hexadecimal), and
// the file is a GenApi schema 1.1 XML text readable there with READMEM. Every feature
// is backed by a register the simulated camera honours: the bootstrap texts and
// stream channel registers, a window onto the FPGA's image geometry (the registers the
// camera stack programs), acquisition control, and exposure and gain that reach the
// simulated sensor.
#include <cstdint>
#include <string>

#include "sim/sensor_geometry.h"

namespace qzsim {

// Bootstrap register of the first URL (512 bytes of text).
constexpr uint32_t kGenicamFirstUrlAddress = 0x0200;
constexpr uint32_t kGenicamUrlBytes = 512;
// Where the description lies in the camera's memory.
constexpr uint32_t kGenicamXmlAddress = 0x00100000;

// Registers of the standard features (big-endian 32-bit words).
enum GenicamRegister : uint32_t {
  GENICAM_REG_WIDTH = 0x00010000,           // FPGA width
  GENICAM_REG_HEIGHT = 0x00010004,          // FPGA height
  GENICAM_REG_PIXEL_FORMAT = 0x00010008,    // FPGA pixel format
  GENICAM_REG_PAYLOAD_SIZE = 0x0001000C,    // read-only: bytes of one frame
  GENICAM_REG_OFFSET_X = 0x00010010,        // FPGA window start, low half
  GENICAM_REG_OFFSET_Y = 0x00010014,        // FPGA window start, high half
  GENICAM_REG_WIDTH_MAX = 0x00010018,       // read-only: the sensor's width
  GENICAM_REG_HEIGHT_MAX = 0x0001001C,      // read-only: the sensor's height
  GENICAM_REG_ACQUISITION_MODE = 0x00010020,  // 0 continuous, 1 single frame
  GENICAM_REG_TL_PARAMS_LOCKED = 0x00010024,  // 1: geometry and format are locked
  GENICAM_REG_EXPOSURE_TIME = 0x00010028,   // IEEE float, microseconds
  GENICAM_REG_GAIN = 0x0001002C,            // IEEE float, dB
};

constexpr uint32_t kAcquisitionContinuous = 0;
constexpr uint32_t kAcquisitionSingleFrame = 1;
// The smallest image side the description allows.
constexpr uint32_t kGenicamMinSide = 16;
// Exposure and gain ranges the description gives.
constexpr double kGenicamExposureMinUs = 10.0;
constexpr double kGenicamExposureMaxUs = 1000000.0;
constexpr double kGenicamGainMaxDb = 48.0;

// GigE Vision pixel format names of the codes the simulator sends; null for others.
const char* PixelFormatName(uint32_t pixelFormat);

// The description of a camera with this vendor and model name and sensor.
std::string GenicamXml(const std::string& vendorName, const std::string& modelName, const SensorGeometry& sensor);

// The first URL's text for a description of `xmlBytes` bytes.
std::string GenicamFirstUrl(const std::string& modelName, size_t xmlBytes);

}  // namespace qzsim
