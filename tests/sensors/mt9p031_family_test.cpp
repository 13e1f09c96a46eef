/*
 * Tests for the MT9P031-family drivers: CMT9P031 (codes 3 and 4), the gain and black level it
 * shares with codes 5 and 7, and CAR052x (codes 64 to 66). The MT9P031 tests trace half-row line
 * timing, exposure splitting across 0x08/0x09, trigger settling and the ROI offsets. The AR052x
 * tests cover the PLL timing per model and speed, the data-format words, the sequencer table and
 * its list writes, and the fallback trace for an unsupported pixel format. Probe, init-property
 * and injected-failure tests run across the sensor codes and models with the shared aptt helpers.
 */
#include "sensors/mt9p031_family.h"

#include <gtest/gtest.h>

#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "platform/debugout/debug_trace.h"
#include "platform/debugout/debug_out.h"
#include "sensors/mt9v024_family.h"
#include "sensors/tables/mt9p031_family_tables.h"
#include "tests/sensors/aptina_driver_checks.h"

namespace {

using aptt::Params;
using aptt::WritesTo;
using qzt::RecordingDevice;
using Writes = std::vector<std::pair<int64_t, int64_t>>;

// The two params are identical but kept apart, so each sensor's tests can change their own.
const SensorInitParams kFull5M = Params({2592, 1944}, 2, CAMERA_MEDIA_TYPE_BAYGR8);
const SensorInitParams kArFull = Params({2592, 1944}, 2, CAMERA_MEDIA_TYPE_BAYGR8);

// Switches the global trace flag on for the scope of one test and back off on exit, so later tests
// print nothing.
struct TraceOn {
  TraceOn() { DebugTraceEnabled = 1; }
  ~TraceOn() { DebugTraceEnabled = 0; }
};

// 0x35 is written three ways. Below 4250 the code is gain/125, truncated: 4249 gives 33, read as
// 4125. From 4250 it is 0x40 plus gain/250: 4250 gives 81. From 8000 it keeps 0x60 and puts (gain
// - 8000)/1000 in the high byte: 16000 gives 0x0860, and 8999 still gives 0x0060.
TEST(Mt9p031, SharedDigitalGainOfMt9p031AndMt9m001) {
  const struct {
    int gain;
    int64_t reg;
    int reported;
  } cases[] = {{1000, 8, 1000},         {4249, 33, 4125},       {4250, 81, 4250},
               {8000, 96, 8000},        {8999, 0x0060, 8000},   {9000, 0x0160, 9000},
               {16000, 0x0860, 16000}};
  for (const auto& c : cases) {
    for (SensorTypeCode code : {3, 7}) {
      RecordingDevice device(1, code);
      auto sensor = aptt::Make(code, device);
      ASSERT_EQ(sensor->SetAnalogGain(c.gain), 0);
      EXPECT_EQ(WritesTo(device, 0x35), std::vector<int64_t>{c.reg}) << code << " " << c.gain;
      int reported = 0;
      sensor->GetAnalogGain(&reported);
      EXPECT_EQ(reported, c.reported) << code << " " << c.gain;
    }
  }
  // The members follow the request even when the write fails.
  RecordingDevice device(1, 3);
  CMT9P031 sensor(3, &device);
  // Fails the first device call, so the only gain write fails.
  device.FailNthCall(1, aptt::kInjected);
  EXPECT_EQ(sensor.SetAnalogGain(9000), aptt::kInjected);
  int reported = 0;
  sensor.GetAnalogGain(&reported);
  EXPECT_EQ(reported, 9000);
}

TEST(Mt9p031, SharedBlackLevelOfMt9p031Mt9v024AndMt9m001) {
  for (SensorTypeCode code : {3, 5, 7}) {
    RecordingDevice device(1, code);
    auto sensor = aptt::Make(code, device);
    // 0x1FF is cut to its low byte both in the member and in the single 0x4B write.
    ASSERT_EQ(sensor->SetBlackLevel(0x1FF), 0);
    int level = 0;
    sensor->GetBlackLevel(&level);
    EXPECT_EQ(level, 0xFF) << code;
    EXPECT_EQ(aptt::SensorWrites(device), (Writes{{0x4B, 0xFF}})) << code;
  }
}

TEST(Mt9p031, HalfRowTimingAndExposures) {
  const struct {
    DeviceModelCode model;
    int decimation;
    double clockHz;
    int halfRow;
    uint32_t frameLines;
  } cases[] = {
      {1, 0, 48e6, 1597, 1946},    // 1296 + 300 + 1
      {200, 0, 96e6, 1597, 1946},
      {1, 3, 48e6, 1524, 1946},    // 346 x 3 + 486 beats 324 + 301
      {9, 0, 40e6, 1597, 1954},    // no set-up for this model: 40 MHz, blanking 10
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("model " + std::to_string(c.model) + " decimation " + std::to_string(c.decimation));
    RecordingDevice device(c.model, 3);
    CMT9P031 sensor(3, &device);
    SensorInitParams p = kFull5M;
    p.mResolution.mDecimation = c.decimation;
    ASSERT_EQ(sensor.InitSensor(&p), 0);
    // One line is two half-rows of clock periods. On model 1: 2 x 1597 / 48 MHz = 66.54 us, and a
    // 1946-line frame is about 129.49 ms.
    const double line = 2.0 * c.halfRow * (1e9 / c.clockHz);
    double lineUs = 0, frameUs = 0;
    sensor.GetLineTime(&lineUs);
    sensor.GetFramePeriod(&frameUs);
    EXPECT_NEAR(lineUs, line / 1000, 1e-9);
    EXPECT_NEAR(frameUs, c.frameLines * line / 1000, 1e-6);
    EXPECT_EQ(device.SensorRegister(0x22), c.decimation);
    EXPECT_EQ(device.SensorRegister(0x23), c.decimation);
  }
  RecordingDevice device(1, 3);
  CMT9P031 sensor(3, &device);
  ASSERT_EQ(sensor.InitSensor(&kFull5M), 0);
  EXPECT_EQ(device.SensorRegister(0x07), 0x1F82);  // left running
  ASSERT_EQ(sensor.SetExposureLines(100), 0);
  double us = 0;
  sensor.GetExposureTime(&us);
  // 100 x 66.5417 us = 6654.17 us, less 426 / 48 MHz = 8.875 us.
  EXPECT_NEAR(us, 6645.29, 0.005);  // 100 lines less 426 clocks
  device.ClearLog();
  ASSERT_EQ(sensor.SetExposureTime(10000), 0);
  // (10000 + 8.875) / 66.5417 is about 150.4, written as 150. Read back, that is 150 x 66.5417 -
  // 8.875 = 9972.375 us.
  EXPECT_EQ(aptt::SensorWrites(device), (Writes{{0x08, 0}, {0x09, 150}}));
  sensor.GetExposureTime(&us);
  EXPECT_NEAR(us, 9972.375, 1e-6);
  device.ClearLog();
  ASSERT_EQ(sensor.SetExposureLines(0x2ABCD), 0);
  // Lines above 16 bits spill into 0x08, and the low 16 bits go to 0x09.
  EXPECT_EQ(aptt::SensorWrites(device), (Writes{{0x08, 0x2}, {0x09, 0xABCD}}));
}

TEST(Mt9p031, GenericModelSetUpAndSoftTrigger) {
  RecordingDevice device(9, 4);
  CMT9P031 sensor(4, &device);
  SensorInitParams p = Params({2592, 1944}, 0, CAMERA_MEDIA_TYPE_MONO8);
  // Model 9 has no camera set-up, so no data-format, trigger-control or clock calls are made.
  ASSERT_EQ(sensor.InitSensor(&p), 0);
  EXPECT_EQ(device.CountOf("SetDataFormat"), 0u);
  EXPECT_EQ(device.CountOf("WriteTriggerControl"), 0u);
  EXPECT_EQ(device.CountOf("SetSensorClock"), 0u);
  EXPECT_EQ(device.GpioLevel(67), 0);
  EXPECT_EQ(device.SensorRegister(0x05), 300);
  EXPECT_EQ(device.SensorRegister(0x06), 10);
  EXPECT_EQ(device.SensorRegister(0x12), 15);  // 15 MHz output divider
  double lineUs = 0;
  sensor.GetLineTime(&lineUs);
  // At the 15 MHz output the same 1597 half-row gives 2 x 1597 / 15e6 s, about 212.93 us.
  EXPECT_NEAR(lineUs, 2 * 1597 / 15e6 * 1e6, 1e-9);
  device.ClearLog();
  ASSERT_EQ(sensor.SoftTrigger(), 0);
  // The soft trigger is a pulse: 0x0B set to 4, 1 ms wait, then cleared.
  EXPECT_EQ(device.LogLines(), (std::vector<std::string>{"WriteSensorReg(0xb, 0x4)", "Sleep(0x1)",
                                                         "WriteSensorReg(0xb, 0x0)"}));
  EXPECT_EQ(sensor.SetFrameSpeed(3), CAMERA_STATUS_BAD_ARGUMENT);
}

TEST(Mt9p031, TriggerWaitsForTheSensorToSettle) {
  RecordingDevice device(1, 3);
  CMT9P031 sensor(3, &device);
  ASSERT_EQ(sensor.SetTriggerMode(1), 0);
  // Trigger mode 1 sets bits 0x0300 in 0x1E (0x4312 against mode 0's 0x4012). It waits 300 ms once
  // and then sets the trigger timing.
  EXPECT_EQ(device.SensorRegister(0x1E), 0x4312);
  EXPECT_EQ(device.SleepsMs(), std::vector<uint64_t>{300});
  EXPECT_EQ(aptt::ArgsOf(device, "SetTriggerTiming"), (std::vector<std::vector<int64_t>>{{100, 50000}}));
  ASSERT_EQ(sensor.SetTriggerMode(0), 0);
  EXPECT_EQ(device.SensorRegister(0x1E), 0x4012);
  EXPECT_EQ(device.SensorRegister(0x0B), 1);
  device.ClearLog();
  ASSERT_EQ(sensor.SetRoiOffset(101, 33), 0);
  // Offsets 101 and 33 land as 100 and 32. Row start 52 and column start 12 are added, with the
  // row going to 0x01 and the column to 0x02.
  EXPECT_EQ(aptt::SensorWrites(device), (Writes{{0x01, 32 + 52}, {0x02, 100 + 12}}));
}

TEST(Ar052x, PllTimingByModelAndSpeed) {
  const struct {
    DeviceModelCode model;
    int speed;
    double lineNs;
    double frameMs;
  } cases[] = {
      {201, 2, 8658.01, 20.31}, {201, 0, 8658.01, 81.25}, {9, 2, 53333.33, 125.12},
  };
  // Frame period = 2346 lines x line time. For model 201 at speed 2: 2346 x 8658.01 ns = 20.31 ms.
  // Speed 0 makes it four times longer, 81.25 ms.
  for (const auto& c : cases) {
    RecordingDevice device(c.model, 64);
    CAR052x sensor(64, &device);
    SensorInitParams p = kArFull;
    p.mFrameSpeedParam = c.speed;
    ASSERT_EQ(sensor.InitSensor(&p), 0);
    double lineUs = 0, frameUs = 0;
    sensor.GetLineTime(&lineUs);
    sensor.GetFramePeriod(&frameUs);
    EXPECT_NEAR(lineUs * 1000, c.lineNs, 0.005) << c.model;
    EXPECT_NEAR(frameUs / 1000, c.frameMs, 0.005) << c.model;
    // The mode list fixes the full frame whatever the speed.
    EXPECT_EQ(device.SensorRegister(0x300A), 2346);
    EXPECT_EQ(device.SensorRegister(0x300C), 4472);
  }
  // The speed scales only the frame length, which the next window move writes.
  RecordingDevice device(201, 64);
  CAR052x sensor(64, &device);
  ASSERT_EQ(sensor.InitSensor(&kArFull), 0);
  ASSERT_EQ(sensor.SetFrameSpeed(0), 0);
  ASSERT_EQ(sensor.SetFrameSpeed(0), 0);
  ASSERT_EQ(sensor.SetRoiOffset(0, 0), 0);
  // 9384 = 4 x 2346. The second SetFrameSpeed(0) does not compound the scaling.
  EXPECT_EQ(device.SensorRegister(0x300A), 9384);
  EXPECT_EQ(device.SensorRegister(0x300C), 8000);
  EXPECT_EQ(device.SensorRegister(0x3004), 4);
  device.ClearLog();
  EXPECT_EQ(sensor.SetFrameSpeed(3), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(device.SensorRegister(0x0306), 0x7059);  // the PLL list went out first
}

TEST(Ar052x, DataFormatWordsAndStreaming) {
  const struct {
    DeviceModelCode model;
    SensorTypeCode code;
    uint32_t mediaType;
    int64_t initWord, enableWord;
  } cases[] = {
      {201, 64, CAMERA_MEDIA_TYPE_BAYGR8, 0x05, 0xC5},
      {201, 64, CAMERA_MEDIA_TYPE_BAYGR12, 0x24, 0xE4},
      {9, 65, CAMERA_MEDIA_TYPE_MONO12, 0x64, 0xE4},
      {9, 66, CAMERA_MEDIA_TYPE_MONO8, 0x44, 0xC4},
  };
  for (const auto& c : cases) {
    RecordingDevice device(c.model, c.code);
    auto sensor = aptt::Make(c.code, device);
    SensorInitParams p = kArFull;
    p.mMediaTypeParam = c.mediaType;
    ASSERT_EQ(sensor->InitSensor(&p), 0);
    ASSERT_EQ(sensor->Img_Enable(), 0);
    // The enable word is the set-up word with 0xC0 set: 0x05 gives 0xC5 and 0x64 gives 0xE4.
    EXPECT_EQ(aptt::ArgsOf(device, "SetDataFormat"), (std::vector<std::vector<int64_t>>{{c.initWord}, {c.enableWord}}))
        << c.model << " " << c.code;
    ASSERT_EQ(sensor->SetTriggerMode(0), 0);
    EXPECT_EQ(device.SensorRegister(0x301A), 0x021C);
    ASSERT_EQ(sensor->SetTriggerMode(2), 0);
    // Trigger mode 2 clears bit 0x0004 of 0x301A compared with mode 0.
    EXPECT_EQ(device.SensorRegister(0x301A), 0x0218);
    // Gain is fixed on this sensor.
    ASSERT_EQ(sensor->SetAnalogGain(4000), 0);
    int gain = 0;
    sensor->GetAnalogGain(&gain);
    EXPECT_EQ(gain, 1000);
  }
}

TEST(Ar052x, UnsupportedModelAndDefaults) {
  aptt::ExpectUnsupportedModel(64, 100, kArFull);
  RecordingDevice device(100, 64);
  CAR052x sensor(64, &device);
  EXPECT_EQ(sensor.SetFrameSpeed(2), CAMERA_STATUS_UNSUPPORTED);
  // An unsupported model refuses the speed before any device call.
  EXPECT_EQ(device.HardwareCallCount(), 0u);
  for (DeviceModelCode model : {0, 9, 201, 100}) {
    RecordingDevice d(model, 65);
    CAR052x mono(65, &d);
    SensorDefaults defaults;
    mono.GetDefaults(&defaults);
    // The mono defaults list both MONO formats on every model, including unsupported 100.
    EXPECT_EQ(defaults.mMediaTypes, (std::vector<uint32_t>{CAMERA_MEDIA_TYPE_MONO8, CAMERA_MEDIA_TYPE_MONO12}));
  }
}

TEST(Ar052x, MonochromeCodesFallBackToMono8WithATrace) {
  RecordingDevice device(201, 65);
  qz::debugout::CapturingSink sink;
  // The sink and the trace flag are set before the sensor is built, so the constructor's trace
  // line is captured.
  TraceOn on;
  CAR052x sensor(65, &device);
  EXPECT_EQ(sensor.PixelFormat(), CAMERA_MEDIA_TYPE_MONO8);
  EXPECT_EQ(sink.Lines(), std::vector<std::string>{"Set the pixel format 17301512 current sensor don't support, "
                                                   "use the default format\r\n"});
}

TEST(Ar052x, SequencerProgramRunsThroughItsAddressWindow) {
  using namespace mt9p031_family;
  // The program covers 219 entries from 0x3D00 to 0x3EB4.
  ASSERT_EQ(kAr052xSequencer.size(), 219u);
  EXPECT_EQ(kAr052xSequencer.front().mAddress, 0x3D00);
  EXPECT_EQ(kAr052xSequencer.back().mAddress, 0x3EB4);
  EXPECT_EQ(kAr052xSequencer[0].mValue, 0x043E);
  EXPECT_EQ(kAr052xSequencer[4].mValue, 0x8000);
  RecordingDevice device(201, 64);
  CAR052x sensor(64, &device);
  ASSERT_EQ(sensor.LoadSequencer(), 0);
  // The load goes out as three register lists of 219, 24 and 8 entries.
  EXPECT_EQ(aptt::ArgsOf(device, "WriteSensorRegList.begin"),
            (std::vector<std::vector<int64_t>>{{219}, {24}, {8}}));
}

TEST(Mt9p031Family, ProbesReadTheChipVersion) {
  const struct {
    SensorTypeCode code;
    uint16_t reg, id;
    bool created;
  } cases[] = {{3, 0x00, 0x1801, true},   {4, 0x00, 0x1802, false}, {64, 0x3000, 0x0457, true},
               {65, 0x3000, 0x1457, true}, {66, 0x3000, 0x0457, true}, {66, 0x3000, 0x0458, false}};
  // Codes 3 and 4 read register 0x00, and the AR052x codes read 0x3000. The driver is created only
  // on the listed match.
  for (const auto& c : cases) {
    RecordingDevice device(201, c.code);
    device.SetSensorRegister(c.reg, c.id);
    EXPECT_EQ(CreateSensorDriver(c.code, &device) != nullptr, c.created) << c.code << " " << c.id;
  }
}

const DeviceModelCode kMt9p031Models[] = {0, 1, 2, 3, 9, 100, 110, 200, 201, 203, 205, 300, 301, 302, 305};

TEST(Mt9p031, InitSensorPropertiesColour) {
  // After InitSensor, 0x07 must read 0x1F82, the value left running in the timing test.
  for (DeviceModelCode model : kMt9p031Models) aptt::ExpectInitProperties(3, model, kFull5M, 0x07, 0x1F82);
}

TEST(Mt9p031, InitSensorPropertiesMono) {
  const SensorInitParams binned = Params({1296, 972, 3, 1, 1}, 1, CAMERA_MEDIA_TYPE_MONO12);
  for (DeviceModelCode model : kMt9p031Models) aptt::ExpectInitProperties(4, model, binned, 0x07, 0x1F82);
}

TEST(Ar052x, InitSensorPropertiesAr0521Colour) {
  // After InitSensor the AR052x leaves 0x301A at 0x0010.
  for (DeviceModelCode model : {201, 9}) aptt::ExpectInitProperties(64, model, kArFull, 0x301A, 0x0010);
}

// The AR0521/AR0522 take the exposure on the coarse integration time: one write of
// the low 16 bits, no clamp; the exposure time is the whole lines.
TEST(Ar052x, ExposureLinesAreOneWriteOfTheLowSixteenBits) {
  RecordingDevice device(201, 64);
  auto sensor = aptt::Init(device, 64, kArFull);
  for (uint32_t lines : {0x12345u, 7u}) {
    device.ClearLog();
    ASSERT_EQ(sensor->SetExposureLines(lines), 0);
    // 0x12345 is written as 0x2345, yet the reported exposure uses the full 74565 lines.
    EXPECT_EQ(device.Log(), (std::vector<qzt::DeviceCall>{{"WriteSensorReg", {0x3012, lines & 0xFFFF}}}));
    double lineUs = 0, exposureUs = 0;
    sensor->GetLineTime(&lineUs);
    sensor->GetExposureTime(&exposureUs);
    EXPECT_NEAR(exposureUs, lines * lineUs, 1e-6 * lines * lineUs);
  }
}

TEST(Ar052x, ExposureTimeIsAtLeastOneLine) { aptt::ExpectExposureTimeInLinesAtLeastOne(64, 201, kArFull, 0x3012); }

TEST(Ar052x, InitSensorPropertiesAr0521Mono) {
  const SensorInitParams p = Params({2592, 1944}, 0, CAMERA_MEDIA_TYPE_MONO12);
  for (DeviceModelCode model : {201, 9}) aptt::ExpectInitProperties(65, model, p, 0x301A, 0x0010);
}

TEST(Ar052x, InitSensorPropertiesAr0522Mono) {
  const SensorInitParams p = Params({2592, 1944}, 1, CAMERA_MEDIA_TYPE_MONO8);
  for (DeviceModelCode model : {201, 9}) aptt::ExpectInitProperties(66, model, p, 0x301A, 0x0010);
}

TEST(Mt9p031Family, InjectedFailuresEndEachOperation) {
  std::vector<aptt::NamedStep> ops = aptt::StreamOperations(1);
  ops.emplace_back("SetRoiOffset", [](SensorInf& d) { return d.SetRoiOffset(10, 10); });
  // Each case pairs a sensor code and a model, as in the single-operation helper. Every case uses
  // the 5M full frame, including the AR0521 case.
  const aptt::OperationCase cases[] = {{3, 1, kFull5M}, {4, 9, kFull5M}, {3, 0, kFull5M}, {64, 201, kFull5M}, {66, 9, kFull5M}};
  aptt::ExpectFailuresEndOperations(cases, ops);
}

}  // namespace
