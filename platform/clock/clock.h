#pragma once
// Time and waits of the camera stack go through one injectable clock, so that tests
// of long waits (10 s polls, 1 s discovery passes, 90 s exposures) run in
// milliseconds and sensor drivers' pauses can be recorded instead of slept.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

namespace qz {

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic time since an arbitrary origin.
  virtual std::chrono::nanoseconds Now() = 0;
  // Blocks the calling thread (or pretends to) for the duration.
  virtual void Sleep(std::chrono::nanoseconds duration) = 0;
};

// The real monotonic clock.
Clock& SystemClock();
// The clock in force: the installed one, else the system clock.
Clock& CurrentClock();
// Installs a clock for the whole process (nullptr restores the system clock);
// returns the previous one. The caller keeps the clock alive while installed.
Clock* SetClock(Clock* clock);

uint64_t NowMs();
uint64_t NowUs();
void SleepMs(uint32_t ms);
void SleepUs(uint64_t us);

// Installs a clock for its lifetime.
class ScopedClock {
 public:
  explicit ScopedClock(Clock& clock) : previous_(SetClock(&clock)) {}
  ~ScopedClock() { SetClock(previous_); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

// A clock whose time moves only when told or when something sleeps on it; every
// sleep is recorded. Thread-safe.
class ManualClock : public Clock {
 public:
  std::chrono::nanoseconds Now() override { return std::chrono::nanoseconds(now_.load()); }
  void Sleep(std::chrono::nanoseconds duration) override;
  void Advance(std::chrono::nanoseconds duration) { now_ += duration.count(); }
  // The sleeps so far, in whole milliseconds (rounded down).
  std::vector<uint64_t> SleepsMs() const;
  std::chrono::nanoseconds TotalSlept() const;
  void ClearSleeps();

 private:
  std::atomic<int64_t> now_{1'000'000'000};
  mutable std::mutex mutex_;
  std::vector<std::chrono::nanoseconds> sleeps_;
};

}  // namespace qz
