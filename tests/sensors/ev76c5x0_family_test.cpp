// EV76C560 and EV76C570 drivers on the recording fake device.
#include "sensors/ev76c5x0_family.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "tests/sensors/aptina_driver_checks.h"

namespace {

using aptt::ArgsOf;
using aptt::Init;
using aptt::Params;
using aptt::WritesTo;
using qzt::RecordingDevice;

// Full windows at speed 2 in 8-bit Bayer: 1280x1024 for the 560 codes and 1600x1200 for the 570
// codes.
const SensorInitParams kFull560 = Params({1280, 1024}, 2, CAMERA_MEDIA_TYPE_BAYGR8);
const SensorInitParams kFull570 = Params({1600, 1200}, 2, CAMERA_MEDIA_TYPE_BAYGR8);

// The frame length at 0x8C comes from the speed, window and depth, 0x88 holds the ADC clock word,
// and the line period and frame period are checked against them.
TEST(Ev76c5x0, FrameLengthFollowsRateWindowAndDepth) {
  const struct {
    SensorTypeCode code;
    DeviceModelCode model;
    uint32_t mediaType;
    aptt::Window window;
    int speed;
    int64_t frameLength;
    int64_t adcClock;
    double lineNs;
  } cases[] = {
      {24, 100, CAMERA_MEDIA_TYPE_BAYGR8, {1280, 1024}, 2, 1060, 0xCF21, 896 / 57e6 * 1e9},
      {24, 100, CAMERA_MEDIA_TYPE_BAYGR12, {1280, 1024}, 2, 530, 0xCF42, 896 / 28.5e6 * 1e9},
      {24, 100, CAMERA_MEDIA_TYPE_BAYGR8, {640, 480}, 2, 248, 0xCF21, 896 / 57e6 * 1e9},
      {26, 305, CAMERA_MEDIA_TYPE_BAYGR8, {1600, 1200}, 2, 1395, 0xCF21, 1856 / 57e6 * 1e9},
      {26, 305, CAMERA_MEDIA_TYPE_BAYGR12, {1600, 1200}, 2, 28500000 / 1856 / 10, 0xCF42, 1856 / 28.5e6 * 1e9},
      {25, 305, CAMERA_MEDIA_TYPE_MONO8, {1280, 1024}, 0, 57000000 / 896 / 8, 0xCF21, 896 / 57e6 * 1e9},
      {27, 205, CAMERA_MEDIA_TYPE_MONO8, {1600, 1200}, 1, 57000000 / 928 / 25, 0xCF21, 928 / 57e6 * 1e9},
      // So small that the scaled rate leaves no whole line: one line more than the window.
      {24, 100, CAMERA_MEDIA_TYPE_BAYGR8, {32, 32}, 2, 33, 0xCF21, 896 / 57e6 * 1e9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " model " + std::to_string(c.model) + " " +
                 std::to_string(c.window.width));
    RecordingDevice device(c.model, c.code);
    auto driver = aptt::Make(c.code, device);
    const SensorInitParams p = Params(c.window, c.speed, c.mediaType);
    ASSERT_EQ(driver->InitSensor(&p), 0);
    // The two frame lengths at full window show that 12 bits halves the pixel clock, from 57 to
    // 28.5 MHz: 530 lines against 1060.
    EXPECT_EQ(device.SensorRegister(0x8C), c.frameLength);
    EXPECT_EQ(device.SensorRegister(0x88), c.adcClock);
    int lineNs = 0;
    double frameUs = 0;
    driver->GetLinePeriod(&lineNs);
    driver->GetFramePeriod(&frameUs);
    // The driver's period is an int, so 15719.3 ns truncates to 15719.
    EXPECT_EQ(lineNs, static_cast<int>(c.lineNs));
    EXPECT_NEAR(frameUs, c.frameLength * c.lineNs / 1000, 0.01);
  }
  RecordingDevice device(100, 24);
  auto driver = Init(device, 24, kFull560);
  double frameUs = 0;
  driver->GetFramePeriod(&frameUs);
  // 1060 lines × 15.7193 us comes to about 16662.46 us for the full 560 window at speed 2.
  EXPECT_NEAR(frameUs, 16662.4, 0.1);
}

// Before InitSensor there is no window to scale, so speed and exposure requests are refused. After
// it, out-of-range speeds are refused without a register write.
TEST(Ev76c5x0, FrameSpeedLimitsAndExposureMaximum) {
  RecordingDevice device(100, 24);
  auto driver = aptt::Make(24, device);
  // Nothing to scale before InitSensor: refused without a register write.
  EXPECT_EQ(driver->SetFrameSpeed(2), CAMERA_STATUS_NOT_INITIALIZED);
  EXPECT_EQ(driver->SetExposureTime(1000.0), CAMERA_STATUS_NOT_INITIALIZED);  // no line to count
  EXPECT_EQ(device.HardwareCallCount(), 0u);
  ASSERT_EQ(driver->InitSensor(&kFull560), 0);
  device.ClearLog();
  EXPECT_EQ(driver->SetFrameSpeed(3), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(driver->SetFrameSpeed(-1), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(device.HardwareCallCount(), 0u);
  SensorCapability cap{};
  driver->GetSensorCapability(&cap);
  EXPECT_EQ(cap.mExposureLinesMax, 127232u);  // the lines in 2 s at 15.719 us
  ASSERT_EQ(driver->SetFrameSpeed(0), 0);
  int speed = -1;
  driver->GetFrameSpeed(&speed);
  EXPECT_EQ(speed, 0);
  // 63616 lines per second / 15 gives 4241 lines at speed 0.
  EXPECT_EQ(device.SensorRegister(0x8C), 57000000 / 896 / 15);

  RecordingDevice other(100, 26);
  auto ev570 = Init(other, 26, kFull570);
  ev570->GetSensorCapability(&cap);
  EXPECT_EQ(cap.mExposureLinesMax, 9600u);  // fixed on this sensor

  // A bad speed in the init record stops InitSensor before it touches the hardware.
  SensorInitParams bad = kFull560;
  bad.mFrameSpeedParam = 3;
  RecordingDevice untouched(100, 24);
  EXPECT_EQ(aptt::Make(24, untouched)->InitSensor(&bad), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(untouched.HardwareCallCount(), 0u);
}

// Gain goes to register 0x91 in stages; the two sensors place the boundary at 8000 on different
// sides.
TEST(Ev76c5x0, GainStagesDifferInTheirComparison) {
  const struct {
    SensorTypeCode code;
    int gain;
    int64_t reg;
    int reported;
  } cases[] = {
      {24, 8000, 0x0515, 7968}, {26, 8000, 0x0600, 8000},  // > on the 560, >= on the 570
      {24, 6000, 0x0420, 6000}, {26, 6000, 0x0500, 6000},
      {24, 1000, 0x0000, 1000}, {26, 1500, 0x0100, 1500},
      {24, 40000, 0x0678, 30000}, {26, 30000, 0x0678, 30000},  // limited to the maximum
      {24, -1, 0x0678, 30000},   // taken as unsigned: very large
      {24, 500, 0x0000, 1000},   // below x1 the register holds x1, and so does the report
      {26, 2500, 0x0210, 2500},
  };
  for (const auto& c : cases) {
    RecordingDevice device(100, c.code);
    auto driver = aptt::Make(c.code, device);
    ASSERT_EQ(driver->SetAnalogGain(c.gain), 0);
    // Each case makes a new device, so exactly one write to 0x91 is expected.
    EXPECT_EQ(WritesTo(device, 0x91), std::vector<int64_t>{c.reg}) << c.code << " " << c.gain;
    int reported = 0;
    driver->GetAnalogGain(&reported);
    EXPECT_EQ(reported, c.reported) << c.code << " " << c.gain;
  }
  RecordingDevice device(100, 24);
  auto driver = aptt::Make(24, device);
  device.FailOn("WriteSensorReg", 0x91, -38);
  EXPECT_EQ(driver->SetAnalogGain(2000), 0);  // the gain write's result is not checked
}

// Exposure lines go to 0x8E, and 0x84 carries a line-unit field; at 1000 lines that field holds
// its base of 0x70 (112).
TEST(Ev76c5x0, ExposureLinesPlainAndStretched) {
  const double lineNs = 896 / 57e6 * 1e9;
  RecordingDevice device(100, 24);
  auto driver = Init(device, 24, kFull560);
  ASSERT_EQ(driver->SetExposureLines(1000), 0);
  EXPECT_EQ(device.SensorRegister(0x84), 0x8070);
  EXPECT_EQ(device.SensorRegister(0x8E), 1000);
  double us = 0;
  driver->GetExposureTime(&us);
  EXPECT_DOUBLE_EQ(us, 1000 * lineNs / 1000);

  // Beyond 65535 lines the unit grows so the count stays near 60000.
  ASSERT_EQ(driver->SetExposureLines(100000), 0);
  // These values agree with 100000 × 112 / 60000 = 186 (truncated) for the unit, and 100000 × 112
  // / 186 = 60215 for the count.
  EXPECT_EQ(device.SensorRegister(0x84), 0x8000 | 186);
  EXPECT_EQ(device.SensorRegister(0x8E), 60215);
  driver->GetExposureTime(&us);
  // The unit and the count are both whole numbers, so the time is only held to within 0.1%.
  EXPECT_NEAR(us, 100000 * lineNs / 1000, 100000 * lineNs / 1000 * 0.001);

  // Extreme requests keep both registers inside their fields.
  for (SensorTypeCode code : {24, 26}) {
    RecordingDevice d(100, code);
    auto s = Init(d, code, code == 24 ? kFull560 : kFull570);
    // Requests run from just past 16 bits up to the uint32 maximum.
    for (uint32_t lines : {65536u, 1000000u, 50000000u, std::numeric_limits<uint32_t>::max()}) {
      ASSERT_EQ(s->SetExposureLines(lines), 0);
      // The 560 keeps its flags above a 15-bit unit field, and the 570 keeps them above an 11-bit
      // field.
      const uint16_t flags = code == 24 ? 0x8000 : 0x8800;
      const uint16_t field = code == 24 ? 0x7FFF : 0x07FF;
      EXPECT_EQ(d.SensorRegister(0x84) & ~field, flags) << code << " " << lines;
      EXPECT_GT(d.SensorRegister(0x84) & field, 0) << lines;
      EXPECT_GT(d.SensorRegister(0x8E), 50000) << lines;  // near 60000 units, or the longest held
      s->GetExposureTime(&us);
      EXPECT_GT(us, 0.0);
    }
  }
}

TEST(Ev76c5x0, ExposureTimeOrderAroundTheLineLengthWrite) {
  // The 570 records the new time before writing 0x84, the 560 only after it.
  for (SensorTypeCode code : {24, 26}) {
    RecordingDevice device(100, code);
    auto driver = Init(device, code, code == 24 ? kFull560 : kFull570);
    double before = 0;
    driver->GetExposureTime(&before);
    // Making the write to 0x84 fail stops the call there, so 0x8E is never written.
    device.FailOn("WriteSensorReg", 0x84, -38);
    EXPECT_EQ(driver->SetExposureLines(500), -38);
    EXPECT_TRUE(WritesTo(device, 0x8E).empty());
    double after = 0;
    driver->GetExposureTime(&after);
    if (code == 24) {
      EXPECT_DOUBLE_EQ(after, before);
    } else {
      // The 570's line is 928 clocks at 57 MHz, about 16.28 us, so 500 lines give about 8140.4 us.
      EXPECT_DOUBLE_EQ(after, 500 * (928 / 57e6 * 1e9) / 1000);
    }
  }
  // The exposure-time rule takes at least one line.
  RecordingDevice device(100, 24);
  auto driver = Init(device, 24, kFull560);
  // A zero exposure is raised to one line.
  ASSERT_EQ(driver->SetExposureTime(0.0), 0);
  EXPECT_EQ(device.SensorRegister(0x8E), 1);
  ASSERT_EQ(driver->SetExposureTime(1000.0), 0);
  EXPECT_EQ(device.SensorRegister(0x8E), 64);  // 1000 us / 15.719 us + 0.5
}

// Window registers, read-out mode and the ROI that is read back, on model 201 with odd offsets of
// 101 and 51.
TEST(Ev76c5x0, WindowRegistersAndFrameRing) {
  RecordingDevice device(201, 25);
  auto driver = aptt::Make(25, device);
  const SensorInitParams p = Params({640, 480, 101, 51, 1, 1280, 960}, 2, CAMERA_MEDIA_TYPE_MONO8);
  ASSERT_EQ(driver->InitSensor(&p), 0);
  EXPECT_EQ(device.SensorRegister(0x92), 56);  // even row + 6
  EXPECT_EQ(device.SensorRegister(0x93), 480);
  // The column offset 101 is taken down to the even 100, then 6 is added, as for the row.
  EXPECT_EQ(device.SensorRegister(0x94), 106);
  EXPECT_EQ(device.SensorRegister(0x95), 640);
  EXPECT_EQ(device.SensorRegister(0x87), 0x3A01);  // mono read-out
  // The geometry call carries the window, the full sensor size and the depth of 8.
  EXPECT_EQ(ArgsOf(device, "SetImageGeometry").front(), (std::vector<int64_t>{0, 0, 640, 480, 1280, 960, 8}));
  ResolutionEntry roi{};
  // GetRoi leaves mIndex as the caller set it.
  roi.mIndex = 77;
  driver->GetRoi(&roi);
  EXPECT_EQ(roi.mIndex, 77);
  EXPECT_EQ(roi.mOffsetX, 100);
  EXPECT_EQ(roi.mOffsetY, 50);
  EXPECT_EQ(roi.mDecimation, 1);
  EXPECT_EQ(driver->SetRoiOffset(10, 10), 0);
  driver->GetRoi(&roi);
  EXPECT_EQ(roi.mOffsetX, 100);  // moving the window is not supported; nothing changes
  // Colour read-out and the 570's second list on model 205 (no clock to set).
  RecordingDevice gige(205, 26);
  ASSERT_EQ(aptt::Make(26, gige)->InitSensor(&kFull570), 0);
  EXPECT_EQ(gige.SensorRegister(0x87), 0x3E01);
  EXPECT_EQ(gige.SensorRegister(0xED), 0x516E);
  EXPECT_EQ(gige.SensorRegister(0x84) & 0xFF, 116);  // the exposure step rewrote the base
  EXPECT_EQ(gige.CountOf("SetSensorClock"), 0u);
}

// For both sensors: streaming words, standby at 0x8B, trigger control, and the timing per trigger
// mode.
TEST(Ev76c5x0, StandbyStreamingAndTrigger) {
  for (SensorTypeCode code : {24, 26}) {
    SCOPED_TRACE(code);
    RecordingDevice device(100, code);
    auto driver = Init(device, code, code == 24 ? kFull560 : kFull570);
    ASSERT_EQ(driver->Img_Enable(), 0);
    EXPECT_EQ(ArgsOf(device, "SetDataFormat").back(), std::vector<int64_t>{0xDD});
    ASSERT_EQ(driver->Img_Disable(), 0);
    EXPECT_EQ(device.SensorRegister(0x8B), 5);
    EXPECT_EQ(ArgsOf(device, "SetDataFormat").back(), std::vector<int64_t>{0x14D});
    EXPECT_EQ(ArgsOf(device, "SetFormatFlag").back(), std::vector<int64_t>{0});

    device.ClearLog();
    ASSERT_EQ(driver->SetTriggerMode(1), 0);
    EXPECT_EQ(ArgsOf(device, "WriteTriggerControl").back(), (std::vector<int64_t>{0x108, 6, 1, 1}));
    // The trigger timing's first value differs by sensor: 10 on the 560 and 50 on the 570.
    EXPECT_EQ(ArgsOf(device, "SetTriggerTiming").back(), (std::vector<int64_t>{code == 24 ? 10 : 50, 50000}));
    EXPECT_EQ(device.SensorRegister(0x8B), 0x144);
    ASSERT_EQ(driver->SetTriggerMode(0), 0);
    EXPECT_EQ(device.SensorRegister(0x8B), 0x4E);
    device.ClearLog();
    // Mode 3 returns success without any device call.
    EXPECT_EQ(driver->SetTriggerMode(3), 0);
    EXPECT_EQ(device.HardwareCallCount(), 0u);
    EXPECT_EQ(driver->SoftTrigger(), 0);
    EXPECT_EQ(device.CountOf("FireSoftTrigger"), 1u);
  }
  // A camera the driver does not set up: only the sensor is touched.
  RecordingDevice plain(0, 24);
  auto driver = aptt::Make(24, plain);
  EXPECT_EQ(driver->PowerUp(), CAMERA_STATUS_UNSUPPORTED);
  EXPECT_EQ(driver->Img_Enable(), 0);
  EXPECT_EQ(driver->SoftTrigger(), 0);
  EXPECT_EQ(plain.HardwareCallCount(), 0u);
  EXPECT_EQ(driver->SetTriggerMode(2), 0);
  EXPECT_EQ(driver->Img_Disable(), 0);
  EXPECT_EQ(plain.CountOf("WriteTriggerControl") + plain.CountOf("SetDataFormat"), 0u);
  EXPECT_EQ(WritesTo(plain, 0x8B), (std::vector<int64_t>{0x144, 5}));
}

// Identity, capability and defaults per model: FactoryAllCodes.DriverIdentityCapabilityAndDefaultsByModel.
TEST(Ev76c5x0, BlackLevelKeepsItsLowByte) {
  // Black level is kept in the driver only. 0x1FF reads back as 0xFF on every camera, including
  // model 0.
  const std::pair<SensorTypeCode, DeviceModelCode> cameras[] = {{24, 100}, {25, 0}, {26, 205}, {27, 305}, {24, 205}};
  for (const auto& [code, model] : cameras) {
    SCOPED_TRACE(code);
    RecordingDevice device(model, code);
    auto driver = aptt::Make(code, device);
    int black = -1;
    EXPECT_EQ(driver->SetBlackLevel(0x1FF), 0);
    driver->GetBlackLevel(&black);
    EXPECT_EQ(black, 0xFF);
    EXPECT_EQ(device.HardwareCallCount(), 0u);  // none of this touches the camera
  }
}

TEST(Ev76c5x0, InitSensorPropertiesOnEverySupportedModel) {
  for (SensorTypeCode code : {24, 25}) {
    // Codes 24 and 25 run on four models, and 26 and 27 also run on model 205; each checks 0x8B
    // against 5.
    for (DeviceModelCode model : {100, 201, 203, 305}) {
      aptt::ExpectInitProperties(code, model, kFull560, 0x8B, 5);
    }
  }
  for (SensorTypeCode code : {26, 27}) {
    for (DeviceModelCode model : {100, 201, 203, 205, 305}) {
      aptt::ExpectInitProperties(code, model, kFull570, 0x8B, 5);
    }
  }
  // A small window with odd offsets at speed 0 in mono 12.
  aptt::ExpectInitProperties(25, 100, Params({320, 240, 33, 17}, 0, CAMERA_MEDIA_TYPE_MONO12), 0x8B, 5);
  // Models that each code refuses.
  for (DeviceModelCode model : {0, 110, 205}) aptt::ExpectUnsupportedModel(24, model, kFull560);
  for (DeviceModelCode model : {0, 110, 9}) aptt::ExpectUnsupportedModel(27, model, kFull570);
}

TEST(Ev76c5x0, InjectedFailuresEndEachOperation) {
  const std::pair<const char*, aptt::Step> ops[] = {
      {"SetFrameSpeed", [](SensorInf& d) { return d.SetFrameSpeed(1); }},
      {"SetExposureLines", [](SensorInf& d) { return d.SetExposureLines(3000); }},
      {"SetExposureLines stretched", [](SensorInf& d) { return d.SetExposureLines(200000); }},
      {"Img_Enable", [](SensorInf& d) { return d.Img_Enable(); }},
      {"Img_Disable", [](SensorInf& d) { return d.Img_Disable(); }},
      {"SetTriggerMode 0", [](SensorInf& d) { return d.SetTriggerMode(0); }},
      {"SetTriggerMode 1", [](SensorInf& d) { return d.SetTriggerMode(1); }},
      {"SetTriggerMode 2", [](SensorInf& d) { return d.SetTriggerMode(2); }},
  };
  // Each listed operation, on both sensors on model 201, after an init with the full window; the
  // stretched exposure case covers the path where the line unit grows.
  for (SensorTypeCode code : {24, 26}) {
    for (const auto& [name, op] : ops) {
      aptt::ExpectFailuresEndOperation(name, code, 201, aptt::InitWith(code == 24 ? kFull560 : kFull570), op);
    }
  }
}

}  // namespace
