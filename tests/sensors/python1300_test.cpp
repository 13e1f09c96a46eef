// PYTHON1300 driver on the recording fake device.
#include "sensors/python1300.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "sensors/tables/python1300_tables.h"
#include "tests/sensors/aptina_driver_checks.h"

namespace {

using aptt::ArgsOf;
using aptt::Init;
using aptt::Params;
using aptt::WritesTo;
using qzt::RecordingDevice;

const SensorInitParams kFull = Params({1280, 1024}, 2, CAMERA_MEDIA_TYPE_BAYGR8);

// Runs each model, depth and speed case and reads back 0xC7 (multiplier) and 0xC8 (frame length).
// Frame length follows the window area: 4762 × (640 × 480) / (1280 × 1024) ≈ 1116 for the smaller
// window. It also follows depth and speed: 12-bit at speed 2 gives 9524, twice 4762. Model 201
// writes multiplier 36 where model 100 writes 72.
TEST(Python1300, FrameTimeInTimerUnits) {
  const struct {
    DeviceModelCode model;
    uint32_t mediaType;
    aptt::Window window;
    int speed;
    int64_t multiplier, frameLength;
  } cases[] = {
      {100, CAMERA_MEDIA_TYPE_BAYGR8, {1280, 1024}, 2, 72, 4762},
      {100, CAMERA_MEDIA_TYPE_BAYGR8, {640, 480}, 2, 72, 1116},
      {100, CAMERA_MEDIA_TYPE_BAYGR12, {1280, 1024}, 2, 72, 9524},
      {100, CAMERA_MEDIA_TYPE_BAYGR12, {1280, 1024}, 1, 72, 20000},
      {201, CAMERA_MEDIA_TYPE_BAYGR12, {1280, 1024}, 1, 36, 33333},
      {203, CAMERA_MEDIA_TYPE_BAYGR8, {1280, 1024}, 0, 36, 40000},  // area x time needs 64 bits
      {201, CAMERA_MEDIA_TYPE_BAYGR8, {1280, 1024}, 2, 36, 11111},
  };
  // Each case gets a fresh device and driver, so no register value or logged call carries over
  // from the case before.
  for (const auto& c : cases) {
    SCOPED_TRACE("model " + std::to_string(c.model) + " speed " + std::to_string(c.speed));
    // The same sensor code 28 goes to the fake device and to the driver factory.
    RecordingDevice device(c.model, 28);
    auto driver = aptt::Make(28, device);
    const SensorInitParams p = Params(c.window, c.speed, c.mediaType);
    // ASSERT rather than EXPECT, so the register reads below never run against a driver whose init
    // failed.
    ASSERT_EQ(driver->InitSensor(&p), 0);
    EXPECT_EQ(device.SensorRegister(0xC7), c.multiplier);
    EXPECT_EQ(device.SensorRegister(0xC8), c.frameLength);
    int lineNs = 0;
    double frameUs = 0, lineUs = 0;
    driver->GetLinePeriod(&lineNs);
    driver->GetFramePeriod(&frameUs);
    driver->GetLineTime(&lineUs);
    EXPECT_EQ(lineNs, 1000);  // one unit is one microsecond at either clock
    EXPECT_NEAR(lineUs, 1.0, 1e-12);
    // With one unit equal to one microsecond, the frame period in microseconds must equal the
    // frame-length register value.
    EXPECT_NEAR(frameUs, static_cast<double>(c.frameLength), 1e-6);
  }
  // After the case loop, a single initialised driver checks how frame-speed indexes outside the
  // table are refused.
  RecordingDevice device(100, 28);
  auto driver = Init(device, 28, kFull);
  // Index 3 is refused before anything reaches the device, which the zero call count on the next
  // line proves.
  EXPECT_EQ(driver->SetFrameSpeed(3), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(device.HardwareCallCount(), 0u);
  // Model 205 is not supported by this driver, so even a valid index 0 is refused without
  // InitSensor.
  RecordingDevice other(205, 28);
  EXPECT_EQ(aptt::Make(28, other)->SetFrameSpeed(0), CAMERA_STATUS_UNSUPPORTED);
}

// Checks the eight SetSensorClock arguments for each model and depth. For model 100, 8-bit and
// 12-bit differ only in the third and fourth arguments (2, 2 against 1, 1).
TEST(Python1300, ClocksByModelAndDepth) {
  const struct {
    DeviceModelCode model;
    uint32_t mediaType;
    std::vector<int64_t> clock;
  } cases[] = {
      {100, CAMERA_MEDIA_TYPE_BAYGR8, {36, 1, 2, 2, 12, 13, 13, 4}},
      {100, CAMERA_MEDIA_TYPE_BAYGR12, {36, 1, 1, 1, 12, 13, 13, 4}},
      {201, CAMERA_MEDIA_TYPE_BAYGR12, {18, 1, 1, 1, 18, 12, 4, 27}},
  };
  for (const auto& c : cases) {
    RecordingDevice device(c.model, 28);
    const SensorInitParams p = Params({1280, 1024}, 2, c.mediaType);
    ASSERT_EQ(aptt::Make(28, device)->InitSensor(&p), 0);
    // The expected value holds exactly one argument list, so InitSensor must program the clock
    // once and only once.
    EXPECT_EQ(ArgsOf(device, "SetSensorClock"), std::vector<std::vector<int64_t>>{c.clock}) << c.model;
    // Set-up word: flag | data bits | 0x10.
    EXPECT_EQ(ArgsOf(device, "SetDataFormat").front().front(), c.mediaType == CAMERA_MEDIA_TYPE_BAYGR8 ? 0x11 : 0x31);
  }
}

// For 640 wide at x 100, the start unit is 100 / 8 = 12 and the end unit is 740 / 8 = 92, giving
// 0x5C0C. At full width the end is 1280 / 8 = 160, which falls on a unit boundary, so it becomes
// 159 = 0x9F. Register 0x101 holds the row offset and 0x102 the offset plus height (50 + 480 =
// 530).
TEST(Python1300, WindowInUnitsOfEightColumns) {
  const struct {
    aptt::Window window;
    int64_t reg100, reg101, reg102, startColumn;
  } cases[] = {
      {{640, 480, 100, 50}, 0x5C0C, 50, 530, 4},
      {{640, 480, 101, 51}, 0x5C0C, 50, 530, 4},  // offsets made even first
      {{1280, 1024}, 0x9F00, 0, 1024, 0},          // an end on a unit boundary ends one unit earlier
      {{64, 64, 32, 8}, 0x0B04, 8, 72, 0},
  };
  for (const auto& c : cases) {
    // Window checks use sensor code 29 on model 201 with 8-bit mono, apart from the other tests'
    // Bayer setup.
    RecordingDevice device(201, 29);
    const SensorInitParams p = Params(c.window, 2, CAMERA_MEDIA_TYPE_MONO8);
    ASSERT_EQ(aptt::Make(29, device)->InitSensor(&p), 0);
    EXPECT_EQ(device.SensorRegister(0x100), c.reg100) << c.window.x;
    EXPECT_EQ(device.SensorRegister(0x101), c.reg101);
    EXPECT_EQ(device.SensorRegister(0x102), c.reg102);
    // The leftover columns inside the first 8-column unit (100 − 96 = 4) go to the geometry call's
    // first argument, so the picture starts at the requested column.
    const auto geometry = ArgsOf(device, "SetImageGeometry");
    ASSERT_EQ(geometry.size(), 1u);
    EXPECT_EQ(geometry[0][0], c.startColumn);
    EXPECT_EQ(geometry[0][1], 0);
    // The driver's own ring mode, whatever the parameters ask.
    EXPECT_EQ(ArgsOf(device, "SetFrameBufferLayout").front().back(), 0);
  }
  EXPECT_EQ(CPYTHON1300::ColumnWindowRegister(0, 0), 0x0000);  // no window does not wrap
}

// Each exposure change is bracketed by writes to 0xCE (0x0377 before, 0x037F after), and the
// multiplier is written before the exposure register. A request of 100000 caps 0xC9 at 60000 and
// stretches the multiplier to 72 × 100000 / 60000 = 120, so the reported time stays 100000 µs.
TEST(Python1300, ExposureAndTheMultiplierStretch) {
  RecordingDevice device(100, 28);
  auto driver = Init(device, 28, kFull);
  ASSERT_EQ(driver->SetExposureLines(5000), 0);
  const std::vector<std::pair<int64_t, int64_t>> plain = {{0xCE, 0x0377}, {0xC7, 72}, {0xC9, 5000}, {0xCE, 0x037F}};
  EXPECT_EQ(aptt::SensorWrites(device), plain);
  double us = 0;
  driver->GetExposureTime(&us);
  EXPECT_DOUBLE_EQ(us, 5000.0);

  device.ClearLog();
  ASSERT_EQ(driver->SetExposureLines(100000), 0);
  EXPECT_EQ(WritesTo(device, 0xC9), std::vector<int64_t>{60000});
  EXPECT_EQ(WritesTo(device, 0xC7), std::vector<int64_t>{120});
  driver->GetExposureTime(&us);
  EXPECT_DOUBLE_EQ(us, 100000.0);

  // The multiplier holds 16 bits: the longest request saturates it instead of wrapping.
  ASSERT_EQ(driver->SetExposureLines(std::numeric_limits<uint32_t>::max()), 0);
  // The largest uint32 request would overflow 16 bits when stretched, so the multiplier stays at
  // 0xFFFF.
  EXPECT_EQ(device.SensorRegister(0xC7), 0xFFFF);
  // A short exposure afterwards puts the multiplier back to its base of 72, so no stretch is left
  // behind from the request before.
  ASSERT_EQ(driver->SetExposureTime(1000.0), 0);
  EXPECT_EQ(device.SensorRegister(0xC9), 1000);
  EXPECT_EQ(device.SensorRegister(0xC7), 72);
}

TEST(Python1300, NoExposureFromAMissingLinePeriod) {
  // Before any frame speed, and after InitSensor with an index the driver refuses,
  // there is no line period: no exposure is derived from it.
  RecordingDevice device(100, 28);
  // The driver is built without InitSensor, so no frame speed and no line period exist yet.
  auto driver = aptt::Make(28, device);
  EXPECT_EQ(driver->SetExposureTime(1000.0), CAMERA_STATUS_NOT_INITIALIZED);
  EXPECT_EQ(device.HardwareCallCount(), 0u);
  SensorInitParams bad = kFull;
  bad.mFrameSpeedParam = 7;
  // InitSensor still reports success with frame-speed index 7, yet it writes neither the exposure
  // register nor the frame length.
  ASSERT_EQ(driver->InitSensor(&bad), 0);
  EXPECT_FALSE(device.HasSensorRegister(0xC9));
  EXPECT_FALSE(device.HasSensorRegister(0xC8));
}

// Failures of the two exposure writes are combined by bitwise OR. For example, −38 | −12 = −2,
// which is still negative and so still a failure, while −38 | −38 stays −38.
TEST(Python1300, ExposureReportsBothWritesOredAndReleasesTheHold) {
  const struct {
    int failC7, failC9, failCE, expected;
  } cases[] = {
      {-38, 0, 0, -38},
      {0, -12, 0, -12},
      {-38, -38, 0, -38},
      {-38, -12, 0, -38 | -12},  // -2: still a failure
      {0, 0, -38, 0},            // the hold writes do not count
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.failC7) + " " + std::to_string(c.failC9) + " " + std::to_string(c.failCE));
    RecordingDevice device(100, 28);
    auto driver = Init(device, 28, kFull);
    if (c.failC7) device.FailOn("WriteSensorReg", 0xC7, c.failC7);
    if (c.failC9) device.FailOn("WriteSensorReg", 0xC9, c.failC9);
    if (c.failCE) device.FailOn("WriteSensorReg", 0xCE, c.failCE);
    EXPECT_EQ(driver->SetExposureLines(2000), c.expected);
    // Both hold writes appear in every case, so the hold is released even when an exposure write
    // has failed.
    EXPECT_EQ(WritesTo(device, 0xCE), (std::vector<int64_t>{0x0377, 0x037F}));
    // The exposure register is written even when the multiplier write before it failed.
    EXPECT_EQ(WritesTo(device, 0xC9), std::vector<int64_t>{2000});
  }
}

