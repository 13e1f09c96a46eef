// Frame pool hand-off: one producer committing 8 MB frames into a six-slot pool and
// one to three readers taking the newest frame, next to a bare mutex + condition
// variable hand-off of the same frames, measured in the same run. Reports the
// latency from the commit to the reader's wake-up (median and 99th percentile) and
// the heap allocations per frame (the pool should make none).
//
// How the comparison is kept fair:
// - Both producers fill the frame (touching every byte) before the clock starts, and
//   both take the time stamp as the last thing before they publish.
// - The producer is paced (one frame every 2 ms), so every reader is asleep in its
//   wait when a frame is published: what is measured is the hand-off to a waiting
//   reader, not how long a busy reader took to come back.
// - Readers touch the frame's last byte on waking in both, and give it back.
// - Warm-up frames are not counted; each case is measured 11 times (500 frames each),
//   the pool and the reference taking turns within each repetition (pool first in
//   one, reference first in the next), and the median of the repetitions' medians
//   and of their 99th percentiles is reported with its spread (lowest and highest).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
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
#include "bench/turns.h"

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
constexpr int kRepetitions = 11;
constexpr int kWarmupFrames = 20;
constexpr int kFramesPerRepetition = 500;
constexpr auto kFramePeriod = std::chrono::milliseconds(2);

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Latency samples, allocated before the run.
struct Samples {
  Samples() { ns.reserve(kFramesPerRepetition + kWarmupFrames); }
  std::vector<int64_t> ns;
};

struct Percentiles {
  double median = 0, p99 = 0;
};

Percentiles Of(std::vector<int64_t> v) {
  Percentiles p;
  if (v.empty()) return p;
  std::sort(v.begin(), v.end());
  p.median = static_cast<double>(v[v.size() / 2]) / 1000.0;
  p.p99 = static_cast<double>(v[v.size() * 99 / 100]) / 1000.0;
  return p;
}

// One side's repetitions: medians and 99th percentiles, and the allocations.
struct SideResult {
  std::vector<double> medians, p99s;
  uint64_t allocs = 0;
};

void PrintSide(const char* name, const SideResult& r, uint64_t frames) {
  const qzbench::Spread m = qzbench::SpreadOf(r.medians);
  const qzbench::Spread p = qzbench::SpreadOf(r.p99s);
  std::printf("  %-20s median %7.1f us (%.1f to %.1f)   p99 %7.1f us (%.1f to %.1f)   allocations per frame %.3f\n", name,
              m.median, m.low, m.high, p.median, p.low, p.high,
              frames ? static_cast<double>(r.allocs) / static_cast<double>(frames) : 0.0);
}

// The samples of every reader after the warm-up frames.
std::vector<int64_t> Counted(const std::vector<Samples>& readers) {
  std::vector<int64_t> all;
  for (const Samples& r : readers) {
    if (r.ns.size() > static_cast<size_t>(kWarmupFrames)) all.insert(all.end(), r.ns.begin() + kWarmupFrames, r.ns.end());
  }
  return all;
}

Percentiles RunPool(int readerCount, uint64_t* allocs) {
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
        samples[r].ns.push_back(woke - committed);
        benchmark::DoNotOptimize(frame->Data()[kFrameBytes - 1]);
        reader->ReturnFrame(std::move(frame));
      }
    });
  }
  const uint64_t allocsBefore = g_allocations.load();
  auto next = std::chrono::steady_clock::now();
  for (int n = 0; n < kWarmupFrames + kFramesPerRepetition; ++n) {
    std::shared_ptr<CFrameBuffer> frame = writer->AcquireFrame();
    if (frame) {
      std::memset(frame->Data(), n + 1, kFrameBytes);
      frame->mFrameNumber = static_cast<uint32_t>(n);
    }
    next += kFramePeriod;
    std::this_thread::sleep_until(next);
    if (!frame) continue;
    const auto stamp = static_cast<uint64_t>(NowNs());
    frame->mTimeStamp[0] = static_cast<uint32_t>(stamp);
    frame->mTimeStamp[1] = static_cast<uint32_t>(stamp >> 32);
    writer->CommitFrame(frame);
  }
  *allocs += g_allocations.load() - allocsBefore;
  bucket->SetStatus(CAMERA_STATUS_DEVICE_LOST);
  for (auto& t : readers) t.join();
  return Of(Counted(samples));
}

// The reference: the producer fills one of two buffers and publishes it under a
// mutex; readers wait on a condition variable for a newer sequence number and read
// the published buffer.
Percentiles RunCondvar(int readerCount, uint64_t* allocs) {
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
        samples[r].ns.push_back(NowNs() - stamp);
        benchmark::DoNotOptimize(buffers[published][kFrameBytes - 1]);
      }
    });
  }
  const uint64_t allocsBefore = g_allocations.load();
  auto next = std::chrono::steady_clock::now();
  int fill = 0;
  for (int n = 0; n < kWarmupFrames + kFramesPerRepetition; ++n) {
    std::memset(buffers[fill].get(), n + 1, kFrameBytes);
    next += kFramePeriod;
    std::this_thread::sleep_until(next);
    {
      std::lock_guard<std::mutex> lock(mutex);
      published = fill;
      stamp = NowNs();
      ++sequence;
    }
    cv.notify_all();
    fill ^= 1;
  }
  *allocs += g_allocations.load() - allocsBefore;
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  cv.notify_all();
  for (auto& t : readers) t.join();
  return Of(Counted(samples));
}

void Compare(int readerCount) {
  SideResult pool, condvar;
  const auto run = [](Percentiles (*fn)(int, uint64_t*), int readers, SideResult* side) {
    const Percentiles p = fn(readers, &side->allocs);
    side->medians.push_back(p.median);
    side->p99s.push_back(p.p99);
  };
  for (int i = 0; i < kRepetitions; ++i) {
    if (i % 2 == 0) {
      run(RunPool, readerCount, &pool);
      run(RunCondvar, readerCount, &condvar);
    } else {
      run(RunCondvar, readerCount, &condvar);
      run(RunPool, readerCount, &pool);
    }
  }
  const uint64_t frames = static_cast<uint64_t>(kRepetitions) * (kWarmupFrames + kFramesPerRepetition);
  std::printf("%d reader%s, latency from commit to wake-up, %d repetitions taking turns\n", readerCount,
              readerCount == 1 ? "" : "s", kRepetitions);
  PrintSide("frame pool", pool, frames);
  PrintSide("mutex + condvar", condvar, frames);
  const double ref = qzbench::SpreadOf(condvar.medians).median;
  if (ref > 0) {
    std::printf("  ratio of medians %.2f (frame pool / mutex + condvar)\n",
                qzbench::SpreadOf(pool.medians).median / ref);
  }
}

}  // namespace

int main() {
  for (int readers = 1; readers <= 3; ++readers) Compare(readers);
  return 0;
}
