#pragma once
// The process-wide timer service: periodic callbacks on one worker thread that
// wakes every 10 ms. Callbacks run with the timer lock held, so they take every
// other lock after it, and removing a timer waits for a running callback.
//
// A timer's first call comes one interval after AddTimer, later calls one
// interval after the end of the previous call, in steps of about 10 ms. Due
// times are read from the injectable clock (platform/clock).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct TimerRecord;
using TimerHandle = TimerRecord*;
// A negative result removes the timer; any other keeps it.
using TimerCallback = int (*)(TimerHandle timer, void* user);

struct TimerSetting {
  TimerCallback callback;
  int32_t intervalMs;
  void* user;
};

class CTimerMng {
 public:
  CTimerMng();
  // Only for instances other than the process-wide one, which is never destroyed
  // (callers keep its address): deletes the remaining timers, stops and joins the
  // workers.
  ~CTimerMng();
  CTimerMng(const CTimerMng&) = delete;
  CTimerMng& operator=(const CTimerMng&) = delete;

  // Adds a timer and starts the worker when none runs; null for a setting without
  // a callback. Callable from any thread, also from a callback.
  TimerHandle AddTimer(const TimerSetting& setting);
  // Removes and deletes the timer, waiting for a running callback; the worker
  // stops when no timer is left. Null and unknown handles are ignored. A callback
  // ends its own timer by returning a negative value, not with this.
  void RemoveTimer(TimerHandle timer);
  // The next call comes intervalMs after now.
  void SetTimerInterval(TimerHandle timer, int32_t intervalMs);

  // Stops the worker and joins it and every worker stopped before (from any thread
  // but a worker's own). Timers still listed stay, and the next AddTimer starts a
  // worker again.
  void StopWorkers();

  // Worker threads still running (a stopped one may be finishing its last tick).
  int LiveThreadCount() const;

 private:
  struct State;
  static void Run(std::shared_ptr<State> state, std::shared_ptr<std::atomic<bool>> stop);

  // Worker thread with its own stop token, lock, tick condition and timer list;
  // shared with the workers, so a worker finishing its last tick never outlives them.
  std::shared_ptr<State> mState;
};

// The single instance, created on the first call under TimerStartupLock.
CTimerMng* GetTimerMng();
// StopWorkers on the single instance, if it was ever made.
void StopTimerMngWorkers();
