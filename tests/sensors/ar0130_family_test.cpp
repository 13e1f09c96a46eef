/*
 * These tests run the AR0130-family sensor drivers on the recording fake device and check the
 * register writes and hardware calls they make. The drivers are CAR0130C for code 2, CAR0134 for
 * code 10, CAR0144 for code 52, and the driver the factory makes for code 11. The checks cover
 * exposure and gain encoding, clock and line timing per speed index, window registers,
 * multi-output frame geometry, trigger words and probing. The shared checks from
 * aptina_driver_checks add the InitSensor contract on each camera model and failure injection over
 * the streaming operations.
 */
#include "sensors/ar0130_family.h"

#include <gtest/gtest.h>

#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "sensors/tables/ar0130_family_tables.h"
#include "tests/sensors/aptina_driver_checks.h"

namespace {

using aptt::Params;
using aptt::WritesTo;
using qzt::RecordingDevice;
using Writes = std::vector<std::pair<int64_t, int64_t>>;

// Both use speed index 2. The AR0144 cases take the 1280×800 mono window.
const SensorInitParams kFull960 = Params({1280, 960}, 2, CAMERA_MEDIA_TYPE_BAYGR8);
const SensorInitParams kFull800 = Params({1280, 800}, 2, CAMERA_MEDIA_TYPE_MONO8);

// A zero time becomes one line. 0x10005 lines writes only the low 16 bits (0x0005), yet
// GetExposureTime still reports 0x10005 lines times the line time.
TEST(Ar0130Family, ExposureRegisterKeepsSixteenBits) {
  const struct {
    SensorTypeCode code;
    DeviceModelCode model;
    SensorInitParams params;
  } cases[] = {{2, 1, kFull960}, {52, 201, kFull800}, {10, 1, kFull960}};
  for (const auto& c : cases) {
    RecordingDevice device(c.model, c.code);
    auto sensor = aptt::Make(c.code, device);
    ASSERT_EQ(sensor->InitSensor(&c.params), 0) << c.code;
    device.ClearLog();
    ASSERT_EQ(sensor->SetExposureTime(0), 0);
    EXPECT_EQ(aptt::SensorWrites(device), (Writes{{0x3012, 1}})) << c.code;
    device.ClearLog();
    ASSERT_EQ(sensor->SetExposureLines(0x10005), 0);
    EXPECT_EQ(aptt::SensorWrites(device), (Writes{{0x3012, 0x0005}})) << c.code;
    double us = 0, lineUs = 0;
    sensor->GetExposureTime(&us);
    sensor->GetLineTime(&lineUs);
    EXPECT_DOUBLE_EQ(us, 0x10005 * lineUs) << c.code;
  }
}

// Gains fall to a step. 1249 is just under 1250, so it becomes 1000 with coarse 0 and the fine bit
// off. 1250 keeps coarse 0 with the fine word on. 9999 becomes 8000, and 12000 is capped at 10000.
// The AR0134 sets 0x80 with its coarse bits and puts the fine choice (40 or 32) on 0x305E.
TEST(Ar0130Family, SteppedGainOfAr0130AndAr0134) {
  const struct {
    int gain;
    int reported;
    int64_t coarse;
    bool fine;
  } cases[] = {{9999, 8000, 0x30, false}, {1249, 1000, 0x00, false}, {1250, 1250, 0x00, true},
               {2500, 2500, 0x10, true},  {5000, 5000, 0x20, true},  {12000, 10000, 0x30, true}};
  for (const auto& c : cases) {
    RecordingDevice device(1, 2);
    CAR0130C ar0130(2, &device);
    ASSERT_EQ(ar0130.SetAnalogGain(c.gain), 0);
    EXPECT_EQ(aptt::SensorWrites(device), (Writes{{0x30B0, c.coarse}, {0x3EE4, c.fine ? 0xD308 : 0xD208}}))
        << c.gain;
    int reported = 0;
    ar0130.GetAnalogGain(&reported);
    EXPECT_EQ(reported, c.reported) << c.gain;

    RecordingDevice device2(1, 10);
    CAR0134 ar0134(10, &device2);
    ASSERT_EQ(ar0134.SetAnalogGain(c.gain), 0);
    EXPECT_EQ(aptt::SensorWrites(device2), (Writes{{0x30B0, 0x80 | c.coarse}, {0x305E, c.fine ? 40 : 32}}))
        << c.gain;
  }
}

// Bits 4–6 of 0x3060 pick a power of two and the low four bits add sixteenths of it, rounding
// down. For example, 0x34 is 8 × (1 + 4/16) = 10×. 1999 gives 0x0F, which is 1 + 15/16, reported
// as 1937. Values under 1000 clamp to 0x0000, and anything above the top clamps to 0x7F, which is
// 128 × 31/16 = 248000.
TEST(Ar0130Family, Ar0144GainPowersOfTwoWithSixteenthSteps) {
  const struct {
    int gain;
    int64_t reg;
    int reported;
  } cases[] = {{1000, 0x0000, 1000}, {3000, 0x0018, 3000},    {10000, 0x0034, 10000},
               {999, 0x0000, 1000},  {-5, 0x0000, 1000},     {1999, 0x000F, 1937},
               {128000, 0x0070, 128000}, {1000000, 0x007F, 248000}};
  for (const auto& c : cases) {
    RecordingDevice device(201, 52);
    CAR0144 sensor(52, &device);
    ASSERT_EQ(sensor.SetAnalogGain(c.gain), 0);
    EXPECT_EQ(WritesTo(device, 0x3060), std::vector<int64_t>{c.reg}) << c.gain;
    int reported = 0;
    sensor.GetAnalogGain(&reported);
    EXPECT_EQ(reported, c.reported) << c.gain;
  }
}

TEST(Ar0130Family, Ar0144DeliversFourImagesSideBySide) {
  RecordingDevice device(201, 52);
  SensorInitParams p = kFull800;
  p.mChannelMask = 1;  // the camera always merges all four outputs
  CAR0144 sensor(52, &device);
  ASSERT_EQ(sensor.InitSensor(&p), 0);
  // InitSensor leaves the caller's mask as it was.
  EXPECT_EQ(p.mChannelMask, 1);
  FrameHead head{};
  ASSERT_EQ(sensor.GetFrameInfo(&head), 0);
  EXPECT_EQ(head.mWidth, 5120);
  EXPECT_EQ(head.mHeight, 800);
  EXPECT_EQ(head.mDataBytes, 5120 * 800);
  const auto geometry = aptt::ArgsOf(device, "SetImageGeometry");
  ASSERT_EQ(geometry.size(), 1u);
  EXPECT_EQ(geometry[0], (std::vector<int64_t>{0, 0, 5120, 800, 1280, 800, 8}));
  EXPECT_EQ(aptt::ArgsOf(device, "SetDataFormat"), (std::vector<std::vector<int64_t>>{{0x04}}));
  // Four channels: the slow PLL (30 / 8 of 27 MHz / 6), line of max(208 + 1280, 1430) clocks.
  double lineUs = 0;
  sensor.GetLineTime(&lineUs);
  // 27 MHz / 6 × 30 / 8 is 16.875 MHz. At that clock, 1488 clocks last about 88.18 us.
  EXPECT_DOUBLE_EQ(lineUs, 1488 * (1e9 / 16875000.0) / 1000);
  EXPECT_EQ(device.SensorRegister(0x3030), 30);
  EXPECT_EQ(device.SensorRegister(0x302E), 8);
}

// On model 1 InitSensor returns -4. On model 200 SetFrameSpeed is refused. Neither writes to the
// sensor, so 201 is the AR0144's only camera.
TEST(Ar0130Family, Ar0144RunsOnlyOnItsGigeCamera) {
  aptt::ExpectUnsupportedModel(52, 1, kFull800);
  RecordingDevice device(200, 52);
  CAR0144 sensor(52, &device);
  EXPECT_EQ(sensor.SetFrameSpeed(2), CAMERA_STATUS_UNSUPPORTED);
  EXPECT_TRUE(aptt::SensorWrites(device).empty());
}

TEST(Ar0130Family, WindowRules) {
  // Offsets are made even; the AR0130 starts two rows down, the AR0144 four columns in.
  RecordingDevice d1(1, 2);
  CAR0130C ar0130(2, &d1);
  ASSERT_EQ(ar0130.InitSensor(&kFull960), 0);
  d1.ClearLog();
  EXPECT_EQ(ar0130.SetRoiOffset(11, 7), 0);
  // Column 11 becomes 10, and row 7 becomes 6 and then 8 with the AR0130's two extra rows. The end
  // registers are start + size - 1, for example 10 + 1279 = 1289.
  EXPECT_EQ(d1.SensorRegister(0x3004), 10);
  EXPECT_EQ(d1.SensorRegister(0x3002), 8);
  EXPECT_EQ(d1.SensorRegister(0x3008), 10 + 1280 - 1);
  EXPECT_EQ(d1.SensorRegister(0x3006), 8 + 960 - 1);

  RecordingDevice d2(201, 52);
  CAR0144 ar0144(52, &d2);
  ASSERT_EQ(ar0144.InitSensor(&kFull800), 0);
  EXPECT_EQ(ar0144.SetRoiOffset(11, 7), 0);
  // The AR0144 adds four columns instead: 10 becomes 14, and the row stays at 6.
  EXPECT_EQ(d2.SensorRegister(0x3004), 14);
  EXPECT_EQ(d2.SensorRegister(0x3002), 6);

  // A line never falls under 1430 clocks.
  RecordingDevice d3(1, 2);
  CAR0130C narrow(2, &d3);
  const SensorInitParams narrowWindow = Params({640, 480}, 2, CAMERA_MEDIA_TYPE_BAYGR8);
  ASSERT_EQ(narrow.InitSensor(&narrowWindow), 0);
  // 640 columns plus blanking is below 1430, so the floor applies.
  EXPECT_EQ(d3.SensorRegister(0x300C), 1430);
  int lineNs = 0;
  narrow.GetLinePeriod(&lineNs);
  // 1430 clocks at 48 MHz is 29791.67 ns, which truncates to 29791.
  EXPECT_EQ(lineNs, static_cast<int>(1430 * (1e9 / 48e6)));
  EXPECT_EQ(d3.SensorRegister(0x300A), 480 + 10 + 12);
}

// The speed index picks the 0x302C divider (4, 2 or 1). At speed 0 the 48 MHz clock therefore
// drops to 12 MHz. Line time is lineClocks / clock, for example 1430 / 48e6 = 29.79 us. Speed 3
// has no divider and is refused.
TEST(Ar0130Family, FrameSpeedClocks) {
  const struct {
    SensorTypeCode code;
    DeviceModelCode model;
    int speed;
    double clockHz;
    int64_t multiplier;
    int lineClocks;  // max(blanking + 1280, 1430); generic models keep a 400-clock blanking
  } cases[] = {
      {2, 1, 2, 48e6, 36, 1430},         {2, 1, 0, 12e6, 36, 1430},        {2, 100, 1, 24e6, 99, 1430},
      {2, 7, 2, 48e6, 32, 1680},         {10, 100, 2, 74.25e6, 99, 1430},  {10, 100, 0, 18.5625e6, 99, 1430},
      {11, 1, 1, 27e6, 36, 1430},        {10, 0, 2, 48e6, 32, 1680},
  };
  for (const auto& c : cases) {
    RecordingDevice device(c.model, c.code);
    auto sensor = aptt::Make(c.code, device);
    SensorInitParams p = kFull960;
    p.mFrameSpeedParam = c.speed;
    ASSERT_EQ(sensor->InitSensor(&p), 0);
    EXPECT_EQ(device.SensorRegister(0x3030), c.multiplier);
    const int dividers[] = {4, 2, 1};
    EXPECT_EQ(device.SensorRegister(0x302C), dividers[c.speed]);
    double lineUs = 0;
    sensor->GetLineTime(&lineUs);
    EXPECT_NEAR(lineUs, c.lineClocks / c.clockHz * 1e6, 1e-9) << c.code << " " << c.model << " " << c.speed;
    EXPECT_EQ(sensor->SetFrameSpeed(3), CAMERA_STATUS_BAD_ARGUMENT);
  }
  // The AR0134 goes on after a failing clock list, but refuses an index it cannot run.
  RecordingDevice device(1, 10);
  CAR0134 sensor(10, &device);
  SensorInitParams p = kFull960;
  p.mFrameSpeedParam = 3;
  // The bad index is refused before any hardware call is made.
  EXPECT_EQ(sensor.InitSensor(&p), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(device.HardwareCallCount(), 0u);
}

TEST(Ar0130Family, SequencerProgramsKeepTheirLengthAndEnds) {
  using namespace ar0130_family;
  ASSERT_EQ(kAr0130InitList.size(), 102u);
  EXPECT_EQ(kAr0130InitList[0].mAddress, 0x3088);
  EXPECT_EQ(kAr0130InitList[1].mValue, 0x0225);
  EXPECT_EQ(kAr0130InitList[79].mValue, 0x2C2C);
  EXPECT_EQ(kAr0130InitList[79].mAddress, 0x3086);
  EXPECT_EQ(kAr0130InitList[80].mAddress, 0x309E);
  EXPECT_EQ(kAr0130InitList[101].mAddress, 0x301A);
  ASSERT_EQ(kAr0134SequencerList.size(), 134u);
  EXPECT_EQ(kAr0134SequencerList[1].mValue, 0x3227);
  EXPECT_EQ(kAr0134SequencerList[133].mValue, 0x2C00);
  RecordingDevice device(1, 2);
  CAR0130C sensor(2, &device);
  ASSERT_EQ(sensor.InitSensor(&kFull960), 0);
  // The 102-entry list goes out in one WriteSensorRegList call.
  EXPECT_EQ(aptt::ArgsOf(device, "WriteSensorRegList.begin")[0], std::vector<int64_t>{102});
}

TEST(Ar0130Family, Ar0130OnModel303DeliversDoubleWidth) {
  RecordingDevice device(303, 2);
  CAR0130C sensor(2, &device);
  ASSERT_EQ(sensor.InitSensor(&kFull960), 0);
  EXPECT_EQ(aptt::ArgsOf(device, "SetDataFormat"), (std::vector<std::vector<int64_t>>{{0}}));
  FrameHead head{};
  ASSERT_EQ(sensor.GetFrameInfo(&head), 0);
  EXPECT_EQ(head.mWidth, 2560);
  // The width doubles to 2560 and the data is 2 × 1280 × 960 = 2457600 bytes.
  EXPECT_EQ(head.mDataBytes, 2 * 1280 * 960);
}

TEST(Ar0130Family, TriggerWords) {
  const struct {
    SensorTypeCode code;
    DeviceModelCode model;
    int mode;
    int64_t word;
    std::vector<std::vector<int64_t>> timing;
  } cases[] = {
      {2, 1, 0, 0x1D94, {}},       {2, 1, 1, 0x0D90, {{1, 50000}}},     {2, 1, 2, 0x1D90, {{2000, 50000}}},
      {2, 303, 1, 0x0D90, {}},     {52, 201, 0, 0x005C, {}},            {52, 201, 1, 0x0058, {{1, 50000}}},
      {10, 1, 2, 0x1D90, {{2000, 50000}}}, {10, 1, 0, 0x1D94, {}},
  };
  // The trigger word on 0x301A depends on code, model and mode. The recorded SetTriggerTiming
  // arguments are checked alongside it, and model 303 records none.
  for (const auto& c : cases) {
    RecordingDevice device(c.model, c.code);
    auto sensor = aptt::Make(c.code, device);
    ASSERT_EQ(sensor->SetTriggerMode(c.mode), 0);
    EXPECT_EQ(device.SensorRegister(0x301A), c.word) << c.code << " mode " << c.mode;
    EXPECT_EQ(aptt::ArgsOf(device, "SetTriggerTiming"), c.timing) << c.code << " mode " << c.mode;
  }
  // The AR0134 keeps the trigger bit in its gain-control word.
  RecordingDevice device(1, 10);
  CAR0134 sensor(10, &device);
  sensor.SetTriggerMode(1);
  // 0x0400 is the trigger bit here. Turning the trigger off clears only that bit and keeps the
  // gain bits, so 0x04A0 becomes 0x00A0.
  EXPECT_EQ(device.SensorRegister(0x30B0), 0x0480);
  sensor.SetAnalogGain(4000);
  EXPECT_EQ(device.SensorRegister(0x30B0), 0x04A0);
  sensor.SetTriggerMode(0);
  EXPECT_EQ(device.SensorRegister(0x30B0), 0x00A0);
  // Without a camera trigger the AR0130 and AR0134 pulse line 67.
  RecordingDevice other(7, 10);
  CAR0134 plain(10, &other);
  EXPECT_EQ(plain.SoftTrigger(), 0);
  EXPECT_EQ(other.LogLines(), (std::vector<std::string>{"SetGpioLevel(0x43, 0x1)", "Sleep(0x1)",
                                                        "SetGpioLevel(0x43, 0x0)"}));
}

// The factory reads 0x3000 and returns no driver when the ID is off by even one.
TEST(Ar0130Family, ProbesReadRegister3000) {
  const struct {
    SensorTypeCode code;
    uint16_t id;
  } cases[] = {{2, 0x2402}, {52, 0x0356}, {10, 0x2406}, {11, 0x2406}};
  for (const auto& c : cases) {
    RecordingDevice match(201, c.code);
    match.SetSensorRegister(0x3000, c.id);
    EXPECT_NE(CreateSensorDriver(c.code, &match), nullptr) << c.code;
    RecordingDevice other(201, c.code);
    other.SetSensorRegister(0x3000, static_cast<uint16_t>(c.id + 1));
    EXPECT_EQ(CreateSensorDriver(c.code, &other), nullptr) << c.code;
  }
}

// Models 0 and 303 have no frame ring under HasFrameRing, and the rest listed here have one.
const DeviceModelCode kAllModels[] = {0, 1, 2, 3, 9, 100, 200, 201, 203, 205, 300, 301, 302, 303, 305, 7};

TEST(Ar0130Family, InitSensorPropertiesAr0130) {
  // After InitSensor, 0x301A must hold 0x10D8 on the AR0130. The AR0134 and AR0144 checks below
  // expect 0x00D8 and 0x0058.
  for (DeviceModelCode model : kAllModels) aptt::ExpectInitProperties(2, model, kFull960, 0x301A, 0x10D8);
}

TEST(Ar0130Family, InitSensorPropertiesAr0134Mono) {
  const SensorInitParams mono = Params({1280, 960}, 2, CAMERA_MEDIA_TYPE_MONO8);
  for (DeviceModelCode model : kAllModels) aptt::ExpectInitProperties(10, model, mono, 0x301A, 0x00D8);
}

TEST(Ar0130Family, InitSensorPropertiesAr0134Colour) {
  for (DeviceModelCode model : kAllModels) aptt::ExpectInitProperties(11, model, kFull960, 0x301A, 0x00D8);
}

TEST(Ar0130Family, InitSensorPropertiesAr0144) {
  aptt::ExpectInitProperties(52, 201, kFull800, 0x301A, 0x0058);
}

// Each run is prepared by its case's InitSensor and then takes the streaming operations at speed
// index 1.
TEST(Ar0130Family, InjectedFailuresEndEachOperation) {
  const aptt::OperationCase cases[] = {{2, 1, kFull960}, {2, 0, kFull960}, {52, 201, kFull800}, {10, 100, kFull960}, {11, 7, kFull960}};
  aptt::ExpectFailuresEndOperations(cases, aptt::StreamOperations(1));
}

}  // namespace
