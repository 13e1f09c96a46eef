// IMX178 and IMX225 drivers on the recording fake device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "camera/status_codes.h"
#include "sensors/imx178_family.h"
#include "tests/sensors/sensor_init_checks.h"

namespace {

using s11t::MakeParams;
using s11t::Stream;
using s11t::SensorWrites;
using Writes = std::vector<std::pair<int64_t, int64_t>>;

constexpr uint32_t kBayer8 = 0x01080008;
constexpr uint32_t kBayer12 = 0x01100010;
constexpr uint32_t kMono8 = 0x01080000;
constexpr uint32_t kMono12 = 0x01100005;


double ExposureUs(SensorInf& driver) {
  double us = 0;
  driver.GetExposureTime(&us);
  return us;
}

double LineUs(SensorInf& driver) {
  double us = 0;
  driver.GetLineTime(&us);
  return us;
}

// ---------------------------------------------------------------- InitSensor contract

TEST(Imx178Family, InitSensorContractOnEverySupportedModel) {
  // The crop window and the frame speed inside InitSensor are best effort.
  const s11t::UncheckedStep imx178Unchecked = [](const auto& calls, size_t i) {
    const int64_t list = s11t::ListFirstAddress(calls, i);
    return list == 0x319C || list == 0x302C;
  };
  // So are the IMX225 window, its frame speed (0x3009 and the lengths) and the closing
  // gain and exposure; the list written after the frame ring is checked.
  const s11t::UncheckedStep imx225Unchecked = [](const auto& calls, size_t i) {
    const int64_t list = s11t::ListFirstAddress(calls, i);
    if (list == 0x30E8) return false;
    if (s11t::AfterFrameRing(calls, i)) return true;
    return list == 0x3036 || list == 0x3018 || (calls[i].op == "WriteSensorReg" && calls[i].args[0] == 0x3009);
  };
  const auto standby = [](uint16_t value) {
    return [value](const qzt::RecordingDevice& device) {
      s11t::ExpectInitDataFormat(device);
      EXPECT_EQ(device.SensorRegister(0x3000), value);
      EXPECT_EQ(device.SensorBusAddress(), 0x34);
      EXPECT_EQ(device.SensorBusMode(), 0x12);
    };
  };
  // Every (code, model, window) runs clean; failures are injected at every call of one
  // window per model (the sequences differ by model, not by window) and of the 12-bit
  // paths.
  for (SensorTypeCode code : {17, 21}) {
    for (DeviceModelCode model : {104, 110, 201, 203, 205}) {
      const uint32_t media12 = code == 17 ? kBayer12 : kMono12;
      const SensorInitParams params[] = {MakeParams(20, 3072, 2048, 2, code == 17 ? kBayer8 : kMono8),
                                         MakeParams(255, 1920, 1080, 0, media12, 577, 483)};
      for (size_t i = 0; i < 2; ++i) {
        const bool inject = code == 17 ? i == 0 || model == 110 : i == 1 && model == 205;
        s11t::CheckInitContract({code, model, params[i],
                                 "IMX178 code " + std::to_string(code) + " model " + std::to_string(model) + " " +
                                     std::to_string(params[i].mResolution.mWidth)},
                                imx178Unchecked, standby(7), inject);
      }
    }
  }
  for (DeviceModelCode model : {8, 100, 201}) {
    const SensorInitParams params[] = {MakeParams(5, 1280, 960, 2, kBayer8), MakeParams(1, 640, 480, 0, kBayer12),
                                       MakeParams(4, 1280, 720, 1, kBayer8)};
    for (size_t i = 0; i < 3; ++i) {
      s11t::CheckInitContract({51, model, params[i],
                               "IMX225 model " + std::to_string(model) + " preset " +
                                   std::to_string(params[i].mResolution.mIndex)},
                              imx225Unchecked, standby(1), i == 0 || (i == 1 && model == 8));
    }
  }
  s11t::CheckUnsupportedModel(17, 100, MakeParams(20, 3072, 2048, 2, kBayer8));
  s11t::CheckUnsupportedModel(21, 0, MakeParams(20, 3072, 2048, 2, kMono8));
  s11t::CheckUnsupportedModel(51, 110, MakeParams(5, 1280, 960, 2, kBayer8));
}

TEST(Imx178Family, ResetLineByModel) {
  struct Case {
    SensorTypeCode code;
    DeviceModelCode model;
    int gpio;  // reset line, -1: FPGA register 15 bit 16
  } cases[] = {
      {17, 104, 28}, {17, 110, 29}, {21, 201, -1}, {17, 203, -1}, {17, 205, -1},
      {51, 100, 28}, {51, 8, 23},   {51, 201, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + "/" + std::to_string(c.model));
    qzt::RecordingDevice device(c.model, c.code);
    device.SetFpgaRegister(15, 0x12345);
    auto driver = CreateSensorDriver(c.code, &device);
    ASSERT_EQ(driver->PowerUp(), 0);
    std::vector<std::string> expected;
    if (c.gpio >= 0) {
      char hex[8];
      std::snprintf(hex, sizeof(hex), "0x%x", c.gpio);
      expected = {std::string("SetGpioDirection(") + hex + ", 0x0)", std::string("SetGpioLevel(") + hex + ", 0x0)",
                  "Sleep(0xa)", std::string("SetGpioLevel(") + hex + ", 0x1)", "Sleep(0xa)"};
    } else {
      expected = {"ReadFpgaReg(0xf)", "WriteFpgaReg(0xf, 0x2345)", "Sleep(0xa)", "WriteFpgaReg(0xf, 0x12345)",
                  "Sleep(0xa)"};
    }
    expected.push_back("SetSensorBus(0x34, 0x12)");
    expected.push_back("Sleep(0x14)");
    EXPECT_EQ(device.LogLines(), expected);
  }
}

TEST(Imx178Family, Imx178InitSensorSequence) {
  Stream s(17, 110);
  SensorInitParams p = MakeParams(255, 1920, 1080, 2, kBayer8, 577, 483);
  ASSERT_EQ(s.driver->InitSensor(&p), 0);
  // Window: even offsets, the sensor area plus 4 in each direction.
  EXPECT_EQ(s.Reg(0x319C) | s.Reg(0x319D) << 8, 576);
  EXPECT_EQ(s.Reg(0x319E) | s.Reg(0x319F) << 8, 1924);
  EXPECT_EQ(s.Reg(0x31A0) | s.Reg(0x31A1) << 8, 482);
  EXPECT_EQ(s.Reg(0x31A2) | s.Reg(0x31A3) << 8, 1084);
  // 1920 x 1080 has its own output mode; 8 bits.
  EXPECT_EQ(s.Reg(0x300E), 1);
  EXPECT_EQ(s.Reg(0x3066), 3);
  EXPECT_EQ(s.Reg(0x300D), 0);
  EXPECT_EQ(s.Reg(0x3059), 0x10);
  EXPECT_EQ(s.Reg(0x3004), 1);
  // The closing list: gain 0 and a rest shutter of 0xDF6.
  EXPECT_EQ(s.Reg17(0x3034), 0xDF6u);
  EXPECT_EQ(s.Reg17(0x302C), 2980u);
  EXPECT_EQ(s.Reg(0x302F) | s.Reg(0x3030) << 8, 604);
  const auto geometry = s11t::CallsNamed(s.device, "SetImageGeometry");
  ASSERT_EQ(geometry.size(), 1u);
  EXPECT_EQ(geometry[0].args, (std::vector<int64_t>{1, 17, 1920, 1080, 1920, 1080, 8}));
  EXPECT_EQ(s11t::CallsNamed(s.device, "SetDataFormat")[0].args[0], 1 | 0x40);
  EXPECT_EQ(s.device.CountOf("SetSensorClock"), 0u);
  EXPECT_EQ(s11t::CallsNamed(s.device, "WriteTriggerControl")[0].args, (std::vector<int64_t>{0, 0, 1, 0}));
  // The start-up list: standby, a 50 ms pause, then 88 settings.
  size_t listAt = 0;
  const auto& log = s.device.Log();
  while (listAt < log.size() && !(log[listAt].op == "WriteSensorRegList.begin" && log[listAt].args[0] == 93)) ++listAt;
  ASSERT_LT(listAt + 7, log.size());
  EXPECT_EQ(log[listAt + 1].ToString(), "WriteSensorRegList(0x3000, 0x7)");
  EXPECT_EQ(log[listAt + 5].args, (std::vector<int64_t>{0xFFFF, 50}));
  EXPECT_EQ(log[listAt + 6].ToString(), "Sleep(0x32)");
  EXPECT_EQ(log[listAt + 7].args[0], 0x300D);

  // Model 205, 12 bits: extra data-format bits, its own output list, doubled line.
  Stream t(17, 205);
  p = MakeParams(20, 3072, 2048, 1, kBayer12);
  ASSERT_EQ(t.driver->InitSensor(&p), 0);
  EXPECT_EQ(s11t::CallsNamed(t.device, "SetDataFormat")[0].args[0], 0x20 | 4 | 0x40);
  EXPECT_EQ(t.Reg(0x300D), 5);
  EXPECT_EQ(t.Reg(0x300E), 0);
  EXPECT_EQ(t.Reg(0x3066), 6);
  EXPECT_EQ(t.Reg(0x3059), 0x31);
  EXPECT_EQ(t.Reg(0x3004), 3);
  EXPECT_EQ(t.Reg17(0x302C), 4809u);
  EXPECT_EQ(t.Reg(0x302F) | t.Reg(0x3030) << 8, 2448);
  EXPECT_EQ(s11t::CallsNamed(t.device, "SetImageGeometry")[0].args,
            (std::vector<int64_t>{1, 17, 3072, 2048, 3072, 2048, 16}));
  // The ring of model 205 starts at 1 MiB.
  EXPECT_EQ(s11t::CallsNamed(t.device, "SetFrameBufferLayout")[0].args[0], 0x100000);

  // Clocks: model 104 halves the pixel clock for 12 bits, the GigE models switch dividers.
  struct ClockCase {
    DeviceModelCode model;
    uint32_t media;
    std::vector<int64_t> args;
  } clocks[] = {
      {104, kBayer8, {27, 1, 1, 1, 10, 13, 13, 6}},  {104, kBayer12, {27, 1, 1, 1, 10, 26, 13, 6}},
      {201, kBayer8, {18, 1, 2, 2, 12, 12, 4, 27}},  {203, kBayer12, {18, 1, 1, 1, 12, 12, 4, 27}},
  };
  for (const ClockCase& c : clocks) {
    qzt::RecordingDevice device(c.model, 17);
    auto driver = CreateSensorDriver(17, &device);
    SensorInitParams q = MakeParams(20, 3072, 2048, 2, c.media);
    ASSERT_EQ(driver->InitSensor(&q), 0);
    const auto calls = s11t::CallsNamed(device, "SetSensorClock");
    ASSERT_EQ(calls.size(), 1u) << c.model;
    EXPECT_EQ(calls[0].args, c.args) << c.model;
  }
}

TEST(Imx178Family, Imx225InitSensorByPreset) {
  struct Case {
    DeviceModelCode model;
    SensorInitParams params;
    int speed;
    uint32_t frame;   // written by SetFrameSpeed
    uint32_t line;
    std::vector<int64_t> geometryStart;
    int row, column, height, width;  // readout window
  } cases[] = {
      // Model 8 keeps the lengths InitSensor chose at speed 1.
      {8, MakeParams(1, 640, 480, 1, kBayer8), 1, 550, 9000, {9, 13}, 8, 24, 480, 644},
      {8, MakeParams(4, 1280, 720, 1, kBayer8), 1, 750, 4500, {17, 11}, 8, 24, 720, 1284},
      {8, MakeParams(5, 1280, 960, 0, kBayer8), 0, 2200, 4500, {5, 17}, 8, 24, 960, 1284},
      {8, MakeParams(255, 320, 200, 2, kBayer8, 101, 40), 2, 348, 1125, {5, 17}, 48, 124, 304, 372},
      // Model 100 replaces them by its table.
      {100, MakeParams(1, 640, 480, 0, kBayer8), 0, 1100, 4500, {9, 13}, 8, 24, 480, 644},
      {201, MakeParams(5, 1280, 960, 2, kBayer12), 2, 2640, 1125, {5, 17}, 8, 24, 960, 1284},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.model) + " preset " + std::to_string(c.params.mResolution.mIndex));
    Stream s(51, c.model);
    SensorInitParams p = c.params;
    ASSERT_EQ(s.driver->InitSensor(&p), 0);
    // SetFrameSpeed's list carries the lengths; the closing exposure may stretch the
    // frame afterwards, so the list entries are read from the log.
    int64_t frame = -1, line = -1;
    const auto& log = s.device.Log();
    for (size_t i = 0; i + 5 < log.size(); ++i) {
      if (log[i].op == "WriteSensorRegList.begin" && log[i].args[0] == 5 && log[i + 1].args[0] == 0x3018) {
        frame = log[i + 1].args[1] | log[i + 2].args[1] << 8 | log[i + 3].args[1] << 16;
        line = log[i + 4].args[1] | log[i + 5].args[1] << 8;
        break;
      }
    }
    EXPECT_EQ(frame, c.frame);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(s.Reg(0x3009), c.model == 8 ? (c.speed == 2 ? 1 : 2) : 2 - c.speed);
    EXPECT_EQ(s11t::CallsNamed(s.device, "SetImageGeometry")[0].args[0], c.geometryStart[0]);
    EXPECT_EQ(s11t::CallsNamed(s.device, "SetImageGeometry")[0].args[1], c.geometryStart[1]);
    EXPECT_EQ(s.Reg(0x3038) | s.Reg(0x3039) << 8, c.row);
    EXPECT_EQ(s.Reg(0x303C) | s.Reg(0x303D) << 8, c.column);
    EXPECT_EQ(s.Reg(0x303A) | s.Reg(0x303B) << 8, c.height);
    EXPECT_EQ(s.Reg(0x303E) | s.Reg(0x303F) << 8, c.width);
    // Closing gain x1 and 2000 exposure lines.
    int gain = 0;
    s.driver->GetAnalogGain(&gain);
    EXPECT_EQ(gain, 1000);
    FrameHead head{};
    s.driver->GetFrameInfo(&head);
    EXPECT_NEAR(head.mExposureTimeUs, 2000 * head.mLineTimeUs, 1e-6);
  }
  // AD depth and clock lists: model 8 always reads 12 bits; a 12-bit type halves the clock.
  Stream s(51, 8);
  ASSERT_EQ(s.Init(MakeParams(5, 1280, 960, 1, kBayer8)), 0);
  EXPECT_EQ(s.Reg(0x3044), 0xE1);
  EXPECT_EQ(s.Reg(0x305C), 0x20);
  EXPECT_NEAR(LineUs(*s.driver), 4500 / 96.0, 1e-9);
  Stream t(51, 8);
  ASSERT_EQ(t.Init(MakeParams(5, 1280, 960, 1, kBayer12)), 0);
  EXPECT_EQ(t.Reg(0x305C), 0x10);
  EXPECT_NEAR(LineUs(*t.driver), 4500 / 48.0, 1e-9);
  Stream u(51, 100);
  ASSERT_EQ(u.Init(MakeParams(5, 1280, 960, 1, kBayer8)), 0);
  EXPECT_EQ(u.Reg(0x3044), 0xE0);
}

