// GigE device slots against the simulated camera: the commands each slot puts on the
// wire, its status, and what reached the camera's hardware.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <numeric>

#include "camera/gige/big_endian.h"
#include "camera/gige/gige_ext_params.h"
#include "camera/gige/gige_registers.h"
#include "camera/gige/gvcp_vendor_commands.h"
#include "camera/status_codes.h"
#include "platform/clock/clock.h"
#include "platform/net/adapter_allow_list.h"
#include "tests/sim/gige/gige_rig.h"

using namespace gige;
using Bytes = std::vector<uint8_t>;

namespace {

// One recorded request reduced to command and payload; equality compares both, so whole expected
// sequences can be checked with EXPECT_EQ.
struct Wire {
  uint16_t command;
  Bytes payload;
  bool operator==(const Wire& o) const { return command == o.command && payload == o.payload; }
};

// Lets gtest print a mismatch as the hex command and the decimal payload length, so command 0x82
// with 8 bytes prints as 82[8].
void PrintTo(const Wire& w, std::ostream* os) {
  *os << std::hex << w.command << "[" << std::dec << w.payload.size() << "]";
}

// Packs each word as four big-endian bytes in order, so {20, 1, 1} becomes 12 bytes.
Bytes Be32s(std::initializer_list<uint32_t> words) {
  Bytes b(words.size() * 4);
  size_t i = 0;
  for (uint32_t w : words) PutBe32(b.data() + 4 * i++, w);
  return b;
}

// Builds the expected bus-write payload: two zero bytes, then for each entry a big-endian address
// first+i and value i. 134 entries give 2 + 536 = 538 bytes.
Bytes SensorPacket(uint16_t first, size_t count) {
  Bytes b(2 + 4 * count, 0);
  for (size_t i = 0; i < count; ++i) {
    PutBe16(b.data() + 2 + 4 * i, static_cast<uint16_t>(first + i));
    PutBe16(b.data() + 4 + 4 * i, static_cast<uint16_t>(i));
  }
  return b;
}

// Uses the same address 0x3000+i and value i as SensorPacket, so a list and its expected packet
// line up.
std::vector<RegisterEntry> SensorList(size_t n) {
  std::vector<RegisterEntry> list(n);
  for (size_t i = 0; i < n; ++i) list[i] = {static_cast<uint16_t>(0x3000 + i), static_cast<uint16_t>(i)};
  return list;
}

class GigeSlots : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rig.Ready()); }
  // Keeps only requests with a nonzero number, which drops ones that arrived by broadcast.
  std::vector<Wire> Sent() {
    std::vector<Wire> wire;
    for (const auto& r : rig.sim->Requests()) {
      if (r.number != 0) wire.push_back({r.command, r.payload});
    }
    return wire;
  }
  qzt::GigeRig rig;
};

