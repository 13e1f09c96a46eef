/*
 * Maps a value within a range to a trackbar position 0..steps, and a position back to its value.
 */
#include "ocx/dialogs/trackbar_scale.h"

#include <cmath>

namespace qzocx {

TrackbarPlacement PlaceOnTrackbar(double value, double min, double max, int steps) {
  const double span = max - min;
  if (steps <= 0 || !(span > 0.0) || !std::isfinite(span) || !std::isfinite(value)) return {0, false};
  // Example: value 2.5 in the range 0..10 with 100 steps gives position 25.
  const double position = std::trunc((value - min) * steps / span);
  if (position <= 0.0) return {0, true};
  if (position >= steps) return {steps, true};
  return {static_cast<int>(position), true};
}

double TrackbarToValue(int position, double min, double max, int steps) {
  if (steps <= 0) return min;
  return min + (max - min) * position / steps;
}

}  // namespace qzocx
