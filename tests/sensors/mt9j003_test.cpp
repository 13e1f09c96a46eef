/*
 * Tests for the MT9J003 driver (CMT9J003, sensor codes 8 and 9) on the recording device. The tests
 * cover the line and frame periods per model and speed, the shared period-report helpers, the gain
 * stages in 0x305E, and the window registers for each decimation. Further tests cover the
 * two-channel mode on model 7, argument and model limits, the chip-ID probe, and injected device
 * failures. Each case builds its own device and sensor, so register state never carries between
 * cases.
 */
#include "sensors/mt9j003.h"

#include <gtest/gtest.h>

#include <limits>

#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "tests/sensors/aptina_driver_checks.h"

namespace {

using aptt::Params;
using aptt::WritesTo;
using qzt::RecordingDevice;

// The full 3664x2748 frame in BAYGR8, with 2 as the second Params argument. Later tests copy it
// and change only the field under test.
const SensorInitParams kFull = Params({3664, 2748}, 2, CAMERA_MEDIA_TYPE_BAYGR8);

// The line time is half the line length multiplied by the clock period. It doubles when 0x3016
// holds 0x0222 instead of 0x0121. For model 100 at speed 2: 7448/2 = 3724 x 12.5 ns = 46550 ns,
// and 2928 x 46550 ns is about 136.30 ms. Model 0 uses 3864 x (1e9/36e6) = 107333 ns.
TEST(Mt9j003, LineAndFramePeriodsByModelAndSpeed) {
  const struct {
    DeviceModelCode model;
    int speed;
    int lineNs;
    double frameMs;
    int64_t lineLength, frameLength;
  } cases[] = {
      {100, 2, 46550, 136.29, 7448, 2928}, {100, 0, 93100, 272.59, 7448, 2928},
      {100, 1, 93100, 272.59, 7448, 2928}, {1, 2, 80500, 241.34, 7728, 2998},
      {0, 2, 107333, 321.78, 7728, 2998},  // no set-up: slow blanking at 36 MHz
  };
  for (const auto& c : cases) {
    RecordingDevice device(c.model, 8);
    CMT9J003 sensor(8, &device);
    SensorInitParams p = kFull;
    p.mFrameSpeedParam = c.speed;
    ASSERT_EQ(sensor.InitSensor(&p), 0);
    int lineNs = 0;
    double frameUs = 0;
    sensor.GetLinePeriod(&lineNs);
    sensor.GetFramePeriod(&frameUs);
    EXPECT_EQ(lineNs, c.lineNs) << c.model << " " << c.speed;
    EXPECT_NEAR(frameUs / 1000, c.frameMs, 0.01) << c.model << " " << c.speed;
    EXPECT_EQ(device.SensorRegister(0x0342), c.lineLength);
    EXPECT_EQ(device.SensorRegister(0x0340), c.frameLength);
    EXPECT_EQ(device.SensorRegister(0x3016), c.speed == 2 ? 0x0121 : 0x0222);
  }
}

TEST(Mt9j003, PeriodBodiesSharedWithOtherFamilies) {
  int ns = 0;
  // The line period is truncated toward zero (46550.9 gives 46550) and saturates at INT_MAX. Null
  // output pointers are accepted and still return 0.
  EXPECT_EQ(ReportLinePeriodNs(46550.9, &ns), 0);
  EXPECT_EQ(ns, 46550);
  EXPECT_EQ(ReportLinePeriodNs(1e300, &ns), 0);
  EXPECT_EQ(ns, std::numeric_limits<int>::max());
  EXPECT_EQ(ReportLinePeriodNs(std::numeric_limits<double>::infinity(), nullptr), 0);
  double us = 0;
  // The frame period arrives in nanoseconds and is reported in microseconds: 136,290,000 gives
  // 136,290.0.
  EXPECT_EQ(ReportFramePeriodUs(136290000.0, &us), 0);
  EXPECT_DOUBLE_EQ(us, 136290.0);
  EXPECT_EQ(ReportFramePeriodUs(1.0, nullptr), 0);
}

// Exposure is written as lines to 0x0202, with a minimum of one line.
TEST(Mt9j003, ExposureTimeIsAtLeastOneLine) { aptt::ExpectExposureTimeInLinesAtLeastOne(8, 100, kFull, 0x0202); }

// Each gain stage sets the high bits of 0x305E. Within the 0x18xx stage the low byte scales
// linearly: 0x40 gives 2000 and 0x60 gives 3000. Requests from 1500 to 1999 saturate at 0x107F,
// read back as 1484. Requests below 1000 fall to 0x1060.
TEST(Mt9j003, GainStagesAndReadBack) {
  const struct {
    int gain;
    int64_t reg;
    int reported;
  } cases[] = {{1000, 0x1060, 1000},  {1500, 0x107F, 1484},  {1999, 0x107F, 1484}, {999, 0x1060, 1000},
               {0, 0x1060, 1000},     {2000, 0x1840, 2000},  {4000, 0x1C40, 4000}, {8000, 0x1CC0, 8000},
               {16000, 0x1DC0, 16000}, {3000, 0x1860, 3000}};
  for (const auto& c : cases) {
    RecordingDevice device(100, 8);
    CMT9J003 sensor(8, &device);
    ASSERT_EQ(sensor.SetAnalogGain(c.gain), 0);
    EXPECT_EQ(WritesTo(device, 0x305E), std::vector<int64_t>{c.reg}) << c.gain;
    int reported = 0;
    sensor.GetAnalogGain(&reported);
    EXPECT_EQ(reported, c.reported) << c.gain;
  }
  // Requests past the register's range still give a bounded, defined value.
  RecordingDevice device(100, 8);
  CMT9J003 sensor(8, &device);
  EXPECT_EQ(sensor.SetAnalogGain(std::numeric_limits<int>::max()), 0);
  EXPECT_EQ(sensor.SetAnalogGain(-1), 0);
  EXPECT_EQ(CMT9J003::GainReadBack(0x0000, 777), -500);
  // The second argument is what comes back when the register matches no stage. A zero register
  // instead decodes to -500.
  EXPECT_EQ(CMT9J003::GainReadBack(0x0400, 777), 777);  // no known gain stage
}

// The start registers hold 212 (column) and 58 (row) for offset 101,51 at every decimation. Each
// end is start + full size - increment. For decimation 3: 212 + 1600 - 7 = 1805. The increments go
// 1, 3, 1, 7 for decimations 0 to 3.
TEST(Mt9j003, WindowIncrementsAndStarts) {
  const struct {
    int decimation;
    int64_t increment;
  } cases[] = {{0, 1}, {1, 3}, {2, 1}, {3, 7}};
  for (const auto& c : cases) {
    RecordingDevice device(100, 9);
    CMT9J003 sensor(9, &device);
    const SensorInitParams p = Params({800, 600, 101, 51, c.decimation, 1600, 1200}, 2, CAMERA_MEDIA_TYPE_MONO8);
    ASSERT_EQ(sensor.InitSensor(&p), 0);
    EXPECT_EQ(device.SensorRegister(0x0382), c.increment);
    EXPECT_EQ(device.SensorRegister(0x0386), c.increment);
    EXPECT_EQ(device.SensorRegister(0x3004), 212);
    EXPECT_EQ(device.SensorRegister(0x3002), 58);
    EXPECT_EQ(device.SensorRegister(0x3008), 212 + 1600 - c.increment);
    EXPECT_EQ(device.SensorRegister(0x3006), 58 + 1200 - c.increment);
    EXPECT_EQ(device.SensorRegister(0x0202), 800);  // the first exposure is the width in lines
  }
}

TEST(Mt9j003, TwoChannelsOnModel7) {
  RecordingDevice device(7, 8);
  CMT9J003 sensor(8, &device);
  SensorInitParams p = kFull;
  p.mChannelMask = 0x7;  // only the two low bits name channels
  ASSERT_EQ(sensor.InitSensor(&p), 0);
  EXPECT_EQ(p.mChannelMask, 0x7);
  // The masked mask (3) goes to FPGA register 40, while the caller's params keep 0x7.
  EXPECT_EQ(aptt::ArgsOf(device, "WriteFpgaReg").back(), (std::vector<int64_t>{40, 3}));
  FrameHead head{};
  ASSERT_EQ(sensor.GetFrameInfo(&head), 0);
  EXPECT_EQ(head.mWidth, 2 * 3664);
  // With two channels the reported frame holds both images side by side, so the width and the byte
  // count double.
  EXPECT_EQ(head.mDataBytes, 2 * 3664 * 2748);
  ASSERT_EQ(sensor.SetFrameSpeed(2), 0);
  EXPECT_EQ(device.SensorRegister(0x3016), 0x0222);  // both channels keep the doubled line
  int lineNs = 0;
  sensor.GetLinePeriod(&lineNs);
  // 7728/2 x (1e9/48e6) x 2 = 161000 ns, with the doubling that 0x0222 brings.
  EXPECT_EQ(lineNs, static_cast<int>(7728 / 2 * (1e9 / 48e6) * 2));

  RecordingDevice empty(7, 8);
  CMT9J003 none(8, &empty);
  SensorInitParams q = kFull;
  q.mChannelMask = 0x4;
  // Without either low bit no channel is left, and the call fails before any sensor write.
  EXPECT_EQ(none.InitSensor(&q), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_TRUE(aptt::SensorWrites(empty).empty());
  EXPECT_EQ(empty.CountOf("SetSensorClock"), 1u);  // the camera set-up had run
}

TEST(Mt9j003, SpeedTriggerAndModelLimits) {
  RecordingDevice device(100, 8);
  CMT9J003 sensor(8, &device);
  EXPECT_EQ(sensor.SetFrameSpeed(5), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(device.SensorRegister(0x0306), 0x40);  // the PLL lists went out first
  SensorInitParams bad = kFull;
  // A negative speed is rejected before any device call, unlike SetFrameSpeed(5) above.
  bad.mFrameSpeedParam = -1;
  device.ClearLog();
  EXPECT_EQ(sensor.InitSensor(&bad), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(device.HardwareCallCount(), 0u);

  RecordingDevice plain(0, 9);
  CMT9J003 other(9, &plain);
  // Model 0 has no external or soft trigger. Free-run mode 0 still clears 0x315E without a
  // trigger-control call.
  EXPECT_EQ(other.SetTriggerMode(1), CAMERA_STATUS_UNSUPPORTED);
  EXPECT_EQ(other.SoftTrigger(), CAMERA_STATUS_UNSUPPORTED);
  EXPECT_EQ(other.SetTriggerMode(0), 0);
  EXPECT_EQ(plain.CountOf("WriteTriggerControl"), 0u);
  EXPECT_EQ(WritesTo(plain, 0x315E), std::vector<int64_t>{0});

  ASSERT_EQ(sensor.Img_Enable(), 0);
  // Streaming sets 0x301A to 0x10DE, compared with 0x90D8 after InitSensor. The data-format word
  // differs by model: 0x9C on 100 and 0x8C on 110.
  EXPECT_EQ(device.SensorRegister(0x301A), 0x10DE);
  EXPECT_EQ(aptt::ArgsOf(device, "SetDataFormat").back(), std::vector<int64_t>{0x9C});
  RecordingDevice usb110(110, 8);
  CMT9J003 s110(8, &usb110);
  ASSERT_EQ(s110.Img_Enable(), 0);
  EXPECT_EQ(aptt::ArgsOf(usb110, "SetDataFormat").back(), std::vector<int64_t>{0x8C});

  RecordingDevice match(1, 8);
  // The probe compares the chip version in register 0x0000: 0x2C01 is accepted and 0x2C02 is not.
  match.SetSensorRegister(0x0000, 0x2C01);
  EXPECT_NE(CreateSensorDriver(8, &match), nullptr);
  RecordingDevice wrong(1, 8);
  wrong.SetSensorRegister(0x0000, 0x2C02);
  EXPECT_EQ(CreateSensorDriver(8, &wrong), nullptr);
}

// Model codes run through the property checks for both the colour and the mono sensor code.
const DeviceModelCode kModels[] = {0, 1, 2, 3, 7, 9, 100, 108, 110, 200, 201, 203, 205, 300, 301, 302, 305, 111};

TEST(Mt9j003, InitSensorPropertiesColour) {
  for (DeviceModelCode model : kModels) aptt::ExpectInitProperties(8, model, kFull, 0x301A, 0x90D8);
  // Model 7 also gets a BAYGR12 run with an extra Params argument of 3.
  aptt::ExpectInitProperties(8, 7, Params({3664, 2748}, 2, CAMERA_MEDIA_TYPE_BAYGR12, 3), 0x301A, 0x90D8);
}

TEST(Mt9j003, InitSensorPropertiesMono) {
  const SensorInitParams mono = Params({1832, 1374, 0, 0, 1, 3664, 2748}, 1, CAMERA_MEDIA_TYPE_MONO12);
  for (DeviceModelCode model : kModels) aptt::ExpectInitProperties(9, model, mono, 0x301A, 0x90D8);
}

TEST(Mt9j003, InjectedFailuresEndEachOperation) {
  const std::pair<const char*, aptt::Step> ops[] = {
      {"SetFrameSpeed", [](SensorInf& d) { return d.SetFrameSpeed(0); }},
      {"SetExposureTime", [](SensorInf& d) { return d.SetExposureTime(20000); }},
      {"SetAnalogGain", [](SensorInf& d) { return d.SetAnalogGain(3000); }},
      {"SetTriggerMode 0", [](SensorInf& d) { return d.SetTriggerMode(0); }},
      {"SetTriggerMode 1", [](SensorInf& d) { return d.SetTriggerMode(1); }},
      {"SetTriggerMode 2", [](SensorInf& d) { return d.SetTriggerMode(2); }},
      {"SoftTrigger", [](SensorInf& d) { return d.SoftTrigger(); }},
  };
  // Model 100, dual-channel model 7 and model 0, which has no set-up, take different paths through
  // the same operations.
  for (DeviceModelCode model : {100, 7, 0}) {
    for (const auto& [name, op] : ops) {
      if (model == 0 && (std::string(name) == "SetTriggerMode 1" || std::string(name) == "SetTriggerMode 2" ||
                         std::string(name) == "SoftTrigger")) {
        continue;  // refused without a device call on this camera
      }
      aptt::ExpectFailuresEndOperation(name, 8, model, aptt::InitWith(kFull), op);
    }
  }
}

}  // namespace