TEST_F(GigeSlots, CommandsOnTheWire) {
  const auto list134 = SensorList(134);
  const auto list135 = SensorList(135);
  uint8_t i2cData[2] = {0xA5, 0x5A};
  uint8_t i2cRead[2] = {};
  const Bytes readTrigger = Be32s({FPGA_REG_IO_CONTROL});
  struct Row {
    const char* name;
    std::function<int(qzt::TestGigeCamera&)> call;
    int status;
    std::vector<Wire> wire;
  };
  // Rows run in order against one camera, so state carries over into the checks after the loop. A
  // 135-entry list splits into 134 entries and then one, at 0x3000+134 = 0x3086 with value 134.
  // Image geometry ends with the frame size 640*480*12/8 = 460800. Rows that return an error
  // expect nothing on the wire.
  const Row rows[] = {
      {"sensor bus", [](auto& c) { return c.SetSensorBus(0x34, 1); }, 0, {{VENDOR_CMD_SENSOR_BUS, {0, 0x34, 1}}}},
      {"sensor register", [](auto& c) { return c.WriteSensorReg(0x3001, 0x0203); }, 0,
       {{VENDOR_CMD_BUS_WRITE, {0, 0, 0x30, 0x01, 0x02, 0x03}}}},
      {"134 sensor writes: one packet",
       [&](auto& c) {
         const RegisterList l{list134.data(), list134.data() + 134};
         return c.WriteSensorRegList(&l);
       },
       0, {{VENDOR_CMD_BUS_WRITE, SensorPacket(0x3000, 134)}}},
      {"135 sensor writes: 134 and 1",
       [&](auto& c) {
         const RegisterList l{list135.data(), list135.data() + 135};
         return c.WriteSensorRegList(&l);
       },
       0, {{VENDOR_CMD_BUS_WRITE, SensorPacket(0x3000, 134)}, {VENDOR_CMD_BUS_WRITE, {0, 0, 0x30, 0x86, 0, 134}}}},
      {"image geometry", [](auto& c) { return c.SetImageGeometry(1, 2, 640, 480, 3, 4, 12); }, 0,
       {{VENDOR_CMD_FPGA_WRITE, Be32s({10, 2u << 16 | 1, 6, 640, 7, 480, 33, 4u << 16 | 3, 14, 640 * 480 * 12 / 8})}}},
      {"sync timing", [](auto& c) { return c.SetSyncTiming(10, 20, 5); }, 0,
       {{VENDOR_CMD_FPGA_WRITE, Be32s({31, 9u << 16 | 14, 32, 4})}}},
      {"trigger control", [](auto& c) { return c.WriteTriggerControl(0x21, 6, 7, 1); }, 0,
       {{VENDOR_CMD_FPGA_WRITE, Be32s({20, 0x21u << 6 | 1u << 4 | 6u << 1 | 1})}}},
      {"strobe mode 2", [](auto& c) { return c.SetStrobeMode(0, 2); }, CAMERA_STATUS_BAD_ARGUMENT, {}},
      {"strobe output 2", [](auto& c) { return c.SetStrobeMode(2, 1); }, CAMERA_STATUS_UNSUPPORTED, {}},
      {"strobe output 1 semi-automatic", [](auto& c) { return c.SetStrobeMode(1, 1); }, 0,
       {{VENDOR_CMD_FPGA_WRITE_MASKED, Be32s({20, 7u << 11, 1u << 11})}}},
      {"strobe polarity", [](auto& c) { return c.SetStrobePolarity(0, 5); }, 0,
       {{VENDOR_CMD_FPGA_WRITE_MASKED, Be32s({20, 1u << 10, 1u << 10})}}},
      {"strobe delay output 7", [](auto& c) { return c.SetStrobeDelay(7, 30); }, 0,
       {{VENDOR_CMD_FPGA_WRITE, Be32s({28, 30})}}},
      {"output mode 1 writes nothing", [](auto& c) { return c.SetOutputIoMode(0, 1); }, 0, {}},
      {"output mode 255", [](auto& c) { return c.SetOutputIoMode(1, 255); }, 0,
       {{VENDOR_CMD_FPGA_WRITE_MASKED, Be32s({20, 7u << 11, 6u << 11})}}},
      {"output mode 3", [](auto& c) { return c.SetOutputIoMode(0, 3); }, CAMERA_STATUS_BAD_ARGUMENT, {}},
      {"output level low", [](auto& c) { return c.SetOutputIoLevel(0, 0); }, 0,
       {{VENDOR_CMD_FPGA_WRITE_MASKED, Be32s({20, 7u << 6, 3u << 6})}}},
      {"pwm high clamped to the cycle", [](auto& c) { return c.SetOutputIoPwm(1, 100, 250); }, 0,
       {{VENDOR_CMD_FPGA_WRITE, Be32s({28, 100, 27, 100})}}},
      {"trigger enable bit", [](auto& c) { return c.SetTriggerEnableBit(0, 0); }, 0,
       {{VENDOR_CMD_FPGA_WRITE_MASKED, Be32s({20, 1, 1})}}},
      {"trigger input mode on model 0",
       [](auto& c) {
         // Switches to model 0 only for this call and restores 201, so later rows still run as
         // model 201.
         c.SetModel(0);
         const int status = c.SetTriggerInputMode(0, 1);
         c.SetModel(201);
         return status;
       },
       CAMERA_STATUS_UNSUPPORTED, {}},
      {"trigger input mode 2 -> source 3",
       [&](auto& c) {
         // Clears the trigger control register first, so after the read the written word holds
         // only the new source, 3 << 1.
         rig.hardware->SetFpgaRegister(rig.hardware->TriggerControlRegister(), 0);
         return c.SetTriggerInputMode(5, 2);
       },
       0,
       {{VENDOR_CMD_FPGA_READ, readTrigger}, {VENDOR_CMD_FPGA_WRITE, Be32s({20, 3u << 1})}}},
      {"i2c kind 4", [&](auto& c) { return c.I2cTransfer(4, i2cData, 2); }, CAMERA_STATUS_BAD_ARGUMENT, {}},
      {"i2c start", [&](auto& c) { return c.I2cTransfer(0, nullptr, 0); }, 0, {{VENDOR_CMD_I2C, {0}}}},
      {"i2c write", [&](auto& c) { return c.I2cWrite(0x41, i2cData, 2); }, 0,
       {{VENDOR_CMD_BUS_WRITE, {0x41, 2, 0xA5, 0x5A}}}},
      {"i2c read", [&](auto& c) { return c.I2cRead(0x41, i2cRead, 2); }, 0, {{VENDOR_CMD_I2C, {0x41, 2}}}},
      {"gpio", [](auto& c) { return c.SetGpioLevel(3, 1); }, 0, {{VENDOR_CMD_GPIO_SET, {3, 1}}}},
      {"sensor clock",
       [](auto& c) {
         // The expected payload carries 1 in its first byte for the multiplier 0x101, followed by
         // the seven dividers in field order.
         return c.SetSensorClock({.multiplier = 0x101, .inputDivider = 2, .out0Divider = 3, .out1Divider = 4,
                                  .out2Divider = 5, .out3Divider = 6, .out4Divider = 7, .out5Divider = 8});
       },
       0,
       {{VENDOR_CMD_SENSOR_CLOCK, {1, 2, 3, 4, 5, 6, 7, 8}}}},
      {"data format", [](auto& c) { return c.SetDataFormat(0xFFFF); }, 0,
       {{VENDOR_CMD_FPGA_WRITE_MASKED, Be32s({15, 0x31FF, 0xFFFF})}}},
      {"flash erase", [](auto& c) { return c.EraseFlashSector(0x2000, 1); }, 0,
       {{VENDOR_CMD_FLASH_ERASE, Be32s({0x2000, 1})}}},
      {"eeprom", [](auto& c) { return c.WriteEeprom(0, "x", 1); }, CAMERA_STATUS_UNSUPPORTED, {}},
      {"packet delay", [](auto& c) { return c.SetPacketDelay(100); }, 0, {{0x0082, Be32s({0x0D08, 100})}}},
      {"vendor 1B through the extended parameter", [](auto& c) { return c.SetExtParam(10, 0x01020304); }, 0,
       {{VENDOR_CMD_1B, {1, 2, 3, 4}}}},
      {"vendor 16 with a byte", [](auto& c) { return c.VendorCommand16Byte(9); }, 0, {{VENDOR_CMD_16, {9}}}},
      {"link test of 0 packets", [](auto& c) { return c.RunLinkTest(0); }, 0,
       {{VENDOR_CMD_LINK_TEST_START, {}}, {VENDOR_CMD_LINK_TEST_RESULT, {}}}},
  };
  // Requests are cleared before each row, so Sent() holds only that row's commands; the trace
  // names the failing row.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    rig.sim->ClearRequests();
    EXPECT_EQ(row.call(*rig.camera), row.status);
    EXPECT_EQ(Sent(), row.wire);
  }
  // What the camera made of it.
  EXPECT_EQ(rig.hardware->SensorRegister(0x3086), 134);
  // Left by the first row.
  EXPECT_EQ(rig.hardware->SensorBusAddress(), 0x34);
  // 640 and 460800 come from the image geometry row.
  EXPECT_EQ(rig.hardware->FpgaRegister(6), 640u);
  EXPECT_EQ(rig.hardware->FpgaRegister(14), 640u * 480 * 12 / 8);
  EXPECT_EQ(rig.sim->SensorClock(), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(rig.sim->Vendor1B(), 0x01020304u);
  uint16_t outputs = 0, source = 0, flag = 0, enable = 0;
  // Reads back the trigger control through the camera; source 3 comes from the trigger input mode
  // row, and no later row writes register 20.
  EXPECT_EQ(rig.camera->ReadTriggerControl(&outputs, &source, &flag, &enable), 0);
  EXPECT_EQ(source, 3);
  uint32_t modelSource = 0;
  // The hardware model's own view of the trigger must agree with the enable field read through the
  // camera.
  EXPECT_EQ(rig.hardware->TriggerEnabled(&modelSource), enable != 0);
  EXPECT_EQ(modelSource, 3u);
}

