// IMX335 driver on the recording fake device: sensor-timed codes 40/41 and FPGA-timed
// codes 68/69.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "camera/status_codes.h"
#include "sensors/imx335.h"
#include "tests/sensors/sensor_init_checks.h"

namespace {

using s11t::CallsNamed;
using s11t::MakeParams;
using s11t::SensorWrites;

// Runs the IMX335 driver against qzt::RecordingDevice fakes and checks the registers, FPGA writes
// and log lines it leaves behind. Most tests build a Rig, whose construction runs InitSensor and
// keeps its status in initResult. Tests that must not run InitSensor first pair a bare device with
// a CIMX335. Codes 40/41 keep frame length and shutter in sensor registers 0x3030 and 0x3058.
// Codes 68/69 program the FPGA's sync timing instead and hold their shutter writes between 0x3001
// = 1 and 0x3001 = 0. Logs are cleared before the call under test, so call counts cover only that
// call.
constexpr uint32_t kBayer8 = 0x01080008;
constexpr uint32_t kBayer12 = 0x01100010;
constexpr uint32_t kMono8 = 0x01080000;

using Rig = s11t::Rig<CIMX335>;

// Full sensor preset: resolution entry 11 at 2592x1944 with speed index 2; the media type defaults
// to kBayer8.
SensorInitParams Full(uint32_t type = kBayer8) { return MakeParams(11, 2592, 1944, 2, type); }

// Resolution entry 32 asks for a 1296x972 output while the sensor area stays 2592x1944, so the
// driver programs the full window and shrinks the output elsewhere.
SensorInitParams SkipPreset() {
  SensorInitParams p = MakeParams(32, 1296, 972, 2, kBayer8);
  p.mResolution.mSensorWidth = 2592;
  p.mResolution.mSensorHeight = 1944;
  return p;
}

TEST(Imx335, InitSensorContractOnEverySupportedModel) {
  // Picks the call-log steps whose arguments CheckInitContract does not compare, because they vary
  // with model or parameters.
  const s11t::UncheckedStep unchecked = [](const auto& calls, size_t i) {
    const auto& c = calls[i];
    if (c.op == "SetSensorClock" && c.args[0] <= 5) return true;  // models 306 and 9
    if (c.op == "WriteFpgaReg" && c.args[0] == 40) return true;   // channel selection
    const int64_t list = s11t::ListFirstAddress(calls, i);
    return list == 0x3018 || list == 0x3030;  // window and frame lengths
  };
  // After InitSensor the sensor must be back in standby with the init data-format word.
  const s11t::StandbyCheck standby = [](const qzt::RecordingDevice& d) {
    s11t::ExpectInitDataFormat(d);
    EXPECT_EQ(d.SensorRegister(0x3000), 1);
  };
  // Even codes use the full 12-bit preset; odd codes use a mono 1920x1080 window at offset 384,432
  // under entry 255 and speed 0; the last flag is set for codes 40 and 69 only.
  for (SensorTypeCode code : {40, 41, 68, 69}) {
    for (DeviceModelCode model : {110, 106, 201, 205, 306, 9}) {
      const auto p = (code % 2 == 0) ? Full(kBayer12) : MakeParams(255, 1920, 1080, 0, kMono8, 384, 432);
      s11t::CheckInitContract({code, model, p, "code " + std::to_string(code) + " model " + std::to_string(model)},
                              unchecked, standby, code == 40 || code == 69);
    }
  }
  // The skip preset is also run through the contract on FPGA-timed code 68 with model 9.
  s11t::CheckInitContract({68, 9, SkipPreset(), "skip preset"}, unchecked, standby);
  // Model 100 with code 40 and model 0 with code 68 are checked as unsupported models.
  s11t::CheckUnsupportedModel(40, 100, Full());
  s11t::CheckUnsupportedModel(68, 0, Full());
}

TEST(Imx335, WindowExamples) {
  // a to d are WriteWindow's x, y, width and height; the other fields are the expected register
  // values.
  struct Case {
    uint16_t a, b, c, d;
    uint32_t w, e, f, g, h, m;
  } cases[] = {
      {48, 0, 2592, 1944, 2616, 176, 3928, 4172, 0, 0},
      {48 + 336, 432, 1920, 1080, 1944, 1040, 2200, 3448, 18, 100},
      {48, 0, 500, 1944, 528, 176, 3928, 4172, 0, 0},
      {48, 2, 100, 10, 360, 176, 784, 1168, 0, 0},
  };
  // A fresh device per case and no InitSensor, so the registers hold only what this WriteWindow
  // wrote.
  for (const Case& c : cases) {
    qzt::RecordingDevice device(201, 40);
    CIMX335 driver(40, &device);
    ASSERT_EQ(driver.WriteWindow(c.a, c.b, c.c, c.d), 0);
    // Reads a 16-bit value from two registers, low byte at the lower address.
    auto reg2 = [&](uint16_t lo) { return device.SensorRegister(lo) | device.SensorRegister(lo + 1) << 8; };
    EXPECT_EQ(reg2(0x302C), c.a);
    // 0x302E gets the width plus 24, rounded up to a multiple of 8, with a floor of 360: 2592 →
    // 2616, 500 → 524 → 528, 100 → 360.
    EXPECT_EQ(reg2(0x302E), c.w) << c.c;
    EXPECT_EQ(reg2(0x3074), c.e);
    EXPECT_EQ(reg2(0x3076), c.f);
    // 0x3056 holds half of what 0x3076 holds, e.g. 3928 → 1964.
    EXPECT_EQ(device.SensorRegister(0x3056) | device.SensorRegister(0x3057) << 8, c.f / 2);
    EXPECT_EQ(reg2(0x30D8), c.g);
    // Only the case at row 432 sets 0x30C6 and 0x30CE (18 and 100); windows starting at row 0 or 2
    // leave both at 0.
    EXPECT_EQ(device.SensorRegister(0x30C6), c.h);
    EXPECT_EQ(device.SensorRegister(0x30CE), c.m);
    // Every window write issues 17 register lists, whatever its size.
    EXPECT_EQ(device.CountOf("WriteSensorRegList"), 17u);
  }
}

// Line time and frame period both come back in microseconds; their ratio must be a whole frame
// length, e.g. 16.667 ms / 3.703704 us = 4500 lines on model 110, and 4024 × 11.259 us = 45.307 ms
// on model 201.
TEST(Imx335, FrameTimingTable) {
  struct Case {
    DeviceModelCode model;
    SensorTypeCode code;
    SensorInitParams params;
    double lineNs;
    uint32_t frameLines;
    double frameMs;
  } cases[] = {
      {110, 40, Full(), 3703.704, 4500, 16.667},  {110, 68, Full(), 3703.704, 4500, 16.667},
      {201, 40, Full(), 11259.259, 4024, 45.307}, {205, 68, Full(), 11259.259, 4024, 45.307},
      {106, 40, Full(), 8296.296, 4024, 33.384},  {306, 40, Full(), 29629.630, 4500, 133.333},
      {9, 41, Full(), 29629.630, 4500, 133.333},  {9, 40, SkipPreset(), 11851.852, 4500, 53.333},
  };
  for (const Case& c : cases) {
    Rig r(c.code, c.model, c.params);
    ASSERT_EQ(r.initResult, 0);
    SCOPED_TRACE(std::to_string(c.model) + "/" + std::to_string(c.code));
    double line = 0, frame = 0;
    r.driver.GetLineTime(&line);
    r.driver.GetFramePeriod(&frame);
    EXPECT_NEAR(line * 1000.0, c.lineNs, 0.001);
    EXPECT_NEAR(frame / 1000.0, c.frameMs, 0.001);
    EXPECT_NEAR(frame / line, c.frameLines, 1e-6);
    // FPGA-timed rows are checked only through the reported times, since their length is not held
    // in 0x3030.
    if (c.code < 68) {
      EXPECT_EQ(r.Reg3(0x3030) & 0x1FFFF, c.frameLines);  // sensor-timed: the sensor holds V
    }
  }
}

TEST(Imx335, FrameSpeedScalingAndTwelveBitRules) {
  // On model 201, speed 0 writes 24144 lines to 0x3030 and 418 to 0x3034; speed index 3 is
  // rejected.
  Rig r(40, 201, Full(kBayer12));
  ASSERT_EQ(r.driver.SetFrameSpeed(0), 0);
  EXPECT_EQ(r.Reg3(0x3030) & 0x1FFFF, 24144u);
  EXPECT_EQ(r.Reg2(0x3034), 418u);
  EXPECT_EQ(r.driver.SetFrameSpeed(3), CAMERA_STATUS_BAD_ARGUMENT);

  // On model 9 both timings keep 4500 lines per frame: a code 40 line is 1200 clocks at 18.5625
  // MHz (64646.5 ns), and a code 68 line is 3102 clocks at 48 MHz (64625 ns).
  for (SensorTypeCode code : {40, 68}) {
    Rig nine(code, 9, Full(kBayer12));
    double line = 0, frame = 0;
    nine.driver.GetLineTime(&line);
    nine.driver.GetFramePeriod(&frame);
    EXPECT_NEAR(frame / line, 4500, 1e-6);
    EXPECT_NEAR(line * 1000.0, (code == 40 ? 1200 : 3102) * 1e9 / (code == 40 ? 18562500.0 : 48000000.0), 1e-6);
    // FPGA-timed: SetFrameSpeed writes no register.
    nine.device.ClearLog();
    ASSERT_EQ(nine.driver.SetFrameSpeed(1), 0);
    // Only sensor-timed code 40 writes register lists for the new speed.
    EXPECT_EQ(nine.device.CountOf("WriteSensorRegList") > 0, code == 40);
  }
  // Model 100 is outside the six models, so SetFrameSpeed on a bare driver there reports
  // unsupported.
  qzt::RecordingDevice other(100, 40);
  CIMX335 driver(40, &other);
  EXPECT_EQ(driver.SetFrameSpeed(2), CAMERA_STATUS_UNSUPPORTED);
}

TEST(Imx335, SensorTimedExposure) {
  Rig r(40, 201, Full());
  // Frame 4024 lines. The shutter is frame − lines, so 1000 → 3024. At 4015 it reaches its minimum
  // of 9, and at 4016 the frame grows to lines + 9 = 4025. A later 1000 brings back 4024, and 0
  // lines give shutter 4024.
  struct Step {
    uint32_t lines;
    int64_t frame;  // written frame length, -1 none
    uint32_t shutter;
  } steps[] = {{1000, -1, 3024}, {4015, -1, 9}, {4016, 4025, 9}, {1000, 4024, 3024}, {0, -1, 4024}};
  for (const Step& s : steps) {
    // Cleared per step so SensorWrites shows only this call's writes.
    r.device.ClearLog();
    ASSERT_EQ(r.driver.SetExposureLines(s.lines), 0);
    EXPECT_EQ(r.Reg3(0x3058), s.shutter) << s.lines;
    bool frameWritten = false;
    // Records whether any write of this step went to the frame-length register.
    for (const auto& [reg, value] : SensorWrites(r.device)) frameWritten |= reg == 0x3030;
    EXPECT_EQ(frameWritten, s.frame >= 0) << s.lines;
    if (s.frame >= 0) {
      EXPECT_EQ(r.Reg3(0x3030) & 0x1FFFF, s.frame);
    }
    // No register hold for the sensor-timed codes.
    EXPECT_EQ(r.device.CountOf("WriteSensorReg"), 0u);
  }
}

// The frame-length register holds 17 bits: the longest stretched frame is 0x1FFFF
// lines, so the longest exposure is 0x1FFFF - 9 lines, and longer requests take it.
TEST(Imx335, SensorTimedExposureAtTheFrameLengthLimit) {
  Rig r(40, 201, Full());
  ASSERT_EQ(r.initResult, 0);
  double line = 0;
  r.driver.GetLineTime(&line);
  // 0x1FFF5 lines give frame 0x1FFFE. From 0x1FFF7 up, even 0xFFFFFFFF, the frame clamps to
  // 0x1FFFF and the exposure to 0x1FFF6 lines instead of wrapping.
  struct Step {
    uint32_t lines;
    uint32_t frame;   // frame length written
    uint32_t stored;  // lines the exposure time is made of
  } steps[] = {{0x1FFF5, 0x1FFFE, 0x1FFF5}, {0x1FFF6, 0x1FFFF, 0x1FFF6}, {0x1FFF7, 0x1FFFF, 0x1FFF6},
               {0x1FFF8, 0x1FFFF, 0x1FFF6}, {0x20000, 0x1FFFF, 0x1FFF6}, {0xFFFFFFFF, 0x1FFFF, 0x1FFF6}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.lines);
    r.device.ClearLog();
    ASSERT_EQ(r.driver.SetExposureLines(s.lines), 0);
    EXPECT_EQ(r.Reg3(0x3030), s.frame);  // the whole register, top byte included
    EXPECT_EQ(r.Reg3(0x3058), 9u);
    FrameHead head{};
    r.driver.GetFrameInfo(&head);
    // The reported exposure is the stored lines times the line time, in microseconds.
    EXPECT_NEAR(head.mExposureTimeUs, s.stored * line, 1e-3);
    // The frame still holds the exposure: shutter + lines = frame length.
    EXPECT_EQ(r.Reg3(0x3058) + s.stored, r.Reg3(0x3030));
  }
  // Back to a short exposure restores the frame length of the speed.
  ASSERT_EQ(r.driver.SetExposureLines(1000), 0);
  // 4024 lines is the speed-2 frame, so 1000 lines leave a shutter of 4024 − 1000 = 3024.
  EXPECT_EQ(r.Reg3(0x3030), 4024u);
  EXPECT_EQ(r.Reg3(0x3058), 3024u);
}

