// The GenICam description of the simulated camera, read back over GVCP the way a
// standard GigE Vision tool finds it: the first URL register names a file in the
// camera's memory, the file is read with READMEM and parsed by an XML parser of its
// own, and its features lead to registers that answer with the camera's values.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "camera/gige/big_endian.h"
#include "camera/gige/gige_registers.h"
#include "camera/gige/gvcp_header.h"
#include "camera/gige/gvcp_register_access.h"
#include "sim/gige/sim_genicam.h"
#include "tests/sim/gige/gige_rig.h"
#include "tests/fixtures/wait_until.h"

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
  rig.hardware->SetFpgaRegister(FPGA_REG_PIXEL_FORMAT, 0x01100010);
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

  // Integers: registers holding the geometry the FPGA was given (an Integer feature
  // leads to its register through pValue), the sensor's size and the bootstrap's
  // stream channel count.
  const std::map<std::string, uint32_t> numbers = {
      {"Width", 1920},        {"Height", 1080},         {"PayloadSize", 1920 * 1080}, {"PixelFormatReg", 0x01100010},
      {"WidthMax", 1920},     {"HeightMax", 1080},      {"OffsetX", 0},               {"GevStreamChannelCount", 1},
      {"TLParamsLocked", 0}};
  for (const auto& [name, expected] : numbers) {
    SCOPED_TRACE(name);
    const tinyxml2::XMLElement* f = Feature(root, name);
    ASSERT_NE(f, nullptr);
    if (std::string(f->Name()) == "Integer") f = Feature(root, Text(f, "pValue"));
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->Name(), "IntReg");
    EXPECT_EQ(Text(f, "Endianess"), "BigEndian");
    uint32_t value = 0;
    ASSERT_EQ(rig.camera->GvcpReadReg(static_cast<uint32_t>(std::stoul(Text(f, "Address"), nullptr, 0)), &value), 0);
    EXPECT_EQ(value, expected);
  }
  // PixelFormat offers the formats the sensor (a colour IMX290) sends, and names the
  // value the register holds.
  const tinyxml2::XMLElement* format = Feature(root, "PixelFormat");
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(Text(format, "pValue"), "PixelFormatReg");
  std::map<std::string, unsigned long> entries;
  for (const tinyxml2::XMLElement* e = format->FirstChildElement("EnumEntry"); e; e = e->NextSiblingElement("EnumEntry")) {
    entries[e->Attribute("Name")] = std::stoul(Text(e, "Value"), nullptr, 0);
  }
  EXPECT_EQ(entries, (std::map<std::string, unsigned long>{{"BayerGR8", 0x01080008}, {"BayerGR12", 0x01100010}}));
  // Every feature a streaming client sets up is there.
  for (const char* name : {"OffsetY", "AcquisitionMode", "ExposureTime", "Gain", "GevSCPHostPort",
                           "GevSCPSPacketSize", "GevSCDA", "GevCCP", "GevHeartbeatTimeout",
                           "GevTimestampTickFrequency"}) {
    EXPECT_NE(Feature(root, name), nullptr) << name;
  }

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

