// IMX290 driver on the recording fake device.
#include <gtest/gtest.h>

#include <map>

#include "camera/status_codes.h"
#include "sensors/imx290.h"
#include "tests/sensors/sensor_init_checks.h"

namespace {

using s11t::MakeParams;
using s11t::Stream;

// Media-type values handed to MakeParams; the timing table shows the choice mattering, with
// kBayer8 and kBayer12 giving line lengths 2200 and 4400 on model 201.
constexpr uint32_t kBayer8 = 0x01080008;
constexpr uint32_t kBayer12 = 0x01100010;
constexpr uint32_t kMono8 = 0x01080000;


// ---------------------------------------------------------------- InitSensor contract

TEST(Imx290, InitSensorContractOnEverySupportedModel) {
  // Tells CheckInitContract which recorded calls it may leave unchecked: single writes to 0x3009
  // (the frame-rate select, as the gain test shows), lists starting at 0x3018 (the frame length)
  // or 0x3405, every FPGA write, and everything after the frame ring.
  const s11t::UncheckedStep unchecked = [](const auto& calls, size_t i) {
    const int64_t list = s11t::ListFirstAddress(calls, i);
    const bool frameSpeedSelect = calls[i].op == "WriteSensorReg" && calls[i].args[0] == 0x3009;
    return frameSpeedSelect || list == 0x3405 || list == 0x3018 || calls[i].op == "WriteFpgaReg" ||
           s11t::AfterFrameRing(calls, i);
  };
  // Runs on the device after a successful InitSensor: 0x3000 and 0x3002 must both still read 1,
  // the standby state that the enable test shows Img_Enable clearing to 0.
  const s11t::StandbyCheck standby = [](const qzt::RecordingDevice& device) {
    EXPECT_EQ(device.SensorRegister(0x3000), 1);
    EXPECT_EQ(device.SensorRegister(0x3002), 1);
    s11t::ExpectInitDataFormat(device);
  };
  // codes[model % 4] picks the one code per model that gets failure injection: model 4 gets 13,
  // model 5 gets 14, model 9 gets 14 and model 102 gets 36.
  const SensorTypeCode codes[] = {13, 14, 36, 37};
  size_t n = 0;
  // Thirteen models by four codes makes 52 runs; n is never reset, so the five parameter sets
  // rotate across model boundaries: model 4 takes sets 0 to 3, and model 5 takes 4, 0, 1, 2.
  for (DeviceModelCode model : {4, 5, 9, 102, 105, 106, 108, 304, 200, 201, 202, 204, 205}) {
    for (SensorTypeCode code : codes) {
      // Each model sees each code once, with the windows and depths spread over them.
      SensorInitParams p;
      // The fourth argument is the frame speed and the last the channel mask; case 1 also moves
      // the window to 31, 17.
      switch (n++ % 5) {
        case 0: p = MakeParams(15, 1920, 1080, 2, kBayer8); break;
        case 1: p = MakeParams(255, 640, 480, 0, kBayer12, 31, 17, 0, 0x7); break;
        case 2: p = MakeParams(4, 1280, 720, 1, kBayer8, 0, 0, 0, 0x3); break;
        case 3: p = MakeParams(8, 640, 360, 2, kBayer8, 0, 0, 2, 0xF); break;
        default: p = MakeParams(15, 1920, 1080, 0, kBayer12); break;
      }
      // Failures are injected on one code per model: the codes share every step.
      s11t::CheckInitContract({code, model, p, "code " + std::to_string(code) + " model " + std::to_string(model)},
                              unchecked, standby, code == codes[model % 4]);
    }
  }
  // Model codes that the loop above never uses (100, 0, 203), paired with codes it does use; each
  // pair must be refused even with ordinary full-frame parameters.
  for (auto [code, model] : {std::pair{14, 100}, std::pair{13, 0}, std::pair{36, 203}}) {
    s11t::CheckUnsupportedModel(code, model, MakeParams(15, 1920, 1080, 2, kBayer8));
  }
}

TEST(Imx290, ChannelMaskOnTheMultiChannelModels) {
  // Mask 0x15 has bits 0 and 2 set in its low four bits, so FPGA register 40 gets 0x15 & 0xF = 5,
  // and the geometry and the frame head both report 2 × 1920 = 3840 pixels across.
  Stream s(14, 106);
  SensorInitParams p = MakeParams(15, 1920, 1080, 2, kBayer8, 0, 0, 0, 0x15);
  ASSERT_EQ(s.driver->InitSensor(&p), 0);
  const auto fpga = s11t::CallsNamed(s.device, "WriteFpgaReg");
  ASSERT_EQ(fpga.size(), 1u);
  EXPECT_EQ(fpga[0].args, (std::vector<int64_t>{40, 5}));
  EXPECT_EQ(s11t::CallsNamed(s.device, "SetImageGeometry")[0].args,
            (std::vector<int64_t>{1, 0, 3840, 1080, 1920, 1080, 8}));
  FrameHead head{};
  ASSERT_EQ(s.driver->GetFrameInfo(&head), 0);
  EXPECT_EQ(head.mWidth, 3840);

  // No channel in the low four bits: refused after the reset, before any clock or register.
  Stream e(14, 106);
  // 0x10 & 0xF is 0, so no channel is selected.
  p.mChannelMask = 0x10;
  EXPECT_EQ(e.driver->InitSensor(&p), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(e.device.CountOf("SetSensorClock"), 0u);
  EXPECT_EQ(e.device.CountOf("WriteSensorRegList.begin"), 0u);
  EXPECT_EQ(e.device.SensorBusAddress(), 0x34);

  // Model 204 with mask 0x7 selects three channels: 3 × 640 = 1920 pixels across and 1920 × 480 =
  // 921600 bytes, one byte per pixel for kMono8.
  Stream t(37, 204);
  ASSERT_EQ(t.Init(MakeParams(255, 640, 480, 2, kMono8, 0, 0, 0, 0x7)), 0);
  ASSERT_EQ(t.driver->GetFrameInfo(&head), 0);
  EXPECT_EQ(head.mWidth, 1920);
  EXPECT_EQ(head.mDataBytes, 921600);
  // A null frame head is refused instead of being filled.
  EXPECT_EQ(t.driver->GetFrameInfo(nullptr), CAMERA_STATUS_BAD_ARGUMENT);
}

// ---------------------------------------------------------------- windows and timing

TEST(Imx290, FrameRatesOfTheWorkedExamples) {
  // fps 0 skips the rate check; line is the length held in 0x301C–0x301D and frame the length held
  // in 0x3018–0x301A.
  struct Case {
    SensorTypeCode code;
    DeviceModelCode model;
    SensorInitParams params;
    double fps;
    uint32_t line, frame;
  } cases[] = {
      {14, 102, MakeParams(15, 1920, 1080, 0, kBayer8), 29.66, 4400, 1125},
      {14, 102, MakeParams(15, 1920, 1080, 2, kBayer8), 118.65, 1100, 1125},
      {14, 201, MakeParams(15, 1920, 1080, 2, kBayer8), 55.28, 2200, 1184},
      {14, 201, MakeParams(15, 1920, 1080, 2, kBayer12), 29.09, 4400, 1125},
      {14, 4, MakeParams(15, 1920, 1080, 2, kBayer8), 22.76, 4400, 1466},
      {14, 102, MakeParams(4, 1280, 720, 0, kBayer8), 29.66, 6600, 750},
      {37, 201, MakeParams(4, 1280, 720, 1, kMono8), 0, 6600, 750},
      {36, 201, MakeParams(4, 1280, 720, 1, kMono8), 0, 3136, 783},
      {14, 102, MakeParams(255, 640, 480, 0, kBayer8), 0, 2000, 563},
  };
  for (const Case& c : cases) {
    Stream s(c.code, c.model);
    SensorInitParams p = c.params;
    ASSERT_EQ(s.driver->InitSensor(&p), 0);
    // Speed 2 against speed 0 on model 102 cuts the line from 4400 to 1100 at the same 1125-line
    // frame, and the rate rises four times, from 29.66 to 118.65.
    if (c.fps > 0) {
      EXPECT_NEAR(s.FramesPerSecond(), c.fps, 0.005) << c.code << "/" << c.model;
    }
    // The lengths the stream runs with, as written before the closing exposure (which
    // stretches the frame for its 2000 lines).
    std::map<int64_t, int64_t> regs;
    // Keeps the last value written to each register before SetPixelFormat; a register never
    // written reads as 0 from the map, so it shows up as a wrong length rather than an error.
    for (const auto& call : s.device.Log()) {
      if (call.op == "SetPixelFormat") break;
      if (call.op == "WriteSensorRegList" || call.op == "WriteSensorReg") regs[call.args[0]] = call.args[1];
    }
    // Little-endian assembly: 4400 is 0x1130, so 0x301C must end at 0x30 and 0x301D at 0x11.
    EXPECT_EQ(regs[0x301C] | regs[0x301D] << 8, c.line) << c.code << "/" << c.model;
    EXPECT_EQ(regs[0x3018] | regs[0x3019] << 8 | regs[0x301A] << 16, c.frame) << c.code << "/" << c.model;
  }
}

TEST(Imx290, ReadoutModesAndSensorWindow) {
  // Codes 37 and 36 with identical parameters differ in the readout mode in 0x3007 (0x10 against
  // 0x40), matching their different lengths in the timing table (6600/750 against 3136/783).
  Stream a(37, 201);
  ASSERT_EQ(a.Init(MakeParams(4, 1280, 720, 1, kMono8)), 0);
  EXPECT_EQ(a.device.SensorRegister(0x3007), 0x10);
  Stream b(36, 201);
  ASSERT_EQ(b.Init(MakeParams(4, 1280, 720, 1, kMono8)), 0);
  EXPECT_EQ(b.device.SensorRegister(0x3007), 0x40);
  // 640 x 480: w8 648, h8 488, programmed as the sensor window.
  Stream c(14, 102);
  // Offsets 21 and 11 are written as 20 and 10: an odd offset goes in one lower.
  ASSERT_EQ(c.Init(MakeParams(255, 640, 480, 0, kBayer8, 21, 11)), 0);
  EXPECT_EQ(c.Reg16(0x3042), 648u);
  EXPECT_EQ(c.Reg16(0x303E), 488u);
  EXPECT_EQ(c.Reg16(0x3040), 20u);
  EXPECT_EQ(c.Reg16(0x303C), 10u);
}

// ---------------------------------------------------------------- exposure

TEST(Imx290, ExposureLinesShutterAndStretch) {
  Stream s(14, 102);
  ASSERT_EQ(s.Init(MakeParams(15, 1920, 1080, 0, kBayer8)), 0);
  // frameWritten records whether the call wrote 0x3018 at all: 1124 lines leave the frame alone,
  // while 1125 lines and the drop back to 100 both write it.
  struct Step {
    uint32_t lines;
    uint32_t shutter;
    uint32_t frame;
    bool frameWritten;
  } steps[] = {
      {1000, 125, 1125, true}, {1124, 1, 1125, false}, {1125, 0, 1125, true}, {100, 1025, 1125, true},
      {0, 1123, 1125, false},   {1, 1123, 1125, false}, {300000, 0, 0x3FFFF, true},
  };
  for (const Step& step : steps) {
    // The log is cleared first so that frameWritten and the register reads see only this step's
    // writes.
    s.device.ClearLog();
    ASSERT_EQ(s.driver->SetExposureLines(step.lines), 0);
    bool frameWritten = false;
    for (const auto& w : s11t::SensorWrites(s.device)) frameWritten |= w.first == 0x3018;
    EXPECT_EQ(frameWritten, step.frameWritten) << step.lines;
    EXPECT_EQ(s.Reg24(0x3020), step.shutter) << step.lines;
    EXPECT_EQ(s.Reg24(0x3018), step.frame) << step.lines;
  }
  // After a stretch the frame length goes back before the shutter is written.
  s.device.ClearLog();
  ASSERT_EQ(s.driver->SetExposureLines(100), 0);
  const auto writes = s11t::SensorWrites(s.device);
  // Six single writes: the three frame bytes starting at 0x3018, then the shutter bytes starting
  // with 0x3022, which holds 1025 >> 16 = 0.
  ASSERT_EQ(writes.size(), 6u);
  EXPECT_EQ(writes[0], (std::pair<int64_t, int64_t>{0x3018, 1125 & 0xFF}));
  EXPECT_EQ(writes[3], (std::pair<int64_t, int64_t>{0x3022, 0}));
}

TEST(Imx290, LongExposureOnTheSlowClock) {
  // Code 13 moves to a slower sensor clock for a 200e6 µs request: the line length becomes 12207
  // and the line time 762.9375 µs, so the capability allows 1800000000 / 762.9375 lines.
  Stream s(13, 102);
  ASSERT_EQ(s.Init(MakeParams(15, 1920, 1080, 0, kBayer8)), 0);
  ASSERT_EQ(s.driver->SetExposureTime(200e6), 0);
  const auto clocks = s11t::CallsNamed(s.device, "SetSensorClock");
  ASSERT_EQ(clocks.size(), 1u);
  EXPECT_EQ(clocks[0].args, (std::vector<int64_t>{12, 1, 1, 1, 5, 78, 6, 3}));
  EXPECT_EQ(s.Reg16(0x301C), 12207u);
  EXPECT_EQ(s.Reg24(0x3018), 262143u);  // frame stretched to the capped exposure
  double line = 0;
  s.driver->GetLineTime(&line);
  EXPECT_NEAR(line, 762.9375, 1e-6);
  SensorCapability cap{};
  s.driver->GetSensorCapability(&cap);
  EXPECT_EQ(cap.mExposureLinesMax, static_cast<uint32_t>(1800000000.0 / 762.9375));
  // The sensor leaves standby again at the end.
  EXPECT_EQ(s.device.SensorRegister(0x3000), 0);

  // Back to a short exposure: the normal clock and the saved line length return.
  s.device.ClearLog();
  // A short request leaves the slow clock: the normal clock settings and the saved 4400-line
  // length come back, and the line time returns to about 29.968 µs.
  ASSERT_EQ(s.driver->SetExposureTime(1000.0), 0);
  const auto back = s11t::CallsNamed(s.device, "SetSensorClock");
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].args, (std::vector<int64_t>{24, 1, 2, 2, 13, 17, 13, 8}));
  EXPECT_EQ(s.Reg16(0x301C), 4400u);
  s.driver->GetLineTime(&line);
  EXPECT_NEAR(line, 29.968, 0.001);
  // The same request again changes nothing.
  s.device.ClearLog();
  ASSERT_EQ(s.driver->SetExposureTime(1000.0), 0);
  EXPECT_EQ(s.device.HardwareCallCount(), 0u);

