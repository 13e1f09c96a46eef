// IMX377 and IMX577 drivers on the recording fake device.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "camera/status_codes.h"
#include "sensors/imx377_family.h"
#include "tests/sensors/sensor_init_checks.h"

namespace {

using s11t::CallsNamed;
using s11t::ListOf;
using s11t::Rig;
using s11t::MakeParams;

// Runs CIMX377 (code 70) and CIMX577 (code 74) against qzt::RecordingDevice fakes, mainly on
// models 110 and 205. Rig<T> runs InitSensor on construction. Tests then read sensor registers,
// the first arguments of a recorded call through First, or the frame length through FrameLines.
// IMX377 values are little-endian register pairs (Reg2); IMX577 values are read big-endian
// (Reg2Be). Exposure and speed results are counted against the frame length that InitSensor or
// SetFrameSpeed left in force.
constexpr uint32_t kBayer8 = 0x01080008;
constexpr uint32_t kBayer12 = 0x01100010;

// Resolution entry 24 at 4000x3000; the media type and the speed index can both be chosen.
SensorInitParams Full(uint32_t type = kBayer8, int speed = 2) { return MakeParams(24, 4000, 3000, speed, type); }


TEST(Imx377Family, InitSensorContractOnEverySupportedModel) {
  // Register lists whose contents depend on the chip, window or speed are left out of the
  // comparison, matched by first address and, for IMX377, by entry count.
  const s11t::UncheckedStep unchecked = [](const auto& calls, size_t i) {
    const auto [first, count] = ListOf(calls, i);
    if (first == 0x3004 && count == 49) return true;  // IMX377 bit depth
    if (first == 0x30D5 && count == 14) return true;  // IMX377 window
    if (first == 0x0112 || first == 0x0344) return true;  // IMX577 mode list and window
    return first == 0x30F7 || first == 0x0341;            // frame speed
  };
  for (DeviceModelCode model : {110, 205}) {
    // Each model runs the full preset and a 12-bit 1920x1080 window at 1000,960 under entry 255
    // with speed 1.
    for (const auto& p : {Full(), MakeParams(255, 1920, 1080, 1, kBayer12, 1000, 960)}) {
      s11t::CheckInitContract({70, model, p, "IMX377 model " + std::to_string(model)}, unchecked,
                              [](const qzt::RecordingDevice& d) {
                                s11t::ExpectInitDataFormat(d);
                                EXPECT_EQ(d.SensorRegister(0x3000), 0x16);
                              });
      s11t::CheckInitContract({74, model, p, "IMX577 model " + std::to_string(model)}, unchecked,
                              [](const qzt::RecordingDevice& d) {
                                s11t::ExpectInitDataFormat(d);
                                // IMX577 init leaves 0x0100 unwritten; only Img_Disable later
                                // writes it.
                                EXPECT_FALSE(d.HasSensorRegister(0x0100));
                              });
    }
  }
  // Code 70 is refused on model 201 and code 74 on model 100.
  s11t::CheckUnsupportedModel(70, 201, Full());
  s11t::CheckUnsupportedModel(74, 100, Full());
}

TEST(Imx377Family, Imx377InitOnBothModels) {
  Rig<CIMX377> u(70, 110, Full(kBayer12));
  ASSERT_EQ(u.initResult, 0);
  EXPECT_EQ(u.First("SetDataFormat")[0], 0x64);
  EXPECT_EQ(u.device.SensorRegister(0x3005), 0x07);
  EXPECT_NEAR(u.FrameLines(), 7038, 1e-6);
  ASSERT_EQ(u.driver.Img_Enable(), 0);
  // Enabling streaming adds 0x80 to the init word, from 0x64 to 0xe4.
  EXPECT_EQ(u.device.LogLines().front(), "SetDataFormat(0xe4)");
  EXPECT_EQ(u.device.SensorRegister(0x3000), 0x04);

  Rig<CIMX377> g(70, 205, Full(kBayer8));
  ASSERT_EQ(g.initResult, 0);
  EXPECT_EQ(g.device.SensorRegister(0x3005), 0x01);
  EXPECT_EQ(g.device.SensorRegister(0x3040), 0x00);  // cropping off for the full preset
  EXPECT_EQ(g.First("SetImageGeometry"), (std::vector<int64_t>{75, 24, 4000, 3000, 4000, 3000, 8}));
  EXPECT_EQ(g.device.CountOf("WriteTriggerControl"), 0u);
  // The GigE bandwidth floor in continuous mode, not in trigger mode.
  EXPECT_NEAR(g.FrameLines(), 10240, 1e-6);
  ASSERT_EQ(g.driver.SetTriggerMode(1), 0);
  // Trigger mode drops the floor to 3062 lines and writes that length to 0x30F7; continuous mode
  // brings back 10240.
  EXPECT_NEAR(g.FrameLines(), 3062, 1e-6);
  EXPECT_EQ(g.Reg2(0x30F7), 3062u);
  ASSERT_EQ(g.driver.SetTriggerMode(0), 0);
  EXPECT_NEAR(g.FrameLines(), 10240, 1e-6);
  Rig<CIMX377> g12(70, 205, Full(kBayer12));
  // 12-bit doubles the continuous floor to 20480 lines, and the 12-bit line lasts 10.4167 us.
  EXPECT_NEAR(g12.FrameLines(), 20480, 1e-6);
  double line = 0;
  g12.driver.GetLineTime(&line);
  EXPECT_NEAR(line, 10.4167, 1e-4);

  Rig<CIMX377> speed(70, 110, Full(kBayer8));
  double frame = 0;
  speed.driver.GetFramePeriod(&frame);
  speed.driver.GetLineTime(&line);
  EXPECT_NEAR(line, 11.375, 1e-9);
  // The 8-bit line on model 110 is 11.375 us, so 3519 lines ≈ 40029 us ≈ 24.98 frames per second.
  EXPECT_NEAR(1e6 / frame, 24.98, 0.01);
  ASSERT_EQ(speed.driver.SetFrameSpeed(0), 0);
  // Speed 0 gives 10557 = 3 × 3519 lines.
  EXPECT_NEAR(speed.FrameLines(), 10557, 1e-6);
  ASSERT_EQ(speed.driver.SetFrameSpeed(0), 0);  // starts from the constants again
  EXPECT_NEAR(speed.FrameLines(), 10557, 1e-6);
  EXPECT_EQ(speed.driver.SetFrameSpeed(3), CAMERA_STATUS_BAD_ARGUMENT);
}

TEST(Imx377Family, Imx377WindowExample) {
  // A bare device, so the registers hold only this WriteWindow; a cropped window sets 0x3040 and
  // 0x30D5, which the full preset leaves at 0.
  qzt::RecordingDevice device(110, 70);
  CIMX377 driver(70, &device);
  ASSERT_EQ(driver.WriteWindow(1048, 960, 1920, 1080), 0);
  auto reg2 = [&](uint16_t lo) { return device.SensorRegister(lo) | device.SensorRegister(lo + 1) << 8; };
  EXPECT_EQ(reg2(0x3039), 3024);
  EXPECT_EQ(reg2(0x303E), 1044);
  EXPECT_EQ(reg2(0x30D8), 480);
  EXPECT_EQ(reg2(0x30D6), 750);
  EXPECT_EQ(reg2(0x3131), 1546);
  EXPECT_EQ(reg2(0x312F), 1562);
  EXPECT_EQ(device.SensorRegister(0x3040), 1);
  EXPECT_EQ(device.SensorRegister(0x30D5), 1);
  // A narrow window: at least 240 columns, the end on the 12-column grid.
  ASSERT_EQ(driver.WriteWindow(13, 0, 100, 2000), 0);
  EXPECT_EQ(reg2(0x3039), 312);  // 240 + 56 + 13 = 309, up to 312
  EXPECT_EQ(reg2(0x303E), 12);
  EXPECT_EQ(reg2(0x30D6), 500);
}

TEST(Imx377Family, Imx377ExposureAndGain) {
  Rig<CIMX377> r(70, 110, Full());
  // Frame 3519 lines. A short request gives shutter 3519 − lines (1000 → 2519), with at least 4
  // lines exposed (2 → 3515). Longer requests add whole frames in 0x300D and count the shutter
  // from the stretched length, (frames + 1) × 3519 − lines, e.g. 3515 → 1 frame and 7038 − 3515 =
  // 3523. 0xFFFFFFFF clamps to 0xFFFF frames with shutter 8.
  struct Step {
    uint32_t lines;
    uint32_t frames;
    uint32_t shutter;
  } steps[] = {{3515, 1, 3523}, {2, 0, 3515}, {1000, 0, 2519}, {3519 * 2, 2, 3519}, {0xFFFFFFFF, 0xFFFF, 8}};
  for (const Step& s : steps) {
    ASSERT_EQ(r.driver.SetExposureLines(s.lines), 0);
    EXPECT_EQ(r.Reg2(0x300D), s.frames) << s.lines;
    EXPECT_EQ(r.Reg2(0x300B), s.shutter) << s.lines;
  }
  // Codes fit 2048 − 2048·1000/gain with analog gain capped at 16x: 2000 → 1024, 16000 → 1920.
  // Above that, 0x3011 = 1 takes a factor of 2, so 16001 → 8x → 1792, and 30000 → 15x → 1911, read
  // back as 2 × 2048/137 = 29.897x. Requests clamp to 1000–30000.
  struct Gain {
    int gain;
    uint16_t digital;
    uint16_t code;
    int stored;
  } gains[] = {{1000, 0, 0, 1000},   {2000, 0, 1024, 2000},  {16000, 0, 1920, 16000},
               {16001, 1, 1792, 16000}, {30000, 1, 1911, 29897}, {40000, 1, 1911, 29897}, {900, 0, 0, 1000}};
  for (const Gain& g : gains) {
    ASSERT_EQ(r.driver.SetAnalogGain(g.gain), 0);
    EXPECT_EQ(r.device.SensorRegister(0x3011), g.digital) << g.gain;
    EXPECT_EQ(r.device.SensorRegister(0x3009) | (r.device.SensorRegister(0x300A) << 8), g.code) << g.gain;
    int stored = 0;
    r.driver.GetAnalogGain(&stored);
    EXPECT_EQ(stored, g.stored) << g.gain;
  }
  // A failing low-byte write returns its status, and the gain read back stays the 1000 stored by
  // the previous case.
  r.device.FailOn("WriteSensorReg", 0x3009, -38);
  EXPECT_EQ(r.driver.SetAnalogGain(3000), -38);
  int stored = 0;
  r.driver.GetAnalogGain(&stored);
  EXPECT_EQ(stored, 1000);

  // Before any frame speed there is no frame to count in.
  qzt::RecordingDevice device(110, 70);
  CIMX377 fresh(70, &device);
  EXPECT_EQ(fresh.SetExposureLines(100), CAMERA_STATUS_NOT_INITIALIZED);
}

TEST(Imx377Family, Imx577TimingWindowAndModes) {
  // Line time is clocks over 420 per microsecond: 4512/420 = 10.743 us for 8-bit, so 3102 lines ≈
  // 33.32 ms ≈ 30.01 frames per second. The 12-bit case gives 6728 × 14.819 us ≈ 10.03. The rate
  // check is skipped where fps is 0.
  struct Case {
    DeviceModelCode model;
    SensorInitParams params;
    double lineUs;
    uint32_t frameLines;
    double fps;
  } cases[] = {
      {110, Full(kBayer8), 4512 / 420.0, 3102, 30.01},
      {110, Full(kBayer12), 6224 / 420.0, 6728, 10.03},
      {205, Full(kBayer8), 4512 / 420.0, 9929, 0},
  };
  for (const Case& c : cases) {
    Rig<CIMX577> r(74, c.model, c.params);
    ASSERT_EQ(r.initResult, 0);
    double line = 0, frame = 0;
    r.driver.GetLineTime(&line);
    r.driver.GetFramePeriod(&frame);
    EXPECT_NEAR(line, c.lineUs, 1e-9);
    EXPECT_NEAR(r.FrameLines(), c.frameLines, 1e-6);
    // The frame length is also written to the big-endian pair at 0x0340.
    EXPECT_EQ(r.Reg2Be(0x0340), c.frameLines);
    if (c.fps > 0) {
      EXPECT_NEAR(1e6 / frame, c.fps, 0.01);
    }
  }
  Rig<CIMX577> r(74, 205, Full(kBayer12));
  EXPECT_EQ(r.device.SensorRegister(0x0112), 0x0C);
  EXPECT_EQ(r.device.SensorRegister(0x0113), 0x0C);
  EXPECT_EQ(r.device.SensorRegister(0x3F57), 0xB2);
  // Start 28,20 and end 4029,3019 are inclusive, so the output is 4029 − 28 + 1 = 4002 by 3019 −
  // 20 + 1 = 3000.
  EXPECT_EQ(r.Reg2Be(0x0344), 28u);
  EXPECT_EQ(r.Reg2Be(0x0346), 20u);
  EXPECT_EQ(r.Reg2Be(0x0348), 4029u);
  EXPECT_EQ(r.Reg2Be(0x034A), 3019u);
  EXPECT_EQ(r.Reg2Be(0x034C), 4002u);
  EXPECT_EQ(r.Reg2Be(0x034E), 3000u);
  EXPECT_EQ(r.First("SetImageGeometry")[0], 1);
  Rig<CIMX577> e(74, 110, Full(kBayer8));
  EXPECT_EQ(e.device.SensorRegister(0x0112), 0x0A);
  EXPECT_EQ(e.device.SensorRegister(0x3F4B), 0xBF);
}

TEST(Imx377Family, Imx577ExposureAndGain) {
  Rig<CIMX577> r(74, 110, Full(kBayer8));  // frame 3102 lines
  // Zero lines still write the minimum of 1 to 0x0202.
  ASSERT_EQ(r.driver.SetExposureLines(0), 0);
  EXPECT_EQ(r.Reg2Be(0x0202), 1u);
  r.device.ClearLog();
  // 3082 = 3102 − 20 is the longest exposure that fits the frame; the writes are held between
  // 0x0104 = 1 and 0x0104 = 0.
  ASSERT_EQ(r.driver.SetExposureLines(3082), 0);
  EXPECT_EQ(r.device.LogLines().front(), "WriteSensorReg(0x104, 0x1)");
  EXPECT_EQ(r.device.LogLines().back(), "WriteSensorReg(0x104, 0x0)");
  EXPECT_EQ(r.Reg2Be(0x0340), 3102u);
  // One line more stretches the frame to lines + 20 = 3103.
  ASSERT_EQ(r.driver.SetExposureLines(3083), 0);
  EXPECT_EQ(r.Reg2Be(0x0340), 3103u);
  EXPECT_EQ(r.Reg2Be(0x0202), 3083u);
  EXPECT_EQ(r.device.SensorRegister(0x0104), 0);
  ASSERT_EQ(r.driver.SetExposureLines(100), 0);  // fits: the frame length returns
  EXPECT_EQ(r.Reg2Be(0x0340), 3102u);
  // 100000 lines clamp to a shutter of 65505.
  ASSERT_EQ(r.driver.SetExposureLines(100000), 0);
  EXPECT_EQ(r.Reg2Be(0x0202), 65505u);
  ASSERT_EQ(r.driver.SetExposureTime(0.0), 0);
  EXPECT_EQ(r.Reg2Be(0x0202), 1u);
  double line = 0;
  r.driver.GetLineTime(&line);
  ASSERT_EQ(r.driver.SetExposureTime(10 * line + 0.43 * line), 0);  // 10.001 lines after the offset
  EXPECT_EQ(r.Reg2Be(0x0202), 10u);

  // Analog codes fit 1024 − 1024·1000/gain, and digital gain is in 1/256 steps. 16000 → 960 with
  // 256. 22000 → 977 (21.79x) × 258/256 = 21.957x. 30000 → 978 (22.26x) × 345/256 = 30.0x.
  // Requests clamp to 1000–30000.
  struct Gain {
    int gain;
    uint32_t analog;
    uint32_t digital;
    int stored;
  } gains[] = {{1000, 0, 256, 1000},       {16000, 960, 256, 16000}, {22000, 977, 258, 21957},
               {30000, 978, 345, 30000},   {50000, 978, 345, 30000}, {100, 0, 256, 1000}};
  for (const Gain& g : gains) {
    ASSERT_EQ(r.driver.SetAnalogGain(g.gain), 0);
    EXPECT_EQ(r.Reg2Be(0x0204), g.analog) << g.gain;
    EXPECT_EQ(r.Reg2Be(0x020E), g.digital) << g.gain;
    int stored = 0;
    r.driver.GetAnalogGain(&stored);
    EXPECT_EQ(stored, g.stored) << g.gain;
  }
}

TEST(Imx377Family, TriggerStandbyAndDefaults) {
  Rig<CIMX577> r(74, 110, Full());
  // IMX577 trigger mode 7 reads no trigger control and rewrites the frame-speed list once.
  ASSERT_EQ(r.driver.SetTriggerMode(7), 0);
  EXPECT_EQ(r.device.CountOf("ReadTriggerControl"), 0u);
  EXPECT_EQ(r.device.CountOf("WriteSensorRegList.begin"), 1u);  // the frame speed again
  ASSERT_EQ(r.driver.SoftTrigger(), 0);
  ASSERT_EQ(r.driver.Img_Enable(), 0);
  ASSERT_EQ(r.driver.Img_Disable(), 0);
  EXPECT_EQ(r.device.SensorRegister(0x0100), 0);
  Rig<CIMX377> s(70, 110, Full(kBayer12));
  ASSERT_EQ(s.driver.Img_Disable(), 0);
  // The IMX377 standby sequence is the data-format word, two single writes, then one three-entry
  // list.
  EXPECT_EQ(s.device.LogLines(),
            (std::vector<std::string>{"SetDataFormat(0x164)", "WriteSensorReg(0x3000, 0x1)", "WriteSensorReg(0x3002, 0x1)",
                                      "WriteSensorRegList.begin(0x3)", "WriteSensorRegList(0x30f4, 0x1)",
                                      "WriteSensorRegList(0x3000, 0x17)", "WriteSensorRegList(0x310b, 0x11)",
                                      "WriteSensorRegList.end(0x0)"}));
  ASSERT_EQ(s.driver.SetRoiOffset(120, 40), 0);
  ResolutionEntry roi{};
  s.driver.GetRoi(&roi);
  EXPECT_EQ(roi.mOffsetX, 0);  // moved in the sensor only

  // Each chip's own window writes move it: the offset over the full sensor area.
  auto offsetWrites = [](auto& rig) {
    rig.device.ClearLog();
    EXPECT_EQ(rig.driver.SetRoiOffset(120, 40), 0);
    const std::vector<std::string> moved = rig.device.LogLines();
    rig.device.ClearLog();
    // The same offset written through WriteWindow over the full 4000x3000 must log exactly the
    // writes SetRoiOffset made.
    EXPECT_EQ(rig.driver.WriteWindow(120, 40, 4000, 3000), 0);
    EXPECT_FALSE(moved.empty());
    EXPECT_EQ(moved, rig.device.LogLines());
  };
  offsetWrites(s);
  offsetWrites(r);

  // Drivers come from CreateSensorDriverNoProbe. Only model 110 lists media types, but gains and
  // resolution bit 24 are the same on both models.
  for (SensorTypeCode code : {70, 74}) {
    for (DeviceModelCode model : {110, 201}) {
      qzt::RecordingDevice device(model, code);
      std::unique_ptr<SensorInf> driver = CreateSensorDriverNoProbe(code, &device);
      SensorDefaults d;
      driver->GetDefaults(&d);
      const std::vector<uint32_t> expected = model == 110 ? std::vector<uint32_t>{kBayer8, kBayer12} : std::vector<uint32_t>{};
      EXPECT_EQ(d.mMediaTypes, expected);
      EXPECT_EQ(d.mRedGain, 176);
      EXPECT_EQ(d.mBlueGain, 168);
      EXPECT_EQ(d.mResolutionMask, uint64_t{1} << 24);
    }
  }
}

}  // namespace