// The registers behind the features are honoured: what a client writes changes what
// the camera sends, within the sensor's limits, and not while the parameters are locked.
TEST(SimGenicam, StandardFeatureRegistersAreHonoured) {
  qzt::GigeRig rig;
  ASSERT_TRUE(rig.Ready());
  // A camera nobody programmed offers the sensor's whole image in its first format.
  uint32_t value = 0;
  const std::map<uint32_t, uint32_t> fresh = {
      {0x0904, 1}, {0x0900, 0}, {0x0600, 1}, {0x093C, 0}, {0x0940, 1000000},
      {qzsim::GENICAM_REG_WIDTH, 1920}, {qzsim::GENICAM_REG_HEIGHT, 1080},
      {qzsim::GENICAM_REG_PIXEL_FORMAT, 0x01080008}, {qzsim::GENICAM_REG_PAYLOAD_SIZE, 1920 * 1080}};
  for (const auto& [reg, expected] : fresh) {
    ASSERT_EQ(rig.camera->GvcpReadReg(reg, &value), 0) << std::hex << reg;
    EXPECT_EQ(value, expected) << std::hex << reg;
  }

  // Writes, in order: register, value, whether the camera takes it.
  struct Write {
    uint32_t reg, value;
    bool taken;
  };
  const Write writes[] = {
      {qzsim::GENICAM_REG_WIDTH, 640, true},          {qzsim::GENICAM_REG_HEIGHT, 480, true},
      {qzsim::GENICAM_REG_OFFSET_X, 1280, true},      {qzsim::GENICAM_REG_OFFSET_X, 1281, false},  // past the edge
      {qzsim::GENICAM_REG_OFFSET_Y, 600, true},       {qzsim::GENICAM_REG_WIDTH, 8, false},        // too small
      {qzsim::GENICAM_REG_PIXEL_FORMAT, 0x01100010, true},
      {qzsim::GENICAM_REG_PIXEL_FORMAT, 0x01080000, false},  // a format this sensor does not send
      {qzsim::GENICAM_REG_PAYLOAD_SIZE, 1, false},    {0x0904, 2, false},  // read-only
      {qzsim::GENICAM_REG_ACQUISITION_MODE, 1, true}, {qzsim::GENICAM_REG_ACQUISITION_MODE, 5, false},
      {qzsim::GENICAM_REG_TL_PARAMS_LOCKED, 1, true}, {qzsim::GENICAM_REG_WIDTH, 320, false},  // locked
      {qzsim::GENICAM_REG_TL_PARAMS_LOCKED, 0, true}, {qzsim::GENICAM_REG_WIDTH, 320, true},
  };
  for (const Write& w : writes) {
    SCOPED_TRACE(std::to_string(w.reg) + " <- " + std::to_string(w.value));
    EXPECT_EQ(rig.camera->GvcpWriteReg(w.reg, w.value) == 0, w.taken);
  }
  EXPECT_EQ(rig.hardware->FpgaRegister(FPGA_REG_WIDTH), 320u);
  EXPECT_EQ(rig.hardware->FpgaRegister(FPGA_REG_HEIGHT), 480u);
  EXPECT_EQ(rig.hardware->FpgaRegister(FPGA_REG_WINDOW_START), 600u << 16 | 1280u);
  EXPECT_EQ(rig.hardware->FpgaRegister(FPGA_REG_PIXEL_FORMAT), 0x01100010u);
  ASSERT_EQ(rig.camera->GvcpReadReg(qzsim::GENICAM_REG_PAYLOAD_SIZE, &value), 0);
  EXPECT_EQ(value, 320u * 480 * 2);

  // Exposure and gain, as IEEE floats, reach the simulated sensor: the scene doubles
  // with the exposure and again with 6 dB.
  auto writeFloat = [&](uint32_t reg, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return rig.camera->GvcpWriteReg(reg, bits);
  };
  auto readFloat = [&](uint32_t reg) {
    uint32_t bits = 0;
    EXPECT_EQ(rig.camera->GvcpReadReg(reg, &bits), 0);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  };
  ASSERT_EQ(writeFloat(qzsim::GENICAM_REG_EXPOSURE_TIME, 5000.0f), 0);
  ASSERT_EQ(writeFloat(qzsim::GENICAM_REG_GAIN, 0.0f), 0);
  const double base = rig.hardware->SceneBrightness();
  EXPECT_NEAR(base, 0.5, 0.01);
  EXPECT_NEAR(readFloat(qzsim::GENICAM_REG_EXPOSURE_TIME), 5000.0, 30.0);  // whole lines of the sensor
  ASSERT_EQ(writeFloat(qzsim::GENICAM_REG_EXPOSURE_TIME, 10000.0f), 0);
  EXPECT_NEAR(rig.hardware->SceneBrightness() / base, 2.0, 0.02);
  ASSERT_EQ(writeFloat(qzsim::GENICAM_REG_GAIN, 6.0f), 0);
  EXPECT_NEAR(readFloat(qzsim::GENICAM_REG_GAIN), 6.0, 0.15);  // 0.3 dB steps
  EXPECT_NEAR(rig.hardware->SceneBrightness() / base, 4.0, 0.1);
  EXPECT_NE(writeFloat(qzsim::GENICAM_REG_GAIN, -1.0f), 0);
  EXPECT_NE(writeFloat(qzsim::GENICAM_REG_EXPOSURE_TIME, 0.0f), 0);

  // Memory access reaches the same registers: WRITEMEM writes words, READMEM reads
  // them big-endian.
  uint8_t writeMem[8];
  PutBe32(writeMem, qzsim::GENICAM_REG_HEIGHT);
  PutBe32(writeMem + 4, 240);
  uint8_t ack[4];
  uint32_t size = sizeof(ack);
  ASSERT_EQ(rig.camera->GvcpTransact(0x0086, writeMem, sizeof(writeMem), 0x0087, ack, &size, 300, 3), 0);
  EXPECT_EQ(GetBe16(ack + 2), 4u);
  EXPECT_EQ(rig.hardware->FpgaRegister(FPGA_REG_HEIGHT), 240u);
  const std::string words = ReadMemory(*rig.camera, qzsim::GENICAM_REG_WIDTH, 8);
  ASSERT_EQ(words.size(), 8u);
  EXPECT_EQ(GetBe32(reinterpret_cast<const uint8_t*>(words.data())), 320u);
  EXPECT_EQ(GetBe32(reinterpret_cast<const uint8_t*>(words.data()) + 4), 240u);
}

