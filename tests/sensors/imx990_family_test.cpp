// IMX990, IMX991 and IMX992 drivers on the recording fake device.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "camera/status_codes.h"
#include "sensors/imx990_family.h"
#include "sensors/sensor_factory.h"
#include "sensors/tables/imx990_family_regs.h"
#include "tests/sensors/sensor_init_checks.h"

namespace {

using s11t::CallsNamed;
using s11t::ListOf;
using s11t::MakeParams;
using s11t::SensorWrites;

constexpr uint32_t kMono8 = 0x01080000;
constexpr uint32_t kMono12 = 0x01100005;

// Builds a driver through the factory, initialises it and clears the log, so a test sees only the
// calls of the operation it runs next; initResult keeps InitSensor's code and stays -1 until it
// has run.
struct Rig {
  Rig(SensorTypeCode code, DeviceModelCode model, const SensorInitParams& p) : device(model, code) {
    driver = CreateSensorDriver(code, &device);
    // InitSensor takes a non-const pointer, so the shared parameters are copied before the call.
    SensorInitParams copy = p;
    initResult = driver->InitSensor(&copy);
    device.ClearLog();
  }
  // Joins three consecutive byte registers little-endian into one 24-bit value; for example 0x2C,
  // 0x04 and 0x00 at a, a+1 and a+2 give 1068.
  uint32_t Reg3(uint16_t a) const {
    return device.SensorRegister(a) | device.SensorRegister(a + 1) << 8 | device.SensorRegister(a + 2) << 16;
  }
  // The two-byte form of Reg3, used here for window offsets, window sizes and gain codes.
  uint32_t Reg2(uint16_t a) const { return device.SensorRegister(a) | device.SensorRegister(a + 1) << 8; }
  qzt::RecordingDevice device;
  std::unique_ptr<SensorInf> driver;
  int initResult = -1;
};

// Full-window parameters. The first argument matches each sensor's default resolution from
// GetDefaults (9, 36, 37); 255 appears elsewhere only together with an explicit size and offset.
SensorInitParams Full990(uint32_t type = kMono8, int speed = 2) { return MakeParams(9, 1280, 1024, speed, type); }
SensorInitParams Full991(uint32_t type = kMono8) { return MakeParams(36, 640, 512, 2, type); }
SensorInitParams Full992(uint32_t type = kMono12) { return MakeParams(37, 2560, 2048, 2, type); }

// The sensor writes of an operation, without the list bookkeeping.
std::vector<std::pair<int64_t, int64_t>> Writes(const qzt::RecordingDevice& d) { return SensorWrites(d); }

// Every shutter, frame-length, gain and window-start write sits inside a hold.
void ExpectHeld(const qzt::RecordingDevice& d) {
  const auto w = Writes(d);
  ASSERT_FALSE(w.empty());
  // The hold register is set before any other sensor write and cleared as the very last one.
  EXPECT_EQ(w.front(), (std::pair<int64_t, int64_t>{0x3034, 1}));
  EXPECT_EQ(w.back(), (std::pair<int64_t, int64_t>{0x3034, 0}));
  // Only the first and last writes may touch 0x3034, so one hold spans the whole operation; the
  // index is streamed so a stray write can be located.
  for (size_t i = 1; i + 1 < w.size(); ++i) EXPECT_NE(w[i].first, 0x3034) << i;
}

TEST(Imx990Family, InitSensorContractOnEverySupportedModel) {
  // Marks the calls CheckInitContract does not compare: the model-9 sensor clock, FPGA registers
  // 35 to 37, the ten-entry list at 0x303C, and the frame-speed lists at 0x3226 or the five
  // entries at 0x30D4.
  const s11t::UncheckedStep unchecked = [](const auto& calls, size_t i) {
    const auto& c = calls[i];
    if (c.op == "SetSensorClock" && c.args[0] == 1) return true;  // model 9
    if (c.op == "WriteFpgaReg" && c.args[0] >= 35 && c.args[0] <= 37) return true;
    const auto [first, count] = ListOf(calls, i);
    if (first == 0x303C && count == 10) return true;  // crop window
    return first == 0x3226 || (first == 0x30D4 && count == 5);  // frame speed
  };
  // Runs after init on every model: it checks the data format and that 0x3000 was left at 1.
  const s11t::StandbyCheck standby = [](const qzt::RecordingDevice& d) {
    s11t::ExpectInitDataFormat(d);
    EXPECT_EQ(d.SensorRegister(0x3000), 1);
  };
  // IMX990 and IMX991 run on all six models; the IMX991 uses a 320x240 window at offset (31, 17)
  // at speed 1.
  for (DeviceModelCode model : {9, 100, 110, 111, 201, 205}) {
    s11t::CheckInitContract({57, model, Full990(kMono12), "IMX990 model " + std::to_string(model)}, unchecked,
                            standby);
    s11t::CheckInitContract({59, model, MakeParams(255, 320, 240, 1, kMono8, 31, 17), "IMX991 model " +
                                                                                         std::to_string(model)},
                            unchecked, standby, model == 111 || model == 201);
  }
  // The IMX992 runs only on models 111 and 205, each with its full window and with a 1024x768
  // window at speed 0.
  for (DeviceModelCode model : {111, 205}) {
    for (const auto& p : {Full992(), MakeParams(255, 1024, 768, 0, kMono8, 100, 100)}) {
      s11t::CheckInitContract({73, model, p, "IMX992 model " + std::to_string(model)}, unchecked, standby);
    }
  }
  // Model 0 has no IMX990 settings, and the IMX992 is refused on models 110 and 201.
  s11t::CheckUnsupportedModel(57, 0, Full990());
  s11t::CheckUnsupportedModel(73, 110, Full992());  // powers up, has no settings
  s11t::CheckUnsupportedModel(73, 201, Full992());
}

TEST(Imx990Family, TemperatureReadings) {
  // The expected values read the two bytes as a 12-bit two's-complement count of eighths of a
  // degree, with the top four bits of hi ignored: 0x0C8 = 200 gives 25.0, 0xFF8 = -8 gives -1.0,
  // 0x800 = -2048 gives -256.0 and 0x7FF = 2047 gives 255.875.
  struct Case {
    uint16_t lo, hi;
    float celsius;
  } cases[] = {{0xC8, 0x00, 25.0f}, {0xCA, 0x00, 25.25f}, {0xF8, 0x0F, -1.0f}, {0x00, 0x08, -256.0f},
               {0xC8, 0xF0, 25.0f}, {0xFF, 0x07, 255.875f}};
  // Each sensor code is checked on model 111 with a fresh device per case, so the log holds only
  // one reading.
  for (SensorTypeCode code : {57, 59, 73}) {
    for (const Case& c : cases) {
      qzt::RecordingDevice device(111, code);
      std::unique_ptr<SensorInf> driver = CreateSensorDriverNoProbe(code, &device);
      // 0x3588 starts at 0x32, the value the reading writes back at its end.
      device.SetSensorRegister(0x3588, 0x32);
      device.SetSensorRegister(0x3490, c.lo);
      device.SetSensorRegister(0x3491, c.hi);
      float t = 0;
      ASSERT_EQ(driver->GetTemperature(&t), 0);
      EXPECT_EQ(t, c.celsius) << code;
      // Switched on for the read, off again afterwards.
      EXPECT_EQ(device.LogLines(), (std::vector<std::string>{"ReadSensorReg(0x3588)", "WriteSensorReg(0x3588, 0x33)",
                                                             "Sleep(0xa)", "ReadSensorReg(0x3490)",
                                                             "ReadSensorReg(0x3491)", "WriteSensorReg(0x3588, 0x32)"}));
    }
  }
  // Without an output the reading still runs and the sensor is switched off again.
  qzt::RecordingDevice device(111, 57);
  CIMX990 driver(57, &device);
  // Starting at 0x33 shows that the reading still ends by writing 0x32, even when the register was
  // already at 0x33.
  device.SetSensorRegister(0x3588, 0x33);
  EXPECT_EQ(driver.GetTemperature(nullptr), 0);
  EXPECT_EQ(device.SensorRegister(0x3588), 0x32);
  // A failing read leaves it on and is returned.
  device.ClearLog();
  // The second byte's read fails, so the restoring write never happens and t keeps its earlier
  // 1.5.
  device.FailOn("ReadSensorReg", 0x3491, -38);
  float t = 1.5f;
  EXPECT_EQ(driver.GetTemperature(&t), -38);
  EXPECT_EQ(t, 1.5f);
  EXPECT_EQ(device.SensorRegister(0x3588), 0x33);
}

TEST(Imx990Family, FrameRatesAndRegisterSets) {
  // An fps of 0 skips the frame-rate check; line is the line length in clocks, which is divided by
  // clock below.
  struct Case {
    SensorTypeCode code;
    DeviceModelCode model;
    SensorInitParams params;
    double fps;
    uint32_t line;
  } cases[] = {
      {57, 100, Full990(), 134.7, 516},
      {73, 111, Full992(), 35.05, 720},
      {57, 201, Full990(kMono12), 0, 1544},
      {59, 110, Full991(kMono12), 0, 972},
      {59, 111, Full991(), 0, 404},
  };
  for (const Case& c : cases) {
    Rig r(c.code, c.model, c.params);
    ASSERT_EQ(r.initResult, 0);
    double frame = 0, line = 0;
    r.driver->GetFramePeriod(&frame);
    r.driver->GetLineTime(&line);
    // The clock is 54 on model 111 and 74.25 on the others; for example 516 / 74.25 gives about
    // 6.95 for the IMX990 on model 100.
    const double clock = c.model == 111 ? 54.0 : 74.25;
    EXPECT_NEAR(line, c.line / clock, 1e-9) << c.code << "/" << c.model;
    if (c.fps > 0) {
      // Frame periods are in microseconds, so 1e6 / frame is frames per second, checked to within
      // 0.05.
      EXPECT_NEAR(1e6 / frame, c.fps, 0.05);
    }
  }
  // IMX990, 12 bits on model 201: register set 1 and the lengths in the sensor.
  qzt::RecordingDevice device(201, 57);
  CIMX990 driver(57, &device);
  SensorInitParams p = Full990(kMono12);
  ASSERT_EQ(driver.InitSensor(&p), 0);
  EXPECT_EQ(CallsNamed(device, "SetDataFormat")[0].args[0], 0x64);
  EXPECT_EQ(device.SensorRegister(0x3226), 0xA3);
  EXPECT_EQ(device.SensorRegister(0x30DC), 1);
  // 0x30D4/0x30D5 hold the 1068-line frame and 0x30D8/0x30D9 the 1544-clock line from the case
  // table above.
  EXPECT_EQ(device.SensorRegister(0x30D4) | device.SensorRegister(0x30D5) << 8, 1068);
  EXPECT_EQ(device.SensorRegister(0x30D8) | device.SensorRegister(0x30D9) << 8, 1544);
  EXPECT_EQ(device.SensorRegister(0x3200), 0x25);
  // Model 111: the FPGA gets the lengths; the sensor's registers stay untouched.
  qzt::RecordingDevice cooled(111, 57);
  CIMX990 c111(57, &cooled);
  p = Full990();
  ASSERT_EQ(c111.InitSensor(&p), 0);
  EXPECT_FALSE(cooled.HasSensorRegister(0x30D8));
  // FPGA register 40 gets the frame length, register 35 one less (1067), and register 36 a value
  // 19 below 376; the frame-speed byte 0x3226 also differs from model 201's 0xA3.
  EXPECT_EQ(cooled.FpgaRegister(40), 1068u);
  EXPECT_EQ(cooled.FpgaRegister(35), 1067u);
  EXPECT_EQ(cooled.FpgaRegister(36), 376u - 19);
  EXPECT_EQ(cooled.SensorRegister(0x3226), 0x93);
}

TEST(Imx990Family, BitDepthListsAndWindows) {
  qzt::RecordingDevice device(100, 59);
  CIMX991 driver(59, &device);
  SensorInitParams p = Full991();
  ASSERT_EQ(driver.InitSensor(&p), 0);
  // 8 bits selects format 0x45; 0x30D0 = 0xF0 is the IMX991 table's value, where the IMX990 table
  // has 0x70.
  EXPECT_EQ(CallsNamed(device, "SetDataFormat")[0].args[0], 0x45);
  EXPECT_EQ(device.SensorRegister(0x3200), 0x05);
  EXPECT_EQ(device.SensorRegister(0x4778), 0x3E);
  EXPECT_EQ(device.SensorRegister(0x30D0), 0xF0);

  // frame is the frame length in lines (frame period divided by line time), origin is the first
  // two SetImageGeometry arguments, and crop is the value of 0x3104.
  struct Case {
    SensorInitParams params;
    uint32_t frame;
    std::vector<int64_t> origin;
    uint16_t crop;
  } cases[] = {
      {Full990(kMono8, 0), 3204, {8, 25}, 0},
      {MakeParams(255, 640, 480, 1, kMono8, 65, 33), 524 * 2, {0, 21}, 3},
  };
  for (const Case& c : cases) {
    Rig r(57, 205, c.params);
    ASSERT_EQ(r.initResult, 0);
    double frame = 0, line = 0;
    r.driver->GetFramePeriod(&frame);
    r.driver->GetLineTime(&line);
    // The full window at speed 0 takes 3204 lines; the 640x480 window at speed 1 takes 1048, twice
    // 524.
    EXPECT_NEAR(frame / line, c.frame, 1e-6);
    EXPECT_EQ(r.device.SensorRegister(0x3104), c.crop);
    // Rig clears its log after init, so a second driver on its own device is built to capture
    // InitSensor's SetImageGeometry call.
    qzt::RecordingDevice d(205, 57);
    CIMX990 x(57, &d);
    SensorInitParams q = c.params;
    ASSERT_EQ(x.InitSensor(&q), 0);
    const auto geometry = CallsNamed(d, "SetImageGeometry")[0].args;
    EXPECT_EQ(std::vector<int64_t>(geometry.begin(), geometry.begin() + 2), c.origin);
    // The requested offsets 65 and 33 are written as 64 and 32; the size is written as given.
    if (c.crop) {
      EXPECT_EQ(r.Reg2(0x3120), 64u);
      EXPECT_EQ(r.Reg2(0x3122), 32u);
      EXPECT_EQ(r.Reg2(0x3124), 640u);
      EXPECT_EQ(r.Reg2(0x3126), 480u);
    }
  }
  // The IMX992 starts its frames at (112, 29) whatever the window.
  qzt::RecordingDevice d992(205, 73);
  CIMX992 x992(73, &d992);
  SensorInitParams q = MakeParams(255, 1024, 768, 2, kMono8, 100, 100);
  ASSERT_EQ(x992.InitSensor(&q), 0);
  EXPECT_EQ(CallsNamed(d992, "SetImageGeometry")[0].args[0], 112);
  EXPECT_EQ(CallsNamed(d992, "SetImageGeometry")[0].args[1], 29);
  // FPGA register 40 gets the 768-line window plus 44.
  EXPECT_EQ(d992.FpgaRegister(40), 768u + 44);
}

TEST(Imx990Family, HeldShutterAndStretch) {
  Rig r(57, 205, Full990());
  // 1068 is the full-window frame length on model 205. The shutter is the frame length minus the
  // lines, and a 15-line margin decides when the frame must stretch.
  const uint32_t v = 1068;
  // 1053 lines fit, so the shutter is 1068 - 1053 = 15.
  ASSERT_EQ(r.driver->SetExposureLines(v - 15), 0);
  ExpectHeld(r.device);
  EXPECT_EQ(r.Reg3(0x3240), 15u);
  EXPECT_EQ(r.device.LogLines().back(), "WriteSensorReg(0x3034, 0x0)");
  r.device.ClearLog();
  // 1054 lines do not fit: the frame stretches to 1054 + 15 = 1069 and the shutter stays at 15.
  ASSERT_EQ(r.driver->SetExposureLines(v - 14), 0);
  ExpectHeld(r.device);
  EXPECT_EQ(r.Reg3(0x30D4), v - 14 + 15);
  EXPECT_EQ(r.Reg3(0x3240), 15u);
  r.device.ClearLog();
  ASSERT_EQ(r.driver->SetExposureLines(100), 0);  // fits again: the frame length returns
  ExpectHeld(r.device);
  EXPECT_EQ(r.Reg3(0x30D4), v);
  // The shutter becomes 1068 - 100 = 968.
  EXPECT_EQ(r.Reg3(0x3240), v - 100);
  r.device.ClearLog();
  ASSERT_EQ(r.driver->SetAnalogGain(30000), 0);
  ExpectHeld(r.device);
  r.device.ClearLog();
  ASSERT_EQ(r.driver->SetRoiOffset(0x123, 0x145), 0);
  ExpectHeld(r.device);
  EXPECT_EQ(r.Reg2(0x3120), 0x123u);  // as given, not rounded
  ResolutionEntry roi{};
  r.driver->GetRoi(&roi);
  EXPECT_EQ(roi.mOffsetX, 0);  // not stored

  struct Case {
    SensorTypeCode code;
    DeviceModelCode model;
    SensorInitParams params;
    uint32_t stored;
  } huge[] = {{57, 201, Full990(), 1048560}, {73, 205, Full992(), 1048523}};
  // An all-ones request is capped, at 1048560 lines for the IMX990 on model 201 and 1048523 for
  // the IMX992 on model 205; the reported exposure time is that count times the line time.
  for (const Case& c : huge) {
    Rig h(c.code, c.model, c.params);
    ASSERT_EQ(h.driver->SetExposureLines(0xFFFFFFFF), 0);
    FrameHead head{};
    h.driver->GetFrameInfo(&head);
    double line = 0;
    h.driver->GetLineTime(&line);
    EXPECT_NEAR(head.mExposureTimeUs, c.stored * line, 1e-3) << c.code;
  }

  // On the cooled model the FPGA's frame follows the exposure line count.
  Rig cooled(57, 111, Full990());
  // 5000 lines overrun the 1068-line frame, so FPGA register 35 gets 4999, one less than the
  // lines; at 10 lines it returns to 1067.
  ASSERT_EQ(cooled.driver->SetExposureLines(5000), 0);
  EXPECT_EQ(cooled.device.FpgaRegister(35), 4999u);
  EXPECT_FALSE(cooled.device.HasSensorRegister(0x30D4));
  // The seventh logged call is the one that releases the hold.
  EXPECT_EQ(cooled.device.LogLines()[6], "WriteSensorReg(0x3034, 0x0)");
  ASSERT_EQ(cooled.driver->SetExposureLines(10), 0);
  EXPECT_EQ(cooled.device.FpgaRegister(35), 1067u);
}

TEST(Imx990Family, GainAndTriggerExposure) {
  struct Case {
    int gain;
    uint16_t code;
    int stored;
  } cases[] = {{30000, 295, 30000}, {50000, 295, 30000}, {1000, 0, 1000}, {500, 0, 1000}, {2000, 60, 2000}};
  for (const Case& c : cases) {
    Rig r(59, 100, Full991());
    ASSERT_EQ(r.driver->SetAnalogGain(c.gain), 0);
    EXPECT_EQ(r.Reg2(0x3514), c.code) << c.gain;
    int g = 0;
    r.driver->GetAnalogGain(&g);
    EXPECT_EQ(g, c.stored);
  }
  Rig f(57, 100, Full990());
  // The gain list fails at its 0x3515 entry, after the hold has already been set.
  f.device.FailOn("WriteSensorRegList", 0x3515, -38);
  EXPECT_EQ(f.driver->SetAnalogGain(8000), -38);
  EXPECT_EQ(f.device.SensorRegister(0x3034), 1);  // the hold stays set, nothing rolled back
  int g = 0;
  f.driver->GetAnalogGain(&g);
  // The reported gain stays 0, its value before any SetAnalogGain on a fresh rig.
  EXPECT_EQ(g, 0);

  Rig r(57, 201, Full990());
  // Trigger mode 1 sets 0x3230 to 0x13 and 0x3400 to 1. Exposure then goes only to the FPGA timer:
  // 100 us less 14 is 86 = 0x56.
  ASSERT_EQ(r.driver->SetTriggerMode(1), 0);
  EXPECT_EQ(r.device.SensorRegister(0x3230), 0x13);
  EXPECT_EQ(r.device.SensorRegister(0x3400), 1);
  r.device.ClearLog();
  ASSERT_EQ(r.driver->SetExposureTime(100.0), 0);
  EXPECT_EQ(r.device.LogLines(), (std::vector<std::string>{"SetTriggerTiming(0x56, 0x0)"}));
  double line = 0;
  r.driver->GetLineTime(&line);
  // In trigger mode the line time reads 1.0, so exposure lines count microseconds, from 15 to
  // 1000000.
  EXPECT_EQ(line, 1.0);
  SensorCapability cap{};
  r.driver->GetSensorCapability(&cap);
  EXPECT_EQ(cap.mExposureLinesMin, 15u);
  EXPECT_EQ(cap.mExposureLinesMax, 1000000u);
  r.device.ClearLog();
  // Mode 3 makes no hardware call at all.
  ASSERT_EQ(r.driver->SetTriggerMode(3), 0);
  EXPECT_EQ(r.device.HardwareCallCount(), 0u);
  ASSERT_EQ(r.driver->SetTriggerMode(0), 0);
  EXPECT_EQ(r.device.SensorRegister(0x3230), 0x11);
  r.driver->GetSensorCapability(&cap);
  EXPECT_EQ(cap.mExposureLinesMax, 1000000u);  // until the next frame speed

  Rig s(73, 111, Full992());
  // Mode 2 on the IMX992 sets 0x3230 to 0x2B.
  ASSERT_EQ(s.driver->SetTriggerMode(2), 0);
  EXPECT_EQ(s.device.SensorRegister(0x3230), 0x2B);
}

TEST(Imx990Family, StandbyDefaultsAndTables) {
  Rig r(57, 111, Full990(kMono12));
  // Enabling clears 0x3000, sleeps 1, clears 0x300C, sleeps 100 and then sets the 12-bit data
  // format.
  ASSERT_EQ(r.driver->Img_Enable(), 0);
  EXPECT_EQ(r.device.LogLines(), (std::vector<std::string>{"WriteSensorReg(0x3000, 0x0)", "Sleep(0x1)",
                                                           "WriteSensorReg(0x300c, 0x0)", "Sleep(0x64)",
                                                           "SetDataFormat(0xe4)"}));
  Rig s(73, 111, Full992(kMono12));
  ASSERT_EQ(s.driver->Img_Enable(), 0);
  ASSERT_EQ(s.driver->Img_Disable(), 0);
  // The IMX992 skips the 0x300C write; Img_Disable then sets format 0x160, writes 1 to 0x3000 and
  // clears the format flag.
  EXPECT_EQ(s.device.LogLines(),
            (std::vector<std::string>{"WriteSensorReg(0x3000, 0x0)", "Sleep(0x1)", "Sleep(0x64)", "SetDataFormat(0xe0)",
                                      "SetDataFormat(0x160)", "WriteSensorReg(0x3000, 0x1)", "SetFormatFlag(0x0)"}));

  struct Case {
    SensorTypeCode code;
    int32_t resolution;
  } cases[] = {{57, 9}, {59, 36}, {73, 37}};
  // Defaults are read on device model 0 without init. Each mask holds only the default
  // resolution's bit, for example 1 << 9 for the IMX990.
  for (const Case& c : cases) {
    qzt::RecordingDevice device(0, c.code);
    std::unique_ptr<SensorInf> driver = CreateSensorDriverNoProbe(c.code, &device);
    SensorDefaults d;
    driver->GetDefaults(&d);
    EXPECT_EQ(d.mMono, 1);
    EXPECT_EQ(d.mDefaultResolution, c.resolution);
    EXPECT_EQ(d.mResolutionMask, uint64_t{1} << c.resolution);
    EXPECT_EQ(d.mMediaTypes, (std::vector<uint32_t>{kMono8, kMono12}));
    EXPECT_EQ(d.mImageDefault232, 60);
    FrameHead head{};
    driver->GetFrameInfo(&head);
    EXPECT_EQ(head.mMediaType, kMono8);  // the constructor's request falls back to Mono8
  }

  // The IMX991 list is the IMX990 list with its differences.
  using namespace imx990_family;
  // The size check counts eight entries added to the IMX990 list and one taken away, 0x4778 being
  // the one missing; 0x30D0 stays in both lists with different values.
  EXPECT_EQ(kImx990Main.size() + 8 - 1, kImx991Main.size());
  EXPECT_TRUE(imx_tables::HasAddress(kImx990Main, 0x4778));
  EXPECT_FALSE(imx_tables::HasAddress(kImx991Main, 0x4778));
  // No added entry shares an address with the IMX990 list.
  for (const RegisterEntry& e : kImx991Added) EXPECT_FALSE(imx_tables::HasAddress(kImx990Main, e.mAddress));
  EXPECT_TRUE(imx_tables::Contains(kImx991Main, 0x30D0, 0xF0));
  EXPECT_TRUE(imx_tables::Contains(kImx990Main, 0x30D0, 0x70));
}

}  // namespace
