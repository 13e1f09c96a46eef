#pragma once
// The GenICam description a simulated GigE camera serves, so that standard GigE
// Vision tools can connect to it: the first URL register names a file in the
// camera's memory ("Local:<file>;<address>;<length>", hexadecimal), and the file is a
// GenApi schema 1.1 XML text readable there with READMEM. Its features are mapped to
// registers the simulated camera really has: the bootstrap texts, a read-only window
// onto the FPGA's image geometry, and the acquisition start and stop registers.
#include <cstdint>
#include <string>

namespace qzsim {

// Bootstrap register of the first URL (512 bytes of text).
constexpr uint32_t kGenicamFirstUrlAddress = 0x0200;
constexpr uint32_t kGenicamUrlBytes = 512;
// Where the description lies in the camera's memory.
constexpr uint32_t kGenicamXmlAddress = 0x00100000;

// Read-only registers with the image geometry the host programmed into the FPGA.
enum GenicamRegister : uint32_t {
  GENICAM_REG_WIDTH = 0x00010000,
  GENICAM_REG_HEIGHT = 0x00010004,
  GENICAM_REG_PIXEL_FORMAT = 0x00010008,
  GENICAM_REG_PAYLOAD_SIZE = 0x0001000C,
};

// The description of a camera with this vendor and model name.
std::string GenicamXml(const std::string& vendorName, const std::string& modelName);

// The first URL's text for a description of `xmlBytes` bytes.
std::string GenicamFirstUrl(const std::string& modelName, size_t xmlBytes);

}  // namespace qzsim
