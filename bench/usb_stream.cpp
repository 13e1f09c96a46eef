// USB stream: a simulated USB camera streams 20 MP 8-bit frames as fast as it can
// generate them, through the driver stand-in, the frame receiver on the completion
// pool and the frame pool, to one reader. Reports frames per second delivered to
// the reader, the CPU time per frame spent on the receiver path (the completion
// workers: the threads other than the one generating and reading), heap
// allocations per frame (the path should make none), and, in the same run, a
// plain memcpy of the same bytes as the reference.
//
// How the comparison is kept fair: the stream first delivers a few untimed frames, one
// per pool slot and more, so no timed frame pays for the first touch of the pool's
// fresh pages; the memcpy reference copies between buffers written before timing and
// takes turns with the stream frame by frame (one frame received, one memcpy timed),
// so both meet the same load of the machine; both run for many frames, and every case
// runs 10 repetitions whose median is reported with its spread (the standard
// deviation and the lowest and highest repetition).
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "tests/camera/usb/usb_stream_rig.h"

namespace {
std::atomic<uint64_t> g_allocations{0};
}  // namespace

// Counting replacements of the global allocation functions; GCC cannot tell that
// these deletes pair with the news beside them.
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

constexpr int32_t kWidth = 5472;  // 20 MP
constexpr int32_t kHeight = 3648;
constexpr size_t kImageBytes = size_t{kWidth} * kHeight;

double CpuSeconds(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

void BM_UsbStream20MP(benchmark::State& state) {
  qzt::UsbStreamRig rig(100);
  rig.cam->shape = {kWidth, kHeight, static_cast<int32_t>(kImageBytes), 0x01080000};
  if (rig.Start() != 0) {
    state.SkipWithError("stream did not start");
    return;
  }
  // The reference: the same bytes moved once with memcpy, per frame.
  std::vector<uint8_t> from(kImageBytes, 1), to(kImageBytes, 0);
  // Warm-up: every slot of the pool written once before timing.
  for (int i = 0; i < 8; ++i) {
    if (!rig.sim->WaitForPendingReads(1, std::chrono::seconds(5))) break;
    rig.sim->EmitFrame();
    std::shared_ptr<CFrameBuffer> frame;
    if (rig.reader->GetFrame(&frame, 1000) == 0) rig.reader->ReturnFrame(std::move(frame));
  }
  double memcpySeconds = 0;

  uint64_t frames = 0, dropped = 0;
  double otherCpu = 0;
  const uint64_t allocationsBefore = g_allocations.load();
  for (auto _ : state) {
    if (!rig.sim->WaitForPendingReads(1, std::chrono::seconds(5))) {
      state.SkipWithError("no read queued");
      break;
    }
    const double processBefore = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double threadBefore = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    if (rig.sim->EmitFrame() != qzsim::FrameResult::kDelivered) ++dropped;
    std::shared_ptr<CFrameBuffer> frame;
    if (rig.reader->GetFrame(&frame, 1000) != 0) {
      state.SkipWithError("no frame");
      break;
    }
    benchmark::DoNotOptimize(frame->Pixels()[kImageBytes - 1]);
    rig.reader->ReturnFrame(std::move(frame));
    otherCpu += (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore) -
                (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadBefore);
    ++frames;

    state.PauseTiming();
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(to.data(), from.data(), kImageBytes);
    benchmark::DoNotOptimize(to.data());
    memcpySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.ResumeTiming();
  }
  const uint64_t allocations = g_allocations.load() - allocationsBefore;
  if (frames == 0) return;
  state.SetBytesProcessed(static_cast<int64_t>(frames * kImageBytes));
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["receiver_cpu_us_per_frame"] = otherCpu * 1e6 / frames;
  state.counters["memcpy_us_per_frame"] = memcpySeconds * 1e6 / frames;
  state.counters["receiver_cpu_vs_memcpy"] = memcpySeconds > 0 ? otherCpu / memcpySeconds : 0;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
  state.counters["dropped"] = static_cast<double>(dropped);
}
double Lowest(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
double Highest(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

BENCHMARK(BM_UsbStream20MP)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime()
    ->Repetitions(10)
    ->ComputeStatistics("lowest", Lowest)
    ->ComputeStatistics("highest", Highest)
    ->ReportAggregatesOnly(true);

void BM_Memcpy20MP(benchmark::State& state) {
  std::vector<uint8_t> from(kImageBytes, 1), to(kImageBytes, 0);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kImageBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kImageBytes));
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                             benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Memcpy20MP)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ComputeStatistics("lowest", Lowest)
    ->ComputeStatistics("highest", Highest)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