TEST(Imx335, FpgaTimedExposureWithHoldBracket) {
  Rig r(68, 205, Full());
  ASSERT_EQ(r.initResult, 0);
  // 4014 lines give shutter 0xa = 4024 − 4014. It is written as one 5-entry list: the hold, three
  // shutter bytes from 0x305a down to 0x3058, then the release.
  ASSERT_EQ(r.driver.SetExposureLines(4014), 0);
  EXPECT_EQ(r.device.LogLines(),
            (std::vector<std::string>{"WriteSensorRegList.begin(0x5)", "WriteSensorRegList(0x3001, 0x1)",
                                      "WriteSensorRegList(0x305a, 0x0)", "WriteSensorRegList(0x3059, 0x0)",
                                      "WriteSensorRegList(0x3058, 0xa)", "WriteSensorRegList(0x3001, 0x0)",
                                      "WriteSensorRegList.end(0x0)"}));
  r.device.ClearLog();
  ASSERT_EQ(r.driver.SetExposureLines(4015), 0);
  FrameHead head{};
  r.driver.GetFrameInfo(&head);
  double line = 0;
  r.driver.GetLineTime(&line);
  EXPECT_NEAR(head.mExposureTimeUs, 4024 * line, 1e-6);  // the stretched frame's lines
  EXPECT_EQ(CallsNamed(r.device, "SetSyncTiming").back().args, (std::vector<int64_t>{4024, 152, 18}));
  EXPECT_EQ(r.Reg3(0x3058), 9u);
  // Back to a short exposure: the FPGA frame is restored first, then at least 2 lines.
  r.device.ClearLog();
  ASSERT_EQ(r.driver.SetExposureLines(0), 0);
  // 0xfb8, 0x98 and 0x12 are 4024, 152 and 18, so the speed's frame is restored before the
  // shutter. A zero-line request then gets a shutter of 4024 − 2 = 4022.
  EXPECT_EQ(r.device.LogLines().front(), "SetSyncTiming(0xfb8, 0x98, 0x12)");
  EXPECT_EQ(r.Reg3(0x3058), 4022u);
}

