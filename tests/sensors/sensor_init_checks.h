#pragma once
// Checks of the InitSensor contract that every sensor driver family shares, run on
// the recording fake device: success leaves the sensor in standby with the frame
// ring programmed once; an unsupported model is refused before any sensor write; and
// a failure injected at any device call is either returned at once (a checked step:
// nothing further is called) or is one the driver deliberately tolerates.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sensors/sensor_factory.h"
#include "tests/fixtures/recording_device.h"
#include "tests/sensors/driver_call_log.h"

namespace s11t {

using drvt::kInjected;
using drvt::RecordedCalls;
using drvt::SensorWrites;

inline SensorInitParams MakeParams(int32_t index, int32_t width, int32_t height, int32_t speed,
                                   uint32_t mediaType, int32_t x = 0, int32_t y = 0,
                                   int32_t decimation = 0, int32_t channelMask = 1) {
  SensorInitParams p{};
  p.mResolution.mIndex = index;
  p.mResolution.mWidth = width;
  p.mResolution.mHeight = height;
  p.mResolution.mSensorWidth = width;
  p.mResolution.mSensorHeight = height;
  p.mResolution.mOffsetX = x;
  p.mResolution.mOffsetY = y;
  p.mResolution.mDecimation = decimation;
  p.mFrameSpeedParam = speed;
  p.mMediaTypeParam = mediaType;
  p.mRingMode = 1;
  p.mChannelMask = channelMask;
  return p;
}

// For a call of a sensor register list (its begin or one of its entries), the index of
// the list's begin; none for any other call.
inline std::optional<size_t> ListBegin(const std::vector<qzt::DeviceCall>& calls, size_t index) {
  if (calls[index].op != "WriteSensorRegList" && calls[index].op != "WriteSensorRegList.begin") return std::nullopt;
  size_t begin = index;
  while (calls[begin].op != "WriteSensorRegList.begin") {
    if (begin == 0) return std::nullopt;
    --begin;
  }
  return begin;
}

// For a call of a sensor register list, the address of the list's first entry; -1 for
// any other call or a list without entries.
inline int64_t ListFirstAddress(const std::vector<qzt::DeviceCall>& calls, size_t index) {
  const std::optional<size_t> begin = ListBegin(calls, index);
  if (!begin || *begin + 1 >= calls.size() || calls[*begin + 1].op != "WriteSensorRegList") return -1;
  return calls[*begin + 1].args[0];
}

// For a call of a sensor register list, its first entry's address (-1 when the log ends
// at the begin) and its length; {-1, -1} for any other call.
inline std::pair<int64_t, int64_t> ListOf(const std::vector<qzt::DeviceCall>& calls, size_t index) {
  const std::optional<size_t> begin = ListBegin(calls, index);
  if (!begin) return {-1, -1};
  if (*begin + 1 >= calls.size()) return {-1, calls[*begin].args[0]};
  return {calls[*begin + 1].args[0], calls[*begin].args[0]};
}

// True when the call comes after the frame ring was set up (the closing gain and
// exposure of InitSensor, whose results the drivers do not check).
inline bool AfterFrameRing(const std::vector<qzt::DeviceCall>& calls, size_t index) {
  for (size_t i = 0; i < index; ++i) {
    if (calls[i].op == "SetPixelFormat") return true;
  }
  return false;
}

using UncheckedStep = std::function<bool(const std::vector<qzt::DeviceCall>& calls, size_t index)>;
using StandbyCheck = std::function<void(const qzt::RecordingDevice& device)>;

// The data-format word last written is in its initialisation (not streaming) state.
inline void ExpectInitDataFormat(const qzt::RecordingDevice& device) {
  int64_t last = -1;
  for (const auto& c : device.Log()) {
    if (c.op == "SetDataFormat") last = c.args[0];
  }
  ASSERT_GE(last, 0) << "no data-format word written";
  EXPECT_EQ(last & 0xC0, 0x40) << "data-format word 0x" << std::hex << last;
}

struct InitCase {
  SensorTypeCode code;
  DeviceModelCode model;
  SensorInitParams params;
  std::string label;
};

// Runs the contract for one case; the failure injection (one InitSensor per device
// call) only when `injectFailures` is set.
inline void CheckInitContract(const InitCase& c, const UncheckedStep& unchecked, const StandbyCheck& standby,
                              bool injectFailures = true) {
  SCOPED_TRACE(c.label);
  std::vector<qzt::DeviceCall> clean;
  {
    qzt::RecordingDevice device(c.model, c.code);
    std::unique_ptr<SensorInf> driver = CreateSensorDriver(c.code, &device);
    ASSERT_NE(driver, nullptr);
    SensorInitParams p = c.params;
    ASSERT_EQ(driver->InitSensor(&p), 0);
    EXPECT_EQ(device.CountOf("SetFrameBufferLayout"), 1u);
    standby(device);
    clean = RecordedCalls(device);
  }
  for (size_t n = 1; injectFailures && n <= clean.size(); ++n) {
    qzt::RecordingDevice device(c.model, c.code);
    std::unique_ptr<SensorInf> driver = CreateSensorDriver(c.code, &device);
    device.FailNthCall(n, kInjected);
    SensorInitParams p = c.params;
    const int result = driver->InitSensor(&p);
    // The sweep is quadratic in the length of the start-up: count rather than copy the
    // log, and describe the failing call only when a check fails.
    if (result != 0) {
      EXPECT_EQ(result, kInjected) << "failure at call " << n << " " << clean[n - 1].ToString();
      EXPECT_EQ(drvt::CountedCalls(device), n) << "calls after the failing " << clean[n - 1].ToString();
    } else {
      EXPECT_TRUE(unchecked(clean, n - 1)) << "failure at call " << n << " " << clean[n - 1].ToString()
                                           << " was ignored";
    }
  }
}

// An unsupported model: -4 and no sensor write.
inline void CheckUnsupportedModel(SensorTypeCode code, DeviceModelCode model, const SensorInitParams& params) {
  SCOPED_TRACE("model " + std::to_string(model));
  qzt::RecordingDevice device(model, code);
  std::unique_ptr<SensorInf> driver = CreateSensorDriver(code, &device);
  ASSERT_NE(driver, nullptr);
  SensorInitParams p = params;
  EXPECT_EQ(driver->InitSensor(&p), -4);
  EXPECT_EQ(device.CountOf("WriteSensorReg"), 0u);
  EXPECT_EQ(device.CountOf("WriteSensorRegList.begin"), 0u);
  EXPECT_EQ(device.CountOf("SetSensorClock"), 0u);
}

// A driver made by the factory on a recording device of one model. Init runs
// InitSensor on a copy of the parameters and then clears the log, so that a test sees
// only the calls of what it does next. The RegN readers put together a value the
// sensor keeps in consecutive byte registers, low byte first (Reg17 and Reg20 mask the
// top byte to 1 and 4 bits).
struct Stream {
  Stream(SensorTypeCode code, DeviceModelCode model) : device(model, code) { driver = CreateSensorDriver(code, &device); }
  int Init(SensorInitParams p) {
    const int r = driver->InitSensor(&p);
    device.ClearLog();
    return r;
  }
  uint16_t Reg(uint16_t a) const { return device.SensorRegister(a); }
  uint32_t Reg16(uint16_t low) const { return Reg(low) | Reg(low + 1) << 8; }
  uint32_t Reg17(uint16_t low) const { return Reg16(low) | (Reg(low + 2) & 1) << 16; }
  uint32_t Reg20(uint16_t low) const { return Reg16(low) | (Reg(low + 2) & 0xF) << 16; }
  uint32_t Reg24(uint16_t low) const { return Reg16(low) | uint32_t{Reg(low + 2)} << 16; }
  double FramesPerSecond() const {
    double us = 0;
    driver->GetFramePeriod(&us);
    return 1e6 / us;
  }
  qzt::RecordingDevice device;
  std::unique_ptr<SensorInf> driver;
};

// A driver of a known class on a recording device of one model, initialised at
// construction: initResult is InitSensor's result on a copy of the parameters,
// initCalls the calls it made; the log is then cleared. Reg2 and Reg3 put together a
// value kept in consecutive byte registers, low byte first; Reg2Be one kept high byte
// first. FrameLines is the frame period in line times.
template <typename Driver>
struct Rig {
  Rig(SensorTypeCode code, DeviceModelCode model, const SensorInitParams& p) : device(model, code), driver(code, &device) {
    SensorInitParams copy = p;
    initResult = driver.InitSensor(&copy);
    initCalls = device.Log();
    device.ClearLog();
  }
  uint32_t Reg2(uint16_t a) const { return device.SensorRegister(a) | device.SensorRegister(a + 1) << 8; }
  uint32_t Reg3(uint16_t a) const { return Reg2(a) | uint32_t{device.SensorRegister(a + 2)} << 16; }
  uint32_t Reg2Be(uint16_t a) const { return device.SensorRegister(a) << 8 | device.SensorRegister(a + 1); }
  double FrameLines() {
    double frame = 0, line = 0;
    driver.GetFramePeriod(&frame);
    driver.GetLineTime(&line);
    return frame / line;
  }
  // The arguments of the first InitSensor call named `op`; empty when there was none.
  std::vector<int64_t> First(const std::string& op) const {
    for (const auto& c : initCalls) {
      if (c.op == op) return c.args;
    }
    return {};
  }
  qzt::RecordingDevice device;
  Driver driver;
  int initResult = -1;
  std::vector<qzt::DeviceCall> initCalls;
};

inline std::vector<qzt::DeviceCall> CallsNamed(const qzt::RecordingDevice& device, const std::string& op) {
  std::vector<qzt::DeviceCall> out;
  for (const auto& c : device.Log()) {
    if (c.op == op) out.push_back(c);
  }
  return out;
}

}  // namespace s11t
