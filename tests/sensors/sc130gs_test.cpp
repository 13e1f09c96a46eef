// SC130GS driver on the recording fake device.
#include "sensors/sc130gs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "tests/sensors/aptina_driver_checks.h"
#include "tests/sensors/sensor_init_checks.h"

namespace {

using aptt::ArgsOf;
using aptt::Init;
using aptt::Params;
using aptt::WritesTo;
using qzt::RecordingDevice;
using Writes = std::vector<std::pair<int64_t, int64_t>>;

// Nanoseconds per clock. The line period is the line length times this value, truncated: 1596 ×
// 4.9633 ≈ 7921 ns, which is 7.921 µs.
constexpr double kClockNs = 4.963295437580008;
const SensorInitParams kFull = Params({1280, 1024}, 2, CAMERA_MEDIA_TYPE_BAYGR8);

// The lengths are written halved and split into two bytes. For 1596, register 0x320C gets 1596 >>
// 9 = 3 and 0x320D gets (1596 >> 1) & 0xFF = 30. The frame period is the frame length times the
// line time: 1052 × 7.921 µs ≈ 8.333 ms. 12-bit doubles the line length on model 110 (3192), and
// model 205 uses the 2128 length even at 12-bit.
TEST(Sc130gs, LineAndFrameLengthsByModelDepthAndSpeed) {
  const struct {
    DeviceModelCode model;
    uint32_t mediaType;
    int speed;
    uint32_t lineLength, frameLength;
    double lineUs, frameMs;
  } cases[] = {
      {110, CAMERA_MEDIA_TYPE_BAYGR8, 2, 1596, 1052, 7.921, 8.333},
      {110, CAMERA_MEDIA_TYPE_BAYGR12, 2, 3192, 1052, 15.843, 16.667},
      {110, CAMERA_MEDIA_TYPE_BAYGR8, 0, 1596, 3156, 7.921, 25.0},
      {201, CAMERA_MEDIA_TYPE_BAYGR8, 0, 2128, 3156, 10.562, 33.333},
      {205, CAMERA_MEDIA_TYPE_BAYGR12, 1, 2128, 2104, 10.562, 22.222},  // no 12-bit length of its own
      {9, CAMERA_MEDIA_TYPE_BAYGR8, 2, 5600, 1200, 27.794, 33.353},
      {9, CAMERA_MEDIA_TYPE_BAYGR12, 0, 11200, 3600, 55.589, 200.12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("model " + std::to_string(c.model) + " speed " + std::to_string(c.speed));
    RecordingDevice device(c.model, 53);
    auto driver = aptt::Make(53, device);
    const SensorInitParams p = Params({1280, 1024}, c.speed, c.mediaType);
    ASSERT_EQ(driver->InitSensor(&p), 0);
    EXPECT_EQ(device.SensorRegister(0x320C), (c.lineLength >> 9) & 0xFF);
    EXPECT_EQ(device.SensorRegister(0x320D), (c.lineLength >> 1) & 0xFF);
    EXPECT_EQ(device.SensorRegister(0x320E), (c.frameLength >> 9) & 0xFF);
    EXPECT_EQ(device.SensorRegister(0x320F), (c.frameLength >> 1) & 0xFF);
    int lineNs = 0;
    double lineUs = 0, frameUs = 0;
    driver->GetLinePeriod(&lineNs);
    driver->GetLineTime(&lineUs);
    driver->GetFramePeriod(&frameUs);
    // The integer line period is the product truncated, not rounded.
    EXPECT_EQ(lineNs, static_cast<int>(c.lineLength * kClockNs));
    EXPECT_NEAR(lineUs, c.lineUs, 0.0005);
    EXPECT_NEAR(frameUs / 1000, c.frameMs, 0.001);
    int speed = -1;
    driver->GetFrameSpeed(&speed);
    // InitSensor stores the speed index it was given, and GetFrameSpeed reports it back.
    EXPECT_EQ(speed, c.speed);
  }
}

TEST(Sc130gs, FrameSpeedRefusals) {
  RecordingDevice device(201, 53);
  auto driver = Init(device, 53, kFull);
  EXPECT_EQ(driver->SetFrameSpeed(1), 0);
  int speed = -1;
  driver->GetFrameSpeed(&speed);
  EXPECT_EQ(speed, 1);
  device.ClearLog();
  // A refused index leaves the stored speed and the line time as they were, and makes no hardware
  // call.
  EXPECT_EQ(driver->SetFrameSpeed(3), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(device.HardwareCallCount(), 0u);
  driver->GetFrameSpeed(&speed);
  EXPECT_EQ(speed, 1);
  double lineUs = 0;
  driver->GetLineTime(&lineUs);
  EXPECT_NEAR(lineUs, 10.562, 0.0005);  // the timing keeps its values
  RecordingDevice other(203, 53);
  // Model 203 is unsupported, so even a valid index is refused without any hardware call.
  EXPECT_EQ(aptt::Make(53, other)->SetFrameSpeed(2), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(other.HardwareCallCount(), 0u);
}

// Exposure is counted in eighths of a line period, 2128 × kClockNs ≈ 10561.9 ns. 1000 µs gives
// 8,000,000 / 10561.9 ≈ 757.4, stored as 757 = 0x02F5 across 0x3E01 and 0x3E02, and reported as
// 757 × 10561.9 / 8000 ≈ 999.42 µs. Lines are multiplied by 8: 100 lines give 800 = 0x0320.
TEST(Sc130gs, ExposureInEighthsOfALine) {
  const double lineNs = 2128 * kClockNs;
  RecordingDevice device(201, 53);
  auto driver = Init(device, 53, kFull);
  double us = 0;
  ASSERT_EQ(driver->SetExposureTime(1000.0), 0);
  EXPECT_EQ(aptt::SensorWrites(device), (Writes{{0x3E01, 0x02}, {0x3E02, 0xF5}}));  // 757 eighths
  driver->GetExposureTime(&us);
  EXPECT_NEAR(us, 999.419, 0.0005);

  const struct {
    uint32_t lines;
    int64_t high, low;
    double us;
  } lines[] = {
      {100, 0x03, 0x20, 100 * lineNs / 1000},
      {7168, 0xE0, 0x00, 7168 * lineNs / 1000},
      // Beyond what the pair holds the longest exposure stays, not a wrapped short one.
      {10000, 0xFF, 0xFF, 0xFFFF * lineNs / 8000},
  };
  for (const auto& c : lines) {
    device.ClearLog();
    ASSERT_EQ(driver->SetExposureLines(c.lines), 0);
    EXPECT_EQ(aptt::SensorWrites(device), (Writes{{0x3E01, c.high}, {0x3E02, c.low}})) << c.lines;
    driver->GetExposureTime(&us);
    EXPECT_NEAR(us, c.us, 1e-6);
  }
  // 0.0001 µs would be zero eighths, but it is raised to one eighth so the register pair never
  // holds zero.
  ASSERT_EQ(driver->SetExposureTime(0.0001), 0);  // at least one eighth
  EXPECT_EQ(device.SensorRegister(0x3E02), 1);
  EXPECT_EQ(device.SensorRegister(0x3E01), 0);
  driver->GetExposureTime(&us);
  EXPECT_NEAR(us, lineNs / 8000, 1e-9);

  // No frame speed in force: nothing to count eighths of, and nothing is written.
  RecordingDevice fresh(201, 53);
  // No InitSensor means no frame speed, so the call returns NOT_INITIALIZED before any device
  // call.
  auto unset = aptt::Make(53, fresh);
  EXPECT_EQ(unset->SetExposureTime(1000.0), CAMERA_STATUS_NOT_INITIALIZED);
  EXPECT_EQ(fresh.HardwareCallCount(), 0u);
}

TEST(Sc130gs, TriggerModesHandTheExposureToTheCamera) {
  RecordingDevice device(201, 54);
  auto driver = Init(device, 54, Params({1280, 1024}, 2, CAMERA_MEDIA_TYPE_MONO8));
  ASSERT_EQ(driver->SetTriggerMode(1), 0);
  // Entering trigger mode zeroes the sensor's exposure pair and writes 0x3225 and 0x3234, in that
  // order.
  EXPECT_EQ(ArgsOf(device, "WriteTriggerControl"), (std::vector<std::vector<int64_t>>{{0x108, 6, 1, 1}}));
  EXPECT_EQ(device.CountOf("SetTriggerTiming"), 0u);
  EXPECT_EQ(aptt::SensorWrites(device), (Writes{{0x3E01, 0}, {0x3E02, 0}, {0x3225, 0x02}, {0x3234, 0xA3}}));
  SensorCapability cap{};
  driver->GetSensorCapability(&cap);
  EXPECT_EQ(cap.mExposureLinesMin, 15u);
  EXPECT_EQ(cap.mExposureLinesMax, 1000000u);
  double lineUs = 0, us = 0;
  driver->GetLineTime(&lineUs);
  EXPECT_DOUBLE_EQ(lineUs, 1.0);

  const struct {
    double request;
    std::vector<int64_t> timing;
    double reported;
  } cases[] = {{10, {1, 0}, 15}, {1000, {986, 0}, 1000}, {100000, {99986 & 0xFFFF, 1}, 100000}};
  for (const auto& c : cases) {
    device.ClearLog();
    ASSERT_EQ(driver->SetExposureTime(c.request), 0);
    EXPECT_EQ(ArgsOf(device, "SetTriggerTiming"), std::vector<std::vector<int64_t>>{c.timing}) << c.request;
    EXPECT_TRUE(aptt::SensorWrites(device).empty());
    driver->GetExposureTime(&us);
    EXPECT_DOUBLE_EQ(us, c.reported);
  }
  // Lines still go to the sensor while triggered.
  device.ClearLog();
  // While triggered, SetExposureLines still writes the sensor pair, 2 × 8 = 16 eighths, and not
  // the camera timing.
  ASSERT_EQ(driver->SetExposureLines(2), 0);
  EXPECT_EQ(aptt::SensorWrites(device), (Writes{{0x3E01, 0}, {0x3E02, 16}}));

  // InitSensor keeps the trigger state.
  ASSERT_EQ(driver->InitSensor(&kFull), 0);
  driver->GetLineTime(&lineUs);
  EXPECT_DOUBLE_EQ(lineUs, 1.0);

  device.ClearLog();
  // Leaving trigger mode writes 0x3234 back to 0x30, restores the line-based timing and limits,
  // and ends the camera control word with 0.
  ASSERT_EQ(driver->SetTriggerMode(0), 0);
  EXPECT_EQ(ArgsOf(device, "WriteTriggerControl"), (std::vector<std::vector<int64_t>>{{0x108, 0, 1, 0}}));
  EXPECT_EQ(aptt::SensorWrites(device), (Writes{{0x3234, 0x30}}));
  driver->GetLineTime(&lineUs);
  EXPECT_NEAR(lineUs, 10.562, 0.0005);
  driver->GetSensorCapability(&cap);
  EXPECT_EQ(cap.mExposureLinesMin, 1u);  // lines again
  EXPECT_EQ(cap.mExposureLinesMax, 7168u);

  // Hardware trigger keeps the source read back; other modes change nothing.
  device.ClearLog();
  ASSERT_EQ(driver->SetTriggerMode(2), 0);
  // The source read back: what continuous mode left there.
  EXPECT_EQ(ArgsOf(device, "WriteTriggerControl").back(), (std::vector<int64_t>{0x108, 0, 1, 1}));
  device.ClearLog();
  // Modes other than 0, 1 and 2 are accepted without any hardware call.
  ASSERT_EQ(driver->SetTriggerMode(4), 0);
  EXPECT_EQ(device.HardwareCallCount(), 0u);

  // A failing sensor write ends the change before the state flips.
  RecordingDevice failing(110, 53);
  auto other = Init(failing, 53, kFull);
  // The sensor write fails before the mode changes, so the line time afterwards is still model
  // 110's 7.921 µs and not 1.0.
  failing.FailOn("WriteSensorReg", 0x3225, -38);
  EXPECT_EQ(other->SetTriggerMode(1), -38);
  other->GetLineTime(&lineUs);
  EXPECT_NEAR(lineUs, 7.921, 0.0005);
}

// The coarse code in 0x3E08 picks a band, and the fine value in 0x3E09 scales within it, with 32
// standing for the band's base. For example, 1900 in the ×1 band gives 1900 × 32 / 1000 = 60.8,
// stored as 60 and reported as 60 × 1000 / 32 = 1875. Requests above the top band and negative
// requests end at 0x1F / 45 (9900).
TEST(Sc130gs, GainBands) {
  const struct {
    int gain;
    int64_t coarse, fine;
    int reported;
  } cases[] = {{1000, 0x03, 32, 1000}, {1900, 0x03, 60, 1875}, {1950, 0x07, 32, 1950}, {2000, 0x07, 32, 1950},
               {4000, 0x0F, 33, 3960}, {10000, 0x1F, 45, 9900}, {20000, 0x1F, 45, 9900}, {-1, 0x1F, 45, 9900},
               {0, 0x03, 0, 0}};
  for (const auto& c : cases) {
    RecordingDevice device(110, 53);
    auto driver = aptt::Make(53, device);
    ASSERT_EQ(driver->SetAnalogGain(c.gain), 0);
    EXPECT_EQ(aptt::SensorWrites(device), (Writes{{0x3E08, c.coarse}, {0x3E09, c.fine}})) << c.gain;
    int reported = -1;
    driver->GetAnalogGain(&reported);
    EXPECT_EQ(reported, c.reported) << c.gain;
  }
  RecordingDevice device(110, 53);
  auto driver = Init(device, 53, kFull);
  // Only the fine-gain list write fails, yet the reported gain stays at the ×1 value from
  // InitSensor.
  device.FailOn("WriteSensorRegList", 0x3E09, -38);
  EXPECT_EQ(driver->SetAnalogGain(4000), -38);
  int reported = 0;
  driver->GetAnalogGain(&reported);
  EXPECT_EQ(reported, 1000);  // InitSensor's x1 stays
}

TEST(Sc130gs, WindowListFrameRingAndInitialState) {
  RecordingDevice device(205, 53);
  auto driver = aptt::Make(53, device);
  // The odd offsets 101 and 51 are made even first. Register 0x3211 gets 100 + 12 and 0x3213 gets
  // 50 + 5. Widths and heights are split into a high byte and a low byte: 640 = 2 × 256 + 128.
  const SensorInitParams p = Params({640, 480, 101, 51, 1, 1280, 960}, 2, CAMERA_MEDIA_TYPE_BAYGR8);
  ASSERT_EQ(driver->InitSensor(&p), 0);
  EXPECT_EQ(device.SensorRegister(0x3211), 112);  // even column + 12
  EXPECT_EQ(device.SensorRegister(0x3210), 0);
  EXPECT_EQ(device.SensorRegister(0x3209), 640 & 0xFF);
  EXPECT_EQ(device.SensorRegister(0x3208), 2);
  EXPECT_EQ(device.SensorRegister(0x3213), 55);  // even row + 5
  EXPECT_EQ(device.SensorRegister(0x320B), 480 & 0xFF);
  EXPECT_EQ(device.SensorRegister(0x320A), 1);
  // The configuration list leaves x1 gain and its exposure pair.
  EXPECT_EQ(device.SensorRegister(0x3E08), 0x03);
  EXPECT_EQ(device.SensorRegister(0x3E09), 0x20);
  EXPECT_EQ(device.SensorRegister(0x3E01), 0x20);
  EXPECT_EQ(device.SensorRegister(0x3E02), 0x50);
  // The ring holds the output size as the sensor area too.
  EXPECT_EQ(ArgsOf(device, "SetImageGeometry").front(), (std::vector<int64_t>{0, 0, 640, 480, 640, 480, 8}));
  ResolutionEntry roi{};
  driver->GetRoi(&roi);
  EXPECT_EQ(roi.mDecimation, 0);  // whatever the request said
  EXPECT_EQ(roi.mOffsetX, 100);
  EXPECT_EQ(roi.mSensorWidth, 1280);
  int gain = 0;
  driver->GetAnalogGain(&gain);
  EXPECT_EQ(gain, 1000);
  double us = 0;
  driver->GetExposureTime(&us);
  EXPECT_NEAR(us, 100 * 2128 * kClockNs / 1000, 1e-9);
  // 8-bit Bayer on model 205 sets data format 0x0D, and this model gets no SetSensorClock call.
  EXPECT_EQ(ArgsOf(device, "SetDataFormat"), std::vector<std::vector<int64_t>>{{0x0D}});
  EXPECT_EQ(device.CountOf("SetSensorClock"), 0u);

  RecordingDevice usb9(9, 54);
  ASSERT_EQ(aptt::Make(54, usb9)->InitSensor(&kFull), 0);
  // Only model 9 programs the sensor clock, with eight arguments that begin with the model number.
  EXPECT_EQ(ArgsOf(usb9, "SetSensorClock"), (std::vector<std::vector<int64_t>>{{9, 16, 32, 0, 0, 0, 0, 0}}));
}

TEST(Sc130gs, StreamingAndStandby) {
  RecordingDevice device(201, 53);
  auto driver = Init(device, 53, Params({1280, 1024}, 2, CAMERA_MEDIA_TYPE_BAYGR12));
  ASSERT_EQ(driver->Img_Enable(), 0);
  // Streaming is started by writing 1 to 0x100, waiting 0x32, then setting the data format.
  // Stopping writes 0 to 0x100 before setting the stop format.
  EXPECT_EQ(device.LogLines(),
            (std::vector<std::string>{"WriteSensorReg(0x100, 0x1)", "Sleep(0x32)", "SetDataFormat(0xad)"}));
  device.ClearLog();
  ASSERT_EQ(driver->Img_Disable(), 0);
  EXPECT_EQ(device.LogLines(), (std::vector<std::string>{"WriteSensorReg(0x100, 0x0)", "SetDataFormat(0x12d)"}));
  device.ClearLog();
  device.FailOn("WriteSensorReg", 0x0100, -38);
  // A failing stop write ends Img_Disable after that single call.
  EXPECT_EQ(driver->Img_Disable(), -38);
  EXPECT_EQ(device.HardwareCallCount(), 1u);
  EXPECT_EQ(driver->SoftTrigger(), 0);

  // On model 203, only the sensor stop register is written, and SoftTrigger makes no call.
  RecordingDevice gige203(203, 53);
  auto other = aptt::Make(53, gige203);
  ASSERT_EQ(other->Img_Disable(), 0);
  ASSERT_EQ(other->SoftTrigger(), 0);
  EXPECT_EQ(gige203.LogLines(), std::vector<std::string>{"WriteSensorReg(0x100, 0x0)"});
}

// Identity, capability and defaults per model: FactoryAllCodes.DriverIdentityCapabilityAndDefaultsByModel.
TEST(Sc130gs, BlackLevelIsNotStored) {
  // Every code and model pair, model 0 included, accepts SetBlackLevel, reads back 0 and touches
  // no hardware.
  const std::pair<SensorTypeCode, DeviceModelCode> cameras[] = {{53, 110}, {54, 201}, {54, 0}, {53, 0}};
  for (const auto& [code, model] : cameras) {
    SCOPED_TRACE(code);
    RecordingDevice device(model, code);
    auto driver = aptt::Make(code, device);
    int black = -1;
    EXPECT_EQ(driver->SetBlackLevel(40), 0);
    driver->GetBlackLevel(&black);
    EXPECT_EQ(black, 0);
    EXPECT_EQ(device.HardwareCallCount(), 0u);
  }
}

// Failures the driver deliberately tolerates during InitSensor: the model-9 clock, the
// window list and the frame-speed list.
bool Unchecked(const std::vector<qzt::DeviceCall>& calls, size_t i) {
  // The clock call is recognised by its first argument being model 9.
  if (calls[i].op == "SetSensorClock" && calls[i].args[0] == 9) return true;
  // A list is exempt when its first address is 0x3211 (window column start) or 0x320F (low
  // frame-length byte).
  const int64_t first = s11t::ListFirstAddress(calls, i);
  return first == 0x3211 || first == 0x320F;
}

TEST(Sc130gs, InitSensorContractOnEverySupportedModel) {
  // The crop uses odd-free offsets 33 and 17 at speed 0 with 12-bit Bayer, alongside the full
  // window.
  const SensorInitParams crop = Params({320, 240, 33, 17}, 0, CAMERA_MEDIA_TYPE_BAYGR12);
  // Standby is checked as 0 in the stream register 0x0100, the value Img_Disable writes.
  const s11t::StandbyCheck standby = [](const qzt::RecordingDevice& d) { EXPECT_EQ(d.SensorRegister(0x0100), 0); };
  for (SensorTypeCode code : {53, 54}) {
    for (DeviceModelCode model : {110, 9, 201, 205}) {
      for (const SensorInitParams& p : {kFull, crop}) {
        s11t::CheckInitContract({code, model, p, "code " + std::to_string(code) + " model " + std::to_string(model)},
                                Unchecked, standby, code == 53);
      }
    }
  }
  // Models 0, 100 and 203 are unsupported for code 53.
  for (DeviceModelCode model : {0, 100, 203}) s11t::CheckUnsupportedModel(53, model, kFull);
}

TEST(Sc130gs, InjectedFailuresEndEachOperation) {
  const std::pair<const char*, aptt::Step> ops[] = {
      {"SetFrameSpeed", [](SensorInf& d) { return d.SetFrameSpeed(0); }},
      {"SetExposureTime", [](SensorInf& d) { return d.SetExposureTime(2000); }},
      {"SetAnalogGain", [](SensorInf& d) { return d.SetAnalogGain(3000); }},
      {"SetTriggerMode 0", [](SensorInf& d) { return d.SetTriggerMode(0); }},
      {"SetTriggerMode 1", [](SensorInf& d) { return d.SetTriggerMode(1); }},
      {"SetTriggerMode 2", [](SensorInf& d) { return d.SetTriggerMode(2); }},
      {"SoftTrigger", [](SensorInf& d) { return d.SoftTrigger(); }},
  };
  for (const auto& [name, op] : ops) aptt::ExpectFailuresEndOperation(name, 53, 201, aptt::InitWith(kFull), op);
  // The setup initialises and then enters trigger mode 1, returning the first nonzero status, so
  // the failures are injected into the camera-timed exposure path.
  aptt::ExpectFailuresEndOperation(
      "SetExposureTime triggered", 53, 110,
      [](SensorInf& d) {
        const SensorInitParams p = kFull;
        const int s = d.InitSensor(&p);
        return s != 0 ? s : d.SetTriggerMode(1);
      },
      [](SensorInf& d) { return d.SetExposureTime(500); });
}

}  // namespace
