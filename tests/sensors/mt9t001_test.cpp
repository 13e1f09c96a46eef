/*
 * Tests the CMT9T001 driver against a RecordingDevice built from a model code and a sensor type
 * code, which logs each hardware call and keeps the last value written to each sensor register.
 * Most tests construct the driver, run InitSensor with kFull so that a line period exists, clear
 * the log, then call one setter and compare the register writes (WritesTo, SensorWrites, ArgsOf)
 * and what the getters report. Model 1 takes the path with clock, data-format and trigger calls;
 * model 0 gets the generic set-up without them. The factory probe, the simulated hardware's chip
 * IDs and the shared init and injected-failure checks close the file.
 */
#include "sensors/mt9t001.h"

#include <gtest/gtest.h>

#include <limits>

#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "sim/hardware_model.h"
#include "tests/sensors/aptina_driver_checks.h"

namespace {

using aptt::Params;
using aptt::WritesTo;
using qzt::RecordingDevice;

// The 2 is the frame-speed index: on model 1 it selects the 48 MHz clock that the timing figures
// below divide by, so 2427 clocks give a 50.5625 µs line.
const SensorInitParams kFull = Params({2048, 1536}, 2, CAMERA_MEDIA_TYPE_BAYGR8);

TEST(Mt9t001, GainEncodingAndReadBack) {
  struct Case {
    int gain;
    int64_t reg;
    int reported;
  };
  // Up to 4249 the register holds the gain in steps of 125, truncated, so 4249 writes 33 and reads
  // back 4125; from 4250 a different encoding takes over (81), and 8001 writes the same 96 as
  // 8000.
  const Case cases[] = {{1000, 8, 1000},   {4249, 33, 4125},  {4250, 81, 4250},
                        {8000, 96, 8000},  {8001, 96, 8000},  {32000, 120, 32000},
                        // The code keeps 16 bits: past 0xFFFF it wraps and reads back low.
                        {65458000, 10, 1250}};
  RecordingDevice device(1, 1);
  CMT9T001 sensor(1, &device);
  for (const Case& c : cases) {
    // Cleared per case so WritesTo sees only this case's write to 0x35; the one driver is reused,
    // so each case overwrites the previous gain.
    device.ClearLog();
    EXPECT_EQ(sensor.SetAnalogGain(c.gain), 0);
    EXPECT_EQ(WritesTo(device, 0x35), std::vector<int64_t>{c.reg}) << c.gain;
    int reported = 0;
    sensor.GetAnalogGain(&reported);
    EXPECT_EQ(reported, c.reported) << c.gain;
  }
}

TEST(Mt9t001, InitOnModel1GivesTheFullFrameTiming) {
  RecordingDevice device(1, 1);
  CMT9T001 sensor(1, &device);
  ASSERT_EQ(sensor.InitSensor(&kFull), 0);
  int lineNs = 0;
  double frameUs = 0, lineUs = 0, exposureUs = 0;
  sensor.GetLinePeriod(&lineNs);
  sensor.GetFramePeriod(&frameUs);
  sensor.GetLineTime(&lineUs);
  sensor.GetExposureTime(&exposureUs);
  const double line = 2427 * (1e9 / 48e6);  // 2048 + 369 + 10 clocks at 48 MHz
  EXPECT_EQ(lineNs, static_cast<int>(line));
  EXPECT_DOUBLE_EQ(frameUs, 1538 * line / 1000);  // 1536 + 2 lines
  EXPECT_DOUBLE_EQ(lineUs, line / 1000);
  EXPECT_DOUBLE_EQ(exposureUs, 10 * line / 1000);
  EXPECT_EQ(device.SensorRegister(0x07), 0);  // output stays off until Img_Enable
  // 0x05 adds to each line (2427 = 2048 + 369 + 10 clocks) and 0x06 to each frame (1538 = 1536 + 2
  // lines).
  EXPECT_EQ(device.SensorRegister(0x05), 10);
  EXPECT_EQ(device.SensorRegister(0x06), 2);
  // Window sizes are stored minus one: 1536 rows give 1535 and 2048 columns give 2047.
  EXPECT_EQ(device.SensorRegister(0x03), 1535);
  EXPECT_EQ(device.SensorRegister(0x04), 2047);
  EXPECT_EQ(device.SensorRegister(0x01), 20);  // row start
  EXPECT_EQ(device.SensorRegister(0x02), 32);  // column start
  EXPECT_EQ(aptt::ArgsOf(device, "SetSensorClock"),
            (std::vector<std::vector<int64_t>>{{26, 1, 2, 2, 13, 13, 13, 11}}));
  // Img_Enable later sends this same word with 0x80 added (0x8D).
  EXPECT_EQ(aptt::ArgsOf(device, "SetDataFormat"), (std::vector<std::vector<int64_t>>{{0x0D}}));
  int gain = 0;
  sensor.GetAnalogGain(&gain);
  // InitSensor also leaves the analog gain at 2000.
  EXPECT_EQ(gain, 2000);
}

TEST(Mt9t001, CameraWithoutModelCodeGetsTheGenericSetUp) {
  RecordingDevice device(0, 1);
  CMT9T001 sensor(1, &device);
  SensorDefaults defaults;
  sensor.GetDefaults(&defaults);
  EXPECT_EQ(defaults.mMediaTypes, std::vector<uint32_t>{CAMERA_MEDIA_TYPE_BAYGR8});
  ASSERT_EQ(sensor.InitSensor(&kFull), 0);
  // The generic path makes none of these four camera calls, yet InitSensor still succeeds.
  EXPECT_EQ(device.CountOf("SetSensorClock"), 0u);
  EXPECT_EQ(device.CountOf("SetDataFormat"), 0u);
  EXPECT_EQ(device.CountOf("WriteTriggerControl"), 0u);
  EXPECT_EQ(device.CountOf("SetFrameBufferLayout"), 0u);  // no frame ring on this camera
  // Blanking here is larger than on model 1 (255 and 10 against 10 and 2), which the longer line
  // period at the end shows.
  EXPECT_EQ(device.SensorRegister(0x05), 255);
  EXPECT_EQ(device.SensorRegister(0x06), 10);
  // The 100 ms reset on lines 66 and 65.
  const auto lines = device.LogLines();
  // The reset must be the first six logged calls: both lines made outputs and driven low, the
  // sleep, then only 0x42 released within that span.
  const std::vector<std::string> reset(lines.begin(), lines.begin() + 6);
  EXPECT_EQ(reset, (std::vector<std::string>{"SetGpioDirection(0x42, 0x0)", "SetGpioDirection(0x41, 0x0)",
                                             "SetGpioLevel(0x42, 0x0)", "SetGpioLevel(0x41, 0x0)",
                                             "Sleep(0x64)", "SetGpioLevel(0x42, 0x1)"}));
  int lineNs = 0;
  sensor.GetLinePeriod(&lineNs);
  EXPECT_EQ(lineNs, static_cast<int>(2672 * (1e9 / 48e6)));  // 2048 + 369 + 255
}

TEST(Mt9t001, FrameSpeedChoosesTheClockDivider) {
  RecordingDevice device(1, 1);
  CMT9T001 sensor(1, &device);
  ASSERT_EQ(sensor.InitSensor(&kFull), 0);
  device.ClearLog();
  // 3 and -1 are refused before any hardware call, which the zero call count below checks.
  EXPECT_EQ(sensor.SetFrameSpeed(3), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(sensor.SetFrameSpeed(-1), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(device.HardwareCallCount(), 0u);
  ASSERT_EQ(sensor.SetFrameSpeed(0), 0);
  // Speed 0 writes 2 to 0x0A, and the same 2427-clock line is then timed at 12 MHz, four times the
  // 48 MHz period.
  EXPECT_EQ(WritesTo(device, 0x0A), std::vector<int64_t>{2});
  int lineNs = 0, speed = -1;
  sensor.GetLinePeriod(&lineNs);
  sensor.GetFrameSpeed(&speed);
  EXPECT_EQ(lineNs, static_cast<int>(2427 * (1e9 / 12e6)));
  // Unlike the MT9M001 driver, this one keeps the index it was given.
  EXPECT_EQ(speed, 0);
}

TEST(Mt9t001, InvalidSpeedRefusesInitialisation) {
  RecordingDevice device(1, 1);
  CMT9T001 sensor(1, &device);
  SensorInitParams p = kFull;
  // Index 7 at init gives UNSUPPORTED rather than BAD_ARGUMENT, and the refusal comes before the
  // frame-buffer layout is set.
  p.mFrameSpeedParam = 7;
  EXPECT_EQ(sensor.InitSensor(&p), CAMERA_STATUS_UNSUPPORTED);
  EXPECT_EQ(device.CountOf("SetFrameBufferLayout"), 0u);
}

TEST(Mt9t001, ExposureRegistersAndTimes) {
  RecordingDevice device(1, 1);
  CMT9T001 sensor(1, &device);
  ASSERT_EQ(sensor.InitSensor(&kFull), 0);
  device.ClearLog();
  // A zero time still gives one line: the high word 0x08 gets 0 and the low word 0x09 gets 1.
  ASSERT_EQ(sensor.SetExposureTime(0), 0);
  EXPECT_EQ(aptt::SensorWrites(device), (std::vector<std::pair<int64_t, int64_t>>{{0x08, 0}, {0x09, 1}}));
  device.ClearLog();
  // A count above 16 bits is split: the bits above 16 go to 0x08 (0x1) and the low 16 bits to 0x09
  // (0x2345).
  ASSERT_EQ(sensor.SetExposureLines(0x12345), 0);
  EXPECT_EQ(aptt::SensorWrites(device),
            (std::vector<std::pair<int64_t, int64_t>>{{0x08, 0x1}, {0x09, 0x2345}}));
  double us = 0;
  sensor.GetExposureTime(&us);
  // The reported time uses the whole 0x12345-line count times the 50.5625 µs line.
  EXPECT_DOUBLE_EQ(us, 0x12345 * 2427 * (1e9 / 48e6) / 1000);
  // Before any timing exists a time still converts to a whole, bounded line count.
  RecordingDevice fresh(1, 1);
  CMT9T001 unset(1, &fresh);
  // With no line period yet, 1e12 µs still succeeds and the low word receives 0xFFFF.
  EXPECT_EQ(unset.SetExposureTime(1e12), 0);
  EXPECT_EQ(WritesTo(fresh, 0x09), std::vector<int64_t>{0xFFFF});
}

TEST(Mt9t001, BlackLevelIsEightBitsShiftedIntoTheRegister) {
  RecordingDevice device(1, 1);
  CMT9T001 sensor(1, &device);
  // 0x1FF keeps only its low eight bits (0xFF), which the register receives shifted left by four
  // (0x0FF0); no InitSensor is needed.
  EXPECT_EQ(sensor.SetBlackLevel(0x1FF), 0);
  int level = 0;
  sensor.GetBlackLevel(&level);
  EXPECT_EQ(level, 0xFF);
  EXPECT_EQ(WritesTo(device, 0x49), std::vector<int64_t>{0x0FF0});
}

TEST(Mt9t001, LongExposureWalksTheDividerUpAndBackDown) {
  RecordingDevice device(1, 1);
  CMT9T001 sensor(1, &device);
  ASSERT_EQ(sensor.InitSensor(&kFull), 0);
  int min = 0, max = 0;
  // The range is in microseconds, the same unit the frame period is compared in below: 83333 to
  // 2e9.
  sensor.GetLongExposureRange(&min, &max);
  EXPECT_EQ(min, 83333);
  EXPECT_EQ(max, 2000000000);

  // A time the blanking alone can reach: 1648 lines, the divider stays.
  device.ClearLog();
  // 83333 µs at 50.5625 µs per line is 1648 lines; minus the 1536 active rows that gives the 112
  // written to 0x06, while 0x0A gets 0.
  ASSERT_EQ(sensor.SetLongExposure(83333), 0);
  EXPECT_EQ(WritesTo(device, 0x0A), std::vector<int64_t>{0});
  EXPECT_EQ(WritesTo(device, 0x06), std::vector<int64_t>{112});
  double frameUs = 0;
  sensor.GetFramePeriod(&frameUs);
  EXPECT_NEAR(frameUs, 83333, 60);

  // Each call moves the divider one step: 1, 2, 4, 8, 16, 32 and no further.
  device.ClearLog();
  for (int i = 0; i < 7; ++i) ASSERT_EQ(sensor.SetLongExposure(5e9), 0);  // taken as 2e9
  // Each call doubles 0x0A from its current value, going from 0 to 1 first, and stops at 32; by
  // then both blanking registers sit at 2047.
  EXPECT_EQ(WritesTo(device, 0x0A), (std::vector<int64_t>{1, 2, 4, 8, 16, 32, 32}));
  EXPECT_EQ(WritesTo(device, 0x06).back(), 2047);
  EXPECT_EQ(WritesTo(device, 0x05).back(), 2047);

  device.ClearLog();
  for (int i = 0; i < 6; ++i) ASSERT_EQ(sensor.SetLongExposure(83333), 0);
  // Coming back down also takes one step per call, and only the sixth call reaches 0 and the 83333
  // µs frame again.
  EXPECT_EQ(WritesTo(device, 0x0A), (std::vector<int64_t>{16, 8, 4, 2, 1, 0}));
  sensor.GetFramePeriod(&frameUs);
  EXPECT_NEAR(frameUs, 83333, 100);
}

TEST(Mt9t001, LongExposureWithoutTimingStaysBounded) {
  RecordingDevice device(1, 1);
  CMT9T001 sensor(1, &device);
  // No InitSensor, so there is no line period: zero, negative, huge and NaN times must all
  // succeed, and any write to 0x06 must stay within 3..2047.
  for (double t : {0.0, -5.0, 1e300, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(sensor.SetLongExposure(t), 0) << t;
  }
  const auto vb = WritesTo(device, 0x06);
  for (int64_t v : vb) {
    EXPECT_GE(v, 3);
    EXPECT_LE(v, 2047);
  }
}

TEST(Mt9t001, TriggerAndStreamingWords) {
  RecordingDevice device(1, 1);
  CMT9T001 sensor(1, &device);
  ASSERT_EQ(sensor.InitSensor(&kFull), 0);
  device.ClearLog();
  // Mode 2 programs the camera trigger timing (1000, 50000) and sets bit 0x0100 of 0x1E, which
  // mode 0 clears (0xC740 against 0xC640).
  ASSERT_EQ(sensor.SetTriggerMode(2), 0);
  EXPECT_EQ(aptt::ArgsOf(device, "SetTriggerTiming"), (std::vector<std::vector<int64_t>>{{1000, 50000}}));
  EXPECT_EQ(device.SensorRegister(0x1E), 0xC740);
  ASSERT_EQ(sensor.SetTriggerMode(0), 0);
  EXPECT_EQ(device.SensorRegister(0x1E), 0xC640);
  EXPECT_EQ(sensor.SetTriggerMode(3), 0);
  device.ClearLog();
  // Img_Enable sets 0x07 to 2 and adds 0x80 to the init data-format word; Img_Disable returns 0x07
  // to 0 and makes one SetFormatFlag call.
  ASSERT_EQ(sensor.Img_Enable(), 0);
  EXPECT_EQ(device.SensorRegister(0x07), 2);
  EXPECT_EQ(aptt::ArgsOf(device, "SetDataFormat"), (std::vector<std::vector<int64_t>>{{0x8D}}));
  ASSERT_EQ(sensor.Img_Disable(), 0);
  EXPECT_EQ(device.SensorRegister(0x07), 0);
  EXPECT_EQ(device.CountOf("SetFormatFlag"), 1u);
  EXPECT_EQ(sensor.SoftTrigger(), 0);
  EXPECT_EQ(device.CountOf("FireSoftTrigger"), 1u);
  // Without a camera trigger the sensor's own restart register fires it.
  RecordingDevice other(9, 1);
  CMT9T001 plain(1, &other);
  EXPECT_EQ(plain.SoftTrigger(), 0);
  EXPECT_EQ(WritesTo(other, 0x0B), std::vector<int64_t>{1});
}

TEST(Mt9t001, WindowAndFrameInfo) {
  RecordingDevice device(1, 1);
  CMT9T001 sensor(1, &device);
  ASSERT_EQ(sensor.InitSensor(&kFull), 0);
  // A new request takes effect only at the next InitSensor.
  SensorInitParams small = Params({640, 480, 101, 33}, 2, CAMERA_MEDIA_TYPE_BAYGR12);
  // SetRoi only stores the request; GetRoi keeps reporting the window of the last InitSensor.
  sensor.SetRoi(&small.mResolution);
  ResolutionEntry roi{};
  sensor.GetRoi(&roi);
  EXPECT_EQ(roi.mWidth, 2048);
  ASSERT_EQ(sensor.InitSensor(&small), 0);
  sensor.GetRoi(&roi);
  EXPECT_EQ(roi.mWidth, 640);
  EXPECT_EQ(roi.mOffsetX, 101);  // this sensor keeps odd offsets
  EXPECT_EQ(roi.mOffsetY, 33);
  // The starts are the full-frame origins plus the offsets: row 20 + 33 = 53 and column 32 + 101 =
  // 133.
  EXPECT_EQ(device.SensorRegister(0x01), 53);
  EXPECT_EQ(device.SensorRegister(0x02), 133);
  FrameHead head{};
  ASSERT_EQ(sensor.GetFrameInfo(&head), 0);
  // Twelve-bit Bayer takes two bytes per pixel: 640 × 480 × 2.
  EXPECT_EQ(head.mDataBytes, 640 * 480 * 2);
  EXPECT_EQ(head.mMediaType, CAMERA_MEDIA_TYPE_BAYGR12);
  EXPECT_EQ(sensor.GetFrameInfo(nullptr), CAMERA_STATUS_BAD_ARGUMENT);
}

TEST(Mt9t001, ProbeAcceptsOnlyItsChipVersion) {
  {
    RecordingDevice device(1, 1);
    // Register 0x00 is read as the chip version; 0x1621 is accepted, and the driver then reports
    // its name and description.
    device.SetSensorRegister(0x00, 0x1621);
    auto driver = CreateSensorDriver(1, &device);
    ASSERT_NE(driver, nullptr);
    SensorInfo info{};
    ASSERT_EQ(driver->GetSensorInfo(&info), 0);
    EXPECT_STREQ(info.mName, "MT9T001");
    EXPECT_STREQ(info.mDescription, "CMOS_3M");
  }
  RecordingDevice device(1, 1);
  device.SetSensorRegister(0x00, 0x1622);
  // One version away (0x1622), the factory returns null instead of a driver.
  EXPECT_EQ(CreateSensorDriver(1, &device), nullptr);
}

// The simulated cameras answer the identification reads of every MT9 and AR sensor.
TEST(AptinaSimulatedCameras, AnswerWithTheirChipIds) {
  const struct {
    SensorTypeCode code;
    uint16_t reg, id;
  } cases[] = {{1, 0x00, 0x1621},   {2, 0x3000, 0x2402},  {3, 0x00, 0x1801},   {4, 0x00, 0x1801},
               {5, 0x00, 0x1324},   {6, 0x00, 0x1324},    {7, 0x00, 0x8431},   {12, 0x00, 0x8421},
               {8, 0x00, 0x2C01},   {9, 0x00, 0x2C01},    {10, 0x3000, 0x2406}, {11, 0x3000, 0x2406},
               {19, 0x3000, 0x0A56}, {20, 0x3000, 0x0A56}, {52, 0x3000, 0x0356}, {64, 0x3000, 0x0457},
               {65, 0x3000, 0x0457}, {66, 0x3000, 0x0457}, {71, 0x3000, 0x0754}, {72, 0x3000, 0x0754}};
  for (const auto& c : cases) {
    // Every case uses simulated model 201, so only the type code decides which register answers
    // (0x00 or 0x3000) and with which ID.
    qzsim::HardwareIdentity identity;
    identity.model = 201;
    identity.sensorType = c.code;
    qzsim::HardwareModel hardware(identity);
    EXPECT_EQ(hardware.ReadSensorReg(c.reg), c.id) << c.code;
  }
}

TEST(Mt9t001, InitSensorPropertiesOnEveryModel) {
  for (DeviceModelCode model : {0, 1, 2, 3, 200, 201, 203, 300, 301, 302, 305, 9}) {
    // The last two arguments agree with the full-frame init test: 0x07 holds 0 after InitSensor.
    aptt::ExpectInitProperties(1, model, kFull, 0x07, 0);
  }
}

TEST(Mt9t001, InjectedFailuresEndEachOperation) {
  const aptt::Step init = aptt::InitWith(kFull);
  const std::pair<const char*, aptt::Step> ops[] = {
      {"SetFrameSpeed", [](SensorInf& d) { return d.SetFrameSpeed(1); }},
      {"SetExposureTime", [](SensorInf& d) { return d.SetExposureTime(20000); }},
      {"SetAnalogGain", [](SensorInf& d) { return d.SetAnalogGain(3000); }},
      {"SetLongExposure", [](SensorInf& d) { return d.SetLongExposure(3e6); }},
      {"SetTriggerMode 0", [](SensorInf& d) { return d.SetTriggerMode(0); }},
      {"SetTriggerMode 1", [](SensorInf& d) { return d.SetTriggerMode(1); }},
      {"SetTriggerMode 2", [](SensorInf& d) { return d.SetTriggerMode(2); }},
      {"SoftTrigger", [](SensorInf& d) { return d.SoftTrigger(); }},
  };
  // The model-1 path and the generic model-0 path are each driven through every operation, after
  // an InitSensor with kFull.
  for (DeviceModelCode model : {1, 0}) {
    for (const auto& [name, op] : ops) aptt::ExpectFailuresEndOperation(name, 1, model, init, op);
  }
}

}  // namespace