// Acquisition mode "SingleFrame" sends one frame per start; "Continuous" goes on.
TEST(SimGenicam, SingleFrameModeSendsOneFramePerStart) {
  qzt::GigeRig rig;
  ASSERT_TRUE(rig.Ready());
  // A receiver on loopback for the stream.
  const int receiver = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(receiver, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = qzt::Ip("127.0.0.1");
  ASSERT_EQ(::bind(receiver, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
  socklen_t length = sizeof(a);
  ASSERT_EQ(::getsockname(receiver, reinterpret_cast<sockaddr*>(&a), &length), 0);
  ASSERT_EQ(rig.camera->GvcpWriteReg(qzsim::GENICAM_REG_WIDTH, 64), 0);
  ASSERT_EQ(rig.camera->GvcpWriteReg(qzsim::GENICAM_REG_HEIGHT, 32), 0);
  ASSERT_EQ(rig.camera->GvcpWriteReg(qzsim::GENICAM_REG_ACQUISITION_MODE, qzsim::kAcquisitionSingleFrame), 0);
  ASSERT_EQ(rig.camera->GvcpWriteReg(REG_SCDA0, 0x7F000001), 0);
  ASSERT_EQ(rig.camera->GvcpWriteReg(REG_SCP0, ntohs(a.sin_port)), 0);
  auto framesAfterStart = [&](uint64_t atLeast) {
    EXPECT_EQ(rig.camera->GvcpWriteReg(REG_ACQUISITION_START, 1), 0);
    EXPECT_TRUE(qzt::WaitUntil([&] { return rig.sim->Stream().Counters().framesSent >= atLeast; }));
    usleep(300000);  // time for frames that must not come
    const uint64_t sent = rig.sim->Stream().Counters().framesSent;
    EXPECT_EQ(rig.camera->GvcpWriteReg(REG_ACQUISITION_STOP, 1), 0);
    return sent;
  };
  EXPECT_EQ(framesAfterStart(1), 1u);
  EXPECT_EQ(framesAfterStart(2), 2u);  // the next start sends the next single frame
  ASSERT_EQ(rig.camera->GvcpWriteReg(qzsim::GENICAM_REG_ACQUISITION_MODE, qzsim::kAcquisitionContinuous), 0);
  EXPECT_GT(framesAfterStart(5), 4u);
  ::close(receiver);
}

}  // namespace