// The FPGA's sync timing counts the frame in 16 bits (model 9 has a register for the
// bits above): requests at and beyond the longest frame less the margin of 9 take the
// longest frame instead of wrapping to a short one.
TEST(Imx335, FpgaTimedExposureAtTheFrameLengthLimit) {
  // On model 205, 0xFFF5 lines give 0xFFFE = lines + 9, and everything from 0xFFF6 clamps to
  // 0xFFFF. Model 9, with its extra high bits, reaches 0x10009 for 0x10000 and caps at 0x20001.
  struct Case {
    DeviceModelCode model;
    uint32_t lines;
    uint32_t frame;  // FPGA frame length programmed, = the lines reported
  } cases[] = {
      {205, 0xFFF5, 0xFFFE},      {205, 0xFFF6, 0xFFFF},      {205, 0xFFF7, 0xFFFF},       {205, 0x1FFF8, 0xFFFF},
      {205, 0xFFFFFFF8, 0xFFFF},  {110, 0x10000, 0xFFFF},     {201, 0xFFFFFFFF, 0xFFFF},   {306, 0x20000, 0xFFFF},
      {9, 0x10000, 0x10009},      {9, 0x1FFF8, 0x20001},      {9, 0xFFFFFFF8, 0x20001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.model) + ": " + std::to_string(c.lines));
    Rig r(68, c.model, Full());
    ASSERT_EQ(r.initResult, 0);
    ASSERT_EQ(r.driver.SetExposureLines(c.lines), 0);
    // Model 9 stores frame − 1, with the low 16 bits in FPGA register 18 and the rest in register
    // 20. Other models are read from the last SetSyncTiming call.
    if (c.model == 9) {
      EXPECT_EQ(r.device.FpgaRegister(18) | r.device.FpgaRegister(20) << 16, c.frame - 1);
    } else {
      EXPECT_EQ(CallsNamed(r.device, "SetSyncTiming").back().args[0], c.frame);
    }
    EXPECT_EQ(r.Reg3(0x3058), 9u);
    FrameHead head{};
    r.driver.GetFrameInfo(&head);
    double line = 0;
    r.driver.GetLineTime(&line);
    EXPECT_NEAR(head.mExposureTimeUs, c.frame * line, 1e-3);
  }
}

