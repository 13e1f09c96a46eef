// IMX487 driver on the recording fake device.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "camera/status_codes.h"
#include "sensors/imx487.h"
#include "tests/sensors/sensor_init_checks.h"

namespace {

using s11t::CallsNamed;
using s11t::ListOf;
using s11t::MakeParams;

constexpr uint32_t kMono8 = 0x01080000;
constexpr uint32_t kMono12 = 0x01100005;

SensorInitParams Full(uint32_t type = kMono12, int speed = 2) { return MakeParams(34, 2848, 2848, speed, type); }

SensorInitParams Binning(uint32_t type = kMono12) {
  SensorInitParams p = MakeParams(35, 1424, 1424, 2, type);
  p.mResolution.mSensorWidth = 2848;
  p.mResolution.mSensorHeight = 2848;
  p.mResolution.mDecimation2 = 1;
  return p;
}

// Every IMX487 camera has sensor code 58.
struct Rig : s11t::Rig<CIMX487> {
  Rig(DeviceModelCode model, const SensorInitParams& p) : s11t::Rig<CIMX487>(58, model, p) {}
};

// A fresh InitSensor's calls (not cleared).
std::vector<qzt::DeviceCall> InitCalls(DeviceModelCode model, const SensorInitParams& params) {
  // A fresh recording device keeps every call InitSensor makes, so callers can find the first
  // SetDataFormat and SetImageGeometry words sent during init.
  qzt::RecordingDevice device(model, 58);
  CIMX487 driver(58, &device);
  // InitSensor takes a non-const pointer, so it works on a copy and the caller's params stay as
  // they were.
  SensorInitParams p = params;
  EXPECT_EQ(driver.InitSensor(&p), 0);
  return device.Log();
}

// Returns the arguments of the n-th call (counting from 0) whose op matches, or an empty vector
// when fewer than n+1 such calls exist. For example, n = 1 skips the first match and returns the
// second.
std::vector<int64_t> Args(const std::vector<qzt::DeviceCall>& calls, const std::string& op, size_t n = 0) {
  size_t seen = 0;
  for (const auto& c : calls) {
    // The post-increment compares the count before this match, so the n-th match returns and
    // earlier ones only advance the counter.
    if (c.op == op && seen++ == n) return c.args;
  }
  return {};
}

TEST(Imx487, InitSensorContractOnEverySupportedModel) {
  // Marks the init steps the contract check should not require a checked result for: the single
  // 0x303C write, and the register lists that start at 0x30D0 with 13 entries or at 0x30D4 with 5
  // entries.
  const s11t::UncheckedStep unchecked = [](const auto& calls, size_t i) {
    const auto& c = calls[i];
    if (c.op == "WriteSensorReg" && c.args[0] == 0x303C) return true;  // readout mode
    // ListOf gives the first address and entry count of the register list at call i.
    const auto [first, count] = ListOf(calls, i);
    return (first == 0x30D0 && count == 13) || (first == 0x30D4 && count == 5);  // window, frame speed
  };
  // After init the sensor must have its init data format and register 0x3000 left at 1.
  const s11t::StandbyCheck standby = [](const qzt::RecordingDevice& d) {
    s11t::ExpectInitDataFormat(d);
    EXPECT_EQ(d.SensorRegister(0x3000), 1);
  };
  for (DeviceModelCode model : {100, 110, 201, 205}) {
    for (const auto& p : {Full(), Binning(kMono8), MakeParams(255, 1024, 1024, 1, kMono8, 100, 200)}) {
      s11t::CheckInitContract({58, model, p, "model " + std::to_string(model)}, unchecked, standby);
    }
  }
  // Model 111 sits between supported codes and must be rejected.
  s11t::CheckUnsupportedModel(58, 111, Full());
}

TEST(Imx487, FormatWordsAndTimingModes) {
  struct Case {
    DeviceModelCode model;
    SensorInitParams params;
    int64_t initWord;
    uint32_t hmax;
    std::vector<std::pair<uint16_t, uint16_t>> registers;
    // An fps of 0 skips the frame-rate check below.
    double fps;
  } cases[] = {
      {201, Full(kMono12), 0x64, 1024,
       {{0x30DC, 0x02}, {0x3226, 0x08}, {0x3227, 0xD1}, {0x30E2, 0x04}, {0x30E3, 0x14}, {0x30E5, 0x04},
        {0x30E6, 0x08}, {0x303C, 0x02}, {0x3104, 0x00}},
       24.07},
      {100, Full(kMono8), 0x42, 648,
       {{0x30DC, 0x00}, {0x3200, 0x24}, {0x4460, 0x6C}, {0x30E2, 0x08}, {0x30E3, 0x24}, {0x30E5, 0x04},
        {0x30E6, 0x10}, {0x3444, 0x01}},
       38.04},
      {205, Binning(kMono12), 0x64, 1230,
       {{0x303C, 0x12}, {0x30D0, 0x94}, {0x30D1, 0x05}, {0x3104, 0x03}, {0x30E2, 0x08}, {0x30E3, 0x28},
        {0x30E5, 0x08}, {0x30E6, 0x10}},
       0},
      {110, Full(kMono12), 0x60, 1296, {{0x30DC, 0x01}, {0x3227, 0xA0}, {0x30E3, 0x0C}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    Rig r(c.model, c.params);
    ASSERT_EQ(r.initResult, 0);
    for (const auto& [reg, value] : c.registers) EXPECT_EQ(r.device.SensorRegister(reg), value) << std::hex << reg;
    // Reg2 reads the register pair at 0x30D8 as one value, the expected hmax.
    EXPECT_EQ(r.Reg2(0x30D8), c.hmax);
    const auto calls = InitCalls(c.model, c.params);
    EXPECT_EQ(Args(calls, "SetDataFormat")[0], c.initWord);
    if (c.fps > 0) {
      double frame = 0;
      r.driver.GetFramePeriod(&frame);
      // GetFramePeriod is taken in microseconds here, so 24.07 fps means a period of about 41545.5
      // us.
      EXPECT_NEAR(1e6 / frame, c.fps, 0.01);
    }
  }
  Rig r(100, Full(kMono8));
  ASSERT_EQ(r.driver.Img_Enable(), 0);
  // The enable word 0xc2 is the Mono8 init word 0x42 with bit 0x80 added, sent only after 0x3000
  // and 0x3010 are cleared with their waits.
  EXPECT_EQ(r.device.LogLines(), (std::vector<std::string>{"WriteSensorReg(0x3000, 0x0)", "Sleep(0x1)",
                                                           "WriteSensorReg(0x3010, 0x0)", "Sleep(0xa)",
                                                           "SetDataFormat(0xc2)"}));
}

TEST(Imx487, WindowsAndFrameOrigins) {
  struct Case {
    SensorInitParams params;
    uint32_t frameLines;
    std::vector<int64_t> origin;
  } cases[] = {
      {Full(kMono12, 0), 9036, {8, 68}},
      {Binning(), 3012, {0, 36}},
      {MakeParams(255, 1024, 1024, 2, kMono8, 64, 32), 1228, {0, 68}},
      {MakeParams(255, 1024, 1024, 1, kMono8, 64, 32), 1228 * 2, {0, 68}},
  };
  for (const Case& c : cases) {
    Rig r(201, c.params);
    ASSERT_EQ(r.initResult, 0);
    EXPECT_NEAR(r.FrameLines(), c.frameLines, 1e-6);
    const auto geometry = Args(InitCalls(201, c.params), "SetImageGeometry");
    // The first two geometry arguments are the frame origin.
    EXPECT_EQ(std::vector<int64_t>(geometry.begin(), geometry.begin() + 2), c.origin);
    // The output size is also handed over as the sensor area.
    EXPECT_EQ(geometry[4], geometry[2]);
  }
  // Window requests keep whole 16-pixel steps.
  Rig r(205, MakeParams(255, 1000, 1000, 2, kMono8, 37, 70));
  ResolutionEntry roi{};
  r.driver.GetRoi(&roi);
  // Offsets 37 and 70 round down to multiples of 16, giving 32 and 64, and the 1000-pixel sizes
  // become 992.
  EXPECT_EQ(roi.mOffsetX, 32);
  EXPECT_EQ(roi.mOffsetY, 64);
  EXPECT_EQ(roi.mWidth, 992);
  EXPECT_EQ(roi.mHeight, 992);
  EXPECT_EQ(r.Reg2(0x3120), 32u);
  EXPECT_EQ(r.Reg2(0x3124), 992u);
  EXPECT_EQ(r.Reg2(0x30D0), 2856u);
  ASSERT_EQ(r.driver.SetRoiOffset(31, 47), 0);
  // SetRoiOffset rounds down the same way: 31 becomes 16 and 47 becomes 32, written at once to
  // 0x3120 and 0x3122.
  EXPECT_EQ(r.Reg2(0x3120), 16u);
  EXPECT_EQ(r.Reg2(0x3122), 32u);
  r.driver.GetRoi(&roi);
  EXPECT_EQ(roi.mOffsetX, 32);  // the moved start is not stored
  // GetRoi reports both further decimation fields and leaves the index alone.
  Rig b(205, Binning());
  // 77 is a marker that shows whether GetRoi writes mIndex.
  roi.mIndex = 77;
  b.driver.GetRoi(&roi);
  EXPECT_EQ(roi.mDecimation2, 1);
  EXPECT_EQ(roi.mIndex, 77);
}

TEST(Imx487, ExposureWithHoldAndStretch) {
  Rig r(201, Full());
  ASSERT_EQ(r.driver.SetExposureLines(2972), 0);
  // A 3012-line frame holds 2972 lines of exposure with the shutter at 40, since 3012 - 2972 = 40.
  EXPECT_EQ(r.Reg3(0x3240), 40u);
  EXPECT_EQ(r.device.LogLines().back(), "WriteSensorReg(0x3034, 0x0)");
  r.device.ClearLog();
  ASSERT_EQ(r.driver.SetExposureLines(2973), 0);
  // One line more stretches the frame to 2973 + 40 = 3013, and the shutter stays at its 40-line
  // minimum.
  EXPECT_EQ(r.Reg3(0x30D4), 3013u);
  EXPECT_EQ(r.Reg3(0x3240), 40u);
  const auto writes = s11t::SensorWrites(r.device);
  // The 8 writes are framed by 0x3034 set to 1 and then cleared.
  EXPECT_EQ(writes.size(), 8u);
  EXPECT_EQ(writes.front(), (std::pair<int64_t, int64_t>{0x3034, 1}));
  EXPECT_EQ(writes.back(), (std::pair<int64_t, int64_t>{0x3034, 0}));
  ASSERT_EQ(r.driver.SetExposureLines(100), 0);
  // Short exposures keep the 3012-line frame, so the shutter is 3012 - 100 = 2912.
  EXPECT_EQ(r.Reg3(0x3240), 2912u);
  EXPECT_EQ(r.Reg3(0x30D4), 3012u);
  ASSERT_EQ(r.driver.SetExposureLines(0xFFFFFFFF), 0);
  // The frame length clamps to 0xFFFFF, so the exposure becomes 0xFFFFF - 40 = 1048535 lines.
  EXPECT_EQ(r.Reg3(0x30D4), 0xFFFFFu);
  FrameHead head{};
  r.driver.GetFrameInfo(&head);
  double line = 0;
  r.driver.GetLineTime(&line);
  EXPECT_NEAR(head.mExposureTimeUs, 1048535 * line, 1e-3);
}

TEST(Imx487, TriggerGainAndDefaults) {
  Rig r(205, Full());
  ASSERT_EQ(r.driver.SetTriggerMode(2), 0);
  EXPECT_EQ(r.device.SensorRegister(0x3400), 0x0A);
  SensorCapability cap{};
  r.driver.GetSensorCapability(&cap);
  EXPECT_EQ(cap.mExposureLinesMin, 15u);
  EXPECT_EQ(cap.mExposureLinesMax, 1000000u);
  EXPECT_EQ(cap.mDecimationModes, 1u);
  EXPECT_EQ(cap.mDecimationModes2, 1u);
  r.device.ClearLog();
  ASSERT_EQ(r.driver.SetTriggerMode(3), 0);
  // Trigger mode 3 on this model touches no hardware.
  EXPECT_EQ(r.device.HardwareCallCount(), 0u);
  ASSERT_EQ(r.driver.SoftTrigger(), 0);
  EXPECT_EQ(r.device.CountOf("FireSoftTrigger"), 1u);
  ASSERT_EQ(r.driver.SetAnalogGain(30000), 0);
  EXPECT_EQ(r.Reg2(0x3514), 295u);

  // Model 0 gives defaults, but frame speed is unsupported and SoftTrigger returns 0 without any
  // hardware call.
  qzt::RecordingDevice device(0, 58);
  CIMX487 driver(58, &device);
  SensorDefaults d;
  driver.GetDefaults(&d);
  // Bits 34 and 35 are the resolution indices used by Full and Binning.
  EXPECT_EQ(d.mResolutionMask, (uint64_t{1} << 34) | (uint64_t{1} << 35));
  EXPECT_EQ(d.mMediaTypes, (std::vector<uint32_t>{kMono8, kMono12}));
  EXPECT_EQ(d.mMono, 1);
  EXPECT_EQ(driver.SetFrameSpeed(2), CAMERA_STATUS_UNSUPPORTED);
  EXPECT_EQ(driver.SoftTrigger(), 0);
  EXPECT_EQ(device.HardwareCallCount(), 0u);
}

}  // namespace
