// IMX533 and IMX294 drivers on the recording fake device, with the host-timed long
// exposure driven by hand through a recording timer service.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "camera/status_codes.h"
#include "sensors/imx533_family.h"
#include "tests/sensors/sensor_init_checks.h"

namespace {

using s11t::CallsNamed;
using s11t::MakeParams;
using s11t::SensorWrites;

constexpr uint32_t kBayer8 = 0x01080008;
constexpr uint32_t kBayer12 = 0x01100010;

// A timer service that records what the drivers ask of it and fires by hand.
class ManualTimers : public ExposureTimerService {
 public:
  struct Timer {
    TimerCallback callback;
    void* user;
    bool live;
  };
  TimerHandle Add(TimerCallback callback, int32_t intervalMs, void* user) override {
    timers.push_back(std::make_unique<Timer>(Timer{callback, user, true}));
    intervals.push_back(intervalMs);
    ++added;
    return reinterpret_cast<TimerHandle>(timers.back().get());
  }
  void SetInterval(TimerHandle timer, int32_t intervalMs) override {
    EXPECT_TRUE(Find(timer)->live);
    intervals.push_back(intervalMs);
  }
  void Remove(TimerHandle timer) override {
    Find(timer)->live = false;
    ++removed;
  }
  // Runs the live timer's callback once, as the timer thread would.
  int Fire() {
    for (auto& t : timers) {
      if (t->live) return t->callback(reinterpret_cast<TimerHandle>(t.get()), t->user);
    }
    ADD_FAILURE() << "no live timer";
    return -1;
  }
  size_t Live() const {
    size_t n = 0;
    for (const auto& t : timers) n += t->live ? 1 : 0;
    return n;
  }
  Timer* Find(TimerHandle h) { return reinterpret_cast<Timer*>(h); }

