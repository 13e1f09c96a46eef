/*
 * Backs the injectable clock. A process-wide atomic pointer selects the installed clock, and when
 * none is installed every time read and sleep falls through to a steady_clock-based clock that is
 * never destroyed. NowMs, NowUs, SleepMs and SleepUs look up CurrentClock at each call, so a clock
 * installed with SetClock affects every later call from any thread. ManualClock records each sleep
 * under its mutex and moves its atomic time forward by the slept amount.
 */
#include "platform/clock/clock.h"

#include <thread>

namespace qz {
namespace {

class RealClock : public Clock {
 public:
  // Counted from steady_clock's epoch, so only differences between two readings mean anything.
  std::chrono::nanoseconds Now() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
  }
  void Sleep(std::chrono::nanoseconds duration) override {
    // A zero or negative duration returns at once without calling sleep_for.
    if (duration.count() > 0) std::this_thread::sleep_for(duration);
  }
};

// Null means no clock is installed.
std::atomic<Clock*> g_clock{nullptr};

}  // namespace

Clock& SystemClock() {
  // Never destroyed: a thread outside the camera stack (a simulator's, a test's)
  // may still read the time while the process's static objects are torn down.
  static RealClock* const clock = new RealClock();
  return *clock;
}

Clock& CurrentClock() {
  Clock* c = g_clock.load(std::memory_order_acquire);
  return c ? *c : SystemClock();
}

// The release half publishes the new clock to readers' acquire loads; the returned pointer is what
// ScopedClock restores.
Clock* SetClock(Clock* clock) { return g_clock.exchange(clock, std::memory_order_acq_rel); }

uint64_t NowMs() {
  // duration_cast truncates: 1'999'999 ns reads as 1 ms.
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(CurrentClock().Now()).count());
}

uint64_t NowUs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(CurrentClock().Now()).count());
}

void SleepMs(uint32_t ms) { CurrentClock().Sleep(std::chrono::milliseconds(ms)); }

void SleepUs(uint64_t us) { CurrentClock().Sleep(std::chrono::microseconds(us)); }

void ManualClock::Sleep(std::chrono::nanoseconds duration) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    sleeps_.push_back(duration);
  }
  // Time moves after the record is made, outside the lock; the atomic add keeps every concurrent
  // sleep's full amount.
  now_ += duration.count();
}

std::vector<uint64_t> ManualClock::SleepsMs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<uint64_t> out;
  out.reserve(sleeps_.size());
  for (auto d : sleeps_) {
    // Rounds down: 1'500'000 ns is recorded as 1.
    out.push_back(static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()));
  }
  return out;
}

std::chrono::nanoseconds ManualClock::TotalSlept() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::chrono::nanoseconds total{0};
  for (auto d : sleeps_) total += d;
  return total;
}

void ManualClock::ClearSleeps() {
  std::lock_guard<std::mutex> lock(mutex_);
  sleeps_.clear();
}

}  // namespace qz
