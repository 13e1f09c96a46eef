#include "camera/timer_mng.h"

#include <algorithm>
#include <chrono>

#include "camera/join_unless_self.h"
#include "camera/startup_locks.h"
#include "platform/clock/clock.h"

struct TimerRecord {
  TimerCallback callback;
  int64_t lastFiredNs;  // monotonic time of the last call (or of AddTimer)
  int32_t intervalMs;
  void* user;
};

struct CTimerMng::State {
  // The current worker's own stop token: a worker that was told to stop keeps
  // its token set even when a new worker starts right after.
  std::shared_ptr<std::atomic<bool>> stop;
  std::unique_ptr<std::thread> thread;
  // Workers told to stop, kept until they are joined: by the next worker before it
  // starts its passes, or by StopWorkers and the destructor.
  std::vector<std::unique_ptr<std::thread>> retired;
  std::recursive_mutex lock;
  std::condition_variable_any tick;
  std::vector<TimerRecord*> timers;  // in the order they were added
  std::vector<TimerRecord*> pass;    // the worker's copy of the list for one pass
  std::atomic<int> liveThreads{0};

  bool Contains(TimerRecord* t) const { return std::find(timers.begin(), timers.end(), t) != timers.end(); }

  // Under the lock: tells the current worker to stop; it ends at its next check
  // without running another pass, and waits in `retired` to be joined.
  void StopThreadLocked() {
    if (!thread) return;
    stop->store(true);
    tick.notify_all();
    retired.push_back(std::move(thread));
  }
};

namespace {

constexpr std::chrono::milliseconds kTick{10};

int64_t NowNs() { return qz::CurrentClock().Now().count(); }

std::atomic<CTimerMng*> gTimerMng{nullptr};

}  // namespace

CTimerMng::CTimerMng() : mState(std::make_shared<State>()) {}

CTimerMng::~CTimerMng() {
  {
    std::lock_guard<std::recursive_mutex> lock(mState->lock);
    for (TimerRecord* t : mState->timers) delete t;
    mState->timers.clear();
  }
  StopWorkers();
}

void CTimerMng::StopWorkers() {
  std::vector<std::unique_ptr<std::thread>> workers;
  {
    std::lock_guard<std::recursive_mutex> lock(mState->lock);
    mState->StopThreadLocked();
    workers.swap(mState->retired);
  }
  mState->tick.notify_all();
  // Joined outside the lock: a worker ends only after taking it once more.
  for (auto& worker : workers) qz::JoinUnlessSelf(worker);
}

void CTimerMng::Run(std::shared_ptr<State> s, std::shared_ptr<std::atomic<bool>> stop) {
  while (!stop->load()) {
    std::unique_lock<std::recursive_mutex> lock(s->lock);
    s->tick.wait_for(lock, kTick);
    if (stop->load()) break;
    // Callbacks may add or remove other timers (the lock is recursive), so walk a
    // copy and skip entries that are gone by the time they come up.
    s->pass.assign(s->timers.begin(), s->timers.end());
    for (TimerRecord* t : s->pass) {
      if (!s->Contains(t)) continue;
      if (NowNs() < t->lastFiredNs + int64_t{t->intervalMs} * 1'000'000) continue;
      const int result = t->callback(t, t->user);
      if (!s->Contains(t)) continue;  // removed by its own callback after all
      if (result < 0) {
        s->timers.erase(std::find(s->timers.begin(), s->timers.end(), t));
        delete t;
        if (s->timers.empty()) s->StopThreadLocked();  // sets this worker's own token
      } else {
        t->lastFiredNs = NowNs();
      }
    }
  }
  s->liveThreads.fetch_sub(1);
}

TimerHandle CTimerMng::AddTimer(const TimerSetting& setting) {
  if (!setting.callback) return nullptr;
  auto* t = new TimerRecord{setting.callback, NowNs(), std::max<int32_t>(setting.intervalMs, 0), setting.user};
  std::lock_guard<std::recursive_mutex> lock(mState->lock);
  mState->timers.push_back(t);
  if (!mState->thread) {
    mState->stop = std::make_shared<std::atomic<bool>>(false);
    mState->liveThreads.fetch_add(1);
    // The workers told to stop before go with the new one, which joins them first
    // (never under the lock they still need to end).
    auto previous = std::make_shared<std::vector<std::unique_ptr<std::thread>>>(std::move(mState->retired));
    mState->retired.clear();
    mState->thread = std::make_unique<std::thread>([state = mState, stop = mState->stop, previous] {
      for (auto& worker : *previous) qz::JoinUnlessSelf(worker);
      Run(state, stop);
    });
  }
  return t;
}

void CTimerMng::RemoveTimer(TimerHandle timer) {
  if (!timer) return;
  bool found = false;
  {
    std::lock_guard<std::recursive_mutex> lock(mState->lock);
    auto it = std::find(mState->timers.begin(), mState->timers.end(), timer);
    if (it != mState->timers.end()) {
      mState->timers.erase(it);
      found = true;
      if (mState->timers.empty()) mState->StopThreadLocked();
    }
  }
  // A handle that is no longer listed (its callback removed it) is not deleted twice.
  if (found) delete timer;
}

void CTimerMng::SetTimerInterval(TimerHandle timer, int32_t intervalMs) {
  std::lock_guard<std::recursive_mutex> lock(mState->lock);
  if (!timer || !mState->Contains(timer)) return;
  timer->intervalMs = std::max<int32_t>(intervalMs, 0);
  timer->lastFiredNs = NowNs();
}

int CTimerMng::LiveThreadCount() const { return mState->liveThreads.load(); }

CTimerMng* GetTimerMng() {
  CTimerMng* mng = gTimerMng.load(std::memory_order_acquire);
  if (mng) return mng;
  std::lock_guard<std::mutex> lock(TimerStartupLock());
  mng = gTimerMng.load(std::memory_order_relaxed);
  if (!mng) {
    mng = new CTimerMng();
    gTimerMng.store(mng, std::memory_order_release);
    // The manager itself stays (callers keep its address), but its workers end with
    // the process, also where no camera manager ran to end them: the last worker
    // stopped waits to be joined, and one still running must not outlive the statics.
    static struct WorkersEndAtExit {
      ~WorkersEndAtExit() { StopTimerMngWorkers(); }
    } endAtExit;
  }
  return mng;
}

void StopTimerMngWorkers() {
  if (CTimerMng* mng = gTimerMng.load(std::memory_order_acquire)) mng->StopWorkers();
}
