#pragma once
// The configuration pages show a value twice: as text and as the thumb of a trackbar
// whose positions 0..steps are spread evenly over the value's range.
namespace qzocx {

struct TrackbarPlacement {
  int position = 0;     // 0..steps
  bool enabled = true;  // false: the range has no span, the trackbar cannot stand for it
};

// (value - min) x steps / (max - min), truncated and kept within 0..steps (where the
// trackbar itself would keep it). A range without span, such as a sensor with a
// single gain or an exposure range built on a line time that could not be read,
// places nothing: position 0, and the trackbar is to be disabled.
TrackbarPlacement PlaceOnTrackbar(double value, double min, double max, int steps);

// The value a position stands for: min + (max - min) x position / steps.
double TrackbarToValue(int position, double min, double max, int steps);

}  // namespace qzocx