TEST(Imx335, FpgaTimedFrameResetAfterLongExposures) {
  Rig r(69, 9, Full());
  ASSERT_EQ(r.initResult, 0);
  ASSERT_EQ(r.driver.SetExposureLines(80000), 0);  // above 2 s, but the previous one was not
  EXPECT_TRUE(CallsNamed(r.device, "WriteFpgaReg").size() == 3u);  // the sync timing only
  // 80000 lines give an 80009-line frame, so registers 18 and 20 hold 80008 split at bit 16.
  EXPECT_EQ(r.device.FpgaRegister(18), (80009u - 1) & 0xFFFF);
  EXPECT_EQ(r.device.FpgaRegister(20), (80009u - 1) >> 16);
  r.device.ClearLog();
  // Coming back to 100 lines after that long frame writes the timing (three writes) and then
  // pulses register 22.
  ASSERT_EQ(r.driver.SetExposureLines(100), 0);
  const auto fpga = CallsNamed(r.device, "WriteFpgaReg");
  ASSERT_EQ(fpga.size(), 5u);  // frame restored, then the reset pulse on register 22
  EXPECT_EQ(fpga[3].args, (std::vector<int64_t>{22, 8}));
  EXPECT_EQ(fpga[4].args, (std::vector<int64_t>{22, 0}));
}