  // The plain codes use the common rule and cap the lines.
  Stream plain(14, 102);
  ASSERT_EQ(plain.Init(MakeParams(15, 1920, 1080, 0, kBayer8)), 0);
  ASSERT_EQ(plain.driver->SetExposureTime(200e6), 0);
  EXPECT_EQ(plain.device.CountOf("SetSensorClock"), 0u);
  EXPECT_EQ(plain.Reg24(0x3018), 0x3FFFFu);
}

TEST(Imx290, SlowClockFailureStopsAndLeavesNothingHalfDone) {
  Stream s(13, 102);
  ASSERT_EQ(s.Init(MakeParams(15, 1920, 1080, 0, kBayer8)), 0);
  // Every SetSensorClock fails with -38, and SetExposureTime returns that code unchanged; no
  // single register write follows the failed clock change.
  s.device.FailOn("SetSensorClock", -1, -38);
  EXPECT_EQ(s.driver->SetExposureTime(200e6), -38);
  EXPECT_EQ(s.device.CountOf("WriteSensorReg"), 0u);
  // A failing WriteSensorRegList keyed on 0x301C is reported as -38 in the same way.
  s.device.FailOn("WriteSensorRegList", 0x301C, -38);
  EXPECT_EQ(s.driver->SetExposureTime(200e6), -38);
}