// Gain is applied as a code in 0xCC and a digital value in 0xCD. For 1800, 1800 × 128 / 1000 =
// 230.4 is stored as 230, which reads back as 230 × 1000 / 128 = 1796.875, reported as 1796.
// Requests above 8000 and negative requests end at the highest setting, 568 and 7987.
TEST(Python1300, GainCodesAndDigitalValue) {
  const struct {
    int gain;
    int64_t code, digital;
    int reported;
  } cases[] = {
      {1000, 0x1E1, 128, 1000}, {1800, 0x1E1, 230, 1796}, {2000, 0x1E4, 142, 1996},
      {8000, 0x1E4, 568, 7987}, {9000, 0x1E4, 568, 7987}, {-5, 0x1E4, 568, 7987},
      {0, 0x1E1, 0, 0},
  };
  for (const auto& c : cases) {
    RecordingDevice device(201, 28);
    auto driver = aptt::Make(28, device);
    // Gain needs no InitSensor, unlike exposure.
    ASSERT_EQ(driver->SetAnalogGain(c.gain), 0);
    EXPECT_EQ(aptt::SensorWrites(device), (std::vector<std::pair<int64_t, int64_t>>{{0xCC, c.code}, {0xCD, c.digital}}))
        << c.gain;
    int reported = -1;
    driver->GetAnalogGain(&reported);
    EXPECT_EQ(reported, c.reported) << c.gain;
  }
  RecordingDevice device(201, 28);
  auto driver = aptt::Make(28, device);
  ASSERT_EQ(driver->SetAnalogGain(2000), 0);
  // With the two-entry list write failing, the reported gain keeps the last value that was applied
  // (1996).
  device.FailOn("WriteSensorRegList", 0xCD, -38);
  EXPECT_EQ(driver->SetAnalogGain(8000), -38);
  int reported = 0;
  driver->GetAnalogGain(&reported);
  EXPECT_EQ(reported, 1996);
}