// ---------------------------------------------------------------- frame timing

TEST(Imx178Family, FramePeriodsOfTheWorkedExamples) {
  struct Case {
    SensorTypeCode code;
    DeviceModelCode model;
    SensorInitParams params;
    double frameMs;  // 0: check the frame rate instead
    double fps;
    double lineUs;
  } cases[] = {
      {17, 201, MakeParams(20, 3072, 2048, 2, kBayer8), 54.513, 0, 22.667},
      {17, 104, MakeParams(20, 3072, 2048, 2, kBayer8), 0, 30.00, 604 / 54.0},
      {17, 104, MakeParams(20, 3072, 2048, 2, kBayer12), 0, 15.00, 604 / 27.0},
      {17, 110, MakeParams(20, 3072, 2048, 2, kBayer12), 0, 15.00, 1208 / 54.0},
      {21, 203, MakeParams(20, 3072, 2048, 0, kMono8), 218.031, 0, 22.667},
      {51, 100, MakeParams(5, 1280, 960, 2, kBayer8), 0, 120.00, 1125 / 148.5},
      {51, 201, MakeParams(5, 1280, 960, 0, kBayer8), 0, 30.00, 4500 / 148.5},
  };
  for (const Case& c : cases) {
    Stream s(c.code, c.model);
    ASSERT_EQ(s.Init(c.params), 0);
    double us = 0;
    s.driver->GetFramePeriod(&us);
    if (c.frameMs > 0) {
      EXPECT_NEAR(us / 1000.0, c.frameMs, 0.0005) << c.code << "/" << c.model;
    } else {
      EXPECT_NEAR(1e6 / us, c.fps, 0.005) << c.code << "/" << c.model;
    }
    EXPECT_NEAR(LineUs(*s.driver), c.lineUs, 0.0005) << c.code << "/" << c.model;
  }
  // Speed limits and models.
  Stream s(17, 201);
  EXPECT_EQ(s.driver->SetFrameSpeed(3), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(s.driver->SetFrameSpeed(-1), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(s.device.HardwareCallCount(), 0u);
  for (auto [code, model] : {std::pair{17, 100}, std::pair{51, 110}}) {
    qzt::RecordingDevice device(model, code);
    auto driver = CreateSensorDriverNoProbe(code, &device);
    EXPECT_EQ(driver->SetFrameSpeed(5), CAMERA_STATUS_UNSUPPORTED);
  }
}

// ---------------------------------------------------------------- exposure

TEST(Imx178Family, ExposureLinesShutterAndStretchedFrames) {
  struct Step {
    uint32_t lines;
    Writes writes;     // sensor writes of the call, in order
    uint32_t stored;   // exposure lines afterwards
  };
  struct Case {
    SensorTypeCode code;
    DeviceModelCode model;
    SensorInitParams params;
    std::vector<Step> steps;
  } cases[] = {
      {17, 201, MakeParams(20, 3072, 2048, 2, kBayer8),  // frame length 2405
       {{2397, {{0x3034, 8}, {0x3035, 0}, {0x3036, 0}}, 2397},
        {2398, {{0x302C, 2406 & 0xFF}, {0x302D, 2406 >> 8}, {0x302E, 0}, {0x3034, 8}, {0x3035, 0}, {0x3036, 0}}, 2398},
        {3000, {{0x302C, 3008 & 0xFF}, {0x302D, 3008 >> 8}, {0x302E, 0}, {0x3034, 8}, {0x3035, 0}, {0x3036, 0}}, 3000},
        // The shutter is written before the frame length is restored.
        {100, {{0x3034, 2305 & 0xFF}, {0x3035, 2305 >> 8}, {0x3036, 0}, {0x302C, 2405 & 0xFF}, {0x302D, 2405 >> 8}, {0x302E, 0}}, 100},
        {0x20000, {{0x302C, 0xFF}, {0x302D, 0xFF}, {0x302E, 1}, {0x3034, 8}, {0x3035, 0}, {0x3036, 0}}, 0x1FFF7},
        {0xFFFFFFFF, {{0x302C, 0xFF}, {0x302D, 0xFF}, {0x302E, 1}, {0x3034, 8}, {0x3035, 0}, {0x3036, 0}}, 0x1FFF7}}},
      {51, 100, MakeParams(5, 1280, 960, 2, kBayer8),  // frame length 1100
       {{1097, {{0x3020, 2}, {0x3021, 0}, {0x3022, 0}, {0x3018, 1100 & 0xFF}, {0x3019, 1100 >> 8}, {0x301A, 0}}, 1097},
        {1098, {{0x3018, 1101 & 0xFF}, {0x3019, 1101 >> 8}, {0x301A, 0}, {0x3020, 2}, {0x3021, 0}, {0x3022, 0}}, 1098},
        {10, {{0x3020, 1089 & 0xFF}, {0x3021, 1089 >> 8}, {0x3022, 0}, {0x3018, 1100 & 0xFF}, {0x3019, 1100 >> 8}, {0x301A, 0}}, 10},
        {0x1FFFA, {{0x3018, 0xFF}, {0x3019, 0xFF}, {0x301A, 1}, {0x3020, 2}, {0x3021, 0}, {0x3022, 0}}, 0x1FFFC},
        {0x7FFFFFFF, {{0x3018, 0xFF}, {0x3019, 0xFF}, {0x301A, 1}, {0x3020, 2}, {0x3021, 0}, {0x3022, 0}}, 0x1FFFC}}},
  };
  for (const Case& c : cases) {
    Stream s(c.code, c.model);
    ASSERT_EQ(s.Init(c.params), 0);
    const double line = LineUs(*s.driver);
    for (const Step& step : c.steps) {
      s.device.ClearLog();
      ASSERT_EQ(s.driver->SetExposureLines(step.lines), 0);
      EXPECT_EQ(SensorWrites(s.device), step.writes) << c.code << " lines " << step.lines;
      EXPECT_NEAR(ExposureUs(*s.driver), step.stored * line, 1e-6) << step.lines;
    }
  }
}

TEST(Imx178Family, ExposureTimeSaturatesInsteadOfOverflowing) {
  Stream s(17, 110);  // frame length 2980, line 604 / 54 us
  ASSERT_EQ(s.Init(MakeParams(20, 3072, 2048, 2, kBayer8)), 0);
  const double line = 604 / 54.0;
  struct Case {
    double us;
    uint32_t lines;
  } cases[] = {
      {0.0, 2},
      {-5.0, 2},
      {std::numeric_limits<double>::quiet_NaN(), 2},
      {1000.0, 89},  // 1000 / 11.185 + 0.5
      {1e12, 0x1FFF7},
      {std::numeric_limits<double>::infinity(), 0x1FFF7},
      {1e300, 0x1FFF7},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(s.driver->SetExposureTime(c.us), 0) << c.us;
    EXPECT_NEAR(ExposureUs(*s.driver), c.lines * line, 1e-6) << c.us;
  }
  // Before any frame length is set (no InitSensor) the margin does not wrap: a request
  // stretches the frame instead of writing a negative shutter.
  qzt::RecordingDevice device(110, 17);
  auto fresh = CreateSensorDriver(17, &device);
  ASSERT_EQ(fresh->SetExposureLines(1), 0);
  EXPECT_EQ(SensorWrites(device), (Writes{{0x302C, 9}, {0x302D, 0}, {0x302E, 0}, {0x3034, 8}, {0x3035, 0}, {0x3036, 0}}));
  // Failures stop the call and keep the flag, so the next ordinary exposure still
  // restores the frame length.
  Stream f(17, 201);
  ASSERT_EQ(f.Init(MakeParams(20, 3072, 2048, 2, kBayer8)), 0);
  ASSERT_EQ(f.driver->SetExposureLines(5000), 0);
  f.device.FailOn("WriteSensorRegList", 0x302C, -38);
  EXPECT_EQ(f.driver->SetExposureLines(10), -38);
  f.device.ClearLog();
  ASSERT_EQ(f.driver->SetExposureLines(10), 0);
  EXPECT_EQ(f.Reg17(0x302C), 2405u);
}

TEST(Imx178Family, Imx225SlowClockOnModel8) {
  struct Case {
    uint32_t media;
    double normalClockMhz;
    uint32_t stretchedLine;  // line length for 10 s on the normal clock
    // The truncated line length can leave more lines than the shutter's 0x1FFFC; the
    // capped exposure then differs from the request, and repeating it rewrites it.
    bool capped;
  } cases[] = {{kBayer8, 96.0, 7325, false}, {kBayer12, 48.0, 3662, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.normalClockMhz);
    Stream s(51, 8);
    ASSERT_EQ(s.Init(MakeParams(5, 1280, 960, 2, c.media)), 0);  // line 2250, frame 1100
    const uint16_t base = c.media == kBayer12 ? 0x20 | 4 : 4;     // data format | extra bits
    EXPECT_NEAR(LineUs(*s.driver), 2250 / c.normalClockMhz, 1e-9);

    // 25 s: onto the 1 MHz clock.
    ASSERT_EQ(s.driver->SetExposureTime(25e6), 0);
    auto words = s11t::CallsNamed(s.device, "SetDataFormat");
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].args[0], base | 0x40);
    EXPECT_EQ(words[1].args[0], base | 0x1000 | 0xC0);
    EXPECT_EQ(s.Reg(0x305C), 8);
    EXPECT_EQ(s.Reg(0x3000), 0);
    EXPECT_EQ(s.Reg(0x3002), 0);
    EXPECT_NEAR(LineUs(*s.driver), 2250.0, 1e-9);
    EXPECT_NEAR(ExposureUs(*s.driver), 25e6, 2250.0);
    SensorCapability cap{};
    s.driver->GetSensorCapability(&cap);
    EXPECT_EQ(cap.mExposureLinesMax, static_cast<uint32_t>(2e9 / 2250.0));
    // While on the slow clock the streaming word keeps the clock bit.
    s.device.ClearLog();
    ASSERT_EQ(s.driver->Img_Enable(), 0);
    EXPECT_EQ(s11t::CallsNamed(s.device, "SetDataFormat")[0].args[0], base | 0x1000 | 0xC0);

    // 10 s: back to the normal clock, which can only reach it with a stretched line.
    s.device.ClearLog();
    ASSERT_EQ(s.driver->SetExposureTime(10e6), 0);
    words = s11t::CallsNamed(s.device, "SetDataFormat");
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].args[0], base | 0x1000 | 0x40);
    EXPECT_EQ(words[1].args[0], base | 0xC0);
    EXPECT_EQ(s.Reg(0x305C), c.media == kBayer12 ? 0x10 : 0x20);
    EXPECT_EQ(s.Reg(0x301B) | (s.Reg(0x301C) & 0x3F) << 8, c.stretchedLine);
    EXPECT_NEAR(LineUs(*s.driver), c.stretchedLine / c.normalClockMhz, 1e-9);
    if (c.capped) {
      EXPECT_NEAR(ExposureUs(*s.driver), 0x1FFFC * LineUs(*s.driver), 1e-3);
      EXPECT_NEAR(ExposureUs(*s.driver), 10e6, 10e6 * 1e-4);
    } else {
      EXPECT_NEAR(ExposureUs(*s.driver), 10e6, LineUs(*s.driver));
      // The same exposure again writes nothing.
      s.device.ClearLog();
      ASSERT_EQ(s.driver->SetExposureTime(10e6), 0);
      EXPECT_EQ(s.device.HardwareCallCount(), 0u);
    }

    // 1 ms: the saved line length comes back.
    ASSERT_EQ(s.driver->SetExposureTime(1000.0), 0);
    EXPECT_EQ(s.Reg(0x301B) | (s.Reg(0x301C) & 0x3F) << 8, 2250);
    EXPECT_NEAR(LineUs(*s.driver), 2250 / c.normalClockMhz, 1e-9);
    EXPECT_NEAR(ExposureUs(*s.driver), 1000.0, LineUs(*s.driver));
  }
  // On the other models the common rule applies: no clock change at 25 s.
  Stream o(51, 100);
  ASSERT_EQ(o.Init(MakeParams(5, 1280, 960, 2, kBayer8)), 0);
  ASSERT_EQ(o.driver->SetExposureTime(25e6), 0);
  EXPECT_EQ(o.device.CountOf("SetDataFormat"), 0u);
  EXPECT_EQ(o.Reg17(0x3018), 0x1FFFFu);
}

