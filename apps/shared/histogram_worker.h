#pragma once
// HistogramWorker: counts pictures for one histogram window on a thread of its
// own. The window posts jobs; only the newest waits (posting discards the
// waiting one), so a busy worker never holds up the caller. Each counted job is
// handed to the callback on the worker thread together with the result block.
//
// Locks: the queue lock guards only the queue and is never held while counting
// or while the callback runs.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "apps/shared/histogram_image_data.h"
#include "apps/shared/histogram_result.h"

namespace qz::app {

// Counts the job into *result (zeroed first): a still picture pixel by pixel; a
// frame on every second pixel of every second row with weight 4 (2 on the last
// row of an odd height). False for other types, whose result is not reported.
bool ComputeHistogram(const ImageData& job, HistogramResult* result);

class HistogramWorker {
 public:
  using Callback = void (*)(const std::shared_ptr<ImageData>& job, const HistogramResult& result, void* owner);

  // Starts the thread at once.
  HistogramWorker(Callback callback, void* owner);
  // Stops the thread when Stop was not called.
  ~HistogramWorker();
  HistogramWorker(const HistogramWorker&) = delete;
  HistogramWorker& operator=(const HistogramWorker&) = delete;

  // Discards every waiting job, appends this one and wakes the thread.
  void Post(std::shared_ptr<ImageData> job);
  // Queues a stop job behind nothing else, wakes the thread and waits until it
  // has ended. A job being counted is finished and reported first. Idempotent.
  void Stop();

 private:
  void HistogramThreadProc();
  void Signal();
  bool WaitForWake();

  Callback mCallback;
  void* mOwner;

  std::mutex mWakeLock;  // the auto-reset wake event
  std::condition_variable mWakeCv;
  bool mWakeSignalled = false;

  std::atomic<int> mStop{0};
  std::mutex mQueueLock;
  std::vector<std::shared_ptr<ImageData>> mQueue;  // at most one job waits

  HistogramResult mResult{};  // filled by the thread only
  std::thread mThread;
};

}  // namespace qz::app