TEST_F(GigeSlots, FlashTransfersIn540ByteReadsAnd532ByteWrites) {
  Bytes data(1100);
  // uint8_t values wrap, so the data runs 0 to 255 and repeats.
  std::iota(data.begin(), data.end(), 0);
  // The sector is erased first, so the write lands on erased flash.
  rig.hardware->EraseFlashSector(0x3000);
  EXPECT_EQ(rig.camera->WriteFlash(0x3000, 1100, data.data()), 0);
  rig.sim->ClearRequests();
  Bytes back(541, 0);
  // 541 bytes need two reads: 540, then 1 at 0x3000 + 540.
  EXPECT_EQ(rig.camera->ReadFlash(0x3000, 541, back.data()), 0);
  EXPECT_EQ(Sent(), (std::vector<Wire>{{VENDOR_CMD_FLASH_READ, Be32s({0x3000, 540})},
                                       {VENDOR_CMD_FLASH_READ, Be32s({0x3000 + 540, 1})}}));
  EXPECT_TRUE(std::equal(back.begin(), back.end(), data.begin()));
  rig.sim->ClearRequests();
  // 1100 bytes go out as 532 + 532 + 36. Each payload is an 8-byte header followed by the data,
  // and the header's first word is the target address, 0x3000 + 1064 for the last piece.
  EXPECT_EQ(rig.camera->WriteFlash(0x3000, 1100, data.data()), 0);
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].payload.size(), 8u + 532);
  EXPECT_EQ(sent[2].payload.size(), 8u + 36);
  EXPECT_EQ(GetBe32(sent[2].payload.data()), 0x3000u + 1064);
  // A zero-length read with no buffer succeeds.
  EXPECT_EQ(rig.camera->ReadFlash(0x3000, 0, nullptr), 0);
  rig.sim->ScriptFaults({{1, qzsim::GigeFault::kShortReply, 540}});  // success with no data
  // The scripted reply reports success but carries no data, so the read fails with
  // CAMERA_STATUS_BAD_REPLY.
  EXPECT_EQ(rig.camera->ReadFlash(0x3000, 100, back.data()), CAMERA_STATUS_BAD_REPLY);
}