// ---------------------------------------------------------------- gain, black level

TEST(Imx178Family, GainCodeInTenthsOfADecibel) {
  struct Case {
    int gain;
    uint32_t code;
    int stored;
  } cases[] = {
      {30000, 295, 30000}, {1000, 0, 1000},  {2000, 60, 2000},    {10000, 200, 10000},
      {50000, 295, 30000}, {999, 0, 1000},   {0, 0, 1000},        {-7, 0, 1000},
      {std::numeric_limits<int>::min(), 0, 1000},
  };
  for (const Case& c : cases) {
    Stream a(17, 110);
    ASSERT_EQ(a.driver->SetAnalogGain(c.gain), 0);
    EXPECT_EQ(SensorWrites(a.device), (Writes{{0x301F, c.code & 0xFF}, {0x3020, c.code >> 8}})) << c.gain;
    int g = 0;
    a.driver->GetAnalogGain(&g);
    EXPECT_EQ(g, c.stored);

    Stream b(51, 100);
    ASSERT_EQ(b.Init(MakeParams(5, 1280, 960, 0, kBayer8)), 0);  // frame-rate select 2
    ASSERT_EQ(b.driver->SetAnalogGain(c.gain), 0);
    EXPECT_EQ(SensorWrites(b.device), (Writes{{0x3014, c.code & 0xFF}, {0x3015, c.code >> 8}, {0x3009, 2}})) << c.gain;
    b.driver->GetAnalogGain(&g);
    EXPECT_EQ(g, c.stored);
  }
  Stream f(17, 110);
  f.device.FailOn("WriteSensorReg", 0x3020, -38);
  EXPECT_EQ(f.driver->SetAnalogGain(2000), -38);
  int g = 0;
  f.driver->GetAnalogGain(&g);
  EXPECT_EQ(g, 0);  // not taken
}

