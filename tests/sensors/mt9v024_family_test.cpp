/*
 * Tests the CMT9V024 and CMT9M001 drivers on the RecordingDevice, using type codes 5 and 6 for the
 * MT9V024 with colour and mono parameters, and 7 and 12 for the MT9M001 with mono and colour. Each
 * test builds a device for a model code, runs InitSensor or a single setter, and checks the
 * register writes and the getter results. The model selects both the sensor clock and the line
 * length, so the expected timing differs by model. The fixed MT9V024 init register list is checked
 * for its shape and for values that survive InitSensor. Probing, the shared init-property checks
 * and the injected-failure checks run across the model list kModels.
 */
#include "sensors/mt9v024_family.h"

#include <gtest/gtest.h>

#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "sensors/tables/mt9v024_family_tables.h"
#include "tests/sensors/aptina_driver_checks.h"

namespace {

using aptt::Params;
using aptt::WritesTo;
using qzt::RecordingDevice;
using Writes = std::vector<std::pair<int64_t, int64_t>>;

// Full sensor areas at speed index 2: kV024Full serves codes 5 and 6, and kM001Full serves codes 7
// and 12.
const SensorInitParams kV024Full = Params({752, 480}, 2, CAMERA_MEDIA_TYPE_BAYGR8);
const SensorInitParams kM001Full = Params({1280, 1024}, 2, CAMERA_MEDIA_TYPE_MONO8);

TEST(Mt9v024, TimingAfterInitByModel) {
  const struct {
    DeviceModelCode model;
    uint32_t lineClocks, frameLines;
    double clockHz;
    double frameMs;
  } cases[] = {{1, 846, 525, 48e6, 9.253}, {0, 1082, 535, 24e6, 24.12}, {205, 846, 525, 48e6, 9.253}};
  for (const auto& c : cases) {
    RecordingDevice device(c.model, 5);
    CMT9V024 sensor(5, &device);
    ASSERT_EQ(sensor.InitSensor(&kV024Full), 0);
    const double line = c.lineClocks * (1e9 / c.clockHz);
    int lineNs = 0;
    double frameUs = 0, exposureUs = 0;
    sensor.GetLinePeriod(&lineNs);
    sensor.GetFramePeriod(&frameUs);
    sensor.GetExposureTime(&exposureUs);
    EXPECT_EQ(lineNs, static_cast<int>(line)) << c.model;
    EXPECT_NEAR(frameUs / 1000, c.frameMs, 0.005) << c.model;
    // InitSensor leaves 400 lines of exposure, also seen in 0x0B, and leaves 0x07 at 0x0188.
    EXPECT_DOUBLE_EQ(exposureUs, 400 * line / 1000) << c.model;
    EXPECT_EQ(device.SensorRegister(0x07), 0x0188);
    EXPECT_EQ(device.SensorRegister(0x0B), 400);
  }
  RecordingDevice device(1, 5);
  CMT9V024 sensor(5, &device);
  ASSERT_EQ(sensor.InitSensor(&kV024Full), 0);
  int lineNs = 0;
  sensor.GetLinePeriod(&lineNs);
  // 846 clocks at 48 MHz is exactly 17625 ns, so 400 lines give 7050 µs.
  EXPECT_EQ(lineNs, 17625);
  double exposureUs = 0;
  sensor.GetExposureTime(&exposureUs);
  EXPECT_DOUBLE_EQ(exposureUs, 7050);
}

TEST(Mt9v024, ExposureTimeIsAtLeastOneLine) { aptt::ExpectExposureTimeInLinesAtLeastOne(5, 1, kV024Full, 0x0B); }

TEST(Mt9v024, GainInSixteenths) {
  const struct {
    int gain;
    int64_t reg;
    int reported;
  } cases[] = {{2500, 40, 2500}, {3999, 63, 3937}, {4000, 64, 4000}, {9000, 64, 4000}, {50, 0, 0}};
  for (const auto& c : cases) {
    // A fresh device and driver for each case, with type code 6, so no earlier gain carries over.
    RecordingDevice device(1, 6);
    CMT9V024 sensor(6, &device);
    ASSERT_EQ(sensor.SetAnalogGain(c.gain), 0);
    EXPECT_EQ(WritesTo(device, 0x35), std::vector<int64_t>{c.reg}) << c.gain;
    int reported = -1;
    sensor.GetAnalogGain(&reported);
    EXPECT_EQ(reported, c.reported) << c.gain;
  }
}

TEST(Mt9v024, InitialListKeepsItsStructure) {
  using namespace mt9v024_family;
  // 151 entries: a write of 3 to 0x0C, a pause marker, the settings, and a final write of 0 to
  // 0x0C.
  ASSERT_EQ(kMt9v024InitList.size(), 151u);
  EXPECT_EQ(kMt9v024InitList[0].mAddress, 0x0C);
  EXPECT_EQ(kMt9v024InitList[0].mValue, 3);
  EXPECT_EQ(kMt9v024InitList[1].mAddress, kRegisterPause);
  EXPECT_EQ(kMt9v024InitList[150].mAddress, 0x0C);
  EXPECT_EQ(kMt9v024InitList[150].mValue, 0);
  RecordingDevice device(1, 5);
  CMT9V024 sensor(5, &device);
  ASSERT_EQ(sensor.InitSensor(&kV024Full), 0);
  // Values the list fixes and nothing rewrites afterwards.
  EXPECT_EQ(device.SensorRegister(0x80), 0x04F4);
  EXPECT_EQ(device.SensorRegister(0x98), 0x04F4);
  EXPECT_EQ(device.SensorRegister(0x0C), 0);
  uint16_t previous = 0;
  // Entries 2 to 149 have strictly rising addresses, so no register repeats in the body of the
  // list.
  for (size_t i = 2; i < 150; ++i) {  // rising addresses between the reset writes
    EXPECT_GT(kMt9v024InitList[i].mAddress, previous) << i;
    previous = kMt9v024InitList[i].mAddress;
  }
}

TEST(Mt9v024, DecimationSetsBothAddressModes) {
  RecordingDevice device(0, 5);
  CMT9V024 sensor(5, &device);
  // Decimation 1 on the full 752 × 480 area gives a 376 × 240 output, yet the window registers
  // still hold the full area.
  const SensorInitParams binned = Params({376, 240, 0, 0, 1, 752, 480}, 2, CAMERA_MEDIA_TYPE_BAYGR8);
  ASSERT_EQ(sensor.InitSensor(&binned), 0);
  EXPECT_EQ(device.SensorRegister(0x0D), 0x05);
  EXPECT_EQ(device.SensorRegister(0x72), 0);  // column mode 1 on a camera without a model code
  EXPECT_EQ(device.SensorRegister(0x03), 480);
  EXPECT_EQ(device.SensorRegister(0x04), 752);
  RecordingDevice plain(0, 5);
  CMT9V024 full(5, &plain);
  ASSERT_EQ(full.InitSensor(&kV024Full), 0);
  // Without decimation, the same model-0 camera gets 0x10 in 0x72.
  EXPECT_EQ(plain.SensorRegister(0x72), 0x10);

  RecordingDevice device2(1, 7);
  CMT9M001 m001(7, &device2);
  const SensorInitParams binned2 = Params({640, 512, 0, 0, 1, 1280, 1024}, 2, CAMERA_MEDIA_TYPE_MONO8);
  ASSERT_EQ(m001.InitSensor(&binned2), 0);
  // The MT9M001 on model 1 shows decimation in 0x20 instead.
  EXPECT_EQ(device2.SensorRegister(0x20), 0x111C);
}

TEST(Mt9m001, ClockByModelAndSpeed) {
  const struct {
    DeviceModelCode model;
    int speed;
    uint32_t lineClocks;
    double clockHz;
    std::vector<std::vector<int64_t>> clock;
  } cases[] = {
      {1, 2, 1515, 48e6, {{26, 1, 2, 2, 13, 13, 13, 11}}},
      {1, 1, 1515, 24e6, {{26, 1, 2, 2, 13, 26, 13, 13}}},
      {1, 0, 1515, 12e6, {{26, 1, 2, 2, 13, 52, 13, 13}}},
      {201, 0, 1515, 12e6, {{24, 1, 3, 3, 72, 16, 36, 36}}},
      {205, 0, 1515, 48e6, {}},
      {0, 0, 3345, 48e6, {}},  // 1840 + 1280 + 225
  };
  for (const auto& c : cases) {
    RecordingDevice device(c.model, 7);
    CMT9M001 sensor(7, &device);
    SensorInitParams p = kM001Full;
    p.mFrameSpeedParam = c.speed;
    ASSERT_EQ(sensor.InitSensor(&p), 0);
    EXPECT_EQ(aptt::ArgsOf(device, "SetSensorClock"), c.clock) << c.model << " " << c.speed;
    double lineUs = 0, frameUs = 0;
    sensor.GetLineTime(&lineUs);
    sensor.GetFramePeriod(&frameUs);
    const double line = c.lineClocks * (1e9 / c.clockHz);
    EXPECT_NEAR(lineUs, line / 1000, 1e-9) << c.model << " " << c.speed;
    // A frame is 1034 lines, 1024 rows plus 10, at every model and speed.
    EXPECT_NEAR(frameUs, 1034 * line / 1000, 1e-6) << c.model << " " << c.speed;
    int speed = -1;
    sensor.GetFrameSpeed(&speed);
    EXPECT_EQ(speed, 2);  // the index is not kept
  }
  RecordingDevice device(1, 7);
  CMT9M001 sensor(7, &device);
  ASSERT_EQ(sensor.InitSensor(&kM001Full), 0);
  int lineNs = 0;
  sensor.GetLinePeriod(&lineNs);
  // 1515 clocks at 48 MHz is 31562.5 ns, truncated to 31562.
  EXPECT_EQ(lineNs, 31562);
}

TEST(Mt9m001, ExposureCountsTheShutterOverhead) {
  RecordingDevice device(1, 12);
  CMT9M001 sensor(12, &device);
  const SensorInitParams colour = Params({1280, 1024}, 2, CAMERA_MEDIA_TYPE_BAYGR8);
  ASSERT_EQ(sensor.InitSensor(&colour), 0);
  device.ClearLog();
  // 1000 µs writes 32 lines to 0x09 and reports 32 × 31.5625 = 1010 µs.
  ASSERT_EQ(sensor.SetExposureTime(1000), 0);
  EXPECT_EQ(aptt::SensorWrites(device), (Writes{{0x09, 32}}));
  double us = 0;
  sensor.GetExposureTime(&us);
  EXPECT_DOUBLE_EQ(us, 1010);
  ASSERT_EQ(sensor.SetExposureLines(32), 0);
  sensor.GetExposureTime(&us);
  // Setting the same 32 lines directly reports 3.75 µs less than 32 whole lines.
  EXPECT_DOUBLE_EQ(us, 1006.25);
}

TEST(Mt9v024Family, TriggerAndSoftTriggerByModel) {
  RecordingDevice listed(1, 7);
  CMT9M001 m001(7, &listed);
  ASSERT_EQ(m001.SetTriggerMode(1), 0);
  // Trigger mode 1 on model 1 goes through the camera trigger control and writes 0x8700 to 0x1E.
  EXPECT_EQ(aptt::ArgsOf(listed, "WriteTriggerControl").back(), (std::vector<int64_t>{0x108, 6, 0, 1}));
  EXPECT_EQ(listed.SensorRegister(0x1E), 0x8700);
  listed.FailOn("WriteSensorReg", 0x1E, aptt::kInjected);
  EXPECT_EQ(m001.SetTriggerMode(0), 0);  // the continuous-mode word is written blind

  RecordingDevice plain(0, 5);
  CMT9V024 v024(5, &plain);
  // On model 0 the MT9V024 reads no camera trigger control; it adds 0x10 to 0x07 instead (0x0188
  // to 0x0198).
  ASSERT_EQ(v024.SetTriggerMode(2), 0);
  EXPECT_EQ(plain.CountOf("ReadTriggerControl"), 0u);
  EXPECT_EQ(plain.SensorRegister(0x07), 0x0198);
  plain.ClearLog();
  ASSERT_EQ(v024.SoftTrigger(), 0);
  // The soft trigger there is a pulse on GPIO 0x43, high then low, with nothing else logged.
  EXPECT_EQ(plain.LogLines(), (std::vector<std::string>{"SetGpioLevel(0x43, 0x1)", "SetGpioLevel(0x43, 0x0)"}));

  RecordingDevice plain2(0, 7);
  CMT9M001 m001b(7, &plain2);
  ASSERT_EQ(m001b.SoftTrigger(), 0);
  // The MT9M001 on the same model fires by writing 1 to 0x0B instead.
  EXPECT_EQ(WritesTo(plain2, 0x0B), std::vector<int64_t>{1});
}

TEST(Mt9v024Family, ProbesAndTheCodeDependentChipId) {
  const struct {
    SensorTypeCode code;
    uint16_t id;
    bool created;
  } cases[] = {{12, 0x8421, true}, {12, 0x8431, false}, {7, 0x8431, true}, {7, 0x8421, false},
               {5, 0x1324, true},  {6, 0x1325, false}};
  for (const auto& c : cases) {
    RecordingDevice device(1, c.code);
    device.SetSensorRegister(0x00, c.id);
    auto driver = CreateSensorDriver(c.code, &device);
    EXPECT_EQ(driver != nullptr, c.created) << c.code << " " << c.id;
    if (driver && c.code == 12) {
      SensorInfo info{};
      driver->GetSensorInfo(&info);
      // The driver reports the type code it was created for, 12.
      EXPECT_EQ(info.mTypeCode, 12);
      EXPECT_STREQ(info.mName, "MT9M001");
      EXPECT_STREQ(info.mDescription, "CMOS_1.3M");
    }
  }
}

const DeviceModelCode kModels[] = {0, 1, 2, 3, 200, 201, 203, 205, 300, 301, 302, 305, 9};

TEST(Mt9v024, InitSensorPropertiesColour) {
  for (DeviceModelCode model : kModels) aptt::ExpectInitProperties(5, model, kV024Full, 0x07, 0x0188);
}

TEST(Mt9v024, InitSensorPropertiesMono) {
  const SensorInitParams mono = Params({640, 480, 56, 0, 0, 640, 480}, 1, CAMERA_MEDIA_TYPE_MONO12);
  for (DeviceModelCode model : kModels) aptt::ExpectInitProperties(6, model, mono, 0x07, 0x0188);
}

TEST(Mt9m001, InitSensorPropertiesForEveryCodeAndModel) {
  const SensorInitParams colour = Params({1280, 1024}, 0, CAMERA_MEDIA_TYPE_BAYGR12);
  for (DeviceModelCode model : kModels) {
    aptt::ExpectInitProperties(7, model, kM001Full, 0x07, 0);
    aptt::ExpectInitProperties(12, model, colour, 0x07, 0);
  }
}

TEST(Mt9v024Family, InjectedFailuresEndEachOperation) {
  std::vector<aptt::NamedStep> ops = aptt::StreamOperations(0);
  // SetExposureLines is inserted third into the shared stream-operation list.
  ops.insert(ops.begin() + 2, {"SetExposureLines", [](SensorInf& d) { return d.SetExposureLines(77); }});
  // Each case gives a type code, a model code and the InitSensor parameters used before the
  // operations.
  const aptt::OperationCase cases[] = {{5, 1, kV024Full}, {6, 0, kV024Full}, {7, 201, kM001Full}, {12, 0, kM001Full}, {7, 301, kM001Full}};
  aptt::ExpectFailuresEndOperations(cases, ops);
}

}  // namespace
