/*
 * Runs a batch of numbered tasks on helper threads plus the calling thread. Run publishes the task
 * under the mutex and bumps a generation counter that wakes the helpers. Every thread then claims
 * indexes from one shared atomic counter in Drain until it passes count. Each helper decrements
 * mBusy when its Drain ends, and the last one wakes Run, which waits for mBusy to reach zero.
 */
#include "control/isp/isp_workers.h"

namespace qz::isp {

IspWorkers::IspWorkers(int threads) {
  // Helpers are numbered from 1, leaving thread number 0 for the caller's own share of the work in
  // Run.
  for (int i = 1; i < threads; ++i) mThreads.emplace_back([this, i](std::stop_token stop) { Loop(stop, i); });
}

IspWorkers::~IspWorkers() {
  for (auto& t : mThreads) t.request_stop();
  mWake.notify_all();
  // The jthreads join as the vector is destroyed.
}

void IspWorkers::Drain(Task task, void* context, int count, int thread) {
  for (int i = mNext.fetch_add(1); i < count; i = mNext.fetch_add(1)) task(context, i, thread);
}

void IspWorkers::Run(int count, Task task, void* context) {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mTask = task;
    mContext = context;
    mCount = count;
    mNext.store(0);
    mBusy = static_cast<int>(mThreads.size());
    ++mGeneration;
  }
  mWake.notify_all();
  Drain(task, context, count, 0);
  std::unique_lock<std::mutex> lock(mMutex);
  mFinished.wait(lock, [this] { return mBusy == 0; });
}

void IspWorkers::Loop(std::stop_token stop, int thread) {
  uint64_t seen = 0;
  for (;;) {
    Task task;
    void* context;
    int count;
    {
      std::unique_lock<std::mutex> lock(mMutex);
      if (!mWake.wait(lock, stop, [&] { return mGeneration != seen; })) return;  // stopped
      seen = mGeneration;
      task = mTask;
      context = mContext;
      count = mCount;
    }
    Drain(task, context, count, thread);
    std::lock_guard<std::mutex> lock(mMutex);
    if (--mBusy == 0) mFinished.notify_one();
  }
}

}  // namespace qz::isp