TEST_F(GigeSlots, RegisterReadsAndLongLists) {
  rig.hardware->SetFpgaConfigured(0x1234);
  uint16_t version = 0;
  EXPECT_EQ(rig.camera->GetFpgaVersion(&version), 0);
  // Only the low 16 bits of the hardware's version register are compared.
  EXPECT_EQ(version, rig.hardware->ReadFpgaReg(qzsim::kFpgaRegVersion) & 0xFFFF);
  rig.hardware->WriteSensorReg(0x3010, 0xBEEF);
  uint16_t value = 0;
  EXPECT_EQ(rig.camera->ReadSensorReg(0x3010, &value), 0);
  EXPECT_EQ(value, 0xBEEF);
  // A list longer than one packet holds goes out in several, never past the buffer.
  std::vector<FpgaRegisterEntry> entries(300);
  // Addresses 1000 to 1299 with values 0 to 299.
  for (size_t i = 0; i < entries.size(); ++i) entries[i] = {static_cast<uint32_t>(1000 + i), static_cast<uint32_t>(i)};
  const FpgaRegisterList list{entries.data(), entries.data() + entries.size()};
  rig.sim->ClearRequests();
  EXPECT_EQ(rig.camera->WriteFpgaRegList(&list), 0);
  // 300 entries need three packets; 1299 holding 299 shows the last entry arrived.
  EXPECT_EQ(Sent().size(), 3u);
  EXPECT_EQ(rig.hardware->FpgaRegister(1299), 299u);
  // The camera pauses on a pause entry before it answers.
  qz::ManualClock clock;
  // While scoped is alive, sleeps are recorded by the manual clock, so the test does not actually
  // wait.
  qz::ScopedClock scoped(clock);
  const RegisterEntry sensorPause[] = {{0x3000, 1}, {kRegisterPause, 40}, {0x3002, 2}};
  const RegisterList pauseList = MakeRegisterList(sensorPause);
  EXPECT_EQ(rig.camera->WriteSensorRegList(&pauseList), 0);
  const FpgaRegisterEntry fpgaPause[] = {{kFpgaPauseRegister, 25}};
  const FpgaRegisterList fpgaPauseList{fpgaPause, fpgaPause + 1};
  EXPECT_EQ(rig.camera->WriteFpgaRegList(&fpgaPauseList), 0);
  const auto sleeps = clock.SleepsMs();
  // These checks find the 40 and 25 ms pauses among the recorded sleeps; they check neither order
  // nor count.
  EXPECT_NE(std::find(sleeps.begin(), sleeps.end(), 40u), sleeps.end());
  EXPECT_NE(std::find(sleeps.begin(), sleeps.end(), 25u), sleeps.end());
}

