/*
 * Drives the CAR0234 and CAR0135 drivers against a RecordingDevice fake and checks the register
 * values, logged device calls and times that the drivers report. A device is built for a camera
 * model and a sensor code, and the driver is made either directly or through the aptt helpers.
 * InitSensor then runs with a SensorInitParams from aptt::Params. Tests copy the shared
 * full-window records before changing speed, depth or mask. Where only one operation is under
 * test, they clear the log first so that comparisons see only that operation's calls.
 */
#include "sensors/ar0234_family.h"

#include <gtest/gtest.h>

#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "tests/sensors/aptina_driver_checks.h"

namespace {

using aptt::Params;
using aptt::WritesTo;
using qzt::RecordingDevice;
using Writes = std::vector<std::pair<int64_t, int64_t>>;

// Full windows at speed 2 in 8-bit Bayer: 1920x1200 for the AR0234 codes and 1280x960 for the
// AR0135 codes.
const SensorInitParams kFull1200 = Params({1920, 1200}, 2, CAMERA_MEDIA_TYPE_BAYGR8);
const SensorInitParams kFull960 = Params({1280, 960}, 2, CAMERA_MEDIA_TYPE_BAYGR8);

// For each model, speed and depth, checks the clock register 0x3030, the line time, and the frame
// length at 0x300A together with the frame period built from it.
TEST(Ar0234, ClockAndTimingByModel) {
  const struct {
    DeviceModelCode model;
    int speed;
    uint32_t mediaType;
    double clockHz;
    int64_t multiplierReg;
    double lineFactor;  // the serial models count a quarter line
    // The expected line count at 0x300A: 1222 at speed 2, doubled to 2444 at speed 1 and doubled
    // again to 4888 at speed 0.
    uint32_t frameLines;
  } cases[] = {
      {201, 2, CAMERA_MEDIA_TYPE_BAYGR8, 38.4e6, 0x8A, 0.25, 1222},
      {201, 0, CAMERA_MEDIA_TYPE_BAYGR8, 38.4e6, 0x8A, 0.25, 4888},
      {110, 2, CAMERA_MEDIA_TYPE_BAYGR8, 69.6e6, 0xE8, 0.25, 1222},
      {100, 1, CAMERA_MEDIA_TYPE_BAYGR8, 69.6e6, 0xE8, 0.25, 2444},
      {305, 2, CAMERA_MEDIA_TYPE_BAYGR8, 28.8e6, 18, 1.0, 1222},
      {305, 2, CAMERA_MEDIA_TYPE_BAYGR12, 45.6e6, 38, 1.0, 1222},  // 72960 / 1920
      {9, 2, CAMERA_MEDIA_TYPE_BAYGR12, 45.6e6, 38, 1.0, 1222},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("model " + std::to_string(c.model) + " speed " + std::to_string(c.speed));
    RecordingDevice device(c.model, 20);
    CAR0234 sensor(20, &device);
    SensorInitParams p = kFull1200;
    p.mFrameSpeedParam = c.speed;
    p.mMediaTypeParam = c.mediaType;
    // ASSERT returns from the whole test, so a failed init also skips the cases after it.
    ASSERT_EQ(sensor.InitSensor(&p), 0);
    EXPECT_EQ(device.SensorRegister(0x3030), c.multiplierReg);
    // Worked for model 201: 2448 clocks at 38.4 MHz take 63.75 us, and a quarter of that is
    // 15.9375 us; held in ns here, so the division by 1000 below gives microseconds. At 1222 lines
    // that makes a frame of 19475.625 us.
    const double line = 2448 * (1e9 / c.clockHz) * c.lineFactor;  // 528 + 1920 clocks
    double lineUs = 0, frameUs = 0;
    sensor.GetLineTime(&lineUs);
    sensor.GetFramePeriod(&frameUs);
    EXPECT_NEAR(lineUs, line / 1000, 1e-9);
    EXPECT_NEAR(frameUs, c.frameLines * line / 1000, 1e-6);
    EXPECT_EQ(device.SensorRegister(0x300A), c.frameLines);
  }
}

// The exposure goes to the coarse integration time as one write of its low 16 bits,
// without a clamp; the exposure time is the whole lines.
TEST(Ar0234, ExposureLinesAreOneWriteOfTheLowSixteenBits) {
  // One case per sensor code, each with a model and window of its own.
  const struct {
    const char* name;
    SensorTypeCode code;
    DeviceModelCode model;
    const SensorInitParams* params;
  } cases[] = {{"AR0234", 20, 201, &kFull1200}, {"AR0135", 72, 205, &kFull960}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingDevice device(c.model, c.code);
    auto sensor = aptt::Init(device, c.code, *c.params);
    // 0x12345 is wider than 16 bits, so the register gets 0x2345. The reported exposure still
    // follows the full requested count, as the next check shows.
    for (uint32_t lines : {0x12345u, 7u}) {
      // Clearing first makes the exact comparison below fail if the driver makes any call besides
      // the single write.
      device.ClearLog();
      ASSERT_EQ(sensor->SetExposureLines(lines), 0);
      EXPECT_EQ(device.Log(), (std::vector<qzt::DeviceCall>{{"WriteSensorReg", {0x3012, lines & 0xFFFF}}}));
      double lineUs = 0, exposureUs = 0;
      sensor->GetLineTime(&lineUs);
      sensor->GetExposureTime(&exposureUs);
      // The tolerance is relative (one part per million), since the exposure for 0x12345 lines
      // runs to over a second.
      EXPECT_NEAR(exposureUs, lines * lineUs, 1e-6 * lines * lineUs);
    }
  }
}

TEST(Ar0234, ExposureTimeIsAtLeastOneLine) {
  // Both sensor codes go through the shared helper, with 0x3012 as the register it is given.
  aptt::ExpectExposureTimeInLinesAtLeastOne(20, 201, kFull1200, 0x3012);
  aptt::ExpectExposureTimeInLinesAtLeastOne(72, 205, kFull960, 0x3012);
}

// A mask of 0x15 has two bits in its low four (0x5), so the FPGA register 40 gets 5 and the frame
// doubles in width to 3840.
TEST(Ar0234, MultiChannelCameraUsesTheLowFourMaskBits) {
  RecordingDevice device(106, 19);
  CAR0234 sensor(19, &device);
  SensorInitParams p = Params({1920, 1200}, 2, CAMERA_MEDIA_TYPE_MONO8, 0x15);
  ASSERT_EQ(sensor.InitSensor(&p), 0);
  // InitSensor works on its own copy of the mask, not on the caller's record.
  EXPECT_EQ(p.mChannelMask, 0x15);  // the caller's record is left alone
  EXPECT_EQ(aptt::ArgsOf(device, "WriteFpgaReg").back(), (std::vector<int64_t>{40, 5}));
  FrameHead head{};
  ASSERT_EQ(sensor.GetFrameInfo(&head), 0);
  EXPECT_EQ(head.mWidth, 3840);
  EXPECT_EQ(head.mDataBytes, 3840 * 1200);
  EXPECT_EQ(device.SensorRegister(0x3030), 0x84);  // two channels: the multi-lane clock
  double lineUs = 0;
  sensor.GetLineTime(&lineUs);
  // With the multi-lane clock of 30.15 MHz, the line is 2448 clocks / 30.15 MHz / 4, which comes
  // to about 20.3 us.
  EXPECT_NEAR(lineUs, 2448 * (1e9 / 30.15e6) * 0.25 / 1000, 1e-9);  // 134 x 27 MHz / 6 / 4 / 5

  // A fresh device and driver, so the emptiness check sees only what the rejected init did.
  RecordingDevice empty(106, 19);
  CAR0234 none(19, &empty);
  SensorInitParams q = Params({1920, 1200}, 2, CAMERA_MEDIA_TYPE_MONO8, 0x10);
  // 0x10 has none of the low four bits set, so no channel is left and the init is refused.
  EXPECT_EQ(none.InitSensor(&q), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_TRUE(aptt::SensorWrites(empty).empty());
}

TEST(Ar0234, GainIsOneHundredTwentyEighths) {
  // The register holds gain × 128 / 1000, cut down to a whole number. For example, 1234 gives 157,
  // which reports back as 157 × 1000 / 128 = 1226. Requests of 20000 and -1 both land on the 16000
  // maximum (2048).
  const struct {
    int gain;
    int64_t reg;
    int reported;
  } cases[] = {{20000, 2048, 16000}, {1000, 128, 1000}, {1500, 192, 1500}, {1234, 157, 1226}, {-1, 2048, 16000}};
  for (const auto& c : cases) {
    RecordingDevice device(201, 20);
    CAR0234 sensor(20, &device);
    ASSERT_EQ(sensor.SetAnalogGain(c.gain), 0);
    EXPECT_EQ(WritesTo(device, 0x305E), std::vector<int64_t>{c.reg}) << c.gain;
    int reported = 0;
    sensor.GetAnalogGain(&reported);
    EXPECT_EQ(reported, c.reported) << c.gain;
  }
}

// Decimation requests become read-mode writes at 0x3040; the ROI that is read back keeps the third
// decimation field and the full sensor width.
TEST(Ar0234, DecimationRequestsWriteTheirReadModes) {
  RecordingDevice device(201, 19);
  CAR0234 sensor(19, &device);
  SensorInitParams p = Params({960, 600, 0, 0, 1, 1920, 1200}, 2, CAMERA_MEDIA_TYPE_MONO8);
  p.mResolution.mDecimation2 = 2;  // not a mode: nothing written for it
  p.mResolution.mDecimation3 = 3;
  ASSERT_EQ(sensor.InitSensor(&p), 0);
  // Keeps only the writes to 0x3040, in the order they were made.
  const Writes readModes = [&] {
    Writes out;
    for (const auto& w : aptt::SensorWrites(device)) {
      if (w.first == 0x3040) out.push_back(w);
    }
    return out;
  }();
  // Two read-mode writes in this order: 0x0000 and then 0x3000.
  EXPECT_EQ(readModes, (Writes{{0x3040, 0x0000}, {0x3040, 0x3000}}));
  EXPECT_EQ(device.SensorRegister(0x30A2), 7);
  ResolutionEntry roi{};
  sensor.GetRoi(&roi);
  EXPECT_EQ(roi.mDecimation3, 3);
  // The general decimation field reads back as 0 here, even though the params passed 1 in that
  // position.
  EXPECT_EQ(roi.mDecimation, 0);
  EXPECT_EQ(roi.mSensorWidth, 1920);
}

// Codes 20 on models 1 and 300 are unsupported, and speed index 3 is refused before any hardware
// call.
TEST(Ar0234, UnsupportedModelsAndSpeeds) {
  aptt::ExpectUnsupportedModel(20, 1, kFull1200);
  aptt::ExpectUnsupportedModel(20, 300, kFull1200);
  RecordingDevice device(201, 20);
  CAR0234 sensor(20, &device);
  SensorInitParams bad = kFull1200;
  bad.mFrameSpeedParam = 3;
  EXPECT_EQ(sensor.InitSensor(&bad), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(device.HardwareCallCount(), 0u);
  // The clock list goes out before the index is checked.
  EXPECT_EQ(sensor.SetFrameSpeed(5), CAMERA_STATUS_BAD_ARGUMENT);
  // No InitSensor ran on this driver, so this 0x8A (the model 201 value from the clock table
  // above) came from the refused SetFrameSpeed call itself.
  EXPECT_EQ(device.SensorRegister(0x3030), 0x8A);
}

TEST(Ar0234, StreamingAndTriggerWords) {
  const struct {
    DeviceModelCode model;
    uint32_t mediaType;
    int64_t enable, disable;
    int64_t continuous, triggered;
  } cases[] = {
      {201, CAMERA_MEDIA_TYPE_BAYGR8, 0xC5, 0x145, 0x205C, 0x2158},
      {110, CAMERA_MEDIA_TYPE_BAYGR12, 0xE5, 0x165, 0x205C, 0x2158},
      {305, CAMERA_MEDIA_TYPE_BAYGR8, 0x8D, 0x4D, 0x30DC, 0x31D8},
  };
  for (const auto& c : cases) {
    RecordingDevice device(c.model, 20);
    CAR0234 sensor(20, &device);
    SensorInitParams p = kFull1200;
    p.mMediaTypeParam = c.mediaType;
    ASSERT_EQ(sensor.InitSensor(&p), 0);
    // Clearing after init leaves only the enable and disable words in the SetDataFormat arguments.
    device.ClearLog();
    ASSERT_EQ(sensor.Img_Enable(), 0);
    ASSERT_EQ(sensor.Img_Disable(), 0);
    EXPECT_EQ(aptt::ArgsOf(device, "SetDataFormat"), (std::vector<std::vector<int64_t>>{{c.enable}, {c.disable}}))
        << c.model;
    ASSERT_EQ(sensor.SetTriggerMode(0), 0);
    EXPECT_EQ(device.SensorRegister(0x301A), c.continuous);
    ASSERT_EQ(sensor.SetTriggerMode(1), 0);
    EXPECT_EQ(device.SensorRegister(0x301A), c.triggered);
    // Across both mode changes the trigger timing goes out exactly once, with 2000 and 50000.
    EXPECT_EQ(aptt::ArgsOf(device, "SetTriggerTiming"), (std::vector<std::vector<int64_t>>{{2000, 50000}}));
  }
}

// On model 106 the factory makes the driver without reading the ID, even with a register that
// would not match. On model 201 only 0x0A56 at 0x3000 gives a driver.
TEST(Ar0234, ProbeSkippedOnModel106) {
  RecordingDevice device(106, 20);
  device.SetSensorRegister(0x3000, 0x1234);  // would not match
  EXPECT_NE(CreateSensorDriver(20, &device), nullptr);
  EXPECT_EQ(device.HardwareCallCount(), 0u);

  RecordingDevice match(201, 19);
  match.SetSensorRegister(0x3000, 0x0A56);
  EXPECT_NE(CreateSensorDriver(19, &match), nullptr);
  EXPECT_EQ(match.SleepsMs().back(), 10u);  // the settle after the identification read
  RecordingDevice other(201, 19);
  other.SetSensorRegister(0x3000, 0x0A57);
  EXPECT_EQ(CreateSensorDriver(19, &other), nullptr);
}

// AR0135 gain moves in coarse register steps. 1000 and 1250 both write 0x0480, yet 1250 reports
// back unchanged. 3999 writes 0x0490 and reports 2000, 9000 is capped at 8000 (0x04B0), and -3
// reports 1000.
TEST(Ar0135, GainFrameSpeedAndProbe) {
  const struct {
    int gain;
    int64_t reg;
    int reported;
  } gains[] = {{1250, 0x0480, 1250}, {9000, 0x04B0, 8000}, {1000, 0x0480, 1000}, {3999, 0x0490, 2000}, {-3, 0x0480, 1000}};
  for (const auto& c : gains) {
    RecordingDevice device(110, 71);
    CAR0135 sensor(71, &device);
    ASSERT_EQ(sensor.SetAnalogGain(c.gain), 0);
    EXPECT_EQ(WritesTo(device, 0x30B0), std::vector<int64_t>{c.reg}) << c.gain;
    int reported = 0;
    sensor.GetAnalogGain(&reported);
    EXPECT_EQ(reported, c.reported) << c.gain;
  }

  RecordingDevice device(205, 72);
  CAR0135 sensor(72, &device);
  ASSERT_EQ(sensor.InitSensor(&kFull960), 0);
  // 1388 clocks at 74.25 MHz is about 18693.6 ns, which becomes 18693 as an int. At 997 lines the
  // frame is about 18637.5 us.
  const double line = 1388 * (1e9 / 74.25e6);
  // Speeds 0 and 2 leave the line and frame timing of this AR0135 setup the same.
  for (int speed : {0, 2}) {
    ASSERT_EQ(sensor.SetFrameSpeed(speed), 0);
    int lineNs = 0;
    double frameUs = 0;
    sensor.GetLinePeriod(&lineNs);
    sensor.GetFramePeriod(&frameUs);
    EXPECT_EQ(lineNs, static_cast<int>(line));
    EXPECT_DOUBLE_EQ(frameUs, 997 * line / 1000);
  }
  EXPECT_EQ(sensor.SetFrameSpeed(3), CAMERA_STATUS_BAD_ARGUMENT);
  double exposureUs = 0;
  sensor.GetExposureTime(&exposureUs);
  EXPECT_GT(exposureUs, 0.0);

  aptt::ExpectUnsupportedModel(71, 1, kFull960);
  RecordingDevice match(110, 72);
  match.SetSensorRegister(0x3000, 0x0754);
  EXPECT_NE(CreateSensorDriver(72, &match), nullptr);
  // A device with no ID value set for 0x3000 gets no driver.
  RecordingDevice other(110, 72);
  EXPECT_EQ(CreateSensorDriver(72, &other), nullptr);
}

TEST(Ar0234, InitSensorPropertiesForEveryCodeAndModel) {
  // Every model for codes 19 and 20; model 106 runs code 19 in mono 8 only. The helper is given
  // 0x301A and 0x00D9 as the register and value it checks.
  for (DeviceModelCode model : {100, 106, 110, 9, 305, 201, 205}) {
    const bool eightBitOnly = model == 106;
    aptt::ExpectInitProperties(19, model,
                               Params({1920, 1200}, 2, eightBitOnly ? CAMERA_MEDIA_TYPE_MONO8 : CAMERA_MEDIA_TYPE_MONO12),
                               0x301A, 0x00D9);
    aptt::ExpectInitProperties(20, model, kFull1200, 0x301A, 0x00D9);
  }
  // Model 106 again, at speed 0 with a four-channel mask of 0xF.
  aptt::ExpectInitProperties(20, 106, Params({1920, 1200}, 0, CAMERA_MEDIA_TYPE_BAYGR8, 0xF), 0x301A, 0x00D9);
}

TEST(Ar0135, InitSensorPropertiesForEveryCodeAndModel) {
  for (DeviceModelCode model : {110, 205}) {
    aptt::ExpectInitProperties(71, model, kFull960, 0x301A, 0x10D8);
    aptt::ExpectInitProperties(72, model, Params({1280, 960}, 1, CAMERA_MEDIA_TYPE_MONO12), 0x301A, 0x10D8);
  }
}

TEST(Ar0234, InjectedFailuresEndEachOperation) {
  // Five code and model pairs across both drivers, each run through the stream operations with
  // injected device failures.
  const aptt::OperationCase cases[] = {{20, 201, kFull1200}, {19, 305, kFull1200}, {20, 106, kFull1200}, {71, 110, kFull960}, {72, 205, kFull960}};
  aptt::ExpectFailuresEndOperations(cases, aptt::StreamOperations(1));
}

}  // namespace