// ---------------------------------------------------------------- gain, black level

TEST(Imx290, GainStepsAndHighGainBoundary) {
  // On model 201, 31622 is the last gain in the normal range (code 99); 31623 sets bit 0x10 of
  // 0x3009 and starts the code again at 80. Above 3000000 the code stays 211 and the reported gain
  // is clamped to 3000000, while 500 and -1 clamp up to code 0 and report 1000.
  Stream s(14, 201);
  ASSERT_EQ(s.Init(MakeParams(15, 1920, 1080, 2, kBayer8)), 0);
  struct Case {
    int gain;
    uint16_t code;
    bool high;
    int reported;
  } cases[] = {{2000, 20, false, 2000},       {31622, 99, false, 31622},  {31623, 80, true, 31623},
               {3000000, 211, true, 3000000}, {9000000, 211, true, 3000000},
               {500, 0, false, 1000},         {-1, 0, false, 1000}};
  for (const Case& c : cases) {
    ASSERT_EQ(s.driver->SetAnalogGain(c.gain), 0);
    EXPECT_EQ(s.device.SensorRegister(0x3014), c.code) << c.gain;
    // The high-gain bit shares 0x3009 with the frame-rate select in the low four bits, so each
    // gain write must keep those bits at the 1 that speed 2 left there.
    EXPECT_EQ((s.device.SensorRegister(0x3009) & 0x10) != 0, c.high) << c.gain;
    EXPECT_EQ(s.device.SensorRegister(0x3009) & 0x0F, 1) << "frame-rate select kept";
    int g = 0;
    s.driver->GetAnalogGain(&g);
    EXPECT_EQ(g, c.reported);
  }
}