TEST_F(GigeSlots, ExtendedParameters) {
  struct Row {
    DeviceModelCode model;
    int id;
    int status;
    int value;
  };
  // The hardware input level is 1; only input 0 reports it, as the checks at the end show.
  rig.hardware->SetInputLevel(1);
  rig.camera->WriteTriggerControl(0, 6, 0, 1);  // software trigger source
  const Row rows[] = {
      {201, CAMERA_PARAM_CHANNEL_COUNT, 0, 1},  {204, CAMERA_PARAM_CHANNEL_COUNT, 0, 4},
      {205, GIGE_PARAM_INPUT_STATE, 0, 0},      {201, GIGE_PARAM_INPUT_STATE, CAMERA_STATUS_UNSUPPORTED, -1},
      {201, GIGE_PARAM_TRIGGER_SWITCH, 0, 0},   {201, GIGE_PARAM_READ_REQUEST_COUNT, CAMERA_STATUS_FAILED, -1},
      {201, GIGE_PARAM_VENDOR_1B, CAMERA_STATUS_UNSUPPORTED, -1}, {201, 77, CAMERA_STATUS_UNSUPPORTED, -1},
  };
  // value is reset to -1 for each row, so a call that fails must leave the output untouched.
  for (const Row& row : rows) {
    rig.camera->SetModel(row.model);
    int value = -1;
    EXPECT_EQ(rig.camera->GetExtParam(row.id, &value), row.status) << row.id;
    EXPECT_EQ(value, row.value) << row.id;
  }
  // Restores the default model after the table switched it row by row.
  rig.camera->SetModel(201);
  // A null output pointer is rejected before anything else.
  EXPECT_EQ(rig.camera->GetExtParam(8, nullptr), CAMERA_STATUS_BAD_ARGUMENT);
  // Switching to the external trigger keeps the source in force, switching back restores it.
  EXPECT_EQ(rig.camera->SetExtParam(GIGE_PARAM_TRIGGER_SWITCH, 0), 0);
  int on = 0;
  EXPECT_EQ(rig.camera->GetExtParam(GIGE_PARAM_TRIGGER_SWITCH, &on), 0);
  EXPECT_EQ(on, 1);
  EXPECT_EQ(rig.camera->SetExtParam(GIGE_PARAM_TRIGGER_SWITCH, 1), 0);
  uint16_t source = 0;
  rig.camera->ReadTriggerControl(nullptr, &source, nullptr, nullptr);
  EXPECT_EQ(source, 6);
  // The link-test parameter runs a test of that many packets; the simulator counted 3.
  EXPECT_EQ(rig.camera->SetExtParam(GIGE_PARAM_LINK_TEST, 3), 0);
  EXPECT_EQ(rig.sim->LinkTestCount(), 3u);
  int level = -1;
  EXPECT_EQ(rig.camera->GetInputLevel(0, &level), 0);
  EXPECT_EQ(level, 1);
  // Only input 0 is supported; asking for input 1 returns CAMERA_STATUS_UNSUPPORTED.
  EXPECT_EQ(rig.camera->GetInputLevel(1, &level), CAMERA_STATUS_UNSUPPORTED);
}

