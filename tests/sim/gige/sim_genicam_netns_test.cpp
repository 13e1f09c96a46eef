// The GenICam description of the simulated camera, read back over GVCP the way a
// standard GigE Vision tool finds it: the first URL register names a file in the
// camera's memory, the file is read with READMEM and parsed by an XML parser of its
// own, and its features lead to registers that answer with the camera's values.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "camera/gige/big_endian.h"
#include "camera/gige/gige_registers.h"
#include "camera/gige/gvcp_header.h"
#include "camera/gige/gvcp_register_access.h"
#include "tests/sim/gige/gige_rig.h"

using namespace gige;

namespace {

// READMEM of `count` bytes in pieces the camera accepts.
std::string ReadMemory(qzt::TestGigeCamera& camera, uint32_t address, uint32_t count) {
  std::string out;
  while (out.size() < count) {
    const uint16_t piece = static_cast<uint16_t>(std::min<size_t>(512, count - out.size()));
    const auto payload = BuildReadMemPayload(address + static_cast<uint32_t>(out.size()), piece);
    uint8_t reply[kReadMemEchoBytes + 512];
    uint32_t size = sizeof(reply);
    if (camera.GvcpTransact(GVCP_READMEM_CMD, payload.data(), static_cast<uint16_t>(payload.size()),
                            GVCP_READMEM_ACK, reply, &size, 300, 3) != 0 ||
        size != kReadMemEchoBytes + piece) {
      return {};
    }
    out.append(reinterpret_cast<const char*>(reply + kReadMemEchoBytes), piece);
  }
  return out;
}

const tinyxml2::XMLElement* Feature(const tinyxml2::XMLElement* root, const std::string& name) {
  for (const tinyxml2::XMLElement* e = root->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
    const char* n = e->Attribute("Name");
    if (n != nullptr && name == n) return e;
  }
  return nullptr;
}

std::string Text(const tinyxml2::XMLElement* e, const char* child) {
  const tinyxml2::XMLElement* c = e ? e->FirstChildElement(child) : nullptr;
  return c && c->GetText() ? c->GetText() : "";
}

TEST(SimGenicam, DescriptionIsFoundByTheFirstUrlAndLeadsToTheCamerasRegisters) {
  qzt::GigeRig rig;
  ASSERT_TRUE(rig.Ready());
  rig.hardware->SetFpgaRegister(FPGA_REG_WIDTH, 1920);
  rig.hardware->SetFpgaRegister(FPGA_REG_HEIGHT, 1080);
  rig.hardware->SetFpgaRegister(FPGA_REG_PIXEL_FORMAT, 0x01080009);
  rig.hardware->SetFpgaRegister(FPGA_REG_FRAME_BYTES, 1920 * 1080);

  // "Local:<file>;<address>;<length>", numbers in hexadecimal.
  const std::string urlField = ReadMemory(*rig.camera, 0x0200, 512);
  const std::string url(urlField.c_str());
  char file[128] = {};
  unsigned address = 0, length = 0;
  ASSERT_EQ(std::sscanf(url.c_str(), "Local:%127[^;];%x;%x", file, &address, &length), 3) << url;
  EXPECT_NE(std::string(file).find(".xml"), std::string::npos);
  ASSERT_GT(length, 0u);
  const std::string xml = ReadMemory(*rig.camera, address, length);
  ASSERT_EQ(xml.size(), length);

  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse(xml.data(), xml.size()), tinyxml2::XML_SUCCESS) << doc.ErrorStr();
  const tinyxml2::XMLElement* root = doc.RootElement();
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(root->Name(), "RegisterDescription");
  EXPECT_STREQ(root->Attribute("xmlns"), "http://www.genicam.org/GenApi/Version_1_1");
  EXPECT_STREQ(root->Attribute("SchemaMajorVersion"), "1");
  EXPECT_STREQ(root->Attribute("SchemaMinorVersion"), "1");

  // Texts: the bootstrap strings, as the camera's identity has them.
  const std::map<std::string, std::string> texts = {
      {"DeviceVendorName", "QZ Vision"}, {"DeviceModelName", "QZ-GE200"}, {"DeviceSerialNumber", "GE0001"}};
  for (const auto& [name, expected] : texts) {
    SCOPED_TRACE(name);
    const tinyxml2::XMLElement* f = Feature(root, name);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->Name(), "StringReg");
    const uint32_t at = static_cast<uint32_t>(std::stoul(Text(f, "Address"), nullptr, 0));
    const uint32_t bytes = static_cast<uint32_t>(std::stoul(Text(f, "Length"), nullptr, 0));
    EXPECT_EQ(std::string(ReadMemory(*rig.camera, at, bytes).c_str()), expected);
  }

  // Integers: registers holding the geometry the FPGA was given.
  const std::map<std::string, uint32_t> numbers = {
      {"Width", 1920}, {"Height", 1080}, {"PayloadSize", 1920 * 1080}, {"PixelFormatReg", 0x01080009}};
  for (const auto& [name, expected] : numbers) {
    SCOPED_TRACE(name);
    const tinyxml2::XMLElement* f = Feature(root, name);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->Name(), "IntReg");
    EXPECT_EQ(Text(f, "Endianess"), "BigEndian");
    uint32_t value = 0;
    ASSERT_EQ(rig.camera->GvcpReadReg(static_cast<uint32_t>(std::stoul(Text(f, "Address"), nullptr, 0)), &value), 0);
    EXPECT_EQ(value, expected);
  }
  // PixelFormat names the value the register holds.
  const tinyxml2::XMLElement* format = Feature(root, "PixelFormat");
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(Text(format, "pValue"), "PixelFormatReg");
  bool named = false;
  for (const tinyxml2::XMLElement* e = format->FirstChildElement("EnumEntry"); e; e = e->NextSiblingElement("EnumEntry")) {
    if (std::stoul(Text(e, "Value"), nullptr, 0) == 0x01080009) named = std::string(e->Attribute("Name")) == "BayerRG8";
  }
  EXPECT_TRUE(named);

  // Acquisition start and stop write 1 to the registers the camera starts and stops on.
  const std::map<std::string, uint32_t> commands = {{"AcquisitionStart", REG_ACQUISITION_START},
                                                    {"AcquisitionStop", REG_ACQUISITION_STOP}};
  for (const auto& [name, reg] : commands) {
    SCOPED_TRACE(name);
    const tinyxml2::XMLElement* f = Feature(root, name);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->Name(), "Command");
    EXPECT_EQ(Text(f, "CommandValue"), "1");
    const tinyxml2::XMLElement* target = Feature(root, Text(f, "pValue"));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(std::stoul(Text(target, "Address"), nullptr, 0), reg);
  }
  EXPECT_NE(Feature(root, "Device"), nullptr);  // the port every register names
}

}  // namespace