TEST(Imx290, BlackLevelOnlyOnTheLongExposureCodes) {
  // No InitSensor runs: codes 13 and 36 write 0x300A once, 14 and 37 write nothing, yet all four
  // report 0xF0, the low byte of 0x1F0.
  for (auto [code, written] : {std::pair{13, true}, std::pair{36, true}, std::pair{14, false}, std::pair{37, false}}) {
    qzt::RecordingDevice device(102, code);
    CIMX290 driver(code, &device);
    EXPECT_EQ(driver.SetBlackLevel(0x1F0), 0);
    EXPECT_EQ(device.CountOf("WriteSensorReg") == 1, written) << code;
    if (written) {
      EXPECT_EQ(device.SensorRegister(0x300A), 0xF0);
    }
    int level = 0;
    driver.GetBlackLevel(&level);
    EXPECT_EQ(level, 0xF0);
  }
}

// ---------------------------------------------------------------- window offset

TEST(Imx290, WindowOffsetKeepsTheStreamTiming) {
  // Model 4 at speed 2 runs 640 x 480 with the frame scaled from 563 to 734 lines.
  Stream s(14, 4);
  ASSERT_EQ(s.Init(MakeParams(255, 640, 480, 2, kBayer8, 0, 0, 2)), 0);
  double before = 0;
  s.driver->GetFramePeriod(&before);
  const uint32_t frame = 734;
  // 101 and 33 are written as 100 and 32. The data format is switched twice around the move, first
  // with 0x140 in the 0x1C0 field and then back to streaming, and the frame period read before and
  // after must match.
  ASSERT_EQ(s.driver->SetRoiOffset(101, 33), 0);
  EXPECT_EQ(s.Reg16(0x3040), 100u);
  EXPECT_EQ(s.Reg16(0x303C), 32u);
  const auto words = s11t::CallsNamed(s.device, "SetDataFormat");
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].args[0] & 0x1C0, 0x140);
  EXPECT_EQ(words[1].args[0] & 0x20C0, 0x20C0);  // streaming, with the binning bit
  double after = 0;
  s.driver->GetFramePeriod(&after);
  EXPECT_EQ(before, after);
  // The next exposure is programmed against the frame length the sensor still runs.
  ASSERT_EQ(s.driver->SetExposureLines(100), 0);
  // 734 − 100 = 634: the shutter is taken from the scaled 734-line frame, not from the nominal
  // 563.
  EXPECT_EQ(s.Reg24(0x3020), frame - 100);
  EXPECT_EQ(s.Reg24(0x3018), frame);

  // Full and 720-line readouts have no window to move.
  Stream f(14, 102);
  ASSERT_EQ(f.Init(MakeParams(15, 1920, 1080, 2, kBayer8)), 0);
  ASSERT_EQ(f.driver->SetRoiOffset(11, 11), 0);
  EXPECT_EQ(f.device.HardwareCallCount(), 0u);
  // On the multi-channel models a 1280 x 720 window is a crop, so it moves.
  Stream m(14, 106);
  ASSERT_EQ(m.Init(MakeParams(4, 1280, 720, 2, kBayer8)), 0);
  ASSERT_EQ(m.driver->SetRoiOffset(40, 20), 0);
  EXPECT_EQ(m.Reg16(0x3040), 40u);
}