TEST_F(GigeSlots, LinkTestCountsPacketsTheCameraReceived) {
  EXPECT_EQ(rig.camera->RunLinkTest(5), 0);
  // One test packet lost on the way: the count disagrees.
  rig.sim->ScriptFaults({{3, qzsim::GigeFault::kDrop}});
  // Four packets are sent and one is dropped, so the camera's count disagrees and the call returns
  // CAMERA_STATUS_BAD_REPLY.
  EXPECT_EQ(rig.camera->RunLinkTest(4), CAMERA_STATUS_BAD_REPLY);
}

TEST_F(GigeSlots, DeviceRecordFromTheDiscoveryAcknowledge) {
  gige::DiscoveryAck ack = rig.sim->CurrentAck();
  SetFieldText(ack.mUserName, 16, "0123456789ABCDEF");  // fills the field
  // With the application flagged as not running, "(boot)" is appended to the friendly name.
  ack.mAppRunning = 0;
  std::memset(ack.mSeriesName, 'S', 16);  // no terminator inside the field
  rig.camera->UpdateDiscoveryAck(ack);
  DeviceInfo info;
  // Every byte is filled with 0x7E, so any byte the call does not write keeps that value.
  std::memset(&info, 0x7E, sizeof(info));
  DeviceVersionInfo version = {};
  ASSERT_EQ(rig.camera->GetDeviceInfo(&info, &version), 0);
  // The 16-byte field has no terminator, but the copy comes back terminated.
  EXPECT_STREQ(info.mSeriesName, "SSSSSSSSSSSSSSSS");
  EXPECT_STREQ(info.mModelName, "QZ-GE200");
  // All 16 characters of the user name survive, followed by the suffix.
  EXPECT_STREQ(info.mFriendlyName, "0123456789ABCDEF(boot)");
  EXPECT_STREQ(info.mDescription, "GigE Vision");
  EXPECT_STREQ(info.mDriverVersion, "v1.2");
  EXPECT_STREQ(info.mSensorDescription, "CMOS_2M");
  EXPECT_STREQ(info.mInterfaceText, "GigE 1000M Full");
  EXPECT_STREQ(info.mSerialNumber, "GE0001");
  // IP, mask and gateway are joined with colons.
  EXPECT_STREQ(info.mDevicePath, "127.0.0.2:255.0.0.0:127.0.0.254");
  EXPECT_EQ(info.mDeviceType, 0x0102);
  EXPECT_EQ(info.mFirmwareVersion, 0x0304);
  EXPECT_EQ(info.mCameraType, 0x2001u);
  EXPECT_EQ(info.mSensorTypeCode, 0);
  EXPECT_EQ(info.mOpened, 0x7E);  // beyond the 596 bytes the device fills
  EXPECT_STREQ(version.mFirmwareVersion, "v1.2.3.4");
  EXPECT_EQ(version.mInterfaceKind, 2);

  struct Case {
    const char* text;
    uint16_t version;
  };
  const Case cases[] = {{"v1.2.0.3", 0x1203}, {"v7", 0x7000}, {"x", 0x1000}, {"v17.2.3.4", 0x1234}};
  for (const Case& c : cases) {
    // Only the version field changes, and the record is refreshed before each read.
    SetFieldText(ack.mDeviceVersion, 32, c.text);
    rig.camera->UpdateDiscoveryAck(ack);
    uint16_t v = 0;
    EXPECT_EQ(rig.camera->GetFirmwareVersion(&v), 0);
    EXPECT_EQ(v, c.version) << c.text;
  }
  DriverInfo driver;
  EXPECT_EQ(rig.camera->GetDriverInfo(&driver), 0);
  EXPECT_STREQ(driver.mName, "QZ GiGEVison camera");
  EXPECT_EQ(driver.mOpened, 0);
  uint16_t type = 0;
  EXPECT_EQ(rig.camera->GetDeviceType(&type), 0);
  // The same value as mCameraType in the device record.
  EXPECT_EQ(type, 0x2001);
}

