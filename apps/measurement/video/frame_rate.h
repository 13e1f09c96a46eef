#pragma once
// Frame rates over periods of at least a second, from a running frame counter.
// The counter is the camera's or the device's and can start again from zero (a
// reopened camera, a reconnected device): a count that went down is taken as a
// reset, so the period counts the frames since it; a rate is never negative.
#include <cstdint>

namespace quantora {

constexpr uint64_t kRatePeriodMs = 1000;

class CFrameRateMeter {
 public:
  // One reading at nowMs. The first only starts the period. Later ones, once at
  // least kRatePeriodMs passed, set *rate to the frames of the period per second
  // and start the next period: true. Otherwise false and *rate untouched.
  bool Sample(uint64_t nowMs, uint64_t counter, float* rate);
  void Reset() { mStarted = false; }

 private:
  bool mStarted = false;
  uint64_t mTickMs = 0;
  uint64_t mCounter = 0;
};

// Frames counted during elapsedMs as frames per second (0 for no time).
float RateOf(uint64_t frames, uint64_t elapsedMs);

// The frame rate an AVI file is written with: the measured rate when it is at
// least 1, else the device's nominal rate when that is, else 1. Never 0.
int AviFrameRate(double measured, double nominal);

}  // namespace quantora