TEST(Imx178Family, BlackLevel) {
  struct Case {
    SensorTypeCode code;
    DeviceModelCode model;
    Writes writes;
  } cases[] = {
      {17, 110, {{0x300A, 0x2C}}},
      {21, 110, {}},  // the monochrome sensor only keeps the value
      {51, 100, {{0x300A, 0x2C}, {0x300B, 0}}},
  };
  for (const Case& c : cases) {
    qzt::RecordingDevice device(c.model, c.code);
    auto driver = CreateSensorDriver(c.code, &device);
    ASSERT_EQ(driver->SetBlackLevel(300), 0);
    EXPECT_EQ(SensorWrites(device), c.writes) << c.code;
    int level = 0;
    driver->GetBlackLevel(&level);
    EXPECT_EQ(level, 44);
  }
}

// ---------------------------------------------------------------- standby, trigger

TEST(Imx178Family, StandbyAndTriggerOnAndOffTheirModels) {
  struct Case {
    SensorTypeCode code;
    DeviceModelCode model;
    bool own;
    std::vector<std::string> enable;
    std::vector<std::string> disable;
  } cases[] = {
      {17, 201, true,
       {"SetDataFormat(0xc0)", "WriteSensorReg(0x3000, 0x0)", "WriteSensorReg(0x3008, 0x0)"},
       {"SetDataFormat(0x140)", "WriteSensorReg(0x3000, 0x7)", "WriteSensorReg(0x3008, 0x1)", "SetFormatFlag(0x0)"}},
      {17, 100, false, {"WriteSensorReg(0x3000, 0x0)", "WriteSensorReg(0x3008, 0x0)"}, {}},
      {51, 100, true,
       {"SetDataFormat(0xc0)", "WriteSensorReg(0x3000, 0x0)", "Sleep(0x14)", "WriteSensorReg(0x3002, 0x0)"},
       {"SetDataFormat(0x140)", "Sleep(0xa)", "WriteSensorReg(0x3000, 0x1)", "Sleep(0x14)",
        "WriteSensorReg(0x3002, 0x1)"}},
      {51, 104, false, {"WriteSensorReg(0x3000, 0x0)", "Sleep(0x14)", "WriteSensorReg(0x3002, 0x0)"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + "/" + std::to_string(c.model));
    qzt::RecordingDevice device(c.model, c.code);
    auto driver = CreateSensorDriverNoProbe(c.code, &device);
    ASSERT_EQ(driver->Img_Enable(), 0);
    // A fresh driver's word carries only the state part (the depth bit comes with InitSensor).
    EXPECT_EQ(device.LogLines(), c.enable);
    device.ClearLog();
    ASSERT_EQ(driver->Img_Disable(), 0);
    EXPECT_EQ(device.LogLines(), c.disable);

    device.ClearLog();
    EXPECT_EQ(driver->SetTriggerMode(1), 0);
    EXPECT_EQ(driver->SoftTrigger(), 0);
    if (c.own) {
      EXPECT_EQ(s11t::CallsNamed(device, "WriteTriggerControl")[0].args[1], 6);
      EXPECT_EQ(s11t::CallsNamed(device, "WriteTriggerControl")[0].args[3], 1);
      EXPECT_EQ(s11t::CallsNamed(device, "SetTriggerTiming")[0].args, (std::vector<int64_t>{10, 50000}));
      EXPECT_EQ(device.CountOf("FireSoftTrigger"), 1u);
    } else {
      EXPECT_EQ(device.HardwareCallCount(), 0u);
    }
    device.ClearLog();
    EXPECT_EQ(driver->SetTriggerMode(3), 0);
    EXPECT_EQ(device.HardwareCallCount(), 0u);
  }
  // After InitSensor the 8-bit depth bit is part of the word.
  Stream s(17, 201);
  ASSERT_EQ(s.Init(MakeParams(20, 3072, 2048, 2, kBayer8)), 0);
  ASSERT_EQ(s.driver->Img_Enable(), 0);
  EXPECT_EQ(s11t::CallsNamed(s.device, "SetDataFormat")[0].args[0], 0xC1);
  s.device.FailOn("WriteSensorReg", 0x3000, -38);
  EXPECT_EQ(s.driver->Img_Disable(), -38);
  EXPECT_EQ(s.device.CountOf("SetFormatFlag"), 0u);
}

// ---------------------------------------------------------------- identity and defaults

// Identity, capability and defaults per model: FactoryAllCodes.DriverIdentityCapabilityAndDefaultsByModel.
// The IMX225 keeps the preset index of the window; the IMX178 does not need it.
TEST(Imx178Family, Imx225KeepsThePresetIndexOfItsWindow) {
  ResolutionEntry roi{};
  roi.mIndex = 4;
  roi.mWidth = 1280;
  roi.mHeight = 720;
  roi.mOffsetX = 3;
  qzt::RecordingDevice device(100, 51);
  CIMX225 imx225(51, &device);
  imx225.SetRoi(&roi);
  imx225.ApplyRoi();
  ResolutionEntry back{};
  imx225.GetRoi(&back);
  EXPECT_EQ(back.mOffsetX, 2);
  EXPECT_EQ(back.mWidth, 1280);
}

}  // namespace
