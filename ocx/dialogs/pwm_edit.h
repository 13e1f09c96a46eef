#pragma once
// The output page's two PWM edits (high time and cycle, microseconds) are applied
// together on every change of either; the high time never exceeds the cycle.
#include <cstdint>
#include <optional>

namespace qzocx {

struct PwmRequest {
  int32_t cycle = 0;
  int32_t high = 0;
  bool rewriteHigh = false;  // the high-time edit is to show the new high time
};

// A change of the high-time edit: the high time is limited to the cycle. Nothing
// is sent while either value is negative.
constexpr std::optional<PwmRequest> PwmFromHighEdit(int32_t cycle, int32_t high) {
  if (cycle < 0 || high < 0) return std::nullopt;
  return PwmRequest{cycle, high < cycle ? high : cycle, false};
}

// A change of the cycle edit: a cycle shorter than the high time shortens the high
// time to it, and the high-time edit shows that. Nothing is sent while either
// value is negative.
constexpr std::optional<PwmRequest> PwmFromCycleEdit(int32_t cycle, int32_t high) {
  if (cycle < 0 || high < 0) return std::nullopt;
  if (cycle < high) return PwmRequest{cycle, cycle, true};
  return PwmRequest{cycle, high, false};
}

}  // namespace qzocx
