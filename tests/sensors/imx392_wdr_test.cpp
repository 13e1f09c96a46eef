// IMX392 and IMX290 WDR drivers on the recording fake device.
#include <gtest/gtest.h>

#include "camera/status_codes.h"
#include "sensors/imx392_wdr.h"
#include "tests/sensors/sensor_init_checks.h"

namespace {

using s11t::MakeParams;
using s11t::Stream;

// Runs CIMX392 (code 55 colour, 56 mono) and CIMX290_WDR (code 50) against qzt::RecordingDevice
// fakes. Stream pairs a device with a driver, and Init runs InitSensor. Reg16 and Reg20 read 16-
// and 20-bit values from consecutive sensor registers. IMX392 keeps frame length in 0x3010, line
// length in 0x3014, and the shutter in 0x308D as frame − exposure lines. In trigger mode the
// exposure goes to SetTriggerTiming in microseconds. The WDR driver sends exposure to its
// processing stage as step codes in 0x803C.
constexpr uint32_t kBayer8 = 0x01080008;
constexpr uint32_t kBayer12 = 0x01100010;
constexpr uint32_t kMono8 = 0x01080000;


// ---------------------------------------------------------------- InitSensor contract

TEST(Imx392Wdr, InitSensorContractOnEverySupportedModel) {
  // FPGA writes, the window and frame-length lists and model 9's clock call vary with the
  // parameters, so the contract comparison skips them.
  const s11t::UncheckedStep imx392Unchecked = [](const auto& calls, size_t i) {
    const int64_t list = s11t::ListFirstAddress(calls, i);
    const bool model9Clock = calls[i].op == "SetSensorClock" && calls[i].args[0] == 1;
    return list == 0x3300 || list == 0x3010 || calls[i].op == "WriteFpgaReg" || model9Clock;
  };
  const s11t::StandbyCheck imx392Standby = [](const qzt::RecordingDevice& device) {
    EXPECT_EQ(device.SensorRegister(0x3000), 1);
    s11t::ExpectInitDataFormat(device);
  };
  // n alternates two parameter sets over the eight code/model pairs. One is a 320x240 8-bit window
  // at 1601,33 with channel mask 0x1. The other is the full 1920x1200 preset with mask 0xB, 12-bit
  // for code 55 and mono for 56.
  size_t n = 0;
  for (SensorTypeCode code : {55, 56}) {
    for (DeviceModelCode model : {100, 106, 9, 201}) {
      const auto p = n++ % 2 ? MakeParams(21, 1920, 1200, 2, code == 55 ? kBayer12 : kMono8, 0, 0, 0, 0xB)
                             : MakeParams(255, 320, 240, 0, kBayer8, 1601, 33, 0, 0x1);
      s11t::CheckInitContract({code, model, p, "code " + std::to_string(code) + " model " + std::to_string(model)},
                              imx392Unchecked, imx392Standby);
    }
  }
  // Code 55 is refused on model 110.
  s11t::CheckUnsupportedModel(55, 110, MakeParams(21, 1920, 1200, 2, kBayer8));

  // The processing stage's set-up writes are acknowledged one by one and not checked.
  const s11t::UncheckedStep wdrUnchecked = [](const auto& calls, size_t i) { return calls[i].op == "WriteSensorReg"; };
  s11t::CheckInitContract({50, 201, MakeParams(15, 1920, 1080, 2, kBayer8), "WDR"}, wdrUnchecked,
                          s11t::ExpectInitDataFormat);
  // The WDR driver is refused on models 100 and 0.
  s11t::CheckUnsupportedModel(50, 100, MakeParams(15, 1920, 1080, 2, kBayer8));
  s11t::CheckUnsupportedModel(50, 0, MakeParams(15, 1920, 1080, 2, kBayer8));
}

// ---------------------------------------------------------------- IMX392 timing

TEST(Imx392Wdr, ChannelsClockAndFrameSpeed) {
  Stream s(55, 106);
  // Mask 0x15 reaches FPGA register 40 as its low four bits, 5, which is two channels, so the
  // image is 2 × 1920 = 3840 wide. The line is 994 clocks and the frame 1244 lines.
  SensorInitParams p = MakeParams(21, 1920, 1200, 2, kBayer8, 0, 0, 0, 0x15);
  ASSERT_EQ(s.driver->InitSensor(&p), 0);
  EXPECT_EQ(s11t::CallsNamed(s.device, "WriteFpgaReg")[0].args, (std::vector<int64_t>{40, 5}));
  EXPECT_EQ(s11t::CallsNamed(s.device, "SetSensorClock")[0].args, (std::vector<int64_t>{27, 1, 1, 1, 10, 13, 13, 8}));
  EXPECT_EQ(s.Reg16(0x3014), 994u);
  EXPECT_EQ(s.Reg20(0x3010), 1244u);
  EXPECT_EQ(s11t::CallsNamed(s.device, "SetImageGeometry")[0].args,
            (std::vector<int64_t>{8, 19, 3840, 1200, 1920, 1200, 8}));
  FrameHead head{};
  s.driver->GetFrameInfo(&head);
  EXPECT_EQ(head.mWidth, 3840);

  // One 8-bit channel: 7272.7 ns lines; each frame-speed call scales the length in force.
  Stream t(55, 106);
  ASSERT_EQ(t.Init(MakeParams(21, 1920, 1200, 2, kBayer8)), 0);
  double us = 0;
  t.driver->GetFramePeriod(&us);
  // 1244 lines × 7.2727 us = 9.047 ms. GetLinePeriod reports whole nanoseconds, so 7272.7 becomes
  // 7272.
  EXPECT_NEAR(us / 1000.0, 9.047, 0.001);
  int ns = 0;
  t.driver->GetLinePeriod(&ns);
  EXPECT_EQ(ns, 7272);
  ASSERT_EQ(t.driver->SetFrameSpeed(0), 0);
  // 3732 = 3 × 1244, and the second call gives 11196 = 3 × 3732.
  EXPECT_EQ(t.Reg20(0x3010), 3732u);
  ASSERT_EQ(t.driver->SetFrameSpeed(0), 0);
  EXPECT_EQ(t.Reg20(0x3010), 11196u);
  SensorCapability cap{};
  t.driver->GetSensorCapability(&cap);
  EXPECT_NEAR(cap.mExposureLinesMax, 412500, 1);  // the lines of 3 s
  EXPECT_EQ(t.driver->SetFrameSpeed(3), CAMERA_STATUS_BAD_ARGUMENT);

  Stream slow(55, 106);
  // Speed 0 at init gives the 3732-line frame: 3732 × 7.2727 us = 27.14 ms.
  ASSERT_EQ(slow.Init(MakeParams(21, 1920, 1200, 0, kBayer8)), 0);
  slow.driver->GetFramePeriod(&us);
  EXPECT_NEAR(us / 1000.0, 27.14, 0.01);
}

// Every model has line and frame lengths, so continuous exposure works on each, in
// both depths, and the trigger modes still count microseconds.
TEST(Imx392Wdr, EveryModelHasLineAndFrameLengthsForContinuousExposure) {
  struct Case {
    DeviceModelCode model;
    uint32_t media;
    uint32_t line;           // clocks
    // Line length in pixel clocks; the line time is clocks over the clock rate in MHz, e.g. 600 /
    // 37.125 = 16.16 us.
    double pixelClockMhz;
  } cases[] = {
      {100, kMono8, 540, 74.25},  {100, kBayer12, 994, 74.25}, {201, kMono8, 600, 37.125},
      {201, kBayer12, 1200, 37.125}, {9, kMono8, 600, 37.125}, {9, kBayer12, 1200, 37.125},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("model " + std::to_string(c.model) + " media " + std::to_string(c.media));
    Stream s(c.media == kMono8 ? 56 : 55, c.model);
    ASSERT_EQ(s.Init(MakeParams(21, 1920, 1200, 2, c.media)), 0);
    EXPECT_EQ(s.Reg20(0x3010), 1244u);
    EXPECT_EQ(s.Reg16(0x3014), c.line);
    const double lineUs = c.line / c.pixelClockMhz;
    double us = 0;
    s.driver->GetFramePeriod(&us);
    EXPECT_NEAR(us, 1244 * lineUs, 0.01);
    ASSERT_EQ(s.driver->SetFrameSpeed(1), 0);
    // Speed 1 doubles the 1244-line frame to 2488 lines.
    EXPECT_EQ(s.Reg20(0x3010), 2488u);
    SensorCapability cap{};
    s.driver->GetSensorCapability(&cap);
    // The exposure limit is 3 s worth of lines on every model.
    EXPECT_NEAR(cap.mExposureLinesMax, 3000000.0 / lineUs, 1);

    // 1 ms after the fixed overhead, to the nearest line.
    ASSERT_EQ(s.driver->SetExposureTime(1014.0), 0);
    // SetExposureTime takes off a 14 us overhead and rounds to the nearest line; the shutter is
    // frame − lines.
    const uint32_t lines = static_cast<uint32_t>(1000.0 / lineUs + 0.5);
    EXPECT_EQ(s.Reg20(0x308D), 2488u - lines);
    double exposure = 0;
    s.driver->GetExposureTime(&exposure);
    EXPECT_NEAR(exposure, 1000.0, lineUs);
    ASSERT_EQ(s.driver->SetExposureLines(100), 0);
    EXPECT_EQ(s.Reg20(0x308D), 2388u);

    ASSERT_EQ(s.driver->SetTriggerMode(1), 0);
    EXPECT_EQ(s.driver->SetExposureTime(100014.0), 0);
    // 100000 us after the overhead is sent as 0x86A0 = 34464 plus 1 × 65536.
    EXPECT_EQ(s11t::CallsNamed(s.device, "SetTriggerTiming").back().args, (std::vector<int64_t>{0x86A0, 1}));
  }
}

// ---------------------------------------------------------------- IMX392 exposure

TEST(Imx392Wdr, TriggerAndContinuousExposure) {
  Stream s(55, 106);
  ASSERT_EQ(s.Init(MakeParams(21, 1920, 1200, 2, kBayer8)), 0);
  // Continuous: 10 us is less than the overhead, one line.
  ASSERT_EQ(s.driver->SetExposureTime(10.0), 0);
  // One line of exposure leaves 1244 − 1 = 1243.
  EXPECT_EQ(s.Reg20(0x308D), 1243u);
  // The frame stretches one line past the margin.
  ASSERT_EQ(s.driver->SetExposureLines(1236), 0);
  // 1236 lines leave the minimum shutter of 8 in a 1244-line frame. At 1237 the frame becomes
  // lines + 8 = 1245, and requests past 20 bits cap it at 0xFFFFF.
  EXPECT_EQ(s.Reg20(0x308D), 8u);
  EXPECT_EQ(s.Reg20(0x3010), 1244u);
  ASSERT_EQ(s.driver->SetExposureLines(1237), 0);
  EXPECT_EQ(s.Reg20(0x3010), 1245u);
  ASSERT_EQ(s.driver->SetExposureLines(0x100000), 0);
  EXPECT_EQ(s.Reg20(0x3010), 0xFFFFFu);

  ASSERT_EQ(s.driver->SetTriggerMode(1), 0);
  s.device.ClearLog();
  // Trigger exposures are at least 15 us: 10 us is stored as 15 and sent as 15 − 14 = 1. 100014 us
  // is kept as given.
  struct Case {
    double us;
    double stored;
    std::vector<int64_t> timing;
  } cases[] = {{10.0, 15.0, {1, 0}}, {100014.0, 100014.0, {0x86A0, 1}}};
  for (const Case& c : cases) {
    ASSERT_EQ(s.driver->SetExposureTime(c.us), 0);
    EXPECT_EQ(s11t::CallsNamed(s.device, "SetTriggerTiming").back().args, c.timing);
    double stored = 0;
    s.driver->GetExposureTime(&stored);
    EXPECT_EQ(stored, c.stored);
  }
  double line = 0;
  s.driver->GetLineTime(&line);
  // In trigger mode the line time reads 1.0, so exposure counts in microseconds; continuous mode
  // brings back 540 / 74.25 us.
  EXPECT_EQ(line, 1.0);
  ASSERT_EQ(s.driver->SetTriggerMode(0), 0);
  s.driver->GetLineTime(&line);
  EXPECT_NEAR(line, 540 / 74.25, 1e-9);
}

TEST(Imx392Wdr, TriggerModeSequenceAndLimits) {
  Stream s(55, 201);
  ASSERT_EQ(s.Init(MakeParams(21, 1920, 1200, 2, kBayer8)), 0);
  // Mode 2 sets the control flags and both sensor trigger registers but programs no trigger timing
  // until an exposure is set.
  ASSERT_EQ(s.driver->SetTriggerMode(2), 0);
  const auto control = s11t::CallsNamed(s.device, "WriteTriggerControl");
  ASSERT_EQ(control.size(), 1u);
  EXPECT_EQ(control[0].args[0] & 0x108, 0x108);
  EXPECT_EQ(control[0].args[2], 1);
  EXPECT_EQ(control[0].args[3], 1);
  EXPECT_EQ(s.device.SensorRegister(0x30AE), 1);
  EXPECT_EQ(s.device.SensorRegister(0x300B), 1);
  EXPECT_EQ(s.device.CountOf("SetTriggerTiming"), 0u);
  SensorCapability cap{};
  s.driver->GetSensorCapability(&cap);
  // With the 1.0 line time of trigger mode, the exposure limits are 15 and 1000000.
  EXPECT_EQ(cap.mExposureLinesMin, 15u);
  EXPECT_EQ(cap.mExposureLinesMax, 1000000u);

  // A failing sensor write leaves the exposure in lines.
  Stream f(55, 106);
  ASSERT_EQ(f.Init(MakeParams(21, 1920, 1200, 2, kBayer8)), 0);
  f.device.FailOn("WriteSensorReg", 0x300B, -38);
  // The failure's status is returned, and the driver stays in continuous timing.
  EXPECT_EQ(f.driver->SetTriggerMode(1), -38);
  double line = 0;
  f.driver->GetLineTime(&line);
  EXPECT_NE(line, 1.0);

  // Off its models only the sensor part runs.
  qzt::RecordingDevice other(110, 55);
  // Model 110 is outside the driver's models: SetTriggerMode writes only the sensor register, and
  // SoftTrigger returns 0 without firing.
  CIMX392 off(55, &other);
  EXPECT_EQ(off.SetTriggerMode(1), 0);
  EXPECT_EQ(other.CountOf("ReadTriggerControl"), 0u);
  EXPECT_EQ(other.SensorRegister(0x30AE), 1);
  EXPECT_EQ(off.SoftTrigger(), 0);
  EXPECT_EQ(other.CountOf("FireSoftTrigger"), 0u);
}

TEST(Imx392Wdr, NarrowWindowAndOffset) {
  Stream s(55, 106);
  ASSERT_EQ(s.Init(MakeParams(255, 320, 240, 2, kBayer8, 1601, 33)), 0);
  // A 320x240 request at 1601,33 ends with x start 1420 and width 516, which end together at 1936.
  EXPECT_EQ(s.device.SensorRegister(0x3300), 3);
  EXPECT_EQ(s.Reg16(0x3314) & 0x7FF, 516u);
  EXPECT_EQ(s.Reg16(0x3310) & 0x7FF, 1420u);
  EXPECT_EQ(s.Reg16(0x3312) & 0x7FF, 32u);
  EXPECT_EQ(s.Reg16(0x3316) & 0x7FF, 240u);

  // SetRoiOffset writes the x and y start bytes between 0x3008 = 1 and 0x3008 = 0.
  ASSERT_EQ(s.driver->SetRoiOffset(101, 33), 0);
  EXPECT_EQ(s11t::SensorWrites(s.device),
            (std::vector<std::pair<int64_t, int64_t>>{
                {0x3008, 1}, {0x3310, 101}, {0x3311, 0}, {0x3312, 33}, {0x3313, 0}, {0x3008, 0}}));
}

TEST(Imx392Wdr, GainStandbyAndDefaults) {
  Stream s(55, 100);
  ASSERT_EQ(s.Init(MakeParams(21, 1920, 1200, 2, kBayer12)), 0);
  // Codes in 0x3204 fit 20·log10(gain/1000)/0.1 rounded down: 2000 → 60 and 30000 → 295. 90000
  // clamps to 30000, and 200 gives 0.
  for (auto [gain, code] : {std::pair{30000, 295}, std::pair{90000, 295}, std::pair{200, 0}, std::pair{2000, 60}}) {
    ASSERT_EQ(s.driver->SetAnalogGain(gain), 0);
    EXPECT_EQ(s.Reg16(0x3204), static_cast<uint32_t>(code)) << gain;
  }
  s.device.ClearLog();
  ASSERT_EQ(s.driver->Img_Enable(), 0);
  ASSERT_EQ(s.driver->Img_Disable(), 0);
  const auto words = s11t::CallsNamed(s.device, "SetDataFormat");
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].args[0], 0x20 | 4 | 0xC0);
  EXPECT_EQ(words[1].args[0], 0x20 | 4 | 0x140);
  // The standby round trip sleeps 1 ms and then 10 ms.
  EXPECT_EQ(s.device.SleepsMs(), (std::vector<uint64_t>{1, 10}));
  EXPECT_EQ(s.device.SensorRegister(0x300A), 1);

  // Media types depend on code and model: model 9 colour gets two types, model 201 mono two, model
  // 110 mono one. The resolution mask is bit 21, the entry the full preset uses.
  struct Case {
    SensorTypeCode code;
    DeviceModelCode model;
    std::vector<uint32_t> media;
  } cases[] = {{55, 9, {kBayer8, kBayer12}}, {56, 201, {kMono8, 0x01100005}}, {56, 110, {kMono8}}};
  for (const Case& c : cases) {
    qzt::RecordingDevice device(c.model, c.code);
    CIMX392 driver(c.code, &device);
    SensorDefaults d;
    driver.GetDefaults(&d);
    EXPECT_EQ(d.mMediaTypes, c.media);
    EXPECT_EQ(d.mResolutionMask, 0x200000u);
    EXPECT_EQ(d.mImageDefault232, 60);
    EXPECT_EQ(d.mMono, c.code == 56 ? 1 : 0);
    // PixelFormat is the first listed media type.
    EXPECT_EQ(driver.PixelFormat(), c.media.front());
    SensorInfo info{};
    driver.GetSensorInfo(&info);
    EXPECT_STREQ(info.mName, "IMX392");
    EXPECT_STREQ(info.mDescription, "CMOS_2.3M");
  }
}