// ---------------------------------------------------------------- standby, trigger

TEST(Imx290, StandbyTriggerAndSoftTrigger) {
  // On model 105, Img_Enable clears both standby registers, and the only sleep recorded is 50 ms.
  Stream s(14, 105);
  ASSERT_EQ(s.Init(MakeParams(15, 1920, 1080, 2, kBayer8)), 0);
  ASSERT_EQ(s.driver->Img_Enable(), 0);
  EXPECT_EQ(s.device.SensorRegister(0x3000), 0);
  EXPECT_EQ(s.device.SensorRegister(0x3002), 0);
  EXPECT_EQ(s.device.SleepsMs(), (std::vector<uint64_t>{50}));
  s.device.ClearLog();
  // Mode 2 reads the trigger control once before writing it; the timing becomes {10, 65535}, bits
  // 0x108 are set, and the third and fourth arguments become 1.
  ASSERT_EQ(s.driver->SetTriggerMode(2), 0);
  const auto read = s11t::CallsNamed(s.device, "ReadTriggerControl");
  EXPECT_EQ(read.size(), 1u);
  const auto timing = s11t::CallsNamed(s.device, "SetTriggerTiming");
  ASSERT_EQ(timing.size(), 1u);
  EXPECT_EQ(timing[0].args, (std::vector<int64_t>{10, 65535}));
  const auto control = s11t::CallsNamed(s.device, "WriteTriggerControl");
  EXPECT_EQ(control[0].args[0] & 0x108, 0x108);
  EXPECT_EQ(control[0].args[2], 1);
  EXPECT_EQ(control[0].args[3], 1);
  // Model 105 takes its software trigger while the sensor is in standby.
  s.device.ClearLog();
  ASSERT_EQ(s.driver->SoftTrigger(), 0);
  std::vector<std::string> ops;
  for (const auto& c : s.device.Log()) {
    if (c.op == "FireSoftTrigger" || c.op == "SetDataFormat") ops.push_back(c.op);
  }
  // SoftTrigger wraps FireSoftTrigger between two data-format writes.
  EXPECT_EQ(ops, (std::vector<std::string>{"SetDataFormat", "FireSoftTrigger", "SetDataFormat"}));
  // A failing fire returns -38 to the caller.
  s.device.FailOn("FireSoftTrigger", -1, -38);
  EXPECT_EQ(s.driver->SoftTrigger(), -38);

  // Model 100 with code 14 is unsupported: the trigger and frame-speed requests either return
  // CAMERA_STATUS_UNSUPPORTED or succeed as no-ops, and none of them reaches the hardware.
  qzt::RecordingDevice other(100, 14);
  CIMX290 off(14, &other);
  EXPECT_EQ(off.SoftTrigger(), CAMERA_STATUS_UNSUPPORTED);
  EXPECT_EQ(off.SetTriggerMode(1), 0);
  EXPECT_EQ(off.Img_Disable(), 0);
  EXPECT_EQ(off.SetFrameSpeed(1), CAMERA_STATUS_UNSUPPORTED);
  EXPECT_EQ(other.HardwareCallCount(), 0u);
}

// Identity, capability and defaults per model: FactoryAllCodes.DriverIdentityCapabilityAndDefaultsByModel.

}  // namespace