  std::vector<std::unique_ptr<Timer>> timers;
  std::vector<int32_t> intervals;  // the first interval of each Add, then every re-arm
  int added = 0;
  int removed = 0;
};

// A recording device that runs a hook once, at the next FPGA register write.
class HookDevice : public qzt::RecordingDevice {
 public:
  using RecordingDevice::RecordingDevice;
  int WriteFpgaReg(uint16_t reg, uint32_t value) override {
    if (hook) {
      auto run = std::move(hook);
      hook = nullptr;
      run();
    }
    return RecordingDevice::WriteFpgaReg(reg, value);
  }
  std::function<void()> hook;
};

template <typename Driver>
struct Rig {
  Rig(SensorTypeCode code, DeviceModelCode model, const SensorInitParams& p) : device(model, code), driver(code, &device) {
    driver.SetExposureTimerService(&timers);
    SensorInitParams copy = p;
    initResult = driver.InitSensor(&copy);
    device.ClearLog();
  }
  uint16_t Reg(uint16_t a) const { return device.SensorRegister(a); }
  HookDevice device;
  ManualTimers timers;
  Driver driver;
  int initResult = -1;
};

SensorInitParams Imx533Full() { return MakeParams(25, 3008, 3008, 2, kBayer8); }
SensorInitParams Imx294Full(uint32_t type = kBayer8) { return MakeParams(28, 4144, 2822, 2, type); }

// ---------------------------------------------------------------- InitSensor contract

// Calls of the IMX294's InitSensor whose results it does not check: the neutral
// gain, shutter, window and frame speed after the restart list, the FPGA timing on
// model 107, and the IMX533's window.
bool Imx533Unchecked(const std::vector<qzt::DeviceCall>& calls, size_t i) {
  const auto& c = calls[i];
  if (c.op == "WriteFpgaReg" && (c.args[0] == 35 || c.args[0] == 36 || c.args[0] == 37)) return true;
  return s11t::ListFirstAddress(calls, i) == 0x0005;
}

bool Imx294Unchecked(const std::vector<qzt::DeviceCall>& calls, size_t i) {
  const auto& c = calls[i];
  if (c.op == "WriteFpgaReg" && (c.args[0] == 35 || c.args[0] == 36 || c.args[0] == 37)) return true;
  // The neutral settings run from after the restart list (0x302B, 0x3042, 0x302B) up
  // to the closing sync timing.
  size_t restartEnd = 0;
  for (size_t k = 0; k + 1 < calls.size(); ++k) {
    if (calls[k].op == "WriteSensorRegList" && calls[k].args[0] == 0x3042) restartEnd = k + 1;
  }
  size_t closingSync = calls.size();
  for (size_t k = calls.size(); k-- > 0;) {
    if (calls[k].op == "SetSyncTiming" || calls[k].op == "SetImageGeometry") {
      closingSync = k;
      if (calls[k].op == "SetSyncTiming") break;
    }
  }
  return i > restartEnd && i < closingSync;
}

TEST(Imx533Family, InitSensorContractOnEverySupportedModel) {
  for (DeviceModelCode model : {107, 201}) {
    for (const auto& p : {Imx533Full(), MakeParams(255, 1024, 768, 0, kBayer12, 101, 51)}) {
      s11t::CheckInitContract({38, model, p, "IMX533 model " + std::to_string(model)}, Imx533Unchecked,
                              s11t::ExpectInitDataFormat);
    }
    for (const auto& p : {Imx294Full(), MakeParams(255, 2048, 2000, 1, kBayer12, 10, 20)}) {
      s11t::CheckInitContract({39, model, p, "IMX294 model " + std::to_string(model)}, Imx294Unchecked,
                              s11t::ExpectInitDataFormat);
    }
  }
  s11t::CheckUnsupportedModel(38, 100, Imx533Full());
  s11t::CheckUnsupportedModel(39, 205, Imx294Full());
}

TEST(Imx533Family, InitSensorLengthsAndFrameRing) {
  Rig<CIMX533> a(38, 201, Imx533Full());
  ASSERT_EQ(a.initResult, 0);
  double line = 0, frame = 0;
  a.driver.GetLineTime(&line);
  a.driver.GetFramePeriod(&frame);
  EXPECT_NEAR(line, 16.5, 1e-9);
  EXPECT_NEAR(frame / 1000.0, 50.3085, 1e-6);

  qzt::RecordingDevice device(201, 38);
  CIMX533 driver(38, &device);
  SensorInitParams p = Imx533Full();
  ASSERT_EQ(driver.InitSensor(&p), 0);
  EXPECT_EQ(CallsNamed(device, "SetSyncTiming").back().args, (std::vector<int64_t>{3049, 1188, 18}));
  EXPECT_EQ(CallsNamed(device, "SetImageGeometry")[0].args, (std::vector<int64_t>{1, 18, 3008, 3008, 3008, 3008, 8}));
  EXPECT_EQ(device.SensorBusAddress(), 0x81);

  // IMX294: line by model and bit depth, frame 1446 lines, ring from column 48.
  struct Case {
    DeviceModelCode model;
    uint32_t type;
    double lineNs;
  } cases[] = {{107, kBayer12, 42583.3}, {107, kBayer8, 36416.7}, {201, kBayer12, 47314.8}, {201, kBayer8, 40463.0}};
  for (const Case& c : cases) {
    qzt::RecordingDevice dev(c.model, 39);
    CIMX294 imx294(39, &dev);
    SensorInitParams q = Imx294Full(c.type);
    ASSERT_EQ(imx294.InitSensor(&q), 0);
    int ns = 0;
    imx294.GetLinePeriod(&ns);
    imx294.GetFramePeriod(&frame);
    EXPECT_NEAR(ns, c.lineNs, 1.0) << c.model;
    EXPECT_NEAR(frame * 1000.0, 1446 * c.lineNs, 1500.0);
    EXPECT_EQ(CallsNamed(dev, "SetImageGeometry")[0].args[0], 48);
    // The full height leaves both vertical start pairs at 0.
    for (uint16_t reg : {0x30E0, 0x30E1, 0x30DE, 0x30DF}) EXPECT_EQ(dev.SensorRegister(reg), 0) << std::hex << reg;
    EXPECT_EQ(dev.SensorRegister(0x3130) | dev.SensorRegister(0x3131) << 8, 2822 + 62);
  }
}

TEST(Imx533Family, Imx294CropWindowRegisters) {
  Rig<CIMX294> r(39, 201, MakeParams(255, 2048, 2000, 2, kBayer8, 11, 21));
  ASSERT_EQ(r.initResult, 0);
  // Columns start 48 to the right; the crop is centred vertically.
  EXPECT_EQ(r.Reg(0x3036) | r.Reg(0x3037) << 8, 10 + 48);
  EXPECT_EQ(r.Reg(0x3038) | r.Reg(0x3039) << 8, 10 + 48 + 2048);
  EXPECT_EQ(r.Reg(0x30E0) | r.Reg(0x30E1) << 8, 20);
  EXPECT_EQ(r.Reg(0x30DE) | r.Reg(0x30DF) << 8, (2822 - 2000) / 2);
  EXPECT_EQ(r.Reg(0x3132) | r.Reg(0x3133) << 8, 2046);
  // A new offset waits for the next InitSensor.
  EXPECT_EQ(r.driver.SetRoiOffset(100, 200), 0);
  EXPECT_EQ(r.device.HardwareCallCount(), 0u);
  ResolutionEntry roi{};
  r.driver.GetRoi(&roi);
  EXPECT_EQ(roi.mOffsetX, 100);
  EXPECT_EQ(roi.mOffsetY, 200);
}

// ---------------------------------------------------------------- IMX533 long exposure

TEST(Imx533Family, Imx533DividerBoundaries) {
  struct Case {
    uint32_t lines;
    uint32_t stored;
    int mode;
    int64_t frame;     // sync frame length written, -1 none
    uint16_t shutter;  // 0x0016/0x0017
    uint16_t code;     // 0x0012
    bool timer;
  } cases[] = {
      {3, 4, 0, -1, (3049 - 4) / 2, 0, false},
      {3045, 3045, 0, -1, 2, 0, false},
      {3046, 3046, 1, 3050, 2, 0, false},
      {16379, 16379, 1, 16383, 2, 0, false},
      {16380, 16380, 1, 8192, 2, 2, false},
      {65531, 65531, 1, 16383, 2, 3, false},
      {65532, 65532, 2, 3049, 2, 0, true},
      {0xFFFFFFFF, 0xFFFFFFFF, 2, 3049, 2, 0, true},  // no wrap into a short frame
  };
  for (const Case& c : cases) {
    Rig<CIMX533> r(38, 201, Imx533Full());
    ASSERT_EQ(r.driver.SetExposureLines(c.lines), 0);
    SCOPED_TRACE(c.lines);
    EXPECT_EQ(r.driver.LongExposureMode(), c.mode);
    const auto sync = CallsNamed(r.device, "SetSyncTiming");
    if (c.frame < 0) {
      EXPECT_TRUE(sync.empty());
    } else {
      ASSERT_EQ(sync.size(), 1u);
      EXPECT_EQ(sync[0].args, (std::vector<int64_t>{c.frame, 1188, 18}));
    }
    EXPECT_EQ(r.Reg(0x0016) | r.Reg(0x0017) << 8, c.shutter);
    EXPECT_EQ(r.Reg(0x0012), c.code);
    EXPECT_EQ(r.timers.Live(), c.timer ? 1u : 0u);
    if (c.timer) {
      EXPECT_EQ(r.timers.intervals, (std::vector<int32_t>{100}));
    }
    FrameHead head{};
    r.driver.GetFrameInfo(&head);
    EXPECT_NEAR(head.mExposureTimeUs, c.stored * 16.5, 1e-3 * c.stored);
  }
}

TEST(Imx533Family, TimerPhasesAlternateExposureAndReadout) {
  for (DeviceModelCode model : {107, 201}) {
    SCOPED_TRACE(model);
    Rig<CIMX533> r(38, model, Imx533Full());
    const uint32_t lines = 121213;  // 2000.01 ms at 16.5 us
    ASSERT_EQ(r.driver.SetExposureLines(lines), 0);
    ASSERT_EQ(r.timers.added, 1);
    EXPECT_EQ(r.driver.TimerPhase(), 0);
    const std::vector<std::string> fpga107 = {"WriteFpgaReg(0x27, 0x1)", "Sleep(0xf)", "WriteFpgaReg(0x27, 0x9)",
                                              "WriteFpgaReg(0x27, 0x1)"};
    // Phase 0: reset step, then 100 ms of readout pause.
    r.device.ClearLog();
    EXPECT_EQ(r.timers.Fire(), 0);
    EXPECT_EQ(r.driver.TimerPhase(), 2);
    std::vector<std::string> expected = {"WriteSensorReg(0x19e, 0x0)"};
    if (model == 107) {
      expected.insert(expected.end(), fpga107.begin(), fpga107.end());
    } else {
      expected.push_back("Sleep(0xf)");
    }
    EXPECT_EQ(r.device.LogLines(), expected);
    // Phase 2: start the exposure for its length.
    r.device.ClearLog();
    EXPECT_EQ(r.timers.Fire(), 0);
    EXPECT_EQ(r.driver.TimerPhase(), 1);
    expected = {"WriteSensorReg(0x19e, 0x4)"};
    if (model == 107) expected.push_back("WriteFpgaReg(0x27, 0x7)");
    EXPECT_EQ(r.device.LogLines(), expected);
    // Phase 1: exposure over; the IMX533 pulses the FPGA before the sensor here.
    r.device.ClearLog();
    EXPECT_EQ(r.timers.Fire(), 0);
    EXPECT_EQ(r.driver.TimerPhase(), 2);
    if (model == 107) {
      expected = {"WriteFpgaReg(0x27, 0x1)", "WriteSensorReg(0x19e, 0x0)", "Sleep(0xf)", "WriteFpgaReg(0x27, 0x9)",
                  "WriteFpgaReg(0x27, 0x1)"};
    } else {
      expected = {"WriteSensorReg(0x19e, 0x0)", "Sleep(0xf)"};
    }
    EXPECT_EQ(r.device.LogLines(), expected);
    EXPECT_EQ(r.timers.intervals, (std::vector<int32_t>{100, 100, 2000, 100}));
    EXPECT_EQ(r.timers.removed, 0);
  }
}

TEST(Imx533Family, ShortExposureStopsTheTimerWithThePulses) {
  Rig<CIMX533> r(38, 107, Imx533Full());
  ASSERT_EQ(r.driver.SetExposureLines(70000), 0);
  r.timers.Fire();
  r.device.ClearLog();
  ASSERT_EQ(r.driver.SetExposureLines(1000), 0);
  EXPECT_EQ(r.driver.LongExposureMode(), 0);
  EXPECT_EQ(r.timers.removed, 1);
  EXPECT_EQ(r.timers.Live(), 0u);
  const auto lines = r.device.LogLines();
  const std::vector<std::string> stop = {"WriteSensorReg(0x19e, 0x1)", "WriteFpgaReg(0x27, 0x1)", "Sleep(0xf)",
                                         "WriteFpgaReg(0x27, 0x8)", "WriteFpgaReg(0x27, 0x0)"};
  ASSERT_GE(lines.size(), stop.size());
  EXPECT_EQ(std::vector<std::string>(lines.end() - 5, lines.end()), stop);
  EXPECT_EQ(r.device.FpgaRegister(35), 3048u);  // the normal frame again (107: FPGA registers)
  EXPECT_EQ(r.Reg(0x0016) | r.Reg(0x0017) << 8, (3049 - 1000) / 2);

  // From host timing to a divider-sized exposure: stopped, mode 1.
  ASSERT_EQ(r.driver.SetExposureLines(70000), 0);
  ASSERT_EQ(r.timers.Live(), 1u);
  ASSERT_EQ(r.driver.SetExposureLines(20000), 0);
  EXPECT_EQ(r.driver.LongExposureMode(), 1);
  EXPECT_EQ(r.timers.Live(), 0u);
  EXPECT_EQ(r.device.FpgaRegister(35), 10002u - 1);
  EXPECT_EQ(r.Reg(0x0012), 2);
}

TEST(Imx533Family, FurtherHostTimedExposureRestartsAtPhaseZero) {
  Rig<CIMX533> r(38, 201, Imx533Full());
  ASSERT_EQ(r.driver.SetExposureLines(70000), 0);
  r.timers.Fire();
  r.timers.Fire();
  ASSERT_EQ(r.driver.TimerPhase(), 1);
  r.device.ClearLog();
  ASSERT_EQ(r.driver.SetExposureLines(80000), 0);
  EXPECT_EQ(r.driver.TimerPhase(), 0);
  EXPECT_EQ(r.timers.added, 1);  // the running timer is re-armed
  EXPECT_EQ(r.timers.intervals.back(), 100);
  EXPECT_TRUE(SensorWrites(r.device).empty());  // mode 2 to 2 writes nothing
  r.timers.Fire();
  r.timers.Fire();
  EXPECT_EQ(r.timers.intervals.back(), 1320);  // 80000 x 16.5 us
}

TEST(Imx533Family, StartDuringTheProcedureWins) {
  // A software trigger on the caller's thread restarts the timer while the procedure
  // is between its step and its phase update: the start's phase and interval stand.
  Rig<CIMX533> r(38, 107, Imx533Full());
  ASSERT_EQ(r.driver.SetExposureLines(70000), 0);
  r.timers.Fire();  // phase 0 -> 2
  ASSERT_EQ(r.driver.SetTriggerMode(1), 0);  // stops the timer, stays host-timed
  ASSERT_EQ(r.timers.Live(), 0u);
  ASSERT_EQ(r.driver.SoftTrigger(), 0);  // a new timer whose first interval is the exposure
  ASSERT_EQ(r.timers.Live(), 1u);
  EXPECT_EQ(r.timers.intervals.back(), 1155);
  r.timers.Fire();  // phase 0 -> 2
  ASSERT_EQ(r.driver.TimerPhase(), 2);
  const size_t before = r.timers.intervals.size();
  r.device.hook = [&] { EXPECT_EQ(r.driver.SoftTrigger(), 0); };  // inside phase 2's FPGA write
  r.timers.Fire();
  EXPECT_EQ(r.driver.TimerPhase(), 0);
  ASSERT_EQ(r.timers.intervals.size(), before + 1);  // only the start's re-arm
  EXPECT_EQ(r.timers.intervals.back(), 1155);
}

TEST(Imx533Family, TriggerModesAndUninit) {
  Rig<CIMX533> r(38, 201, Imx533Full());
  ASSERT_EQ(r.driver.SetExposureLines(70000), 0);
  ASSERT_EQ(r.driver.SetTriggerMode(2), 0);
  EXPECT_EQ(r.driver.LongExposureMode(), 2);
  EXPECT_EQ(r.timers.Live(), 0u);
  EXPECT_EQ(CallsNamed(r.device, "SetTriggerTiming").back().args, (std::vector<int64_t>{10, 50000}));
  // Back to continuous: the exposure applies again, host-timed as before.
  ASSERT_EQ(r.driver.SetTriggerMode(0), 0);
  EXPECT_EQ(r.timers.Live(), 1u);
  r.device.ClearLog();
  EXPECT_EQ(r.driver.Uninit(), 0);
  EXPECT_EQ(r.timers.Live(), 0u);
  EXPECT_EQ(r.device.HardwareCallCount(), 0u);
  // Other models and modes do nothing.
  EXPECT_EQ(r.driver.SetTriggerMode(3), 0);
  EXPECT_EQ(r.device.HardwareCallCount(), 0u);
}

TEST(Imx533Family, DestructorRemovesTheTimer) {
  HookDevice device(107, 39);
  ManualTimers timers;
  {
    CIMX294 driver(39, &device);
    driver.SetExposureTimerService(&timers);
    SensorInitParams p = Imx294Full();
    ASSERT_EQ(driver.InitSensor(&p), 0);
    ASSERT_EQ(driver.SetExposureLines(40000), 0);
    ASSERT_EQ(timers.Live(), 1u);
    device.ClearLog();
  }
  EXPECT_EQ(timers.Live(), 0u);
  EXPECT_EQ(device.HardwareCallCount(), 0u);
}

// ---------------------------------------------------------------- IMX294 long exposure

TEST(Imx533Family, Imx294HostTimesOneSecondOrMore) {
  Rig<CIMX294> r(39, 107, Imx294Full());
  double line = 0;
  r.driver.GetLineTime(&line);
  const uint32_t first = static_cast<uint32_t>(std::ceil(1000000.0 / line));  // first count of 1 s or more
  ASSERT_EQ(r.driver.SetExposureLines(first - 1), 0);
  EXPECT_EQ(r.timers.added, 0);
  // Shorter than a second: the stop runs every time, with its wait.
  const auto lines = r.device.LogLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "WriteSensorReg(0x3111, 0x0)"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Sleep(0xf)"), 1);
  EXPECT_EQ(r.Reg(0x302C) | r.Reg(0x302D) << 8, 25);
  EXPECT_EQ(r.Reg(0x35B8), 0xFA);
  EXPECT_EQ(r.device.FpgaRegister(35), first - 1 + 25 - 1);

  ASSERT_EQ(r.driver.SetExposureLines(first), 0);
  EXPECT_EQ(r.timers.Live(), 1u);
  EXPECT_EQ(r.Reg(0x302C), 0x19);
  EXPECT_EQ(r.Reg(0x35B8), 0xF9);
  // The IMX294's procedure resets the control register before the FPGA in every phase.
  r.timers.Fire();
  r.timers.Fire();
  r.device.ClearLog();
  r.timers.Fire();
  EXPECT_EQ(r.device.LogLines(),
            (std::vector<std::string>{"WriteSensorReg(0x3111, 0x0)", "WriteFpgaReg(0x27, 0x1)", "Sleep(0xf)",
                                      "WriteFpgaReg(0x27, 0x9)", "WriteFpgaReg(0x27, 0x1)"}));
  EXPECT_EQ(r.timers.intervals, (std::vector<int32_t>{100, 100, static_cast<int32_t>(first * line / 1000.0), 100}));
  // The IMX294 restarts its timer on a software trigger only while one runs.
  ASSERT_EQ(r.driver.SetTriggerMode(1), 0);
  EXPECT_EQ(r.timers.Live(), 0u);
  ASSERT_EQ(r.driver.SoftTrigger(), 0);
  EXPECT_EQ(r.timers.Live(), 0u);
}

TEST(Imx533Family, Imx294FrameLengthFollowsTheShutterMargin) {
  Rig<CIMX294> r(39, 201, Imx294Full());
  ASSERT_EQ(r.driver.SetExposureLines(1421), 0);
  EXPECT_EQ(CallsNamed(r.device, "SetSyncTiming").back().args[0], 1446);
  EXPECT_EQ(r.Reg(0x302C) | r.Reg(0x302D) << 8, 1446 - 1421);
  ASSERT_EQ(r.driver.SetExposureLines(1422), 0);
  EXPECT_EQ(CallsNamed(r.device, "SetSyncTiming").back().args[0], 1447);
  EXPECT_EQ(r.Reg(0x302C) | r.Reg(0x302D) << 8, 25);
  ASSERT_EQ(r.driver.SetExposureLines(2), 0);
  EXPECT_EQ(r.Reg(0x302C) | r.Reg(0x302D) << 8, 1446 - 4);
}

// ---------------------------------------------------------------- gain, speed, defaults

TEST(Imx533Family, GainCodes) {
  struct Case {
    int gain;
    uint16_t code;
    int recorded;
  } imx533[] = {{2000, 2047, 1999}, {20000, 0xEFF, 15996}, {16000, 0xEFF, 15996}, {1000, 0, 1000}, {500, 0, 1000}};
  for (const Case& c : imx533) {
    Rig<CIMX533> r(38, 201, Imx533Full());
    ASSERT_EQ(r.driver.SetAnalogGain(c.gain), 0);
    EXPECT_EQ(r.Reg(0x0030) | r.Reg(0x0031) << 8, c.code) << c.gain;
    int g = 0;
    r.driver.GetAnalogGain(&g);
    EXPECT_EQ(g, c.recorded) << c.gain;
  }
  struct Case294 {
    int gain;
    uint16_t code;
    uint16_t step;
    int recorded;
  } imx294[] = {{16000, 1920, 0, 16000}, {17000, 1807, 1, 16995}, {179000, 1956, 3, 16384000 / 92},
                {40000, 1843, 2, 8192000 / 205}, {200000, 1956, 3, 16384000 / 92}, {0, 0, 0, 1000}};
  for (const Case294& c : imx294) {
    Rig<CIMX294> r(39, 107, Imx294Full());
    ASSERT_EQ(r.driver.SetAnalogGain(c.gain), 0);
    EXPECT_EQ(r.Reg(0x300A) | r.Reg(0x300B) << 8, c.code) << c.gain;
    EXPECT_EQ(r.Reg(0x3012), c.step) << c.gain;
    int g = 0;
    r.driver.GetAnalogGain(&g);
    EXPECT_EQ(g, c.recorded) << c.gain;
  }
  // A failed write keeps the gain.
  Rig<CIMX294> r(39, 107, Imx294Full());
  r.device.FailOn("WriteSensorRegList", 0x3012, -38);
  EXPECT_EQ(r.driver.SetAnalogGain(5000), -38);
  int g = 0;
  r.driver.GetAnalogGain(&g);
  EXPECT_EQ(g, 1000);
}

TEST(Imx533Family, FrameSpeedKeepsTheTimingAndDefaults) {
  Rig<CIMX533> r(38, 201, Imx533Full());
  double first = 0;
  r.driver.GetFramePeriod(&first);
  for (int speed : {0, 1, 2}) {
    ASSERT_EQ(r.driver.SetFrameSpeed(speed), 0);
    double period = 0;
    r.driver.GetFramePeriod(&period);
    EXPECT_EQ(period, first);
  }
  EXPECT_EQ(r.driver.SetFrameSpeed(3), CAMERA_STATUS_BAD_ARGUMENT);
  SensorCapability cap{};
  r.driver.GetSensorCapability(&cap);
  EXPECT_EQ(cap.mExposureLinesMax, 121212121u);  // the lines of 2000 s

  qzt::RecordingDevice other(100, 38);
  CIMX533 off(38, &other);
  EXPECT_EQ(off.SetFrameSpeed(2), CAMERA_STATUS_UNSUPPORTED);
  EXPECT_EQ(off.SoftTrigger(), CAMERA_STATUS_UNSUPPORTED);
  EXPECT_EQ(off.Img_Enable(), 0);
  SensorDefaults d;
  off.GetDefaults(&d);
  EXPECT_EQ(d.mMediaTypes, (std::vector<uint32_t>{kBayer8}));
  EXPECT_EQ(d.mResolutionMask, 0x2000000u);
  CIMX294 on(39, &r.device);
  SensorDefaults e;
  on.GetDefaults(&e);
  EXPECT_EQ(e.mMediaTypes, (std::vector<uint32_t>{kBayer8, kBayer12}));
  EXPECT_EQ(e.mRedGain, 172);
  EXPECT_EQ(e.mBlueGain, 178);
  EXPECT_EQ(e.mResolutionMask, 0x10000000u);
}

TEST(Imx533Family, StandbyWords) {
  Rig<CIMX294> r(39, 107, Imx294Full(kBayer12));
  ASSERT_EQ(r.driver.Img_Enable(), 0);
  ASSERT_EQ(r.driver.Img_Disable(), 0);
  EXPECT_EQ(r.device.LogLines(), (std::vector<std::string>{"SetDataFormat(0xe3)", "WriteSensorReg(0x3000, 0x1b)",
                                                           "SetDataFormat(0x163)", "SetFormatFlag(0x0)"}));
  Rig<CIMX533> s(38, 201, Imx533Full());
  ASSERT_EQ(s.driver.Img_Enable(), 0);
  ASSERT_EQ(s.driver.SetRoiOffset(33, 20), 0);  // rewrites the window at once
  EXPECT_EQ(s.Reg(0x0006), 20 + 15);
  EXPECT_EQ(s.Reg(0x00A6), 32 >> 4);
  EXPECT_EQ(s.device.LogLines().front(), "SetDataFormat(0xc3)");
}

}  // namespace
