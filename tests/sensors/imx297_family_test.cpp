// IMX297, IMX296 and IMX287 drivers on the recording fake device.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "camera/status_codes.h"
#include "sensors/imx297_family.h"
#include "sensors/sensor_factory.h"
#include "tests/sensors/sensor_init_checks.h"

namespace {

using s11t::CallsNamed;
using s11t::ListOf;
using s11t::Rig;
using s11t::MakeParams;

// The same media-type values as the IMX290 tests plus kMono12, which the IMX297 turns into
// data-format word 0x65 on model 100.
constexpr uint32_t kBayer8 = 0x01080008;
constexpr uint32_t kBayer12 = 0x01100010;
constexpr uint32_t kMono8 = 0x01080000;
constexpr uint32_t kMono12 = 0x01100005;


// Calls CheckInitContract may leave unchecked; ListOf gives the first register and the entry count
// of the list that holds call i, so a crop window is recognised only as a 9-entry list at 0x0500
// or 0x3300.
bool FamilyUnchecked(const std::vector<qzt::DeviceCall>& calls, size_t i) {
  const auto& c = calls[i];
  if (c.op == "SetSensorClock" && c.args[0] == 1) return true;  // model 9
  if (c.op == "WriteFpgaReg" && c.args[0] == 37) return true;   // channel selection on 204
  const auto [first, count] = ListOf(calls, i);
  if ((first == 0x0500 || first == 0x3300) && count == 9) return true;  // crop window
  // The frame speed inside InitSensor: the IMX287's mode entry and the timing list.
  return first == 0x021B || first == 0x0210 || first == 0x3010;
}

// Each family runs its colour code and the next code (mono, per the defaults test) on every listed
// model, with a full window and a cropped one; failures are injected only on the colour code.
TEST(Imx297Family, InitSensorContractOnEverySupportedModel) {
  struct Family {
    SensorTypeCode colour;
    std::vector<DeviceModelCode> models;
    SensorInitParams full;
    SensorInitParams crop;
    // The register that must read 1 after init: 0x0200 for codes 42 and 46, and 0x3000 for code
    // 48.
    uint16_t standbyRegister;
  } families[] = {
      {42, {100, 201}, MakeParams(29, 720, 540, 2, kBayer12), MakeParams(255, 320, 240, 1, kBayer8, 33, 17), 0x0200},
      {48, {100, 201, 205, 9, 204}, MakeParams(30, 1440, 1080, 2, kBayer12),
       MakeParams(255, 640, 480, 0, kBayer8, 101, 51, 0, 3), 0x3000},
      {46, {100, 110, 201, 205}, MakeParams(29, 720, 540, 2, kBayer8), MakeParams(255, 320, 240, 2, kBayer12, 8, 8),
       0x0200},
  };
  for (const Family& f : families) {
    // Captures f by reference, which holds because the check is used only inside the iteration
    // that builds it.
    const s11t::StandbyCheck standby = [&](const qzt::RecordingDevice& d) {
      s11t::ExpectInitDataFormat(d);
      EXPECT_EQ(d.SensorRegister(f.standbyRegister), 1);
    };
    for (SensorTypeCode code : {f.colour, f.colour + 1}) {
      for (DeviceModelCode model : f.models) {
        for (const auto& p : {f.full, f.crop}) {
          s11t::CheckInitContract({code, model, p, "code " + std::to_string(code) + " model " + std::to_string(model)},
                                  FamilyUnchecked, standby, code == f.colour);
        }
      }
    }
  }
  // Model 9 takes code 48 but not 42, and model 110 takes 46 but not 48, so support is decided per
  // family and not per model.
  s11t::CheckUnsupportedModel(42, 9, MakeParams(29, 720, 540, 2, kBayer8));  // powers up, no settings
  s11t::CheckUnsupportedModel(48, 110, MakeParams(30, 1440, 1080, 2, kBayer8));
  s11t::CheckUnsupportedModel(47, 204, MakeParams(29, 720, 540, 2, kBayer8));
}

TEST(Imx297Family, WorkedTimingExamples) {
  // IMX297 Mono12 on model 100: data-format word 0x65, line doubled to 2140.
  Rig<CIMX297> a(43, 100, MakeParams(29, 720, 540, 2, kMono12));
  ASSERT_EQ(a.initResult, 0);
  EXPECT_EQ(a.Reg2(0x0214), 2140u);
  EXPECT_EQ(a.Reg3(0x0210), 574u);
  {
    // A fresh device is used here so that the first SetDataFormat recorded comes from InitSensor.
    qzt::RecordingDevice device(100, 43);
    CIMX297 driver(43, &device);
    SensorInitParams p = MakeParams(29, 720, 540, 2, kMono12);
    ASSERT_EQ(driver.InitSensor(&p), 0);
    EXPECT_EQ(CallsNamed(device, "SetDataFormat")[0].args[0], 0x65);
  }
  // frameLines is checked as frame period divided by line time, and fps 0 skips the rate: 574 ×
  // 14.411 µs ≈ 8271.9 µs gives 1e6 / 8271.9 ≈ 120.9, and code 46 at speed 0 on model 201 runs 586
  // × 3 = 1758 lines of 816 / 74.25 ≈ 10.99 µs.
  struct Case {
    SensorTypeCode code;
    DeviceModelCode model;
    SensorInitParams params;
    double fps;
    double lineUs;
    uint32_t frameLines;
  } cases[] = {
      {43, 100, MakeParams(29, 720, 540, 2, kMono8), 120.9, 14.411, 574},
      {46, 100, MakeParams(29, 720, 540, 2, kBayer8), 523.6, 3.259, 586},
      {48, 201, MakeParams(30, 1440, 1080, 2, kBayer12), 0.0, 1120 / 37.125, 1765},
      {46, 201, MakeParams(29, 720, 540, 0, kBayer12), 0.0, 816 / 74.25, 586 * 3},
  };
  for (const Case& c : cases) {
    qzt::RecordingDevice device(c.model, c.code);
    // Built through the factory from the type code, so each case also checks that its code yields
    // a working driver.
    std::unique_ptr<SensorInf> driver = CreateSensorDriver(c.code, &device);
    SensorInitParams p = c.params;
    ASSERT_EQ(driver->InitSensor(&p), 0);
    double frame = 0, line = 0;
    driver->GetFramePeriod(&frame);
    driver->GetLineTime(&line);
    EXPECT_NEAR(line, c.lineUs, 0.001) << c.code;
    EXPECT_NEAR(frame / line, c.frameLines, 1e-6) << c.code;
    if (c.fps > 0) {
      EXPECT_NEAR(1e6 / frame, c.fps, 0.05) << c.code;
    }
  }
  // The capability's exposure range follows the frame speed: 1 s (IMX297) or 3 s (IMX296).
  SensorCapability cap{};
  a.driver.GetSensorCapability(&cap);
  // The line time is 2140 / 74.25 ≈ 28.82 µs, so one second allows about 34696 lines.
  EXPECT_EQ(cap.mExposureLinesMax, static_cast<uint32_t>(1000000.0 / (2140 / 74.25)));
}

TEST(Imx297Family, Imx296CropAndChannels) {
  // Offsets 101 and 51 are written as 100 and 50; the written size is 640 + 4 by 480 + 4, 0x3300
  // is set to 3, and the frame length at 0x3010 is 510.
  Rig<CIMX296> r(48, 100, MakeParams(255, 640, 480, 2, kBayer8, 101, 51));
  ASSERT_EQ(r.initResult, 0);
  EXPECT_EQ(r.device.SensorRegister(0x3300), 3);
  EXPECT_EQ(r.Reg2(0x3310), 100u);
  EXPECT_EQ(r.Reg2(0x3312), 50u);
  EXPECT_EQ(r.Reg2(0x3314), 644u);
  EXPECT_EQ(r.Reg2(0x3316), 484u);
  EXPECT_EQ(r.Reg3(0x3010), 510u);

  // Mask 0x15 selects channels 0 and 2: FPGA register 37 gets 5, and the frame grows to 2 × 1440
  // pixels across and 2 × 1440 × 1080 bytes.
  Rig<CIMX296> m(48, 204, MakeParams(30, 1440, 1080, 2, kBayer8, 0, 0, 0, 0x15));
  ASSERT_EQ(m.initResult, 0);
  EXPECT_EQ(m.device.FpgaRegister(37), 5u);
  FrameHead head{};
  ASSERT_EQ(m.driver.GetFrameInfo(&head), 0);
  EXPECT_EQ(head.mWidth, 2 * 1440);
  EXPECT_EQ(head.mDataBytes, 2 * 1440 * 1080);
  qzt::RecordingDevice device(204, 48);
  CIMX296 driver(48, &device);
  SensorInitParams p = MakeParams(30, 1440, 1080, 2, kBayer8, 0, 0, 0, 0x15);
  ASSERT_EQ(driver.InitSensor(&p), 0);
  EXPECT_EQ(CallsNamed(device, "SetImageGeometry")[0].args[2], 2 * 1440);
  EXPECT_EQ(device.CountOf("WriteTriggerControl"), 0u);  // model 204 leaves the trigger alone
  // 0x10 has no channel in its low four bits, so InitSensor refuses it.
  p.mChannelMask = 0x10;
  qzt::RecordingDevice none(204, 48);
  CIMX296 noChannel(48, &none);
  EXPECT_EQ(noChannel.InitSensor(&p), CAMERA_STATUS_BAD_ARGUMENT);
}

TEST(Imx297Family, ExposureMarginsAndShutter) {
  // IMX296: margin 8, the FPGA restarts the exposure four lines after the shutter.
  Rig<CIMX296> r(48, 201, MakeParams(30, 1440, 1080, 2, kBayer8));
  ASSERT_EQ(r.driver.SetExposureLines(100), 0);
  EXPECT_EQ(r.Reg3(0x308D), 1018u);
  EXPECT_EQ(CallsNamed(r.device, "SetTriggerTiming").back().args, (std::vector<int64_t>{1022, 0x400}));
  ASSERT_EQ(r.driver.SetExposureLines(1111), 0);
  EXPECT_EQ(r.Reg3(0x3010), 1119u);
  EXPECT_EQ(r.Reg3(0x308D), 8u);
  EXPECT_EQ(CallsNamed(r.device, "SetTriggerTiming").back().args, (std::vector<int64_t>{8, 0x400}));
  ASSERT_EQ(r.driver.SetExposureLines(1110), 0);  // fits again: the frame length returns
  EXPECT_EQ(r.Reg3(0x3010), 1118u);
  EXPECT_EQ(r.Reg3(0x308D), 8u);
  EXPECT_EQ(CallsNamed(r.device, "SetTriggerTiming").back().args, (std::vector<int64_t>{12, 0x400}));
  // All-ones lines cap the frame at 0xFFFFF, and the frame head reports 0xFFFFF − 8 = 0xFFFF7
  // lines times the line time.
  ASSERT_EQ(r.driver.SetExposureLines(0xFFFFFFFF), 0);
  EXPECT_EQ(r.Reg3(0x3010), 0xFFFFFu);
  FrameHead head{};
  r.driver.GetFrameInfo(&head);
  double line = 0;
  r.driver.GetLineTime(&line);
  EXPECT_NEAR(head.mExposureTimeUs, 0xFFFF7 * line, 1e-3);

  // IMX287: margin 14, no frame timer.
  Rig<CIMX287> s(46, 100, MakeParams(29, 720, 540, 2, kBayer8));
  // 586 − 14 = 572 lines fit in the 586-line frame with shutter 14; one line more stretches the
  // frame to 587. No trigger timing is written.
  ASSERT_EQ(s.driver.SetExposureLines(586 - 14), 0);
  EXPECT_EQ(s.Reg3(0x028D), 14u);
  EXPECT_EQ(s.Reg3(0x0210), 586u);
  ASSERT_EQ(s.driver.SetExposureLines(586 - 13), 0);
  EXPECT_EQ(s.Reg3(0x0210), 587u);
  EXPECT_EQ(s.Reg3(0x028D), 14u);
  EXPECT_EQ(s.device.CountOf("SetTriggerTiming"), 0u);

  // IMX297: margin 8 on the low register map.
  Rig<CIMX297> t(42, 201, MakeParams(29, 720, 540, 2, kBayer8));
  // 574 − 8 lines fit with shutter 8; 567 lines stretch the frame to 575.
  ASSERT_EQ(t.driver.SetExposureLines(574 - 8), 0);
  EXPECT_EQ(t.Reg3(0x028D), 8u);
  ASSERT_EQ(t.driver.SetExposureLines(574 - 7), 0);
  EXPECT_EQ(t.Reg3(0x0210), 575u);
}

TEST(Imx297Family, TriggerExposure) {
  Rig<CIMX287> s(46, 100, MakeParams(29, 720, 540, 2, kBayer8));
  // Mode 1 on the IMX287 sets 0x02AE and 0x020B; a 50 µs request is raised to 100 µs and sent as
  // {100, 0}, and the line time then reads 1.0.
  ASSERT_EQ(s.driver.SetTriggerMode(1), 0);
  EXPECT_EQ(s.device.SensorRegister(0x02AE), 1);
  EXPECT_EQ(s.device.SensorRegister(0x020B), 1);
  ASSERT_EQ(s.driver.SetExposureTime(50.0), 0);
  double us = 0;
  s.driver.GetExposureTime(&us);
  EXPECT_EQ(us, 100.0);  // the shortest trigger exposure
  EXPECT_EQ(CallsNamed(s.device, "SetTriggerTiming").back().args, (std::vector<int64_t>{100, 0}));
  double line = 0;
  s.driver.GetLineTime(&line);
  EXPECT_EQ(line, 1.0);

  Rig<CIMX297> t(42, 201, MakeParams(29, 720, 540, 2, kBayer8));
  ASSERT_EQ(t.driver.SetTriggerMode(2), 0);
  t.driver.GetExposureTime(&us);
  const double before = us;
  // 0x86A0 + 1 × 0x10000 = 100000, which is 14 less than requested; the exposure the driver
  // reports stays what it was before the call.
  ASSERT_EQ(t.driver.SetExposureTime(100014.0), 0);
  EXPECT_EQ(CallsNamed(t.device, "SetTriggerTiming").back().args, (std::vector<int64_t>{0x86A0, 1}));
  t.driver.GetExposureTime(&us);
  EXPECT_EQ(us, before);
  SensorCapability cap{};
  t.driver.GetSensorCapability(&cap);
  EXPECT_EQ(cap.mExposureLinesMin, 1u);  // the IMX297 leaves the limits alone

  Rig<CIMX296> u(49, 205, MakeParams(30, 1440, 1080, 2, kMono8));
  // On the IMX296, mode 2 narrows the exposure lines to 15 through 1000000 and sets 0x30AE, and a
  // 10 µs request goes out as {1, 0}.
  ASSERT_EQ(u.driver.SetTriggerMode(2), 0);
  u.driver.GetSensorCapability(&cap);
  EXPECT_EQ(cap.mExposureLinesMin, 15u);
  EXPECT_EQ(cap.mExposureLinesMax, 1000000u);
  EXPECT_EQ(u.device.SensorRegister(0x30AE), 1);
  ASSERT_EQ(u.driver.SetExposureTime(10.0), 0);
  EXPECT_EQ(CallsNamed(u.device, "SetTriggerTiming").back().args, (std::vector<int64_t>{1, 0}));
  // Mode 0 clears 0x300B, and mode 5 then makes no hardware call.
  ASSERT_EQ(u.driver.SetTriggerMode(0), 0);
  EXPECT_EQ(u.device.SensorRegister(0x300B), 0);
  u.device.ClearLog();
  ASSERT_EQ(u.driver.SetTriggerMode(5), 0);
  EXPECT_EQ(u.device.HardwareCallCount(), 0u);
  // Outside trigger mode the 14 us of overhead come off before the lines.
  ASSERT_EQ(u.driver.SetExposureTime(10.0), 0);
  EXPECT_EQ(u.Reg3(0x308D), 1118u - 1);
}

TEST(Imx297Family, BlackLevelGainOffsetAndDefaults) {
  Rig<CIMX297> t(42, 201, MakeParams(29, 720, 540, 2, kBayer8));
  // 300 leaves 44 in 0x0454 and 0 in 0x0455: only 300 & 0xFF = 44 is written.
  ASSERT_EQ(t.driver.SetBlackLevel(300), 0);
  EXPECT_EQ(t.device.SensorRegister(0x0454), 44);
  EXPECT_EQ(t.device.SensorRegister(0x0455), 0);
  // Gain 30000 gives code 295 over 0x0404 (low byte) and 0x0405 (high byte).
  ASSERT_EQ(t.driver.SetAnalogGain(30000), 0);
  EXPECT_EQ(t.device.SensorRegister(0x0404) | t.device.SensorRegister(0x0405) << 8, 295);
  Rig<CIMX296> u(48, 201, MakeParams(30, 1440, 1080, 2, kBayer8));
  ASSERT_EQ(u.driver.SetBlackLevel(0x1F0), 0);
  EXPECT_EQ(u.device.SensorRegister(0x3254), 0xF0);
  // Gain 2000 gives 60 on the IMX296, where the IMX290 gave 20.
  ASSERT_EQ(u.driver.SetAnalogGain(2000), 0);
  EXPECT_EQ(u.device.SensorRegister(0x3204), 60);

  Rig<CIMX287> s(46, 205, MakeParams(29, 720, 540, 2, kBayer8));
  // The IMX287 writes both offsets without rounding, each as low byte then high byte, inside one
  // six-entry list that sets 0x280 to 1 first and back to 0 last.
  ASSERT_EQ(s.driver.SetRoiOffset(0x123, 0x145), 0);
  EXPECT_EQ(s.device.LogLines(),
            (std::vector<std::string>{"WriteSensorRegList.begin(0x6)", "WriteSensorRegList(0x280, 0x1)",
                                      "WriteSensorRegList(0x510, 0x23)", "WriteSensorRegList(0x511, 0x1)",
                                      "WriteSensorRegList(0x512, 0x45)", "WriteSensorRegList(0x513, 0x1)",
                                      "WriteSensorRegList(0x280, 0x0)", "WriteSensorRegList.end(0x0)"}));

  // Defaults per code and model: the mono codes report red and blue gains of 100 and mono 1, while
  // the colour codes carry their own gains and one or two media types depending on the model.
  struct Case {
    SensorTypeCode code;
    DeviceModelCode model;
    std::vector<uint32_t> types;
    int red, blue;
    uint8_t mono;
  } cases[] = {
      {42, 100, {kBayer8, kBayer12}, 144, 205, 0}, {43, 9, {kMono8}, 100, 100, 1},
      {48, 204, {kBayer8}, 144, 205, 0},           {49, 9, {kMono8, kMono12}, 100, 100, 1},
      {46, 110, {kBayer8, kBayer12}, 218, 204, 0},
  };
  for (const Case& c : cases) {
    qzt::RecordingDevice device(c.model, c.code);
    // Defaults are read with no InitSensor call.
    std::unique_ptr<SensorInf> driver = CreateSensorDriverNoProbe(c.code, &device);
    SensorDefaults d;
    driver->GetDefaults(&d);
    EXPECT_EQ(d.mMediaTypes, c.types) << c.code << "/" << c.model;
    EXPECT_EQ(d.mRedGain, c.red);
    EXPECT_EQ(d.mBlueGain, c.blue);
    EXPECT_EQ(d.mMono, c.mono);
  }
  SensorInfo info{};
  // Looks up the name by class name and type code; 43 comes back as the mono IMX297.
  ASSERT_EQ(GetClassSensorInfo("CIMX297", 43, &info), 0);
  EXPECT_STREQ(info.mName, "IMX297M");
  EXPECT_EQ(info.mTypeCode, 43);
}

TEST(Imx297Family, StandbyAndModelsOutsideTheFamily) {
  // Enable clears 0x200, sleeps 1, clears 0x20A, sleeps 10, then sets the data format. Disable
  // runs the other way: the format goes first, then both registers go back to 1, and the format
  // flag is cleared.
  Rig<CIMX287> s(47, 110, MakeParams(29, 720, 540, 2, kMono12));
  ASSERT_EQ(s.driver.Img_Enable(), 0);
  EXPECT_EQ(s.device.LogLines(), (std::vector<std::string>{"WriteSensorReg(0x200, 0x0)", "Sleep(0x1)",
                                                           "WriteSensorReg(0x20a, 0x0)", "Sleep(0xa)",
                                                           "SetDataFormat(0xe4)"}));
  s.device.ClearLog();
  ASSERT_EQ(s.driver.Img_Disable(), 0);
  EXPECT_EQ(s.device.LogLines(),
            (std::vector<std::string>{"SetDataFormat(0x164)", "WriteSensorReg(0x200, 0x1)", "WriteSensorReg(0x20a, 0x1)",
                                      "SetFormatFlag(0x0)"}));
  // Model 9 is outside the IMX297's models: frame speed is unsupported, Img_Disable and
  // SoftTrigger succeed with no hardware call, and SetTriggerMode still writes its two sensor
  // registers but no trigger control.
  qzt::RecordingDevice other(9, 42);
  CIMX297 driver(42, &other);
  EXPECT_EQ(driver.SetFrameSpeed(2), CAMERA_STATUS_UNSUPPORTED);
  ASSERT_EQ(driver.Img_Disable(), 0);
  EXPECT_EQ(other.HardwareCallCount(), 0u);
  ASSERT_EQ(driver.SoftTrigger(), 0);
  EXPECT_EQ(other.HardwareCallCount(), 0u);
  ASSERT_EQ(driver.SetTriggerMode(1), 0);  // the sensor part runs on every model
  EXPECT_EQ(other.CountOf("WriteSensorReg"), 2u);
  EXPECT_EQ(other.CountOf("WriteTriggerControl"), 0u);
}

}  // namespace
