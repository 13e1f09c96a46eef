// Frame pool hand-off: one producer filling 8 MB frames into a six-slot pool and
// one to three readers taking the newest frame. Reports frames per second and the
// latency from commit to the reader's wake-up (median and 99th percentile), next
// to a plain mutex + condition-variable hand-off of the same frames measured in
// the same run, and the heap allocations per frame (the pool should make none).
//
// How the comparison is kept fair: both sides fill frames of the same size with
// memset, into buffers allocated and written once before timing (so no timed frame
// pays for the first touch of fresh pages), both run as many frames as Google
// Benchmark needs for a stable time, and every case runs 10 repetitions whose median
// is reported.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "camera/frame_bucket.h"
#include "camera/status_codes.h"

namespace {

std::atomic<uint64_t> g_allocations{0};

}  // namespace

// Counting replacements of the global allocation functions. They pair malloc
// with free by design, which the compiler cannot see through once it inlines them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

constexpr size_t kFrameBytes = 8u << 20;
constexpr size_t kSlots = 6;
constexpr size_t kMaxSamples = 1 << 16;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Latency samples of one reader, allocated before the run.
struct Samples {
  Samples() { ns.reserve(kMaxSamples); }
  void Add(int64_t v) {
    if (ns.size() < kMaxSamples) ns.push_back(v);
  }
  std::vector<int64_t> ns;
};

void Report(benchmark::State& state, std::vector<Samples>& readers, uint64_t frames, uint64_t allocs) {
  std::vector<int64_t> all;
  for (auto& r : readers) all.insert(all.end(), r.ns.begin(), r.ns.end());
  std::sort(all.begin(), all.end());
  if (!all.empty()) {
    state.counters["latency_median_us"] = static_cast<double>(all[all.size() / 2]) / 1000.0;
    state.counters["latency_p99_us"] = static_cast<double>(all[all.size() * 99 / 100]) / 1000.0;
  }
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0.0;
}

void BM_FramePool(benchmark::State& state) {
  const int readerCount = static_cast<int>(state.range(0));
  auto bucket = std::make_shared<CFrameBucket>(kSlots);
  FrameWriter* writer = bucket->GetWriter();
  for (size_t i = 0; i < kSlots; ++i) {
    bucket->Slot(i)->EnsureCapacity(kFrameBytes);
    std::memset(bucket->Slot(i)->Data(), 0, kFrameBytes);
  }
  std::vector<Samples> samples(readerCount);
  std::vector<std::thread> readers;
  for (int r = 0; r < readerCount; ++r) {
    FrameReader* reader = bucket->AddReader();
    readers.emplace_back([reader, &samples, r] {
      for (;;) {
        std::shared_ptr<CFrameBuffer> frame;
        const int rc = reader->GetFrame(&frame, 0);
        if (rc == CAMERA_STATUS_TIMEOUT) continue;
        if (rc != 0) return;
        const int64_t woke = NowNs();
        const int64_t committed =
            static_cast<int64_t>(frame->mTimeStamp[0]) | (static_cast<int64_t>(frame->mTimeStamp[1]) << 32);
        samples[r].Add(woke - committed);
        benchmark::DoNotOptimize(frame->Data()[kFrameBytes - 1]);
        reader->ReturnFrame(std::move(frame));
      }
    });
  }

  uint64_t frames = 0;
  uint32_t number = 0;
  const uint64_t allocsBefore = g_allocations.load();
  for (auto _ : state) {
    std::shared_ptr<CFrameBuffer> frame = writer->AcquireFrame();
    if (!frame) continue;
    std::memset(frame->Data(), static_cast<int>(++number), kFrameBytes);
    frame->mFrameNumber = number;
    const auto stamp = static_cast<uint64_t>(NowNs());
    frame->mTimeStamp[0] = static_cast<uint32_t>(stamp);
    frame->mTimeStamp[1] = static_cast<uint32_t>(stamp >> 32);
    writer->CommitFrame(frame);
    ++frames;
  }
  const uint64_t allocs = g_allocations.load() - allocsBefore;
  bucket->SetStatus(CAMERA_STATUS_DEVICE_LOST);
  for (auto& t : readers) t.join();
  Report(state, samples, frames, allocs);
}

// The reference: the producer fills one of two buffers and publishes it under a
// mutex; readers wait on a condition variable for a newer sequence number and
// read the published buffer under the same mutex.
void BM_MutexCondvar(benchmark::State& state) {
  const int readerCount = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<uint8_t[]>> buffers;
  for (int i = 0; i < 2; ++i) {
    buffers.emplace_back(new uint8_t[kFrameBytes]);
    std::memset(buffers.back().get(), 0, kFrameBytes);
  }
  std::mutex mutex;
  std::condition_variable cv;
  uint64_t sequence = 0;
  int64_t stamp = 0;
  int published = 0;
  bool done = false;
  std::vector<Samples> samples(readerCount);
  std::vector<std::thread> readers;
  for (int r = 0; r < readerCount; ++r) {
    readers.emplace_back([&, r] {
      uint64_t seen = 0;
      std::unique_lock<std::mutex> lock(mutex);
      for (;;) {
        cv.wait(lock, [&] { return done || sequence != seen; });
        if (done) return;
        seen = sequence;
        samples[r].Add(NowNs() - stamp);
        benchmark::DoNotOptimize(buffers[published][kFrameBytes - 1]);
      }
    });
  }

  uint64_t frames = 0;
  int next = 0;
  const uint64_t allocsBefore = g_allocations.load();
  for (auto _ : state) {
    std::memset(buffers[next].get(), static_cast<int>(frames + 1), kFrameBytes);
    {
      std::lock_guard<std::mutex> lock(mutex);
      published = next;
      stamp = NowNs();
      ++sequence;
    }
    cv.notify_all();
    next ^= 1;
    ++frames;
  }
  const uint64_t allocs = g_allocations.load() - allocsBefore;
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  cv.notify_all();
  for (auto& t : readers) t.join();
  Report(state, samples, frames, allocs);
}

BENCHMARK(BM_FramePool)
    ->DenseRange(1, 3)
    ->ArgName("readers")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_MutexCondvar)
    ->DenseRange(1, 3)
    ->ArgName("readers")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