// On model 9 the sync timing is three FPGA writes and the frame reset two: the
// result is the first failing write's status (an OR of two codes is no code at all).
TEST(Imx335, FpgaTimingWritesReturnTheFirstFailure) {
  // A register listed twice gets a status for each of its writes; the reset case uses this for
  // both writes of the pulse.
  struct Failure {
    int64_t reg;
    int status;
  };
  struct Case {
    const char* name;
    bool reset;  // the frame-reset pulse, else the sync timing
    std::vector<Failure> failures;
    int expected;
  } cases[] = {
      {"timing: all written", false, {}, 0},
      {"timing: frame length", false, {{18, -38}}, -38},
      {"timing: line length", false, {{19, -13}}, -13},
      {"timing: frame length high bits", false, {{20, -38}}, -38},
      {"timing: two failing", false, {{18, -38}, {19, -13}}, -38},
      {"timing: the later two failing", false, {{19, -13}, {20, -38}}, -13},
      {"reset: all written", true, {}, 0},
      {"reset: the pulse", true, {{22, -38}}, -38},
      {"reset: both failing", true, {{22, -38}, {22, -13}}, -38},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh rig per case, so failures armed in one case do not carry over.
    Rig r(69, 9, Full());
    ASSERT_EQ(r.initResult, 0);
    for (const Failure& f : c.failures) r.device.FailOn("WriteFpgaReg", f.reg, f.status);
    // ApplySyncTiming writes registers 18, 19 and 20 in that order, so the earliest failing
    // register decides the result: 18 with 19 gives −38, and 19 with 20 gives −13.
    EXPECT_EQ(c.reset ? r.driver.PulseFrameReset() : r.driver.ApplySyncTiming(4000, 152), c.expected);
  }
  // The exposure that restores the frame reports the timing's failure.
  Rig r(69, 9, Full());
  // The failures are armed only after the long exposure, so they hit the restore done by the next
  // call, where register 18 fails first.
  ASSERT_EQ(r.driver.SetExposureLines(80000), 0);
  r.device.FailOn("WriteFpgaReg", 18, -38);
  r.device.FailOn("WriteFpgaReg", 19, -13);
  EXPECT_EQ(r.driver.SetExposureLines(100), -38);
}

