#pragma once
// The output page's two PWM edits (high time and cycle, microseconds) are applied
// together on every change of either; the high time never exceeds the cycle.
// PwmCycleTyping keeps the cycle edit's rule whole while the user types a cycle.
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

// Typing into the cycle edit notifies at every keystroke: "150" arrives as 1, 15,
// then 150. The rule of the cycle edit is applied to the cycle typed so far against
// the high time shown when the typing began, not against what an earlier keystroke
// shortened it to, so the camera and the high-time edit end with what the finished
// value gives (150 over 200: cycle 150, high 150; 2000 over 200: cycle 2000, high 200).
class PwmCycleTyping {
 public:
  // A change of the cycle edit; shownHigh is what the high-time edit shows now.
  // rewriteHigh is set whenever the high-time edit is to show another value.
  std::optional<PwmRequest> Change(int32_t cycle, int32_t shownHigh) {
    if (!mHighBefore) mHighBefore = shownHigh;
    std::optional<PwmRequest> request = PwmFromCycleEdit(cycle, *mHighBefore);
    if (request) request->rewriteHigh = request->high != shownHigh;
    return request;
  }
  // The typing is over: the cycle edit lost the focus, the user typed a high time,
  // or the page showed the camera's values.
  void End() { mHighBefore.reset(); }

 private:
  std::optional<int32_t> mHighBefore;  // the high time shown when the typing began
};

}  // namespace qzocx