// ---------------------------------------------------------------- IMX290 WDR

TEST(Imx392Wdr, WdrShutterStepsAndModes) {
  Stream s(50, 201);
  ASSERT_EQ(s.Init(MakeParams(15, 1920, 1080, 0, kBayer8)), 0);
  int speed = 0;
  s.driver->GetFrameSpeed(&speed);
  EXPECT_EQ(speed, 2);  // the stage keeps its own speed
  double line = 0;
  s.driver->GetLineTime(&line);
  // The WDR driver counts exposure in 20 us lines whatever speed it was given.
  EXPECT_EQ(line, 20.0);
  // 0x803C steps down from 0x4A at 0 lines to 0x41 at 1000, then rises to 0x4B and 0x4C at 3999
  // and 4000. GetExposureTime returns lines × 20 us whatever the step.
  struct Case {
    uint32_t lines;
    uint16_t step;
  } cases[] = {{0, 0x4A}, {1, 0x49}, {4, 0x49}, {49, 0x46}, {50, 0x45}, {999, 0x42}, {1000, 0x41}, {3999, 0x4B}, {4000, 0x4C}};
  for (const Case& c : cases) {
    ASSERT_EQ(s.driver->SetExposureLines(c.lines), 0);
    EXPECT_EQ(s.device.SensorRegister(0x803C), c.step) << c.lines;
    double us = 0;
    s.driver->GetExposureTime(&us);
    EXPECT_EQ(us, c.lines * 20.0);
  }
  ASSERT_EQ(s.driver->SetExposureTime(1000.0), 0);  // 50 lines
  EXPECT_EQ(s.device.SensorRegister(0x803C), 0x45);

  s.device.ClearLog();
  // SetWdr(1) writes three stage registers in that order and then waits 100 ms.
  ASSERT_EQ(s.driver->SetWdr(1), 0);
  EXPECT_EQ(s11t::SensorWrites(s.device),
            (std::vector<std::pair<int64_t, int64_t>>{{0x8168, 3}, {0x8090, 48}, {0x808E, 64}}));
  EXPECT_EQ(s.device.SleepsMs(), (std::vector<uint64_t>{100}));
  int mode = 0;
  ASSERT_EQ(s.driver->GetWdr(&mode), 0);
  EXPECT_EQ(mode, 1);
  // GetWdr refuses a null output pointer.
  EXPECT_EQ(s.driver->GetWdr(nullptr), CAMERA_STATUS_BAD_ARGUMENT);
  s.device.ClearLog();
  ASSERT_EQ(s.driver->SetExposureLines(10), 0);  // the stage runs the shutter in WDR mode
  EXPECT_EQ(s.device.HardwareCallCount(), 0u);
  ASSERT_EQ(s.driver->SetWdr(0), 0);
  ASSERT_EQ(s.driver->SetWdrParam(70), 0);
  EXPECT_EQ(s.device.SensorRegister(0x803F), 70);

  // Gain is clamped to 1000–30000.
  ASSERT_EQ(s.driver->SetAnalogGain(50000), 0);
  int gain = 0;
  s.driver->GetAnalogGain(&gain);
  EXPECT_EQ(gain, 30000);
  ASSERT_EQ(s.driver->SetAnalogGain(10), 0);
  s.driver->GetAnalogGain(&gain);
  EXPECT_EQ(gain, 1000);
}

