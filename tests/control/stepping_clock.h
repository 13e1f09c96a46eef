#pragma once
// A clock for camera-control tests: time moves when the test moves it and when
// something sleeps on it (by the time slept). A sleep also yields for a moment of
// real time, so a worker that sleeps in a loop does not spin.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/clock/clock.h"

namespace qzt {

class SteppingClock : public qz::Clock {
 public:
  std::chrono::nanoseconds Now() override { return std::chrono::nanoseconds(now_.load()); }
  void Sleep(std::chrono::nanoseconds duration) override {
    now_ += duration.count();
    slept_ += duration.count();
    std::this_thread::sleep_for(std::min<std::chrono::nanoseconds>(duration, std::chrono::milliseconds(1)));
  }
  void Advance(std::chrono::nanoseconds duration) { now_ += duration.count(); }
  void AdvanceMs(int64_t ms) { Advance(std::chrono::milliseconds(ms)); }
  std::chrono::nanoseconds Slept() const { return std::chrono::nanoseconds(slept_.load()); }

 private:
  std::atomic<int64_t> now_{1'000'000'000};
  std::atomic<int64_t> slept_{0};
};

}  // namespace qzt