TEST(Imx335, GainBlackLevelAndStandby) {
  // Codes in 0x30E8 fit 20·log10(gain/1000)/0.3 rounded down: 2000 → 6.02 dB → 20, and 10000 → 66.
  // Requests are clamped to 1000–30000, so 50000 → 98 and 500 → 0.
  struct Case {
    int gain;
    uint16_t code;
    int stored;
  } cases[] = {{1000, 0, 1000}, {2000, 20, 2000}, {10000, 66, 10000}, {30000, 98, 30000}, {50000, 98, 30000},
               {500, 0, 1000}};
  for (const Case& c : cases) {
    Rig r(40, 201, Full());
    ASSERT_EQ(r.driver.SetAnalogGain(c.gain), 0);
    EXPECT_EQ(r.Reg2(0x30E8), c.code) << c.gain;
    int g = 0;
    r.driver.GetAnalogGain(&g);
    EXPECT_EQ(g, c.stored);
  }
  Rig r(40, 201, Full());
  // A failing write to 0x30E9 makes SetAnalogGain return that status without storing 5000.
  r.device.FailOn("WriteSensorReg", 0x30E9, -38);
  EXPECT_EQ(r.driver.SetAnalogGain(5000), -38);
  int g = 0;
  r.driver.GetAnalogGain(&g);
  EXPECT_EQ(g, 0);  // the gain InitSensor left

  // Only the low byte of 0x150 shows up: 0x3302 gets 0x50 and 0x3303 reads 0.
  ASSERT_EQ(r.driver.SetBlackLevel(0x150), 0);
  EXPECT_EQ(r.device.SensorRegister(0x3302), 0x50);
  EXPECT_EQ(r.device.SensorRegister(0x3303), 0);

  // Codes 40/41 start the sensor as timing master 20 ms after leaving standby.
  r.device.ClearLog();
  ASSERT_EQ(r.driver.Img_Enable(), 0);
  EXPECT_EQ(r.device.LogLines(), (std::vector<std::string>{"SetDataFormat(0xc5)", "WriteSensorReg(0x3000, 0x0)",
                                                           "Sleep(0x14)", "WriteSensorReg(0x3002, 0x0)"}));
  // FPGA-timed code 68 touches only the standby register on enable and disable, and ends in
  // standby.
  Rig f(68, 205, Full());
  ASSERT_EQ(f.driver.Img_Enable(), 0);
  ASSERT_EQ(f.driver.Img_Disable(), 0);
  EXPECT_EQ(f.device.CountOf("WriteSensorReg"), 2u);  // 0x3000 only, never 0x3002
  EXPECT_EQ(f.device.SensorRegister(0x3000), 1);

  // A model outside the six: standby is left, the data-format word is not touched.
  qzt::RecordingDevice other(100, 40);
  CIMX335 driver(40, &other);
  ASSERT_EQ(driver.Img_Enable(), 0);
  EXPECT_EQ(other.LogLines(), (std::vector<std::string>{"WriteSensorReg(0x3000, 0x0)", "Sleep(0x14)",
                                                        "WriteSensorReg(0x3002, 0x0)"}));
  other.ClearLog();
  // On that model Img_Disable makes no hardware call at all.
  ASSERT_EQ(driver.Img_Disable(), 0);
  EXPECT_EQ(other.HardwareCallCount(), 0u);
}

