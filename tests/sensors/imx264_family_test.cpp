// IMX264 and IMX265 drivers on the recording fake device.
#include <gtest/gtest.h>

#include <map>

#include "camera/status_codes.h"
#include "sensors/imx264_family.h"
#include "tests/sensors/sensor_init_checks.h"

namespace {

using s11t::MakeParams;
using s11t::Stream;

// Media-type codes handed to MakeParams; the mono ones go with codes 33 and 35.
constexpr uint32_t kBayer8 = 0x01080008;
constexpr uint32_t kBayer12 = 0x01100010;
constexpr uint32_t kMono8 = 0x01080000;
constexpr uint32_t kMono12 = 0x01100005;


// The frame length a stream was started with (the closing exposure may stretch it after).
uint32_t StartFrameLength(const qzt::RecordingDevice& device) {
  // Register lists logged before the first SetPixelFormat are replayed into a map, a later write
  // of an address overriding an earlier one, and an address never written reads as 0.
  std::map<int64_t, int64_t> regs;
  for (const auto& c : device.Log()) {
    if (c.op == "SetPixelFormat") break;
    if (c.op == "WriteSensorRegList") regs[c.args[0]] = c.args[1];
  }
  // The frame length is 24 bits over 0x0210 to 0x0212, low byte first.
  return static_cast<uint32_t>(regs[0x0210] | regs[0x0211] << 8 | regs[0x0212] << 16);
}

TEST(Imx264Family, InitSensorContractOnEverySupportedModel) {
  // Register lists starting at 0x0500 or 0x0210, and every call after the frame ring, are left out
  // of the contract check.
  const s11t::UncheckedStep unchecked = [](const auto& calls, size_t i) {
    const int64_t list = s11t::ListFirstAddress(calls, i);
    return list == 0x0500 || list == 0x0210 || s11t::AfterFrameRing(calls, i);
  };
  // In standby the register 0x0200 must hold 1 and the data format must pass the init check.
  const s11t::StandbyCheck standby = [](const qzt::RecordingDevice& device) {
    EXPECT_EQ(device.SensorRegister(0x0200), 1);
    s11t::ExpectInitDataFormat(device);
  };
  size_t n = 0;
  for (SensorTypeCode code : {32, 33, 34, 35}) {
    const bool mono = code == 33 || code == 35;
    const int32_t w = code < 34 ? 2448 : 2048;
    const int32_t h = code < 34 ? 2048 : 1536;
    for (DeviceModelCode model : {100, 110, 201, 203, 205}) {
      // The counter alternates between two setups: the code's full preset (23 or 7) at speed 2 in
      // 12 bits, and a 640 x 1000 window with offsets 101 and 31 at speed 0 in 8 bits.
      const auto p = n++ % 2 ? MakeParams(code < 34 ? 23 : 7, w, h, 2, mono ? kMono12 : kBayer12)
                             : MakeParams(255, 640, 1000, 0, mono ? kMono8 : kBayer8, 101, 31);
      // The last argument is true for the code and model pairs whose sum is a multiple of 4, and
      // for code 34 on model 110.
      s11t::CheckInitContract({code, model, p, "code " + std::to_string(code) + " model " + std::to_string(model)},
                              unchecked, standby, (code + model) % 4 == 0 || (code == 34 && model == 110));
    }
  }
  s11t::CheckUnsupportedModel(32, 106, MakeParams(23, 2448, 2048, 2, kBayer8));
  s11t::CheckUnsupportedModel(35, 0, MakeParams(7, 2048, 1536, 2, kMono8));
}

TEST(Imx264Family, StartUpListsDifferInOneRegister) {
  std::vector<std::vector<std::pair<int64_t, int64_t>>> lists;
  for (SensorTypeCode code : {32, 34}) {
    qzt::RecordingDevice device(100, code);
    auto driver = CreateSensorDriver(code, &device);
    SensorInitParams p = MakeParams(255, 640, 480, 2, kBayer8);
    ASSERT_EQ(driver->InitSensor(&p), 0);
    std::vector<std::pair<int64_t, int64_t>> list;
    bool inside = false;
    for (const auto& c : device.Log()) {
      // Recording starts at the first list's begin marker, and the loop leaves at the end of the
      // first non-empty list, so only each sensor's first register list is kept.
      if (c.op == "WriteSensorRegList.begin") inside = lists.size() < 2 && list.empty();
      if (c.op == "WriteSensorRegList.end" && !list.empty()) break;
      if (inside && c.op == "WriteSensorRegList") list.emplace_back(c.args[0], c.args[1]);
    }
    lists.push_back(list);
  }
  // The IMX265 list (code 34) has one entry more than the IMX264 list, 0x120D = 0xB8 right after
  // 0x120C, and removing that entry leaves the two lists equal.
  ASSERT_EQ(lists[0].size(), 194u);
  ASSERT_EQ(lists[1].size(), 195u);
  EXPECT_EQ(lists[0].front(), (std::pair<int64_t, int64_t>{0x0200, 0x01}));
  EXPECT_EQ(lists[0].back(), (std::pair<int64_t, int64_t>{0x03EA, 0x00}));
  size_t at = 0;
  while (at < lists[0].size() && lists[0][at].first != 0x120C) ++at;
  ASSERT_LT(at, lists[0].size());
  EXPECT_EQ(lists[0][at].second, 0x54);
  EXPECT_EQ(lists[1][at + 1], (std::pair<int64_t, int64_t>{0x120D, 0xB8}));
  auto without = lists[1];
  without.erase(without.begin() + static_cast<long>(at) + 1);
  EXPECT_EQ(without, lists[0]);
}

TEST(Imx264Family, FrameLengthsAndPeriods) {
  struct Case {
    SensorTypeCode code;
    DeviceModelCode model;
    SensorInitParams params;
    uint32_t frame;
    double lineNs;
  } cases[] = {
      {32, 100, MakeParams(255, 640, 1000, 2, kBayer8), 1040, 13414.14},
      {32, 100, MakeParams(255, 640, 1000, 0, kBayer8), 3120, 13414.14},
      {32, 100, MakeParams(23, 2448, 2048, 2, kBayer8), 2088, 13414.14},
      {33, 201, MakeParams(23, 2448, 2048, 1, kMono12), 4176, 2964 / 0.07425},
      {34, 110, MakeParams(7, 2048, 1536, 2, kBayer12), 1576, 1692 / 0.07425},
      {35, 205, MakeParams(255, 1000, 500, 2, kMono8), 540, 1254 / 0.07425},
  };
  // The numbers fit a frame of height + 40 lines at speed 2, twice that at speed 1 and three times
  // that at speed 0: 1000 + 40 = 1040 and 3 x 1040 = 3120. The line period is given as a count
  // divided by 0.07425.
  for (const Case& c : cases) {
    Stream s(c.code, c.model);
    SensorInitParams p = c.params;
    ASSERT_EQ(s.driver->InitSensor(&p), 0);
    EXPECT_EQ(StartFrameLength(s.device), c.frame) << c.code << "/" << c.model;
    int ns = 0;
    s.driver->GetLinePeriod(&ns);
    EXPECT_NEAR(ns, c.lineNs, 1.0);
    double us = 0;
    s.driver->GetFramePeriod(&us);
    // The frame period in us is frame lines times line ns over 1000; the full IMX264 frame gives
    // 2088 x 13414.14 / 1000 = 28008.7 us, the 28.01 ms checked next.
    EXPECT_NEAR(us, c.frame * c.lineNs / 1000.0, 0.1);
  }
  Stream full(32, 100);
  ASSERT_EQ(full.Init(MakeParams(23, 2448, 2048, 2, kBayer8)), 0);
  double us = 0;
  full.driver->GetFramePeriod(&us);
  EXPECT_NEAR(us / 1000.0, 28.01, 0.005);
}

TEST(Imx264Family, WindowAndFullSize) {
  Stream s(32, 203);
  SensorInitParams p = MakeParams(255, 640, 1000, 2, kBayer8, 101, 31);
  ASSERT_EQ(s.driver->InitSensor(&p), 0);
  // A custom window sets 0x0500 to 3, while the full preset below leaves it 0.
  EXPECT_EQ(s.device.SensorRegister(0x0500), 3);
  EXPECT_EQ(s.device.SensorRegister(0x0510) | s.device.SensorRegister(0x0511) << 8, 101);  // even 100, plus 1
  // The line offset 31 is rounded down to 30, and 0x0516/0x0517 hold the window height 1000.
  EXPECT_EQ(s.device.SensorRegister(0x0512) | s.device.SensorRegister(0x0513) << 8, 30);
  EXPECT_EQ(s.device.SensorRegister(0x0516) | s.device.SensorRegister(0x0517) << 8, 1000);
  EXPECT_EQ(s11t::CallsNamed(s.device, "SetImageGeometry")[0].args, (std::vector<int64_t>{0, 11, 640, 1000, 640, 1000, 8}));
  Stream f(34, 203);
  p = MakeParams(7, 2048, 1536, 2, kBayer8);
  ASSERT_EQ(f.driver->InitSensor(&p), 0);
  EXPECT_EQ(f.device.SensorRegister(0x0500), 0);
  EXPECT_EQ(s11t::CallsNamed(f.device, "SetImageGeometry")[0].args, (std::vector<int64_t>{9, 15, 2048, 1536, 2048, 1536, 8}));
}

TEST(Imx264Family, ExposureTimeAndTheImx265Offset) {
  for (SensorTypeCode code : {32, 34}) {
    Stream s(code, 100);
    ASSERT_EQ(s.Init(MakeParams(255, 640, 480, 2, kBayer8)), 0);
    double line = 0;
    s.driver->GetLineTime(&line);
    const double offset = code == 34 ? 14.0 : 0.0;
    ASSERT_EQ(s.driver->SetExposureTime(1014.0), 0);
    // The 20-bit shutter at 0x028D counts back from the 520-line frame (480 + 40) by the line
    // count nearest to 1000 us.
    const uint32_t lines = static_cast<uint32_t>(1000.0 / line + 0.5);
    EXPECT_EQ(s.Reg20(0x028D), 520u - lines) << code;
    double us = 0;
    s.driver->GetExposureTime(&us);
    EXPECT_NEAR(us, lines * line + offset, 1e-9) << code;
    ASSERT_EQ(s.driver->SetExposureTime(10.0), 0);  // two lines at least
    // 10 us is less than two lines, so the shutter stops at 520 - 2 = 518.
    EXPECT_EQ(s.Reg20(0x028D), 518u);

    // Trigger modes: the FPGA timer gets the microseconds less the overhead.
    ASSERT_EQ(s.driver->SetTriggerMode(1), 0);
    s.device.ClearLog();
    ASSERT_EQ(s.driver->SetExposureTime(100014.0), 0);
    // 100014 - 14 = 100000 = 0x186A0 goes to the timer as its low 16 bits 0x86A0 and the rest, 1.
    // Only the IMX265 adds the 14 back to the reported exposure, and the line time reads 1.0 in
    // trigger mode.
    EXPECT_EQ(s11t::CallsNamed(s.device, "SetTriggerTiming")[0].args, (std::vector<int64_t>{0x86A0, 1}));
    s.driver->GetExposureTime(&us);
    EXPECT_EQ(us, 100000.0 + offset);
    s.driver->GetLineTime(&line);
    EXPECT_EQ(line, 1.0);
  }
}

TEST(Imx264Family, TriggerModeLoadsTheExposureIntoTheTimer) {
  struct Case {
    SensorTypeCode code;
    double exposureUs;  // set in trigger mode first (0: none)
    std::vector<int64_t> timer;
  } cases[] = {
      {34, 0.0, {0, 0}},        // nothing stored yet
      {34, 10.0, {0, 0}},       // 14 us stored: nothing left after the overhead
      {34, 70014.0, {0x1170, 1}},
      {32, 70014.0, {0x1170, 1}},
  };
  // 70014 - 14 = 70000 = 0x11170, which splits into 0x1170 and 1; with nothing stored, or with 14
  // us stored, the timer gets 0 and 0.
  for (const Case& c : cases) {
    qzt::RecordingDevice device(201, c.code);
    auto driver = CreateSensorDriver(c.code, &device);
    if (c.exposureUs > 0) {
      ASSERT_EQ(driver->SetTriggerMode(1), 0);
      ASSERT_EQ(driver->SetExposureTime(c.exposureUs), 0);
    }
    device.ClearLog();
    ASSERT_EQ(driver->SetTriggerMode(2), 0);
    std::vector<std::string> ops;
    for (const auto& call : device.Log()) ops.push_back(call.op);
    // Trigger mode 2 reads and then writes the trigger control, loads the timer, and sets the
    // sensor registers 0x02AE and 0x020B to 1, in that order.
    EXPECT_EQ(ops, (std::vector<std::string>{"ReadTriggerControl", "WriteTriggerControl", "SetTriggerTiming",
                                             "WriteSensorReg", "WriteSensorReg"}));
    EXPECT_EQ(s11t::CallsNamed(device, "SetTriggerTiming")[0].args, c.timer) << c.code << " " << c.exposureUs;
    EXPECT_EQ(device.SensorRegister(0x02AE), 1);
    EXPECT_EQ(device.SensorRegister(0x020B), 1);
  }
  // Back to continuous: no timer, the exposure counts in lines again.
  qzt::RecordingDevice device(201, 32);
  CIMX264 driver(32, &device);
  ASSERT_EQ(driver.SetTriggerMode(1), 0);
  device.ClearLog();
  ASSERT_EQ(driver.SetTriggerMode(0), 0);
  EXPECT_EQ(device.CountOf("SetTriggerTiming"), 0u);
  // Back in continuous mode with no stream opened, the line time reads 0, and an unknown mode such
  // as 7 still returns 0.
  double line = -1;
  driver.GetLineTime(&line);
  EXPECT_EQ(line, 0.0);
  EXPECT_EQ(driver.SetTriggerMode(7), 0);
}

TEST(Imx264Family, GainBlackLevelAndStandby) {
  Stream s(33, 110);
  ASSERT_EQ(s.Init(MakeParams(23, 2448, 2048, 2, kMono12)), 0);
  for (auto [gain, code] : {std::pair{30000, 295}, std::pair{10000, 200}, std::pair{0, 0}}) {
    ASSERT_EQ(s.driver->SetAnalogGain(gain), 0);
    // The gain code is a 16-bit pair at 0x0404/0x0405, low byte first: 30000 gives 295, 10000
    // gives 200 and 0 gives 0.
    EXPECT_EQ(s.device.SensorRegister(0x0404) | s.device.SensorRegister(0x0405) << 8, code);
  }
  ASSERT_EQ(s.driver->SetBlackLevel(300), 0);
  // Black level 300 becomes 44 in 0x0454, with 0 in 0x0455.
  EXPECT_EQ(s.device.SensorRegister(0x0454), 44);
  EXPECT_EQ(s.device.SensorRegister(0x0455), 0);
  s.device.ClearLog();
  ASSERT_EQ(s.driver->Img_Enable(), 0);
  ASSERT_EQ(s.driver->Img_Disable(), 0);
  const auto words = s11t::CallsNamed(s.device, "SetDataFormat");
  ASSERT_EQ(words.size(), 2u);
  // The two data-format words share the bits 0x20 | 4 and differ only in 0xC0 versus 0x140.
  EXPECT_EQ(words[0].args[0], 0x20 | 4 | 0xC0);
  EXPECT_EQ(words[1].args[0], 0x20 | 4 | 0x140);

  qzt::RecordingDevice other(4, 32);
  CIMX264 off(32, &other);
  EXPECT_EQ(off.Img_Enable(), 0);
  // On model 4, Img_Enable writes 0x0200 and 0x020A straight to the sensor with no data-format
  // word. Img_Disable and SoftTrigger touch no hardware, and SetFrameSpeed is refused.
  EXPECT_EQ(s11t::SensorWrites(other), (std::vector<std::pair<int64_t, int64_t>>{{0x0200, 0}, {0x020A, 0}}));
  EXPECT_EQ(other.CountOf("SetDataFormat"), 0u);
  other.ClearLog();
  EXPECT_EQ(off.Img_Disable(), 0);
  EXPECT_EQ(off.SoftTrigger(), 0);
  EXPECT_EQ(off.SetFrameSpeed(2), CAMERA_STATUS_UNSUPPORTED);
  EXPECT_EQ(other.HardwareCallCount(), 0u);
}

// Identity, capability and defaults per model: FactoryAllCodes.DriverIdentityCapabilityAndDefaultsByModel.

}  // namespace