TEST(Imx392Wdr, WdrStandbyTriggerAndDefaults) {
  Stream s(50, 201);
  ASSERT_EQ(s.Init(MakeParams(15, 1920, 1080, 2, kBayer8)), 0);
  ASSERT_EQ(s.driver->Img_Enable(), 0);
  ASSERT_EQ(s.driver->Img_Disable(), 0);
  const auto words = s11t::CallsNamed(s.device, "SetDataFormat");
  EXPECT_EQ(words[0].args[0], 0xC4);
  EXPECT_EQ(words[1].args[0], 0x140);
  s.device.ClearLog();
  ASSERT_EQ(s.driver->SetTriggerMode(1), 0);
  EXPECT_EQ(s11t::CallsNamed(s.device, "SetTriggerTiming")[0].args, (std::vector<int64_t>{10, 65535}));
  EXPECT_EQ(s.driver->SoftTrigger(), 0);
  FrameHead head{};
  ASSERT_EQ(s.driver->GetFrameInfo(&head), 0);
  // An 8-bit frame is one byte per pixel, 1920 × 1080 bytes.
  EXPECT_EQ(head.mDataBytes, 1920 * 1080);
  SensorDefaults d;
  s.driver->GetDefaults(&d);
  EXPECT_EQ(d.mWdrFlag, 1);
  EXPECT_EQ(d.mAeInSensor, 1);
  EXPECT_EQ(d.mImageDefault20, 39);
  EXPECT_EQ(d.mResolutionMask, 0x8000u);
  EXPECT_EQ(d.mMediaTypes, (std::vector<uint32_t>{kBayer8}));
  SensorInfo info{};
  s.driver->GetSensorInfo(&info);
  EXPECT_STREQ(info.mName, "IMX290C WDR");

  // On model 102 the WDR driver makes no hardware call: SoftTrigger is unsupported, while
  // SetTriggerMode and Img_Enable return 0.
  qzt::RecordingDevice other(102, 50);
  CIMX290_WDR off(50, &other);
  EXPECT_EQ(off.SoftTrigger(), CAMERA_STATUS_UNSUPPORTED);
  EXPECT_EQ(off.SetTriggerMode(1), 0);
  EXPECT_EQ(off.Img_Enable(), 0);
  EXPECT_EQ(other.HardwareCallCount(), 0u);
}

}  // namespace
