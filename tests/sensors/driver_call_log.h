#pragma once
// Reading a recording device's log in sensor driver tests: which entries count as
// device calls, the sensor register writes, and the status a test injects.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "tests/fixtures/recording_device.h"

namespace drvt {

constexpr int kInjected = -38;  // a status no driver produces by itself

// Waits and list ends are bookkeeping, not device calls.
inline bool IsDeviceCall(const qzt::DeviceCall& c) {
  return c.op != "Sleep" && c.op != "WriteSensorRegList.end" && c.op != "WriteFpgaRegList.end";
}

inline std::vector<qzt::DeviceCall> RecordedCalls(const qzt::RecordingDevice& device) {
  std::vector<qzt::DeviceCall> out;
  for (const auto& c : device.Log()) {
    if (IsDeviceCall(c)) out.push_back(c);
  }
  return out;
}

inline size_t CountedCalls(const qzt::RecordingDevice& device) {
  size_t n = 0;
  for (const auto& c : device.Log()) n += IsDeviceCall(c) ? 1 : 0;
  return n;
}

// Sensor register writes as (address, value), single writes and list entries alike
// (pauses inside lists left out).
inline std::vector<std::pair<int64_t, int64_t>> SensorWrites(const qzt::RecordingDevice& device) {
  std::vector<std::pair<int64_t, int64_t>> out;
  for (const auto& c : device.Log()) {
    if ((c.op == "WriteSensorReg" || c.op == "WriteSensorRegList") && c.args[0] != 0xFFFF) {
      out.emplace_back(c.args[0], c.args[1]);
    }
  }
  return out;
}

}  // namespace drvt
