#include "camera/usb/usb_cooler.h"

#include <algorithm>

namespace qz::usb {

uint16_t CoolerDriveCode(int32_t levelPercent) {
  // The bridge drives the cooler through a resistor code; this is the power-to-code
  // curve of its driver stage.
  const double x = (60.0 / (levelPercent * 3.98 / 100.0 + 1.13 - 0.6) - 13.3) * 127.0 / 100.0;
  const uint16_t code = static_cast<uint16_t>(static_cast<int32_t>(x));
  return std::min<uint16_t>(code, 127);
}

float Temperature107FromRaw(uint16_t raw) {
  int32_t t = raw >> 4;             // 12 significant bits
  if (t & 0x800) t -= 0x1000;       // two's complement
  return static_cast<float>(t * 0.0625 - 3.0);
}

namespace {

struct AdjustRule {
  bool (*matches)(const CoolerRegulation& s, float current, float target);
  int32_t change;   // added to the level
  uint32_t waitMs;  // pause before the next reading
};

// First matching row wins; the last row always matches.
constexpr AdjustRule kAdjustRules[] = {
    // Overshoot after raising the level: the cooler is heating its own hot side.
    {[](const CoolerRegulation& s, float c, float) { return s.rising && c > s.previousTemperature + 1.0f; },
     -1, 3000},
    {[](const CoolerRegulation&, float c, float t) { return c >= t + 3.0f; }, +3, 3000},
    {[](const CoolerRegulation&, float c, float t) { return c >= t + 2.0f; }, +2, 4000},
    {[](const CoolerRegulation&, float c, float t) { return c >= t + 0.2f; }, +1, 5000},
    {[](const CoolerRegulation&, float c, float t) { return c <= t - 3.0f; }, -3, 3000},
    {[](const CoolerRegulation&, float c, float t) { return c <= t - 2.0f; }, -2, 4000},
    {[](const CoolerRegulation&, float c, float t) { return c <= t - 0.2f; }, -1, 5000},
    {[](const CoolerRegulation&, float, float) { return true; }, 0, 3000},
};

}  // namespace

bool CoolerRegulationStep(CoolerRegulation& s, float current, float target) {
  const bool movingToward =
      (current > target && s.previousTemperature - current > 0.15f) ||
      (current < target && current - s.previousTemperature > 0.15f);
  if (s.previousTemperature > -100.0f && s.level != 0 && movingToward) {
    // Let the temperature settle; look again a little later each time.
    s.previousTemperature = current;
    s.waitMs = std::min<uint32_t>(s.waitMs + 1000, 5000);
    return false;
  }
  for (const AdjustRule& rule : kAdjustRules) {
    if (!rule.matches(s, current, target)) continue;
    s.level = std::clamp(s.level + rule.change, 0, 100);
    s.waitMs = rule.waitMs;
    break;
  }
  s.rising = s.level > s.previousLevel;
  s.previousLevel = s.level;
  s.previousTemperature = current;
  return true;
}

}  // namespace qz::usb