// After InitSensor, register 0xC0 holds 0x080C. Trigger mode 0 makes it 0x080D, and mode 2 makes
// it 0x081D and also programs trigger timing (10, 50000). Mode 0 sends no timing at all.
TEST(Python1300, OutputControlStandbyAndShutDown) {
  RecordingDevice device(100, 28);
  auto driver = aptt::Make(28, device);
  ASSERT_EQ(driver->InitSensor(&kFull), 0);
  EXPECT_EQ(device.SensorRegister(0xC0), 0x080C);
  device.ClearLog();
  ASSERT_EQ(driver->SetTriggerMode(0), 0);
  EXPECT_EQ(device.SensorRegister(0xC0), 0x080D);
  EXPECT_EQ(device.CountOf("SetTriggerTiming"), 0u);
  ASSERT_EQ(driver->SetTriggerMode(2), 0);
  EXPECT_EQ(device.SensorRegister(0xC0), 0x081D);
  EXPECT_EQ(ArgsOf(device, "SetTriggerTiming").back(), (std::vector<int64_t>{10, 50000}));
  ASSERT_EQ(driver->Img_Enable(), 0);
  EXPECT_EQ(ArgsOf(device, "SetDataFormat").back(), std::vector<int64_t>{0xD1});
  device.ClearLog();
  ASSERT_EQ(driver->Img_Disable(), 0);
  EXPECT_EQ(ArgsOf(device, "SetDataFormat"), std::vector<std::vector<int64_t>>{{0x141}});
  // After a successful Img_Disable, register 0xC0 is back at its InitSensor value, 0x10 reads 0
  // and 0x08 reads 0x0099.
  EXPECT_EQ(device.CountOf("WriteSensorRegList.begin"), 3u);  // the three shut-down lists
  EXPECT_EQ(device.SensorRegister(0xC0), 0x080C);
  EXPECT_EQ(device.SensorRegister(0x10), 0);
  EXPECT_EQ(device.SensorRegister(0x08), 0x0099);
  // A failing stop ends standby at once.
  device.ClearLog();
  // When the first write of the stop sequence fails, that one hardware call is the only one made.
  device.FailOn("WriteSensorReg", 0xC0, -38);
  EXPECT_EQ(driver->Img_Disable(), -38);
  EXPECT_EQ(device.HardwareCallCount(), 1u);
  // Other cameras: only the sensor register.
  RecordingDevice plain(0, 29);
  auto other = aptt::Make(29, plain);
  EXPECT_EQ(other->SetTriggerMode(1), 0);
  EXPECT_EQ(other->Img_Enable(), 0);
  EXPECT_EQ(other->SoftTrigger(), 0);
  EXPECT_EQ(plain.CountOf("WriteTriggerControl") + plain.CountOf("SetDataFormat") + plain.CountOf("FireSoftTrigger"),
            0u);
  EXPECT_EQ(plain.SensorRegister(0xC0), 0x081D);
}

