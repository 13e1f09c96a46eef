// OV5640 and OV7725 drivers on the recording fake device.
#include "sensors/ov_family.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "sensors/tables/ov_family_tables.h"
#include "tests/sensors/aptina_driver_checks.h"

namespace {

using aptt::ArgsOf;
using aptt::Params;
using aptt::WritesTo;
using qzt::RecordingDevice;
using Writes = std::vector<std::pair<int64_t, int64_t>>;

// VGA Bayer 8 at speed index 2, shared by the OV7725 init checks.
const SensorInitParams kVga = Params({640, 480}, 2, CAMERA_MEDIA_TYPE_BAYGR8);

// ---------------------------------------------------------------- OV5640

TEST(Ov5640, WholeLifeTouchesNoHardware) {
  // Model 100 with type code 15; the driver is destroyed at the end of the inner block, so the
  // empty log at the end also covers its destructor.
  RecordingDevice device(100, 15);
  {
    std::unique_ptr<SensorInf> driver = CreateSensorDriver(15, &device);
    ASSERT_NE(driver, nullptr);
    // A 1600 × 1200 area, odd offsets, decimation 1 and 12-bit mono: none of it reaches the
    // hardware or changes the output size.
    const SensorInitParams p = Params({800, 600, 33, 17, 1, 1600, 1200}, 1, CAMERA_MEDIA_TYPE_MONO12);
    EXPECT_EQ(driver->PowerUp(), 0);
    EXPECT_EQ(driver->InitSensor(&p), 0);
    EXPECT_EQ(driver->SetExposureTime(5000), 0);
    EXPECT_EQ(driver->SetExposureLines(100), 0);
    EXPECT_EQ(driver->SetAnalogGain(3000), 0);
    EXPECT_EQ(driver->SetFrameSpeed(0), 0);
    EXPECT_EQ(driver->SetBlackLevel(12), 0);
    EXPECT_EQ(driver->Img_Enable(), 0);
    EXPECT_EQ(driver->SetTriggerMode(1), 0);
    EXPECT_EQ(driver->SoftTrigger(), 0);
    EXPECT_EQ(driver->SetRoiOffset(10, 10), 0);
    EXPECT_EQ(driver->Img_Disable(), 0);
    EXPECT_EQ(driver->Uninit(), 0);
    // A 1280 x 720 output whatever was asked; the sensor area and even offsets as asked.
    FrameHead head{};
    ASSERT_EQ(driver->GetFrameInfo(&head), 0);
    EXPECT_EQ(head.mWidth, 1280);
    EXPECT_EQ(head.mHeight, 720);
    EXPECT_EQ(head.mDataBytes, 1280 * 720);  // the 12-bit request fell back to Bayer 8
    EXPECT_EQ(head.mMediaType, CAMERA_MEDIA_TYPE_BAYGR8);
    ResolutionEntry roi{};
    ASSERT_EQ(driver->GetRoi(&roi), 0);
    EXPECT_EQ(roi.mWidth, 1280);
    EXPECT_EQ(roi.mHeight, 720);
    EXPECT_EQ(roi.mSensorWidth, 1600);
    EXPECT_EQ(roi.mSensorHeight, 1200);
    // The odd offsets 33 and 17 are lowered to the even 32 and 16.
    EXPECT_EQ(roi.mOffsetX, 32);
    EXPECT_EQ(roi.mOffsetY, 16);
    EXPECT_EQ(roi.mDecimation, 1);
  }
  EXPECT_TRUE(device.Log().empty());
}

TEST(Ov5640, FixedClockTimingAtEverySpeed) {
  RecordingDevice device(0, 15);
  auto driver = aptt::Make(15, device);
  ResolutionEntry before{};
  driver->GetRoi(&before);
  EXPECT_EQ(before.mWidth, 1280);  // reported before any InitSensor too
  const SensorInitParams p = Params({2592, 1944}, 2, CAMERA_MEDIA_TYPE_BAYGR8);
  ASSERT_EQ(driver->InitSensor(&p), 0);
  // Any index is accepted and reported back as given, 5 and -3 included, while the line stays 31.6
  // µs and the frame 730 lines (23068 µs).
  for (int speed : {0, 1, 2, 5, -3}) {
    ASSERT_EQ(driver->SetFrameSpeed(speed), 0);
    int reported = -1;
    driver->GetFrameSpeed(&reported);
    EXPECT_EQ(reported, speed);
    double lineUs = 0, frameUs = 0;
    driver->GetLineTime(&lineUs);
    driver->GetFramePeriod(&frameUs);
    EXPECT_DOUBLE_EQ(lineUs, 31.6);
    EXPECT_NEAR(frameUs, 23068.0, 1e-6);
  }
  // Exposure lines are kept without changing the time; the time sets both.
  ASSERT_EQ(driver->SetExposureTime(3160.0), 0);
  double us = 0;
  driver->GetExposureTime(&us);
  // 3160 µs is 100 lines of 31.6 µs.
  EXPECT_DOUBLE_EQ(us, 3160.0);
  ASSERT_EQ(driver->SetExposureLines(1), 0);
  driver->GetExposureTime(&us);
  EXPECT_DOUBLE_EQ(us, 3160.0);
  ASSERT_EQ(driver->SetExposureTime(0.0), 0);  // at least one line
  driver->GetExposureTime(&us);
  EXPECT_DOUBLE_EQ(us, 31.6);
  // SetRoi between two InitSensor calls changes nothing a getter reports.
  ResolutionEntry request{};
  request.mSensorWidth = 64;
  request.mOffsetX = 8;
  driver->SetRoi(&request);
  ResolutionEntry roi{};
  driver->GetRoi(&roi);
  // The sensor area and offset still come from the 2592 × 1944 InitSensor, not from the request.
  EXPECT_EQ(roi.mSensorWidth, 2592);
  EXPECT_EQ(roi.mOffsetX, 0);
}

TEST(Ov5640, GainQuantisedLikeTheMt9Code) {
  const struct {
    int gain, reported;
  } cases[] = {{1000, 1000}, {4000, 4000}, {5000, 5000}, {8000, 8000}, {9500, 9000}, {4249, 4125},
               {4250, 4250}, {8001, 8000}, {124, 0},     {-1, 263000}, {std::numeric_limits<int>::max(), 263000}};
  for (const auto& c : cases) {
    // A new driver on model 0 for each case, so no gain carries over.
    RecordingDevice device(0, 15);
    auto driver = aptt::Make(15, device);
    ASSERT_EQ(driver->SetAnalogGain(c.gain), 0);
    int reported = -1;
    driver->GetAnalogGain(&reported);
    EXPECT_EQ(reported, c.reported) << c.gain;
  }
}

// Identity, capability and defaults: FactoryAllCodes.DriverIdentityCapabilityAndDefaultsByModel.
TEST(Ov5640, InitWithoutParametersIsRefused) {
  RecordingDevice device(303, 15);
  auto driver = aptt::Make(15, device);
  // A null parameter pointer is refused with BAD_ARGUMENT.
  EXPECT_EQ(driver->InitSensor(nullptr), CAMERA_STATUS_BAD_ARGUMENT);
}

// ---------------------------------------------------------------- OV7725

TEST(Ov7725, WindowPackedIntoItsRegisters) {
  const struct {
    aptt::Window window;
    Writes expected;
  } cases[] = {
      // Row start 65, column start 238, line 339, frame 249: every low bit in use.
      {{321, 241, 103, 51},
       {{0x17, 59}, {0x18, 84}, {0x19, 32}, {0x1A, 124}, {0x32, 0x67}, {0x29, 80}, {0x2C, 120}, {0x2A, 0x05}}},
      // Full VGA at the origin: row 15, column 136, line 658, frame 488.
      {{640, 480}, {{0x17, 34}, {0x18, 164}, {0x19, 7}, {0x1A, 244}, {0x32, 0x42}, {0x29, 160}, {0x2C, 240}, {0x2A, 0}}},
  };
  for (const auto& c : cases) {
    RecordingDevice device(100, 18);
    auto driver = aptt::Make(18, device);
    // Upper bits: column start and line end are shifted right by two (238 to 59, 339 to 84; 136 to
    // 34, 658 to 164), row start and frame end by one (65 to 32, 249 to 124; 15 to 7, 488 to 244),
    // width by two and height by one (321 to 80, 241 to 120). The odd offsets 103 and 51 end up as
    // 102 and 50: 136 + 102 = 238 and 15 + 50 = 65.
    const SensorInitParams p = Params(c.window, 2, CAMERA_MEDIA_TYPE_BAYGR8);
    ASSERT_EQ(driver->InitSensor(&p), 0);
    const auto lists = ArgsOf(device, "WriteSensorRegList.begin");
    ASSERT_FALSE(lists.empty());
    // The first register list InitSensor writes has 63 entries.
    EXPECT_EQ(lists.front().front(), 63);
    const Writes writes = aptt::SensorWrites(device);
    ASSERT_GE(writes.size(), 13u);
    // A write of 0x80 to 0x12 comes first; the value 0x03 follows only after the pause.
    EXPECT_EQ(writes[0], (std::pair<int64_t, int64_t>{0x12, 0x80}));
    EXPECT_EQ(writes[1], (std::pair<int64_t, int64_t>{0x12, 0x03}));  // after the pause
    // Entries 5 to 12 are the window registers, in a fixed order.
    EXPECT_EQ(Writes(writes.begin() + 5, writes.begin() + 13), c.expected) << c.window.width;
    // 0x13 is written 0xF0 and later 0x00 within the same InitSensor.
    EXPECT_EQ(WritesTo(device, 0x13), (std::vector<int64_t>{0xF0, 0x00}));
    EXPECT_EQ(device.SleepsMs().front(), 10u);
    EXPECT_EQ(device.CountOf("SetFrameBufferLayout"), 0u);  // no frame ring on this camera
  }
}

TEST(Ov7725, ClockRowsBySpeed) {
  const struct {
    int speed;
    Writes clock;
    double lineUs, frameMs;
  } cases[] = {
      {0, {{0x11, 0x03}, {0x22, 0x3F}, {0x23, 0x07}}, 130.144, 66.373},
      {1, {{0x11, 0x01}, {0x22, 0x7F}, {0x23, 0x03}}, 65.072, 33.187},
      {2, {{0x11, 0x00}, {0x22, 0xFF}, {0x23, 0x01}}, 32.144, 16.393},
      {7, {{0x11, 0x01}, {0x22, 0x7F}, {0x23, 0x03}}, 65.072, 33.187},
  };
  for (const auto& c : cases) {
    RecordingDevice device(0, 18);
    auto driver = aptt::Make(18, device);
    // SetFrameSpeed needs no InitSensor, and it writes only its row of three registers.
    ASSERT_EQ(driver->SetFrameSpeed(c.speed), 0);
    EXPECT_EQ(aptt::SensorWrites(device), c.clock);
    int speed = -1;
    driver->GetFrameSpeed(&speed);
    EXPECT_EQ(speed, c.speed);
    double lineUs = 0, frameUs = 0;
    driver->GetLineTime(&lineUs);
    driver->GetFramePeriod(&frameUs);
    EXPECT_NEAR(lineUs, c.lineUs, 1e-9);
    // Speed 7 takes the row of speed 1; the frame is 510 lines at every speed, for example 130.144
    // µs × 510 = 66.373 ms.
    EXPECT_NEAR(frameUs / 1000, c.frameMs, 0.001);
  }
  // A failing list changes nothing.
  RecordingDevice device(0, 18);
  auto driver = aptt::Make(18, device);
  ASSERT_EQ(driver->SetFrameSpeed(0), 0);
  // The fault hits the list write that touches 0x22; its -38 is returned, and speed and line time
  // stay those of speed 0.
  device.FailOn("WriteSensorRegList", 0x22, -38);
  EXPECT_EQ(driver->SetFrameSpeed(2), -38);
  int speed = -1;
  driver->GetFrameSpeed(&speed);
  EXPECT_EQ(speed, 0);
  double lineUs = 0;
  driver->GetLineTime(&lineUs);
  EXPECT_NEAR(lineUs, 130.144, 1e-9);
}

TEST(Ov7725, GainBandsAndChannels) {
  const struct {
    int gain;
    int64_t code, channel;
    int reported;
  } cases[] = {
      {40000, 0xFF, 0x80, 32000}, {32000, 0xFF, 0x80, 32000}, {16000, 0xF0, 0x80, 16000}, {24000, 0xF8, 0x80, 24000},
      {15999, 0x7F, 0x80, 15999}, {8000, 0x70, 0x80, 8000},   {12000, 0x78, 0x80, 12000}, {4000, 0x30, 0x80, 4000},
      {3000, 0x18, 0x80, 3000},   {2000, 0x10, 0x80, 2000},   {1500, 0x08, 0x80, 1500},   {1000, 0x00, 0x80, 1000},
      {500, 0x00, 64, 500},       {0, 0x00, 0, 0},            {-1, 0xFF, 0x80, 32000},
  };
  // Gain doubles per band: code 0x00 at 1000, 0x10 at 2000, 0x30 at 4000, 0x70 at 8000 and 0xF0 at
  // 16000, with finer steps inside (1500 gives 0x08, 3000 gives 0x18). Below 1000 the code stays 0
  // and the channel value scales instead: 500 gives 64 and 0 gives 0. Above 32000, and at -1, the
  // code is 0xFF and the report is 32000.
  for (const auto& c : cases) {
    RecordingDevice device(0, 18);
    auto driver = aptt::Make(18, device);
    ASSERT_EQ(driver->SetAnalogGain(c.gain), 0);
    // Every case writes the same four registers in order: the code to 0x00, then the channel value
    // to 0x01, 0x02 and 0x03.
    EXPECT_EQ(aptt::SensorWrites(device), (Writes{{0x00, c.code}, {0x01, c.channel}, {0x02, c.channel}, {0x03, c.channel}}))
        << c.gain;
    int reported = -1;
    driver->GetAnalogGain(&reported);
    EXPECT_EQ(reported, c.reported) << c.gain;
  }
  RecordingDevice device(0, 18);
  auto driver = aptt::Make(18, device);
  device.FailOn("WriteSensorRegList", 0x00, -38);
  EXPECT_EQ(driver->SetAnalogGain(2000), 0);  // the list's result is not checked
  int reported = 0;
  driver->GetAnalogGain(&reported);
  // The requested gain is stored even though the write failed.
  EXPECT_EQ(reported, 2000);
}

TEST(Ov7725, ExposureIsNotClampedToTheCapability) {
  RecordingDevice device(0, 18);
  auto driver = aptt::Make(18, device);
  const SensorInitParams p = Params({640, 480}, 1, CAMERA_MEDIA_TYPE_BAYGR8);
  ASSERT_EQ(driver->InitSensor(&p), 0);
  double us = 0;
  driver->GetExposureTime(&us);
  EXPECT_NEAR(us, 10 * 65.072, 1e-9);  // InitSensor's 10 lines
  device.ClearLog();
  ASSERT_EQ(driver->SetExposureLines(600), 0);
  // 600 lines: 600 >> 8 = 2 goes to 0x08 and the count itself to 0x10, with no cap from the
  // capability range.
  EXPECT_EQ(aptt::SensorWrites(device), (Writes{{0x08, 2}, {0x10, 600}}));
  driver->GetExposureTime(&us);
  EXPECT_NEAR(us, 600 * 65.072, 1e-9);
  // A failing write keeps the old time.
  device.FailOn("WriteSensorRegList", 0x10, -38);
  // The list's -38 reaches the caller, and the time reported stays that of 600 lines.
  EXPECT_EQ(driver->SetExposureLines(20), -38);
  driver->GetExposureTime(&us);
  EXPECT_NEAR(us, 600 * 65.072, 1e-9);
  ASSERT_EQ(driver->SetExposureTime(650.72), 0);
  // 650.72 µs is exactly 10 lines of 65.072 µs.
  EXPECT_EQ(device.SensorRegister(0x10), 10);
  // No clock chosen yet: no line period to turn a time into lines.
  RecordingDevice fresh(0, 18);
  // With neither SetFrameSpeed nor InitSensor run, the driver refuses before any hardware call.
  EXPECT_EQ(aptt::Make(18, fresh)->SetExposureTime(100.0), CAMERA_STATUS_NOT_INITIALIZED);
  EXPECT_EQ(fresh.HardwareCallCount(), 0u);
}

TEST(Ov7725, PowerUpResetLinesOnlyOnModel303) {
  RecordingDevice usb303(303, 18);
  auto driver = aptt::Make(18, usb303);
  ASSERT_EQ(driver->PowerUp(), 0);
  // On model 303: GPIO 0x17 and 0x47 made outputs and driven low, 10 ms, both raised, 10 ms, then
  // 0x41 made an output and set low, and the sensor bus chosen last.
  EXPECT_EQ(usb303.LogLines(),
            (std::vector<std::string>{"SetGpioDirection(0x17, 0x0)", "SetGpioLevel(0x17, 0x0)", "SetGpioDirection(0x47, 0x0)",
                                      "SetGpioLevel(0x47, 0x0)", "Sleep(0xa)", "SetGpioLevel(0x17, 0x1)",
                                      "SetGpioLevel(0x47, 0x1)", "Sleep(0xa)", "SetGpioDirection(0x41, 0x0)",
                                      "SetGpioLevel(0x41, 0x0)", "SetSensorBus(0x42, 0x11)"}));
  for (DeviceModelCode model : {0, 100, 201}) {
    RecordingDevice device(model, 18);
    ASSERT_EQ(aptt::Make(18, device)->PowerUp(), 0);
    // Every other model only chooses the sensor bus.
    EXPECT_EQ(device.LogLines(), std::vector<std::string>{"SetSensorBus(0x42, 0x11)"}) << model;
  }
}

TEST(Ov7725, FrameHeadStandbyAndWindowMove) {
  RecordingDevice device(100, 18);
  auto driver = aptt::Make(18, device);
  const SensorInitParams p = Params({320, 240, 0, 0, 1, 640, 480}, 2, CAMERA_MEDIA_TYPE_BAYGR12);
  ASSERT_EQ(driver->InitSensor(&p), 0);
  FrameHead head{};
  ASSERT_EQ(driver->GetFrameInfo(&head), 0);
  EXPECT_EQ(head.mWidth, 640);  // two bytes per pixel, described as twice the width
  EXPECT_EQ(head.mHeight, 240);
  EXPECT_EQ(head.mDataBytes, 2 * 320 * 240);
  // The 12-bit request is reported as Bayer 8.
  EXPECT_EQ(head.mMediaType, CAMERA_MEDIA_TYPE_BAYGR8);
  EXPECT_EQ(driver->GetFrameInfo(nullptr), CAMERA_STATUS_BAD_ARGUMENT);
  // InitSensor's data-format word is 0.
  EXPECT_EQ(ArgsOf(device, "SetDataFormat"), std::vector<std::vector<int64_t>>{{0}});

  device.ClearLog();
  ASSERT_EQ(driver->Img_Enable(), 0);
  ASSERT_EQ(driver->Img_Disable(), 0);
  // Enable sends 0x84; disable writes 0x80 to 0x12 before sending the data format 0x4.
  EXPECT_EQ(device.LogLines(),
            (std::vector<std::string>{"SetDataFormat(0x84)", "WriteSensorReg(0x12, 0x80)", "SetDataFormat(0x4)"}));

  device.ClearLog();
  ASSERT_EQ(driver->SetRoiOffset(41, 21), 0);
  EXPECT_TRUE(device.Log().empty());  // the new offsets reach the sensor with the next InitSensor
  ResolutionEntry roi{};
  driver->GetRoi(&roi);
  // Offsets 41 and 21 drop to the even 40 and 20, and width and decimation are unchanged.
  EXPECT_EQ(roi.mOffsetX, 40);
  EXPECT_EQ(roi.mOffsetY, 20);
  EXPECT_EQ(roi.mWidth, 320);
  EXPECT_EQ(roi.mDecimation, 1);
  // Trigger mode and soft trigger succeed without any hardware call.
  EXPECT_EQ(driver->SetTriggerMode(1), 0);
  EXPECT_EQ(driver->SoftTrigger(), 0);
  EXPECT_TRUE(device.Log().empty());
}

TEST(Ov7725, BlackLevelKeepsItsLowByte) {
  RecordingDevice device(0, 18);
  auto driver = aptt::Make(18, device);
  int black = -1;
  EXPECT_EQ(driver->SetBlackLevel(0x123), 0);
  driver->GetBlackLevel(&black);
  // Only the low byte 0x23 of 0x123 is kept, and no register is written.
  EXPECT_EQ(black, 0x23);
  EXPECT_EQ(device.HardwareCallCount(), 0u);
}

// InitSensor on any camera: success, no frame ring, the set-up data-format word last,
// the caller's parameters untouched, and every injected failure ending the call.
TEST(Ov7725, InitSensorPropertiesOnEveryModel) {
  const SensorInitParams crop = Params({320, 240, 101, 51}, 0, CAMERA_MEDIA_TYPE_BAYGR8);
  for (DeviceModelCode model : {0, 100, 201, 303}) {
    for (const SensorInitParams& p : {kVga, crop}) {
      SCOPED_TRACE(model);
      RecordingDevice device(model, 18);
      auto driver = aptt::Make(18, device);
      SensorInitParams copy = p;
      ASSERT_EQ(driver->InitSensor(&copy), 0);
      // memcmp checks that InitSensor leaves the caller's copy byte for byte as given.
      EXPECT_EQ(std::memcmp(&copy, &p, sizeof(p)), 0);
      EXPECT_EQ(device.CountOf("SetFrameBufferLayout"), 0u);
      EXPECT_EQ(ArgsOf(device, "SetDataFormat").back(), std::vector<int64_t>{0});
      // NoPreparation: here InitSensor itself is the operation run under injected failures.
      aptt::ExpectFailuresEndOperation("InitSensor", 18, model, aptt::NoPreparation(), aptt::InitWith(p));
    }
  }
  const std::pair<const char*, aptt::Step> ops[] = {
      {"SetFrameSpeed", [](SensorInf& d) { return d.SetFrameSpeed(0); }},
      {"SetExposureLines", [](SensorInf& d) { return d.SetExposureLines(300); }},
      {"Img_Enable", [](SensorInf& d) { return d.Img_Enable(); }},
      {"Img_Disable", [](SensorInf& d) { return d.Img_Disable(); }},
  };
  // The other operations are checked only on model 303, each after an InitSensor with kVga.
  for (const auto& [name, op] : ops) aptt::ExpectFailuresEndOperation(name, 18, 303, aptt::InitWith(kVga), op);
}

}  // namespace
