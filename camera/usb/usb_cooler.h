#pragma once
// Cooler of the cooled USB models (107, 111): the drive code the bridge takes, the
// model-107 temperature reading, and one step of the regulation loop as a pure
// function so the loop's rules can be checked without a thread or a camera.
#include <cstdint>

namespace qz::usb {

// Drive code of a cooling level in percent (0..100): 126 at 0 %, 0 at 100 %,
// never above 127.
uint16_t CoolerDriveCode(int32_t levelPercent);

// Degrees Celsius from the 16-bit raw word of the model-107 temperature request:
// the top 12 bits are a two's-complement count of 1/16 degree, offset by -3.0.
float Temperature107FromRaw(uint16_t raw);

// State the regulation loop carries from one reading to the next.
struct CoolerRegulation {
  int32_t level = 0;                   // cooling power in percent, 0..100
  int32_t previousLevel = 0;           // level after the last adjustment
  float previousTemperature = -1000.0f;  // at or below -100: no reading to compare with
  bool rising = false;                 // the last adjustment raised the level
  uint32_t waitMs = 10000;             // pause before the next reading
};

// One round of the loop with a fresh reading. Returns true when the level was
// re-evaluated, in which case the caller sends the drive code of `state.level`
// and sets (level > 0) or clears bit 4 of FPGA register 38; false when the
// temperature was already moving toward the target and only the wait changed.
bool CoolerRegulationStep(CoolerRegulation& state, float current, float target);

}  // namespace qz::usb
