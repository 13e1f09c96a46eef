// The histogram worker under threads: a poster keeps the queue full while the
// worker counts and hands jobs back, and Stop with a waiting job ends cleanly
// (the stop job displaces it, the job in counting is finished first).
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "apps/shared/histogram_worker.h"
#include "tests/fixtures/wait_until.h"

namespace qz::app {
namespace {

struct Owner {
  std::mutex lock;
  std::vector<std::shared_ptr<ImageData>> pool;
  std::atomic<int> counted{0};
};

void Ready(const std::shared_ptr<ImageData>& job, const HistogramResult& result, void* owner) {
  auto* o = static_cast<Owner*>(owner);
  EXPECT_EQ(result.mPixelCount, static_cast<uint32_t>(job->mWidth * job->mHeight));
  std::lock_guard<std::mutex> lock(o->lock);
  o->pool.push_back(job);
  o->counted++;
}

std::shared_ptr<ImageData> Frame(int w, int h) {
  auto job = std::make_shared<ImageData>();
  job->mType = kImageDataFrame;
  job->mWidth = w;
  job->mHeight = h;
  job->mSize = w * h * 3;
  job->mData.assign(static_cast<size_t>(job->mSize), 7);
  return job;
}

TEST(HistogramConcurrency, StoppingWhilePostsKeepTheQueueFullIsClean) {
  for (int round = 0; round < 50; ++round) {
    Owner owner;
    auto worker = std::make_unique<HistogramWorker>(&Ready, &owner);
    std::atomic<bool> stop{false};
    std::thread poster([&] {
      int n = 0;
      while (!stop.load()) {
        std::shared_ptr<ImageData> job;
        {
          std::lock_guard<std::mutex> lock(owner.lock);
          if (!owner.pool.empty()) {
            job = owner.pool.back();
            owner.pool.pop_back();
          }
        }
        worker->Post(job ? job : Frame(32 + (n++ % 3) * 2, 16));
      }
    });
    EXPECT_TRUE(qzt::WaitUntil([&] { return owner.counted.load() >= 3; }));
    worker->Stop();  // the queue holds a waiting job now and then
    stop = true;
    poster.join();
    worker->Post(Frame(4, 4));  // after the end: kept, never counted
    const int counted = owner.counted.load();
    worker.reset();
    EXPECT_EQ(owner.counted.load(), counted);
  }
}

}  // namespace
}  // namespace qz::app