TEST(Imx335, SkipPresetOnModel9) {
  Rig r(40, 9, SkipPreset());
  ASSERT_EQ(r.initResult, 0);
  // The full sensor window is programmed; the data-format word carries the skip bit
  // only while streaming.
  EXPECT_EQ(r.Reg2(0x302E), 2616u);
  ASSERT_EQ(r.driver.Img_Enable(), 0);
  ASSERT_EQ(r.driver.Img_Disable(), 0);
  const auto words = CallsNamed(r.device, "SetDataFormat");
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].args[0], 0x1000 | 0x4 | 0xC0);
  EXPECT_EQ(words[1].args[0], 0x4 | 0x140);
  // A bare driver on model 9 shows the skip preset's first clock and geometry calls: an output of
  // 1296x972 inside the 2592x1944 sensor area.
  qzt::RecordingDevice device(9, 40);
  CIMX335 driver(40, &device);
  SensorInitParams p = SkipPreset();
  ASSERT_EQ(driver.InitSensor(&p), 0);
  EXPECT_EQ(CallsNamed(device, "SetSensorClock")[0].args, (std::vector<int64_t>{5, 16, 64, 0, 0, 0, 0, 0}));
  EXPECT_EQ(CallsNamed(device, "SetImageGeometry")[0].args, (std::vector<int64_t>{12, 8, 1296, 972, 2592, 1944, 8}));
}