TEST_F(GigeSlots, ControlPrivilegeShowsInTheDiscoveryStatus) {
  EXPECT_FALSE(rig.camera->IsOpened());
  // Address/value pairs in one request: CCP 2, heartbeat timeout 5000, GVCP configuration 0.
  EXPECT_EQ(rig.camera->GvcpWriteRegs({REG_CCP, 2, REG_HEARTBEAT_TIMEOUT, 5000, REG_GVCP_CONFIGURATION, 0}), 0);
  // The opened state comes from the discovery acknowledge, so it shows only after this refresh.
  rig.camera->UpdateDiscoveryAck(rig.sim->CurrentAck());
  EXPECT_TRUE(rig.camera->IsOpened());
  EXPECT_EQ(rig.sim->Register(REG_HEARTBEAT_TIMEOUT), 5000u);
  char text[32] = {};
  EXPECT_EQ(rig.camera->ReadHardwareVersion(text), 0);
  // strnlen caps the length at the buffer size in case the text fills it.
  EXPECT_EQ(std::string(text, strnlen(text, 32)), "v4.0");
  EXPECT_EQ(rig.camera->GvcpWriteRegs({}), CAMERA_STATUS_BAD_ARGUMENT);
  // An empty list is rejected, and so is a list of 256 words.
  EXPECT_EQ(rig.camera->GvcpWriteRegs(std::vector<uint32_t>(256, 0)), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_TRUE(rig.camera->IsSameCamera(rig.sim->CurrentAck()));
  gige::DiscoveryAck other = rig.sim->CurrentAck();
  SetFieldText(other.mSerialNumber, 16, "GE0002");
  // Changing only the serial number is enough to make it another camera.
  EXPECT_FALSE(rig.camera->IsSameCamera(other));
  rig.camera->SetGvcpCapability(4);
  // Capability word 4 turns on resend support.
  EXPECT_TRUE(rig.camera->IsResendSupported());
}

// Runs each case with the persistent flag both false and true, admitting the loopback adapter
// after the base setup and removing it at teardown.
class ForceIpTest : public GigeSlots, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    GigeSlots::SetUp();
    setenv(qz::net::kGigeAdaptersSetting, "lo", 1);  // the camera is reached through loopback
  }
  void TearDown() override { unsetenv(qz::net::kGigeAdaptersSetting); }
};

