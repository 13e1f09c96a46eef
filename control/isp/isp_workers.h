#pragma once
// Helper threads that split one frame's conversion into bands. The calling thread
// works too; Run returns when every task has finished, so a frame never outlives the
// call that converts it.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace qz::isp {

class IspWorkers {
 public:
  // index: the task's number; thread: 0 for the calling thread, 1.. for the helpers, so
  // a task can use working memory of its thread.
  using Task = void (*)(void* context, int index, int thread);

  // threads counts the calling thread: threads - 1 helpers are started.
  explicit IspWorkers(int threads);
  ~IspWorkers();
  IspWorkers(const IspWorkers&) = delete;
  IspWorkers& operator=(const IspWorkers&) = delete;

  int Threads() const { return static_cast<int>(mThreads.size()) + 1; }
  // Runs task(context, i, thread) for every i in [0, count) and waits for all of them.
  void Run(int count, Task task, void* context);

 private:
  void Loop(std::stop_token stop, int thread);
  void Drain(Task task, void* context, int count, int thread);

  std::mutex mMutex;
  std::condition_variable_any mWake;
  std::condition_variable mFinished;
  uint64_t mGeneration = 0;  // one per Run
  Task mTask = nullptr;
  void* mContext = nullptr;
  int mCount = 0;
  int mBusy = 0;  // helpers that have not finished the current Run
  std::atomic<int> mNext{0};
  std::vector<std::jthread> mThreads;  // last: stopped and joined first
};

}  // namespace qz::isp
