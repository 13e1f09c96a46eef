// JX-F28P driver on the recording fake device.
#include "sensors/jxf28p.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "sensors/tables/jxf28p_tables.h"
#include "tests/sensors/aptina_driver_checks.h"
#include "tests/sensors/sensor_init_checks.h"

namespace {

using aptt::ArgsOf;
using aptt::Params;
using aptt::WritesTo;
using qzt::RecordingDevice;
using Writes = std::vector<std::pair<int64_t, int64_t>>;

// Shared set-up for most tests here: a 1920x1080 full-frame window, the 2 that Params takes
// second, and MONO8. Its speed-2 timing gives the 29.630 us line that several checks compare
// against.
const SensorInitParams kFull = Params({1920, 1080}, 2, CAMERA_MEDIA_TYPE_MONO8);

// Every test in this file drives sensor type code 67. This wrapper keeps the code in one place for
// the initialised drivers.
std::unique_ptr<SensorInf> Init(RecordingDevice& device, const SensorInitParams& p) { return aptt::Init(device, 67, p); }

// Each speed writes a fixed six-register list. 0x20/0x21 hold the line length and 0x22/0x23 the
// frame length, low byte first. The line time is the line length over 43.2. For speed 0, 0x1900 =
// 6400 gives 148.148 us, and 0x0465 = 1125 lines gives 166.667 ms. Speed 1 keeps the 1280 line but
// doubles the frame to 0x08CA = 2250 lines, which gives 66.667 ms.
TEST(Jxf28p, FrameSpeedRows) {
  const struct {
    int speed;
    Writes writes;
    double lineUs, frameMs;
  } cases[] = {
      {0, {{0x29, 0x0E}, {0x2B, 0x1E}, {0x22, 0x65}, {0x23, 0x04}, {0x20, 0x00}, {0x21, 0x19}}, 148.148, 166.667},
      {1, {{0x29, 0x04}, {0x2B, 0x14}, {0x22, 0xCA}, {0x23, 0x08}, {0x20, 0x00}, {0x21, 0x05}}, 29.630, 66.667},
      {2, {{0x29, 0x04}, {0x2B, 0x14}, {0x22, 0x65}, {0x23, 0x04}, {0x20, 0x00}, {0x21, 0x05}}, 29.630, 33.333},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    // Each case gets a new device and driver, so no register or timing state carries over from the
    // case before.
    RecordingDevice device(110, 67);
    auto driver = Init(device, kFull);
    ASSERT_EQ(driver->SetFrameSpeed(c.speed), 0);
    EXPECT_EQ(aptt::SensorWrites(device), c.writes);
    double lineUs = 0, frameUs = 0;
    driver->GetLineTime(&lineUs);
    driver->GetFramePeriod(&frameUs);
    EXPECT_NEAR(lineUs, c.lineUs, 0.0005);
    EXPECT_NEAR(frameUs / 1000, c.frameMs, 0.0005);
    SensorCapability cap{};
    driver->GetSensorCapability(&cap);
    // The exposure limit follows the line time. At speed 2 it is 90,000,000 / (1280 / 43.2) =
    // 3,037,500 lines.
    EXPECT_EQ(cap.mExposureLinesMax, static_cast<uint32_t>(90000000.0 / lineUs));  // lines in 90 s
    int speed = -1;
    driver->GetFrameSpeed(&speed);
    EXPECT_EQ(speed, c.speed);
  }
  RecordingDevice device(110, 67);
  auto driver = Init(device, kFull);
  // Speeds run 0 to 2. An out-of-range speed is refused before any device call.
  EXPECT_EQ(driver->SetFrameSpeed(3), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(device.HardwareCallCount(), 0u);
  // A failing list has already taken the new lengths, but not the timing.
  device.FailOn("WriteSensorRegList", 0x22, -38);
  EXPECT_EQ(driver->SetFrameSpeed(0), -38);
  int speed = -1;
  driver->GetFrameSpeed(&speed);
  // The stored speed already reads 0 even though the call failed.
  EXPECT_EQ(speed, 0);
  double lineUs = 0;
  driver->GetLineTime(&lineUs);
  // The line time still comes from kFull's speed 2 and not from speed 0's 148.148 us.
  EXPECT_NEAR(lineUs, 29.630, 0.0005);
}

// Exposure lines go to 0x01 (low byte) and 0x02 (high byte). The frame length in 0x22/0x23 is
// raised to the exposure when the exposure passes it. For example, 2000 = 0x07D0 gives 0xD0 and
// 0x07 in both pairs. 70000 is limited to 0xFFFF.
TEST(Jxf28p, ExposureStretchesTheFrame) {
  RecordingDevice device(110, 67);
  auto driver = Init(device, kFull);
  // The speed-2 line time, about 29.630 us. Reported exposure times are expected as lines
  // multiplied by this value.
  const double lineUs = 1280 / 43.2;
  const struct {
    uint32_t lines;
    Writes writes;
    uint32_t reportedLines;
  } cases[] = {
      {70000, {{0x01, 0xFF}, {0x02, 0xFF}, {0x22, 0xFF}, {0x23, 0xFF}}, 65535},  // limited, frame stretched
      {2000, {{0x01, 0xD0}, {0x02, 0x07}, {0x22, 0xD0}, {0x23, 0x07}}, 2000},
      {100, {{0x01, 0x64}, {0x02, 0x00}, {0x22, 0x65}, {0x23, 0x04}}, 100},  // the frame length comes back
  };
  for (const auto& c : cases) {
    // The cases run in order on one driver. The 100-line case therefore shows the frame length
    // returning to 0x0465 after the two stretches before it.
    device.ClearLog();
    ASSERT_EQ(driver->SetExposureLines(c.lines), 0);
    EXPECT_EQ(aptt::SensorWrites(device), c.writes) << c.lines;
    double us = 0;
    driver->GetExposureTime(&us);
    EXPECT_NEAR(us, c.reportedLines * lineUs, 1e-6);
  }
  double frameUs = 0;
  driver->GetFramePeriod(&frameUs);
  EXPECT_NEAR(frameUs / 1000, 33.333, 0.0005);  // the frame period does not follow the stretch
  ASSERT_EQ(driver->SetExposureTime(1000.0), 0);  // 33.75 lines
  // 1000 / 29.630 = 33.75 lines, which lands as 34 in 0x01.
  EXPECT_EQ(device.SensorRegister(0x01), 34);
  ASSERT_EQ(driver->SetExposureTime(0.0), 0);
  // A zero time still writes one line, so the exposure never goes below a single line.
  EXPECT_EQ(device.SensorRegister(0x01), 1);
  RecordingDevice fresh(110, 67);
  // A driver that has not run InitSensor has no line time. It refuses an exposure time without
  // touching the device.
  EXPECT_EQ(aptt::Make(67, fresh)->SetExposureTime(100.0), CAMERA_STATUS_NOT_INITIALIZED);
  EXPECT_EQ(fresh.HardwareCallCount(), 0u);
}

// Gain is given in thousandths, and the code goes to register 0x00. Each doubling band adds 0x10,
// and the low nibble holds sixteenths of the band's base. For 2500: band 2x gives 0x10, and
// 2500/2000 = 1.25 gives 4, so the code is 0x14. For 7999: band 4x gives 0x20, and 0.99975 x 16
// truncates to 15, so the code is 0x2F, read back as 4000 x 31/16 = 7750. Requests above 30000 and
// -1 land on 0x4E, and those below 1000 land on 0x00.
TEST(Jxf28p, GainDoublingBands) {
  const struct {
    int gain;
    int64_t code;
    int reported;
  } cases[] = {{1000, 0x00, 1000},  {1500, 0x08, 1500},  {2500, 0x14, 2500},   {4000, 0x20, 4000},
               {7999, 0x2F, 7750},  {12000, 0x38, 12000}, {16000, 0x40, 16000}, {30000, 0x4E, 30000},
               {31000, 0x4E, 30000}, {-1, 0x4E, 30000},  {500, 0x00, 1000},    {0, 0x00, 1000}};
  for (const auto& c : cases) {
    RecordingDevice device(110, 67);
    // Gain is set on a driver that has not been initialised, so this path needs no prior
    // InitSensor.
    auto driver = aptt::Make(67, device);
    ASSERT_EQ(driver->SetAnalogGain(c.gain), 0);
    EXPECT_EQ(WritesTo(device, 0x00), std::vector<int64_t>{c.code}) << c.gain;
    int reported = -1;
    driver->GetAnalogGain(&reported);
    EXPECT_EQ(reported, c.reported) << c.gain;
  }
  RecordingDevice device(110, 67);
  auto driver = aptt::Make(67, device);
  ASSERT_EQ(driver->SetAnalogGain(2500), 0);
  device.FailOn("WriteSensorReg", 0x00, -38);
  EXPECT_EQ(driver->SetAnalogGain(16000), -38);
  int reported = 0;
  driver->GetAnalogGain(&reported);
  // A failed gain write leaves the previous gain in the member.
  EXPECT_EQ(reported, 2500);
}

TEST(Jxf28p, FullFrameReadoutWindowOnlyInTheFrameBuffer) {
  RecordingDevice device(110, 67);
  auto driver = aptt::Make(67, device);
  // A 640x480 window at offset 101,51 inside a 1920x1080 frame, in MONO12.
  SensorInitParams p = Params({640, 480, 101, 51, 0, 1920, 1080}, 2, CAMERA_MEDIA_TYPE_MONO12);
  p.mResolution.mIndex = 9;
  ASSERT_EQ(driver->InitSensor(&p), 0);
  // The odd offsets land as 100 and 50, both in the geometry call and in the reported ROI.
  EXPECT_EQ(ArgsOf(device, "SetImageGeometry").front(), (std::vector<int64_t>{100, 50, 640, 480, 1920, 1080, 16}));
  // Power-up word, then the set-up word with the two data-format words.
  EXPECT_EQ(ArgsOf(device, "SetDataFormat"), (std::vector<std::vector<int64_t>>{{0x40}, {0x69}}));
  // The configuration list opens and closes the sensor's set-up, and the last list sets
  // gain code 0 and 8 lines.
  const Writes writes = aptt::SensorWrites(device);
  ASSERT_GE(writes.size(), 111u);
  EXPECT_EQ(writes.front(), (std::pair<int64_t, int64_t>{0x12, 0x40}));
  EXPECT_EQ(Writes(writes.end() - 3, writes.end()), (Writes{{0x00, 0x00}, {0x01, 0x08}, {0x02, 0x00}}));
  EXPECT_EQ(WritesTo(device, 0x12), (std::vector<int64_t>{0x40, 0x00}));
  EXPECT_EQ(WritesTo(device, 0x48), (std::vector<int64_t>{0x8A, 0x0A}));
  EXPECT_EQ(WritesTo(device, 0xBF), (std::vector<int64_t>{1, 0, 1, 0, 1, 0}));
  // The line length stays the full-frame 0x0500 even for the small window, so only the frame
  // buffer sees the window.
  EXPECT_EQ(device.SensorRegister(0x20), 0x00);  // 1280
  EXPECT_EQ(device.SensorRegister(0x21), 0x05);
  // InitSensor leaves the exposure and gain members alone.
  int gain = -1;
  driver->GetAnalogGain(&gain);
  EXPECT_EQ(gain, 0);
  double us = -1;
  driver->GetExposureTime(&us);
  EXPECT_EQ(us, 0.0);
  ResolutionEntry roi{};
  driver->GetRoi(&roi);
  EXPECT_EQ(roi.mOffsetX, 100);
  EXPECT_EQ(roi.mOffsetY, 50);

  device.ClearLog();
  ASSERT_EQ(driver->Img_Enable(), 0);
  ASSERT_EQ(driver->Img_Disable(), 0);
  // Compared with the set-up word 0x69, enabling adds 0x80 (0xE9) and disabling adds 0x100
  // (0x169). In MONO8 the same words lack bit 0x20 (0xC9, 0x149).
  EXPECT_EQ(ArgsOf(device, "SetDataFormat"), (std::vector<std::vector<int64_t>>{{0xE9}, {0x169}}));
  device.ClearLog();
  ASSERT_EQ(driver->SetTriggerMode(1), 0);
  // Trigger mode 1 sets only the trigger timing on the device. It writes no sensor register.
  EXPECT_EQ(ArgsOf(device, "SetTriggerTiming"), (std::vector<std::vector<int64_t>>{{10, 50000}}));
  EXPECT_TRUE(aptt::SensorWrites(device).empty());
  ASSERT_EQ(driver->SoftTrigger(), 0);
  EXPECT_EQ(device.CountOf("FireSoftTrigger"), 1u);

  RecordingDevice eight(110, 67);
  auto plain = Init(eight, kFull);
  ASSERT_EQ(plain->Img_Enable(), 0);
  ASSERT_EQ(plain->Img_Disable(), 0);
  EXPECT_EQ(ArgsOf(eight, "SetDataFormat"), (std::vector<std::vector<int64_t>>{{0xC9}, {0x149}}));
}

TEST(Jxf28p, OnlyOnItsCamera) {
  // Every model other than 110 refuses the set-up calls. The streaming and trigger calls return 0
  // without any device call.
  for (DeviceModelCode model : {0, 100, 201, 9}) {
    SCOPED_TRACE(model);
    RecordingDevice device(model, 67);
    auto driver = aptt::Make(67, device);
    EXPECT_EQ(driver->PowerUp(), CAMERA_STATUS_UNSUPPORTED);
    EXPECT_EQ(driver->InitSensor(&kFull), CAMERA_STATUS_UNSUPPORTED);
    EXPECT_EQ(driver->SetFrameSpeed(1), CAMERA_STATUS_UNSUPPORTED);
    EXPECT_EQ(driver->Img_Enable(), 0);
    EXPECT_EQ(driver->Img_Disable(), 0);
    EXPECT_EQ(driver->SetTriggerMode(1), 0);
    EXPECT_EQ(driver->SoftTrigger(), 0);
    EXPECT_EQ(device.HardwareCallCount(), 0u);
    // So the probing factory never creates it there, whatever the chip answers.
    device.SetSensorRegister(0x0A, 0x08);
    // The same ID register values that the factory accepts on model 110 below.
    device.SetSensorRegister(0x0B, 0x50);
    EXPECT_EQ(CreateSensorDriver(67, &device), nullptr);
  }
  RecordingDevice device(110, 67);
  device.SetSensorRegister(0x0A, 0x08);
  device.SetSensorRegister(0x0B, 0x50);
  EXPECT_NE(CreateSensorDriver(67, &device), nullptr);
  // The probe reads 0x0A and then 0x0B, and nothing else.
  EXPECT_EQ(aptt::ArgsOf(device, "ReadSensorReg"), (std::vector<std::vector<int64_t>>{{0x0A}, {0x0B}}));
}

// Identity, capability and defaults per model: FactoryAllCodes.DriverIdentityCapabilityAndDefaultsByModel.
TEST(Jxf28p, BlackLevelKeepsItsLowByte) {
  // On model 110 and on model 0, the level is kept in the driver as its low byte only (0x345 gives
  // 0x45), and nothing is written to the device.
  for (DeviceModelCode model : {110, 0}) {
    RecordingDevice device(model, 67);
    auto driver = aptt::Make(67, device);
    int black = -1;
    EXPECT_EQ(driver->SetBlackLevel(0x345), 0);
    driver->GetBlackLevel(&black);
    EXPECT_EQ(black, 0x45);
    EXPECT_EQ(device.HardwareCallCount(), 0u);
  }
}

TEST(Jxf28p, InitSensorPropertiesOnItsCamera) {
  const SensorInitParams crop = Params({640, 480, 33, 17}, 0, CAMERA_MEDIA_TYPE_MONO12);
  for (const SensorInitParams& p : {kFull, crop}) {
    // The last two arguments name a register and its expected value after InitSensor. 0x12 ends at
    // 0x00, matching its last write in the window test.
    aptt::ExpectInitProperties(67, 110, p, 0x12, 0x00);
    RecordingDevice device(110, 67);
    ASSERT_EQ(aptt::Make(67, device)->InitSensor(&p), 0);
    s11t::ExpectInitDataFormat(device);  // not streaming yet
  }
  aptt::ExpectUnsupportedModel(67, 100, kFull);
}

TEST(Jxf28p, InjectedFailuresEndEachOperation) {
  const std::pair<const char*, aptt::Step> ops[] = {
      {"SetFrameSpeed", [](SensorInf& d) { return d.SetFrameSpeed(0); }},
      {"SetExposureLines", [](SensorInf& d) { return d.SetExposureLines(5000); }},
      {"SetAnalogGain", [](SensorInf& d) { return d.SetAnalogGain(3000); }},
      {"Img_Enable", [](SensorInf& d) { return d.Img_Enable(); }},
      {"Img_Disable", [](SensorInf& d) { return d.Img_Disable(); }},
      {"SetTriggerMode 0", [](SensorInf& d) { return d.SetTriggerMode(0); }},
      {"SetTriggerMode 2", [](SensorInf& d) { return d.SetTriggerMode(2); }},
  };
  // Each operation runs on a driver initialised with kFull, once per device call that can be made
  // to fail, through the shared helper.
  for (const auto& [name, op] : ops) aptt::ExpectFailuresEndOperation(name, 67, 110, aptt::InitWith(kFull), op);
}

}  // namespace