TEST(Python1300, ConfigurationListKeepsItsStructure) {
  using python1300::kConfigList;
  // Pins the table at 124 entries in strictly rising address order, so there are no duplicates.
  // The spot checks fix the jump from 0xFA to 0x180 between entries 28 and 29, and the values of
  // the last entries.
  ASSERT_EQ(kConfigList.size(), 124u);
  for (size_t i = 1; i < kConfigList.size(); ++i) {
    EXPECT_GT(kConfigList[i].mAddress, kConfigList[i - 1].mAddress) << i;  // address order
  }
  EXPECT_EQ(kConfigList[28].mAddress, 0xFA);
  EXPECT_EQ(kConfigList[29].mAddress, 0x180);
  EXPECT_EQ(kConfigList[29].mValue, 0xC800);
  EXPECT_EQ(kConfigList[32].mValue, 0xFB12);
  EXPECT_EQ(kConfigList[123].mAddress, 0x1DE);
  EXPECT_EQ(kConfigList[123].mValue, 0x0030);
  EXPECT_EQ(kConfigList[121].mValue, 0x10B4);
}

// Identity, capability and defaults per model: FactoryAllCodes.DriverIdentityCapabilityAndDefaultsByModel.

TEST(Python1300, InitSensorPropertiesOnEverySupportedModel) {
  // Sensor code 29 is checked with a cropped 12-bit mono window at speed 1, and code 28 with the
  // full window.
  const SensorInitParams crop = Params({640, 480, 100, 50}, 1, CAMERA_MEDIA_TYPE_MONO12);
  for (SensorTypeCode code : {28, 29}) {
    for (DeviceModelCode model : {100, 201, 203}) {
      aptt::ExpectInitProperties(code, model, code == 28 ? kFull : crop, 0xC0, 0x080C);
    }
  }
  // Models 0, 110, 205 and 305 are unsupported for code 28.
  for (DeviceModelCode model : {0, 110, 205, 305}) aptt::ExpectUnsupportedModel(28, model, kFull);
}

TEST(Python1300, InjectedFailuresEndEachOperation) {
  const std::pair<const char*, aptt::Step> ops[] = {
      {"SetAnalogGain", [](SensorInf& d) { return d.SetAnalogGain(3000); }},
      {"Img_Enable", [](SensorInf& d) { return d.Img_Enable(); }},
      {"SetTriggerMode 0", [](SensorInf& d) { return d.SetTriggerMode(0); }},
      {"SetTriggerMode 1", [](SensorInf& d) { return d.SetTriggerMode(1); }},
      {"SetTriggerMode 2", [](SensorInf& d) { return d.SetTriggerMode(2); }},
  };
  // Each operation is run on model 201 after InitSensor with kFull, with failures injected through
  // the shared helper.
  for (const auto& [name, op] : ops) aptt::ExpectFailuresEndOperation(name, 28, 201, aptt::InitWith(kFull), op);
}

}  // namespace
