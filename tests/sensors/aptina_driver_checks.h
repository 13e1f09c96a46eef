#pragma once
// Checks shared by the MT9 and AR driver tests, run on the recording fake device:
// parameters for InitSensor, the device calls a run made, and two properties every
// operation must keep:
// - a failure injected at any device call is, whenever the operation reports it, the
//   last call made (nothing runs after a reported failure);
// - InitSensor succeeds on each supported (code, model), programs the frame ring once
//   where the camera has one, leaves the sensor in its post-initialisation mode, and
//   never touches the caller's parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "sensors/sensor_factory.h"
#include "tests/fixtures/recording_device.h"
#include "tests/sensors/driver_call_log.h"

namespace aptt {

using drvt::CountedCalls;
using drvt::kInjected;
using drvt::SensorWrites;

struct Window {
  int32_t width, height;
  int32_t x = 0, y = 0;
  int32_t decimation = 0;
  int32_t sensorWidth = 0, sensorHeight = 0;  // 0: the output size
};

inline SensorInitParams Params(const Window& w, int32_t speed, uint32_t mediaType,
                               int32_t channelMask = 1) {
  SensorInitParams p{};
  p.mResolution.mIndex = 255;
  p.mResolution.mWidth = w.width;
  p.mResolution.mHeight = w.height;
  p.mResolution.mSensorWidth = w.sensorWidth ? w.sensorWidth : w.width;
  p.mResolution.mSensorHeight = w.sensorHeight ? w.sensorHeight : w.height;
  p.mResolution.mOffsetX = w.x;
  p.mResolution.mOffsetY = w.y;
  p.mResolution.mDecimation = w.decimation;
  p.mFrameSpeedParam = speed;
  p.mMediaTypeParam = mediaType;
  p.mRingMode = 1;
  p.mChannelMask = channelMask;
  return p;
}

inline std::unique_ptr<SensorInf> Make(SensorTypeCode code, qzt::RecordingDevice& device) {
  return CreateSensorDriverNoProbe(code, &device);
}

// Values written to one register, in order.
inline std::vector<int64_t> WritesTo(const qzt::RecordingDevice& device, int64_t address) {
  std::vector<int64_t> out;
  for (const auto& [a, v] : SensorWrites(device)) {
    if (a == address) out.push_back(v);
  }
  return out;
}

inline std::vector<std::vector<int64_t>> ArgsOf(const qzt::RecordingDevice& device, const std::string& op) {
  std::vector<std::vector<int64_t>> out;
  for (const auto& c : device.Log()) {
    if (c.op == op) out.push_back(c.args);
  }
  return out;
}

inline bool HasFrameRing(DeviceModelCode m) {
  return (m >= 1 && m <= 9) || (m >= 100 && m <= 108) || m == 110 || m == 111 ||
         (m >= 200 && m <= 205) || (m >= 300 && m <= 302) || (m >= 304 && m <= 306);
}

// A driver of `code` on `device` after a successful InitSensor with `params`, the log
// cleared so that a test sees only what it does next.
inline std::unique_ptr<SensorInf> Init(qzt::RecordingDevice& device, SensorTypeCode code,
                                       const SensorInitParams& params) {
  auto driver = Make(code, device);
  EXPECT_EQ(driver->InitSensor(&params), 0);
  device.ClearLog();
  return driver;
}

using Step = std::function<int(SensorInf&)>;

// Runs `op` once cleanly to count its device calls, then once per call with that call
// failing, each time on a fresh device and driver made ready by `prepare`.
inline void ExpectFailuresEndOperation(const std::string& label, SensorTypeCode code,
                                       DeviceModelCode model, const Step& prepare, const Step& op) {
  SCOPED_TRACE(label + " code " + std::to_string(code) + " model " + std::to_string(model));
  size_t clean = 0;
  {
    qzt::RecordingDevice device(model, code);
    auto driver = Make(code, device);
    ASSERT_NE(driver, nullptr);
    ASSERT_EQ(prepare(*driver), 0);
    device.ClearLog();
    ASSERT_EQ(op(*driver), 0);
    clean = CountedCalls(device);  // an operation without device calls has nothing to fail
  }
  // One device serves every run: the drivers' calls do not depend on what an earlier
  // run left in its registers, and building a fresh fake per run dominates the time.
  qzt::RecordingDevice device(model, code);
  for (size_t n = 1; n <= clean; ++n) {
    device.ClearFailures();
    auto driver = Make(code, device);
    ASSERT_EQ(prepare(*driver), 0);
    device.ClearLog();
    device.FailNthCall(n, kInjected);
    const int result = op(*driver);
    if (result == 0) continue;  // a call whose result the operation deliberately ignores
    EXPECT_EQ(result, kInjected) << "failure at call " << n;
    EXPECT_EQ(CountedCalls(device), n) << "calls made after the failure at call " << n;
  }
}

inline Step NoPreparation() {
  return [](SensorInf&) { return 0; };
}

inline Step InitWith(const SensorInitParams& params) {
  return [params](SensorInf& d) { return d.InitSensor(&params); };
}

using NamedStep = std::pair<std::string, Step>;

// The operations the AR and MT9 driver tests put through failure injection: the given
// frame speed, a 20000 us exposure, gain 3000, the three trigger modes, a software
// trigger, and streaming on and off.
inline std::vector<NamedStep> StreamOperations(int frameSpeed) {
  return {
      {"SetFrameSpeed", [frameSpeed](SensorInf& d) { return d.SetFrameSpeed(frameSpeed); }},
      {"SetExposureTime", [](SensorInf& d) { return d.SetExposureTime(20000); }},
      {"SetAnalogGain", [](SensorInf& d) { return d.SetAnalogGain(3000); }},
      {"SetTriggerMode 0", [](SensorInf& d) { return d.SetTriggerMode(0); }},
      {"SetTriggerMode 1", [](SensorInf& d) { return d.SetTriggerMode(1); }},
      {"SetTriggerMode 2", [](SensorInf& d) { return d.SetTriggerMode(2); }},
      {"SoftTrigger", [](SensorInf& d) { return d.SoftTrigger(); }},
      {"Img_Enable", [](SensorInf& d) { return d.Img_Enable(); }},
      {"Img_Disable", [](SensorInf& d) { return d.Img_Disable(); }},
  };
}

struct OperationCase {
  SensorTypeCode code;
  DeviceModelCode model;
  SensorInitParams params;
};

// ExpectFailuresEndOperation for every operation on every case, each run made ready by
// the case's InitSensor.
inline void ExpectFailuresEndOperations(std::span<const OperationCase> cases, const std::vector<NamedStep>& ops) {
  for (const OperationCase& c : cases) {
    for (const auto& [name, op] : ops) ExpectFailuresEndOperation(name, c.code, c.model, InitWith(c.params), op);
  }
}

// The InitSensor contract for one (code, model): success, the ring programmed once on
// cameras with one, `modeRegister` left at `modeValue`, the parameters untouched, and
// every injected failure ending the call.
inline void ExpectInitProperties(SensorTypeCode code, DeviceModelCode model,
                                 const SensorInitParams& params, uint16_t modeRegister,
                                 uint16_t modeValue) {
  SCOPED_TRACE("InitSensor code " + std::to_string(code) + " model " + std::to_string(model));
  {
    qzt::RecordingDevice device(model, code);
    auto driver = Make(code, device);
    ASSERT_NE(driver, nullptr);
    const SensorInitParams before = params;
    SensorInitParams p = params;
    ASSERT_EQ(driver->InitSensor(&p), 0);
    EXPECT_EQ(std::memcmp(&p, &before, sizeof(p)), 0) << "the caller's parameters changed";
    EXPECT_EQ(device.CountOf("SetFrameBufferLayout"), HasFrameRing(model) ? 1u : 0u);
    EXPECT_EQ(device.SensorRegister(modeRegister), modeValue);
  }
  ExpectFailuresEndOperation("InitSensor", code, model, NoPreparation(), InitWith(params));
}

// A model without settings: -4 and no sensor write.
inline void ExpectUnsupportedModel(SensorTypeCode code, DeviceModelCode model,
                                   const SensorInitParams& params) {
  SCOPED_TRACE("unsupported model " + std::to_string(model));
  qzt::RecordingDevice device(model, code);
  auto driver = Make(code, device);
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(driver->InitSensor(&params), -4);
  EXPECT_TRUE(SensorWrites(device).empty());
}

// An exposure time becomes whole lines rounded to the nearest, at least one (a zero or
// NaN time too), on the exposure register `reg` of a driver after InitSensor.
inline void ExpectExposureTimeInLinesAtLeastOne(SensorTypeCode code, DeviceModelCode model,
                                                const SensorInitParams& params, int64_t reg) {
  SCOPED_TRACE("exposure time in lines, code " + std::to_string(code));
  qzt::RecordingDevice device(model, code);
  auto driver = Init(device, code, params);
  double lineUs = 0;
  driver->GetLineTime(&lineUs);
  ASSERT_GT(lineUs, 0.0);
  const struct {
    double us;
    int64_t lines;
  } cases[] = {{0.0, 1}, {std::nan(""), 1}, {-5.0, 1}, {2.4 * lineUs, 2}, {2.6 * lineUs, 3}, {1000.0 * lineUs, 1000}};
  for (const auto& c : cases) {
    device.ClearLog();
    ASSERT_EQ(driver->SetExposureTime(c.us), 0) << c.us;
    EXPECT_EQ(WritesTo(device, reg), std::vector<int64_t>{c.lines}) << c.us;
  }
}

}  // namespace aptt