TEST_P(ForceIpTest, BroadcastByMacAndKeptRecord) {
  const bool persistent = GetParam();
  const uint32_t ip = qzt::Ip("127.0.0.50"), mask = qzt::Ip("255.255.0.0"), gateway = qzt::Ip("127.0.0.1");
  rig.sim->ClearRequests();
  ASSERT_EQ(rig.camera->ForceIp(persistent, ip, mask, gateway), 0);
  const auto requests = rig.sim->Requests();
  // ForceIp makes a single request, with no retry.
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  EXPECT_EQ(r.number, 0u);  // arrived by broadcast
  // The request carries flags 0x11, command 0x0004 and request id 1.
  EXPECT_EQ(r.flags, 0x11);
  EXPECT_EQ(r.command, 0x0004);
  EXPECT_EQ(r.requestId, 1);
  EXPECT_EQ(r.fromIp, qzt::Ip("127.0.0.1"));  // from the adapter's address
  ASSERT_EQ(r.payload.size(), 56u);
  uint8_t mac[6];
  rig.sim->CurrentAck().Mac(mac);
  // The MAC is split across the payload: its first two bytes at offsets 2-3 and the other four at
  // 4-7.
  EXPECT_EQ(Bytes(r.payload.begin() + 2, r.payload.begin() + 4), Bytes(mac, mac + 2));
  EXPECT_EQ(Bytes(r.payload.begin() + 4, r.payload.begin() + 8), Bytes(mac + 2, mac + 6));
  // Reads a raw 4-byte word with no byte swap, so it compares directly with the values from
  // qzt::Ip.
  const auto field = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, r.payload.data() + at, 4);
    return v;
  };
  // Offsets 20, 36 and 52 hold IP, mask and gateway; a non-persistent request sends zeros.
  EXPECT_EQ(field(20), persistent ? ip : 0);
  EXPECT_EQ(field(36), persistent ? mask : 0);
  EXPECT_EQ(field(52), persistent ? gateway : 0);

  // The camera updates its kept discovery record to match what it sent.
  const gige::DiscoveryAck kept = rig.camera->DiscoveryAckCopy();
  EXPECT_EQ(kept.IpConfigCurrent() & 1, persistent ? 1u : 0u);
  EXPECT_EQ(kept.CurrentIp(), persistent ? ip : 0);
  EXPECT_EQ(kept.SubnetMask(), persistent ? mask : 0);
  EXPECT_EQ(kept.Gateway(), persistent ? gateway : 0);
  // The control endpoint moves only when the open layer says so.
  EXPECT_EQ(rig.camera->ControlEndpoint().to_string(), "127.0.0.2");
  // Only the persistent case moves the simulated camera. After the record is refreshed the
  // endpoint follows, and the camera still answers at the new address.
  if (persistent) {
    EXPECT_EQ(rig.sim->CurrentIp(), ip);
    rig.camera->UpdateDiscoveryAck(rig.sim->CurrentAck());
    EXPECT_EQ(rig.camera->ControlEndpoint().to_string(), "127.0.0.50");
    EXPECT_TRUE(rig.camera->IsAlive());
  }
}

// Instantiates ForceIpTest for false and true.
INSTANTIATE_TEST_SUITE_P(PersistentOrNot, ForceIpTest, ::testing::Bool());

TEST_F(GigeSlots, ForceIpUnansweredOrForAnotherMac) {
  setenv(qz::net::kGigeAdaptersSetting, "lo", 1);
  gige::DiscoveryAck ack = rig.sim->CurrentAck();
  ack.mMacLow[3] ^= 0xFF;  // another camera's MAC: nobody answers
  rig.camera->UpdateDiscoveryAck(ack);
  // With no matching reply the call returns CAMERA_STATUS_FAILED.
  EXPECT_EQ(rig.camera->ForceIp(true, qzt::Ip("127.0.0.60"), qzt::Ip("255.0.0.0"), 0), CAMERA_STATUS_FAILED);
  unsetenv(qz::net::kGigeAdaptersSetting);
  // Loopback not admitted: no adapter address, so the broadcast cannot leave.
  EXPECT_EQ(rig.camera->ForceIp(true, qzt::Ip("127.0.0.60"), qzt::Ip("255.0.0.0"), 0), CAMERA_STATUS_BAD_REPLY);
  // Neither attempt changed the simulated camera's address.
  EXPECT_EQ(rig.sim->CurrentIp(), qzt::Ip("127.0.0.2"));
}

}  // namespace