TEST(Imx335, ChannelsOnModel106AndBitDepthOn306) {
  // Mask 0x1B reaches FPGA register 40 as its low four bits, 0xB, which is three channels, so each
  // line is three sensor widths long.
  Rig r(40, 106, MakeParams(11, 2592, 1944, 2, kBayer8, 0, 0, 0, 0x1B));
  ASSERT_EQ(r.initResult, 0);
  EXPECT_EQ(r.device.FpgaRegister(40), 0xBu);
  FrameHead head{};
  ASSERT_EQ(r.driver.GetFrameInfo(&head), 0);
  EXPECT_EQ(head.mWidth, 3 * 2592);
  EXPECT_EQ(head.mDataBytes, 3 * 2592 * 1944);
  qzt::RecordingDevice device(106, 40);
  CIMX335 driver(40, &device);
  SensorInitParams p = MakeParams(11, 2592, 1944, 2, kBayer8, 0, 0, 0, 0x1B);
  ASSERT_EQ(driver.InitSensor(&p), 0);
  EXPECT_EQ(CallsNamed(device, "SetImageGeometry")[0].args[2], 3 * 2592);
  EXPECT_EQ(CallsNamed(device, "SetSensorClock")[0].args, (std::vector<int64_t>{27, 1, 1, 1, 9, 52, 13, 6}));
  qzt::RecordingDevice none(106, 40);
  CIMX335 noChannel(40, &none);
  // 0x10 has none of those low four bits set, so InitSensor rejects it.
  p.mChannelMask = 0x10;
  EXPECT_EQ(noChannel.InitSensor(&p), CAMERA_STATUS_BAD_ARGUMENT);

  // Model 306: an 8-bit type still runs the 12-bit AD conversion.
  qzt::RecordingDevice dev306(306, 40);
  CIMX335 d306(40, &dev306);
  SensorInitParams q = Full();
  ASSERT_EQ(d306.InitSensor(&q), 0);
  EXPECT_EQ(CallsNamed(dev306, "SetDataFormat")[0].args[0], 0x44);
  EXPECT_EQ(dev306.SensorRegister(0x3050), 1);
  // Other models use the 10-bit conversion for 8-bit types.
  Rig ten(40, 201, Full());
  EXPECT_EQ(ten.device.SensorRegister(0x3050), 0);
  EXPECT_EQ(ten.device.SensorRegister(0x341C), 0xFF);
}

TEST(Imx335, TriggerAndDefaults) {
  Rig r(40, 201, Full());
  // Trigger mode 1 on model 201 is a single WriteTriggerControl call; it programs no trigger
  // timing and no sensor register.
  ASSERT_EQ(r.driver.SetTriggerMode(1), 0);
  EXPECT_EQ(CallsNamed(r.device, "WriteTriggerControl").back().args, (std::vector<int64_t>{0x108, 6, 1, 1}));
  EXPECT_EQ(r.device.CountOf("SetTriggerTiming"), 0u);
  EXPECT_EQ(r.device.CountOf("WriteSensorReg"), 0u);
  EXPECT_EQ(r.driver.SoftTrigger(), 0);

  // Colour defaults use red/blue gains 172/187 and mono 100/100. Code 69 on model 9 adds a second
  // media type and bit 32 of the resolution mask next to bit 11.
  struct Case {
    SensorTypeCode code;
    DeviceModelCode model;
    std::vector<uint32_t> types;
    uint64_t mask;
    uint8_t mono;
  } cases[] = {
      {40, 100, {kBayer8, kBayer12}, 1u << 11, 0},
      {69, 9, {kMono8, 0x01100005}, (1ull << 11) | (1ull << 32), 1},
      {41, 0, {kMono8}, 1u << 11, 1},
  };
  for (const Case& c : cases) {
    // GetDefaults needs no InitSensor, and models 100 and 0, which InitSensor refuses, still
    // report defaults.
    qzt::RecordingDevice device(c.model, c.code);
    CIMX335 driver(c.code, &device);
    SensorDefaults d;
    driver.GetDefaults(&d);
    EXPECT_EQ(d.mMediaTypes, c.types);
    EXPECT_EQ(d.mResolutionMask, c.mask);
    EXPECT_EQ(d.mMono, c.mono);
    EXPECT_EQ(d.mRedGain, c.mono ? 100 : 172);
    EXPECT_EQ(d.mBlueGain, c.mono ? 100 : 187);
  }
  // GetSensorInfo reports the chip name and the type code given to the constructor.
  SensorInfo info{};
  qzt::RecordingDevice device(201, 68);
  CIMX335 driver(68, &device);
  ASSERT_EQ(driver.GetSensorInfo(&info), 0);
  EXPECT_STREQ(info.mName, "IMX335");
  EXPECT_EQ(info.mTypeCode, 68);
}

}  // namespace
