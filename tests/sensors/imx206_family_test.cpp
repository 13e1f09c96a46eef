// IMX206, IMX183 and IMX226 drivers on the recording fake device.
#include <gtest/gtest.h>

#include <cmath>

#include "camera/status_codes.h"
#include "sensors/imx206_family.h"
#include "tests/sensors/sensor_init_checks.h"

namespace {

using s11t::MakeParams;
using s11t::Stream;
using s11t::SensorWrites;

// Media-type codes handed to MakeParams; the last SetImageGeometry argument checked below is 8 for
// kBayer8 and 16 for kBayer12 at the presets used.
constexpr uint32_t kBayer8 = 0x01080008;
constexpr uint32_t kBayer12 = 0x01100010;


// ---------------------------------------------------------------- InitSensor contract

TEST(Imx206Family, InitSensorContractOnEverySupportedModel) {
  // Rule handed to CheckInitContract for the IMX206: the call at index i is left unchecked when it
  // belongs to a register list starting at 0x04 or 0x6F, or when it comes after the frame ring.
  const s11t::UncheckedStep imx206Unchecked = [](const auto& calls, size_t i) {
    const int64_t list = s11t::ListFirstAddress(calls, i);
    return list == 0x04 || list == 0x6F || s11t::AfterFrameRing(calls, i);
  };
  // The same rule for the IMX183 and IMX226, where only lists starting at 0x04 are exempt, not
  // those starting at 0x6F.
  const s11t::UncheckedStep otherUnchecked = [](const auto& calls, size_t i) {
    return s11t::ListFirstAddress(calls, i) == 0x04 || s11t::AfterFrameRing(calls, i);
  };
  // Each supported IMX206 model is tried with three setups: the full preset at speed 2, preset 16
  // in the 12-bit type at speed 0, and a custom window (index 255) with an odd offset at speed 1.
  for (DeviceModelCode model : {6, 103, 200, 201, 203}) {
    for (const auto& p : {MakeParams(18, 4608, 3456, 2, kBayer8), MakeParams(16, 2304, 1296, 0, kBayer12),
                          MakeParams(255, 1000, 800, 1, kBayer8, 101, 51)}) {
      s11t::CheckInitContract({16, model, p, "IMX206 model " + std::to_string(model) + " preset " +
                                                 std::to_string(p.mResolution.mIndex)},
                              imx206Unchecked, s11t::ExpectInitDataFormat);
    }
  }
  // Codes below 30 take preset 22 at 5472 x 3648 in 12 bits, and the others take preset 24 at 4000
  // x 3000 in 8 bits at speed 0, each on all five models.
  for (SensorTypeCode code : {22, 23, 30, 31}) {
    for (DeviceModelCode model : {100, 110, 201, 203, 205}) {
      const auto p = code < 30 ? MakeParams(22, 5472, 3648, 2, kBayer12) : MakeParams(24, 4000, 3000, 0, kBayer8);
      s11t::CheckInitContract({code, model, p, "code " + std::to_string(code) + " model " + std::to_string(model)},
                              otherUnchecked, s11t::ExpectInitDataFormat);
    }
  }
  // Support depends on the code: model 103 serves the IMX206 but not code 22, and model 100 serves
  // code 22 but not the IMX206.
  s11t::CheckUnsupportedModel(16, 100, MakeParams(18, 4608, 3456, 2, kBayer8));
  s11t::CheckUnsupportedModel(22, 103, MakeParams(22, 5472, 3648, 2, kBayer8));
  s11t::CheckUnsupportedModel(31, 0, MakeParams(24, 4000, 3000, 2, kBayer8));
}

TEST(Imx206Family, InitSensorProgramsLengthsSyncAndFrameRing) {
  Stream s(16, 103);
  SensorInitParams p = MakeParams(18, 4608, 3456, 2, kBayer8);
  ASSERT_EQ(s.driver->InitSensor(&p), 0);
  const auto sync = s11t::CallsNamed(s.device, "SetSyncTiming");
  ASSERT_EQ(sync.size(), 1u);
  // The first sync argument is the frame length in lines: 3575 lines times the 23.333 us line of
  // the timing test gives its 83.417 ms period.
  EXPECT_EQ(sync[0].args, (std::vector<int64_t>{3575, 1680, 18}));
  const auto geometry = s11t::CallsNamed(s.device, "SetImageGeometry");
  ASSERT_EQ(geometry.size(), 1u);
  EXPECT_EQ(geometry[0].args, (std::vector<int64_t>{97, 16, 4608, 3456, 4608, 3456, 8}));
  // 0x7C and 0x7D take the second sync value halved, low byte first: 1680 >> 1 = 840 = 0x348, so
  // 0x7C holds 0x48 and 0x7D holds 3.
  EXPECT_EQ(s.Reg(0x7C), (1680 >> 1) & 0xFF);
  EXPECT_EQ(s.Reg(0x7D), (1680 >> 9) & 0xFF);
  EXPECT_EQ(s.device.SensorBusAddress(), 0x81);
  // A 12-bit type with a preset other than the full one still reads out in 10 bits,
  // while the frame buffer counts 16 bits per pixel.
  Stream t(16, 103);
  p = MakeParams(16, 2304, 1296, 2, kBayer12);
  ASSERT_EQ(t.driver->InitSensor(&p), 0);
  EXPECT_EQ(t.Reg(0x05), 0x11);
  EXPECT_EQ(s11t::CallsNamed(t.device, "SetImageGeometry")[0].args,
            (std::vector<int64_t>{49, 8, 2304, 1296, 2304, 1296, 16}));
  // IMX226: the FPGA start follows the window offset.
  Stream u(30, 100);
  // Offsets 11 and 7 are rounded down to even, giving 10 and 6, and added to the fixed starts 133
  // and 58 named in the expected geometry.
  p = MakeParams(24, 4000, 3000, 2, kBayer8, 11, 7);
  ASSERT_EQ(u.driver->InitSensor(&p), 0);
  EXPECT_EQ(s11t::CallsNamed(u.device, "SetImageGeometry")[0].args,
            (std::vector<int64_t>{10 + 133, 6 + 58, 4000, 3000, 4000, 3000, 8}));
  EXPECT_EQ(u.Reg(0x01), 0x11);
}

TEST(Imx206Family, Imx206CustomWindow) {
  Stream s(16, 103);
  SensorInitParams p = MakeParams(255, 1000, 800, 2, kBayer8, 101, 50);
  ASSERT_EQ(s.driver->InitSensor(&p), 0);
  // x 100 is not a multiple of 8: 96 and 8 columns more; width 1010 rounds up to 1016.
  const std::vector<std::pair<int, int>> expected = {{0x6F, 25}, {0x70, 0},    {0x71, 875 & 0xFF},
                                                     {0x72, 3},  {0xF8, 96},   {0xF9, 0},
                                                     {0xFA, 0x58}, {0xFB, 4}, {0xFC, 1}};
  // The start column 96 sits in 0xF8/0xF9 and the end 96 + 1016 = 1112 = 0x458 in 0xFA/0xFB, low
  // byte first; 875 is split the same way over 0x71/0x72 as 0x6B and 3.
  for (const auto& [reg, value] : expected) EXPECT_EQ(s.Reg(reg), value) << std::hex << reg;
}

// ---------------------------------------------------------------- frame timing

TEST(Imx206Family, FramePeriodsOfTheWorkedExamples) {
  // Each case gives the expected frame period in ms and line time in us, and they agree with the
  // sync frame lengths pinned elsewhere: 4000 x 12.462 us = 49.846 ms for the IMX183 and 3080 x
  // 11.25 us = 34.650 ms for the IMX226.
  struct Case {
    SensorTypeCode code;
    DeviceModelCode model;
    SensorInitParams params;
    double frameMs;
    double lineUs;
  } cases[] = {
      {16, 103, MakeParams(18, 4608, 3456, 2, kBayer8), 83.417, 23.333},
      {16, 103, MakeParams(18, 4608, 3456, 2, kBayer12), 173.973, 46.667},
      {22, 100, MakeParams(22, 5472, 3648, 2, kBayer8), 49.846, 12.462},
      {30, 100, MakeParams(24, 4000, 3000, 2, kBayer8), 34.650, 11.250},
      {30, 100, MakeParams(24, 4000, 3000, 0, kBayer8), 103.950, 11.250},
  };
  // At speed 0 the IMX226 keeps its 11.25 us line and triples the frame to 9240 lines, which gives
  // 103.950 ms, while the 12-bit IMX206 doubles its line to 46.667 us.
  for (const Case& c : cases) {
    Stream s(c.code, c.model);
    ASSERT_EQ(s.Init(c.params), 0);
    double us = 0, line = 0;
    s.driver->GetFramePeriod(&us);
    s.driver->GetLineTime(&line);
    // The frame period is compared in ms to within 0.001, that is 1 us.
    EXPECT_NEAR(us / 1000.0, c.frameMs, 0.001) << c.code << " speed " << c.params.mFrameSpeedParam;
    EXPECT_NEAR(line, c.lineUs, 0.001);
  }
}

TEST(Imx206Family, FrameSpeedRulesAndLimits) {
  Stream s(16, 103);
  ASSERT_EQ(s.Init(MakeParams(18, 4608, 3456, 2, kBayer8)), 0);
  double before = 0, after = 0;
  s.driver->GetFramePeriod(&before);
  // On the IMX206, SetFrameSpeed changes neither the frame period nor anything in the device log,
  // and any speed above 2 is refused.
  EXPECT_EQ(s.driver->SetFrameSpeed(1), 0);
  s.driver->GetFramePeriod(&after);
  EXPECT_EQ(before, after);  // the clock makes the speed, the lengths stay
  EXPECT_EQ(s.device.HardwareCallCount(), 0u);
  EXPECT_EQ(s.driver->SetFrameSpeed(3), CAMERA_STATUS_BAD_ARGUMENT);
  SensorCapability cap{};
  s.driver->GetSensorCapability(&cap);
  // The exposure limit is eight whole frames of 3575 lines less 10, which is 28590 lines.
  EXPECT_EQ(cap.mExposureLinesMax, 3575u * 8 - 10);

  // On model 205 the IMX226's 12-bit line is 1560 x 2 / 48 = 65 us.
  Stream t(30, 205);
  ASSERT_EQ(t.Init(MakeParams(24, 4000, 3000, 2, kBayer12)), 0);
  double line = 0;
  t.driver->GetLineTime(&line);
  EXPECT_NEAR(line, 1560.0 * 2 / 48.0, 1e-9);  // line doubled for 12 bits on model 205

  qzt::RecordingDevice other(104, 22);
  CIMX183 driver(22, &other);
  // A bare IMX183 driver on model 104 refuses any frame speed with CAMERA_STATUS_UNSUPPORTED.
  EXPECT_EQ(driver.SetFrameSpeed(2), CAMERA_STATUS_UNSUPPORTED);
}

// What a frame speed leaves in the hardware and in the driver: the FPGA's sync
// timing last programmed, the shutter registers, the frame period, the speed and the
// exposure limit.
struct SpeedState {
  // Arguments of the last SetSyncTiming call, empty when none was logged.
  std::vector<int64_t> sync;
  // The 16-bit values of the shutter register pair at 0x0B and of the frame-count pair at 0x0D.
  uint32_t shutter = 0;
  uint32_t frames = 0;
  double periodUs = 0;
  double exposureUs = 0;
  // Holds -1 until GetFrameSpeed writes it, so a speed that is never reported stays distinct from
  // speed 0.
  int speed = -1;
  uint32_t linesMax = 0;
  // The defaulted comparison checks every member, the sync vector included, so a single differing
  // value fails the whole state.
  bool operator==(const SpeedState&) const = default;
};

// Gathers the state left by the calls so far; the sync is passed in because it comes from the
// device log, not from the driver.
SpeedState StateOf(const Stream& s, const std::vector<int64_t>& lastSync) {
  SpeedState st;
  st.sync = lastSync;
  st.shutter = s.Reg16(0x0B);
  st.frames = s.Reg16(0x0D);
  s.driver->GetFramePeriod(&st.periodUs);
  s.driver->GetExposureTime(&st.exposureUs);
  s.driver->GetFrameSpeed(&st.speed);
  SensorCapability cap{};
  s.driver->GetSensorCapability(&cap);
  st.linesMax = cap.mExposureLinesMax;
  return st;
}

// Empty when no SetSyncTiming was logged since the last ClearLog, so a state without a sync call
// differs from one with it.
std::vector<int64_t> LastSync(const qzt::RecordingDevice& device) {
  const auto sync = s11t::CallsNamed(device, "SetSyncTiming");
  return sync.empty() ? std::vector<int64_t>{} : sync.back().args;
}

// Renders a state on one line for the failure messages of the speed test.
std::string Describe(const SpeedState& st) {
  std::string out = "sync";
  for (int64_t v : st.sync) out += " " + std::to_string(v);
  return out + ", shutter " + std::to_string(st.shutter) + ", frames " + std::to_string(st.frames) + ", period " +
         std::to_string(st.periodUs) + " us, exposure " + std::to_string(st.exposureUs) + " us, speed " +
         std::to_string(st.speed) + ", lines max " + std::to_string(st.linesMax);
}

// The IMX183 and IMX226 make the speed by the frame length the FPGA's sync runs:
// SetFrameSpeed on an open sensor programs what opening at that speed programs, from
// whatever speed it was opened at, and a second call changes nothing.
TEST(Imx206Family, FrameSpeedOnAnOpenSensorMatchesOpeningAtThatSpeed) {
  struct Case {
    SensorTypeCode code;
    DeviceModelCode model;
    SensorInitParams params;  // the speed is set per run
  } cases[] = {
      {22, 100, MakeParams(22, 5472, 3648, 2, kBayer8)},  {23, 110, MakeParams(26, 4096, 2160, 2, kBayer8)},
      {22, 201, MakeParams(22, 5472, 3648, 2, kBayer12)}, {22, 205, MakeParams(27, 2736, 1824, 2, kBayer8)},
      {30, 100, MakeParams(24, 4000, 3000, 2, kBayer8)},  {31, 110, MakeParams(24, 4000, 3000, 2, kBayer12)},
      {30, 205, MakeParams(24, 4000, 3000, 2, kBayer12)}, {30, 203, MakeParams(24, 4000, 3000, 2, kBayer8)},
  };
  for (const Case& c : cases) {
    // The expected state comes from opening a fresh driver directly at the target speed; every
    // starting speed from 0 to 2 must then reach that state through SetFrameSpeed.
    for (int target = 0; target <= 2; ++target) {
      Stream opened(c.code, c.model);
      SensorInitParams p = c.params;
      p.mFrameSpeedParam = target;
      ASSERT_EQ(opened.driver->InitSensor(&p), 0);
      const SpeedState expected = StateOf(opened, LastSync(opened.device));
      // Opening must program a three-argument sync, or the comparisons below could pass on two
      // empty syncs.
      ASSERT_EQ(expected.sync.size(), 3u);
      for (int from = 0; from <= 2; ++from) {
        SCOPED_TRACE("code " + std::to_string(c.code) + " model " + std::to_string(c.model) + ": speed " +
                     std::to_string(from) + " then " + std::to_string(target));
        Stream s(c.code, c.model);
        p.mFrameSpeedParam = from;
        ASSERT_EQ(s.Init(p), 0);
        ASSERT_EQ(s.driver->SetFrameSpeed(target), 0);
        const SpeedState once = StateOf(s, LastSync(s.device));
        EXPECT_EQ(once, expected) << Describe(once) << "\n  opening gives " << Describe(expected);
        // With the log cleared, the second call's state holds a sync only if that call sends
        // SetSyncTiming again, so matching expected requires it to resend the same timing.
        s.device.ClearLog();
        ASSERT_EQ(s.driver->SetFrameSpeed(target), 0);
        const SpeedState twice = StateOf(s, LastSync(s.device));
        EXPECT_EQ(twice, expected) << Describe(twice) << "\n  opening gives " << Describe(expected);
      }
    }
  }
}

// A speed change keeps the exposure: the shutter counts back from the new frame end,
// and the IMX226's stretched frame gives way to the new frame once the exposure fits.
TEST(Imx206Family, FrameSpeedChangeKeepsTheExposure) {
  Stream imx183(22, 100);
  ASSERT_EQ(imx183.Init(MakeParams(22, 5472, 3648, 2, kBayer8)), 0);  // 4000 lines
  ASSERT_EQ(imx183.driver->SetExposureLines(3000), 0);
  ASSERT_EQ(imx183.driver->SetFrameSpeed(0), 0);  // 12000 lines
  EXPECT_EQ(LastSync(imx183.device), (std::vector<int64_t>{12000, 900, 18}));
  // With 3000 lines in a 12000-line frame the shutter counts back from the frame end, 12000 - 3000
  // = 9000, and no extra whole frame is needed.
  EXPECT_EQ(imx183.Reg16(0x0B), 9000u);
  EXPECT_EQ(imx183.Reg16(0x0D), 0u);
  ASSERT_EQ(imx183.driver->SetFrameSpeed(2), 0);
  EXPECT_EQ(LastSync(imx183.device), (std::vector<int64_t>{4000, 900, 18}));
  // At speed 2 the same 3000 lines give a shutter of 4000 - 3000 = 1000.
  EXPECT_EQ(imx183.Reg16(0x0B), 1000u);

  Stream imx226(30, 100);
  ASSERT_EQ(imx226.Init(MakeParams(24, 4000, 3000, 2, kBayer8)), 0);  // 3080 lines
  ASSERT_EQ(imx226.driver->SetExposureLines(5000), 0);
  // 5000 lines do not fit the 3080-line frame, so the FPGA frame is stretched to 5000 + 8 = 5008
  // lines.
  EXPECT_EQ(LastSync(imx226.device), (std::vector<int64_t>{5008, 780, 18}));
  double before = 0, after = 0;
  imx226.driver->GetExposureTime(&before);
  ASSERT_EQ(imx226.driver->SetFrameSpeed(0), 0);  // 9240 lines: the exposure fits
  EXPECT_EQ(LastSync(imx226.device), (std::vector<int64_t>{9240, 780, 18}));
  // The shutter again counts back from the frame end: 9240 - 5000 = 4240.
  EXPECT_EQ(imx226.Reg16(0x0B), 4240u);
  imx226.driver->GetExposureTime(&after);
  EXPECT_EQ(after, before);
  ASSERT_EQ(imx226.driver->SetFrameSpeed(2), 0);  // back to 3080: stretched again
  EXPECT_EQ(LastSync(imx226.device), (std::vector<int64_t>{5008, 780, 18}));
  // In the stretched 5008-line frame the shutter is 5008 - 5000 = 8.
  EXPECT_EQ(imx226.Reg16(0x0B), 8u);
  // The next exposure that fits restores the frame of the speed.
  ASSERT_EQ(imx226.driver->SetExposureLines(100), 0);
  EXPECT_EQ(LastSync(imx226.device), (std::vector<int64_t>{3080, 780, 18}));
}

// ---------------------------------------------------------------- exposure

TEST(Imx206Family, WholeFramesPlusShutter) {
  struct Step {
    uint32_t lines;
    int frames;  // -1: frame registers not rewritten
    uint32_t shutter;
    // The line count the driver keeps after its limits; the frame head's exposure must equal it in
    // line times.
    uint32_t stored;
  };
  struct Case {
    SensorTypeCode code;
    DeviceModelCode model;
    SensorInitParams params;
    std::vector<Step> steps;
  } cases[] = {
      {16, 103, MakeParams(18, 4608, 3456, 2, kBayer8),
       {{100, -1, 3475, 100},
        {3570, 1, 3580, 3570},
        {7150, 2, 3575, 7150},
        {1, 0, 3571, 4},
        // Far past 16 bits of frames: the longest expressible exposure, not a wrap.
        {0xFFFFFFFF, 0xFFFF, 10, 65536u * 3575 - 10}}},
      {22, 100, MakeParams(26, 4096, 2160, 2, kBayer8), {{2193, 1, 2207, 2193}, {2192, 0, 8, 2192}}},
  };
  // The expected registers follow exposure = (frames + 1) x frame length - shutter: 3570 lines
  // give 2 x 3575 - 3570 = 3580, and 1 line is raised to 4, giving 3575 - 4 = 3571. In the
  // IMX183's 2200-line frame, 2192 lines still fit with shutter 8, while 2193 need one more frame.
  for (const Case& c : cases) {
    Stream s(c.code, c.model);
    ASSERT_EQ(s.Init(c.params), 0);
    for (const Step& step : c.steps) {
      s.device.ClearLog();
      ASSERT_EQ(s.driver->SetExposureLines(step.lines), 0);
      const auto writes = SensorWrites(s.device);
      // The frame-count registers count as written only when 0x0D is the first sensor write of the
      // step, and the shutter at 0x0B must always be the last.
      const bool framesWritten = !writes.empty() && writes.front().first == 0x0D;
      EXPECT_EQ(framesWritten, step.frames >= 0) << step.lines;
      if (step.frames >= 0) {
        EXPECT_EQ(s.Reg(0x0D) | s.Reg(0x0E) << 8, step.frames) << step.lines;
      }
      EXPECT_EQ(s.Reg(0x0B) | s.Reg(0x0C) << 8, step.shutter) << step.lines;
      EXPECT_EQ(writes.back().first, 0x0B);
      FrameHead head{};
      s.driver->GetFrameInfo(&head);
      double line = 0;
      s.driver->GetLineTime(&line);
      EXPECT_NEAR(head.mExposureTimeUs, step.stored * line, 1e-3) << step.lines;
    }
  }
}

TEST(Imx206Family, Imx226LongExposureDivider) {
  Stream s(30, 100);
  ASSERT_EQ(s.Init(MakeParams(24, 4000, 3000, 2, kBayer8)), 0);
  struct Step {
    uint32_t lines;
    int64_t sync;    // FPGA frame lines, -1 none
    bool written;    // divider register rewritten
    int divider;     // 0x0D afterwards
    uint32_t shutter;
    uint32_t stored;
  } steps[] = {
      {3072, -1, false, 0, 8, 3072},
      {3073, 3081, true, 0, 8, 3073},
      {20000, 10004, true, 2, 8, 20000},
      {40000, 10002, true, 3, 8, 40000},
      {100, 3080, false, 3, 2980, 100},  // frame restored, divider register left as it was
      // 65528 lines and more no longer wrap to a short frame: they stop at the cap.
      {65528, 0x3FFF, true, 3, 8, 0xFFF4},
      {0xFFFFFFFF, 0x3FFF, true, 3, 8, 0xFFF4},
  };
  // Past the frame, the IMX226 stretches the FPGA frame to lines + 8 and then divides: divider 2
  // gives (20000 + 8) / 2 = 10004, divider 3 gives (40000 + 8) / 4 = 10002, and longer requests
  // stop at the cap 0x3FFF x 4 - 8 = 65524 = 0xFFF4.
  for (const Step& step : steps) {
    s.device.ClearLog();
    ASSERT_EQ(s.driver->SetExposureLines(step.lines), 0);
    const auto sync = s11t::CallsNamed(s.device, "SetSyncTiming");
    // No sync call is expected while the exposure fits the 3080-line frame, as 3072 + 8 = 3080
    // does.
    if (step.sync < 0) {
      EXPECT_TRUE(sync.empty()) << step.lines;
    } else {
      ASSERT_EQ(sync.size(), 1u) << step.lines;
      EXPECT_EQ(sync[0].args, (std::vector<int64_t>{step.sync, 780, 18})) << step.lines;
    }
    bool dividerWritten = false;
    for (const auto& w : SensorWrites(s.device)) dividerWritten |= w.first == 0x0D;
    EXPECT_EQ(dividerWritten, step.written) << step.lines;
    EXPECT_EQ(s.Reg(0x0D), step.divider) << step.lines;
    EXPECT_EQ(s.Reg(0x0B) | s.Reg(0x0C) << 8, step.shutter) << step.lines;
    FrameHead head{};
    s.driver->GetFrameInfo(&head);
    // The tolerance is 1e-6 us per stored line.
    EXPECT_NEAR(head.mExposureTimeUs, step.stored * 11.25, step.stored * 1e-6) << step.lines;
  }
}

TEST(Imx206Family, ExposureTimeUsesTheCommonRule) {
  Stream s(22, 100);
  ASSERT_EQ(s.Init(MakeParams(26, 4096, 2160, 2, kBayer8)), 0);
  ASSERT_EQ(s.driver->SetExposureTime(0.0), 0);  // 2 lines, raised to 4 by the driver
  FrameHead head{};
  s.driver->GetFrameInfo(&head);
  double line = 0;
  s.driver->GetLineTime(&line);
  EXPECT_NEAR(head.mExposureTimeUs, 4 * line, 1e-9);
  // The shutter counts back from the 2200-line frame of preset 26: 2200 - 4.
  EXPECT_EQ(s.Reg(0x0B) | s.Reg(0x0C) << 8, 2200 - 4);
}

// ---------------------------------------------------------------- gain, black level

TEST(Imx206Family, GainCodeAndReportedGain) {
  struct Case {
    int gain;
    uint16_t code;
    int reported;
  } cases[] = {{2000, 1024, 2000}, {3000, 1365, 2998}, {16000, 1920, 16000},
               {40000, 1920, 16000}, {1000, 0, 1000},  {500, 0, 1000},  {-3, 0, 1000}};
  // The pairs fit code = 2048 - 2048000 / gain, capped at 1920 for x16 and floored at 0 for x1 and
  // below, and a reported gain of 2048000 / (2048 - code) truncated: 2048000 / 683 gives 2998 for
  // the 3000 request.
  for (SensorTypeCode code : {16, 22, 30}) {
    qzt::RecordingDevice device(code == 16 ? 103 : 100, code);
    auto driver = CreateSensorDriver(code, &device);
    for (const Case& c : cases) {
      device.ClearLog();
      ASSERT_EQ(driver->SetAnalogGain(c.gain), 0);
      // Each gain takes three writes in this order: 0x11 cleared, then the code's high byte to
      // 0x0A and its low byte to 0x09.
      EXPECT_EQ(SensorWrites(device),
                (std::vector<std::pair<int64_t, int64_t>>{{0x11, 0}, {0x0A, c.code >> 8}, {0x09, c.code & 0xFF}}))
          << c.gain;
      int g = 0;
      driver->GetAnalogGain(&g);
      EXPECT_EQ(g, c.reported) << c.gain;
    }
    // When the write of 0x0A fails, SetAnalogGain returns that write's status unchanged.
    device.FailOn("WriteSensorReg", 0x0A, -38);
    EXPECT_EQ(driver->SetAnalogGain(2000), -38);
  }
}

TEST(Imx206Family, BlackLevel) {
  qzt::RecordingDevice d226(100, 30), d183(100, 22);
  CIMX226 imx226(30, &d226);
  CIMX183 imx183(22, &d183);
  // Black level 300 becomes 44 on both sensors: the IMX226 writes it to 0x45, while the IMX183
  // only stores it, with no hardware call, and reports 44 back.
  EXPECT_EQ(imx226.SetBlackLevel(300), 0);
  EXPECT_EQ(d226.SensorRegister(0x45), 44);
  EXPECT_EQ(imx183.SetBlackLevel(300), 0);
  EXPECT_EQ(d183.HardwareCallCount(), 0u);
  int level = 0;
  imx183.GetBlackLevel(&level);
  EXPECT_EQ(level, 44);
}

// ---------------------------------------------------------------- standby, trigger, window

TEST(Imx206Family, StandbyTriggerAndOffsetOnAndOffTheirModels) {
  Stream s(30, 201);
  ASSERT_EQ(s.Init(MakeParams(24, 4000, 3000, 2, kBayer8)), 0);
  ASSERT_EQ(s.driver->Img_Enable(), 0);
  ASSERT_EQ(s.driver->Img_Disable(), 0);
  const auto words = s11t::CallsNamed(s.device, "SetDataFormat");
  ASSERT_EQ(words.size(), 2u);
  // Enabling and disabling send data-format words that share the low bits 1 | 12 and differ only
  // in 0xC0 versus 0x140.
  EXPECT_EQ(words[0].args[0], 1 | 12 | 0xC0);
  EXPECT_EQ(words[1].args[0], 1 | 12 | 0x140);
  EXPECT_EQ(s.device.CountOf("SetFormatFlag"), 1u);
  EXPECT_EQ(s.driver->SoftTrigger(), 0);
  EXPECT_EQ(s.device.CountOf("FireSoftTrigger"), 1u);
  s.device.ClearLog();
  EXPECT_EQ(s.driver->SetTriggerMode(1), 0);
  // Trigger mode 1 programs the FPGA trigger timing with 10 and 50000.
  EXPECT_EQ(s11t::CallsNamed(s.device, "SetTriggerTiming")[0].args, (std::vector<int64_t>{10, 50000}));

  // On model 4 the IMX206 has none of these: enable, disable and trigger mode succeed with no
  // hardware call, and only SoftTrigger reports CAMERA_STATUS_UNSUPPORTED.
  qzt::RecordingDevice other(4, 16);
  CIMX206 off(16, &other);
  EXPECT_EQ(off.Img_Enable(), 0);
  EXPECT_EQ(off.Img_Disable(), 0);
  EXPECT_EQ(off.SetTriggerMode(2), 0);
  EXPECT_EQ(off.SoftTrigger(), CAMERA_STATUS_UNSUPPORTED);
  EXPECT_EQ(other.HardwareCallCount(), 0u);

  // The offset moves the window members at once; the hardware follows at the next start.
  s.device.ClearLog();
  EXPECT_EQ(s.driver->SetRoiOffset(101, 33), 0);
  ResolutionEntry roi{};
  roi.mIndex = 77;
  s.driver->GetRoi(&roi);
  // Offsets 101 and 33 are rounded down to even, and GetRoi leaves the caller's mIndex untouched.
  EXPECT_EQ(roi.mOffsetX, 100);
  EXPECT_EQ(roi.mOffsetY, 32);
  EXPECT_EQ(roi.mIndex, 77);
  EXPECT_EQ(s.device.HardwareCallCount(), 0u);
}

// Identity, capability and defaults per model: FactoryAllCodes.DriverIdentityCapabilityAndDefaultsByModel.

}  // namespace
