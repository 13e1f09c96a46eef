// The histogram of a 20-megapixel BGR frame: ComputeHistogram (every second pixel
// of every second row, four tables) against OpenCV's calcHist over the three
// channels and a grey picture at full resolution; the copy UpdateFrame makes of a
// frame against memcpy of the same bytes; and the heap allocations UpdateFrame
// makes at a steady frame size, which should be none.
//
// Fairness: every buffer (frame, job, grey picture, memcpy target) is allocated
// and touched before timing. The grey picture OpenCV counts is made once before
// timing, so the reference does less work than a real caller would (the ratio
// errs against us). calcHist runs single-threaded (cv::setNumThreads(1)) like
// ours. Each case runs 10 repetitions of 3 iterations after a warm-up call; the
// summary compares medians. For UpdateFrame each iteration first waits, outside
// the timed part, until the worker has handed both pool jobs back, so every
// timed call copies (a dropped frame would flatter it).
#include <benchmark/benchmark.h>

#include <QApplication>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "apps/measurement/hist_wnd.h"
#include "apps/measurement/histogram_worker.h"

#ifdef QZCAM_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {
// Allocations of the calling thread only: the worker's own (its repaint request)
// are not the caller's.
thread_local uint64_t t_allocations = 0;
}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  ++t_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++t_allocations;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept { return operator new(size, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

constexpr int kWidth = 5472;
constexpr int kHeight = 3648;
constexpr size_t kBytes = static_cast<size_t>(kWidth) * kHeight * 3;

std::shared_ptr<qz::app::ImageData> g_job;
std::vector<uint8_t> g_copy(kBytes);
qz::app::HistogramResult g_result;
qz::app::CHistWnd* g_wnd = nullptr;

void Fill() {
  g_job = std::make_shared<qz::app::ImageData>();
  g_job->mType = qz::app::kImageDataFrame;
  g_job->mWidth = kWidth;
  g_job->mHeight = kHeight;
  g_job->mSize = static_cast<int32_t>(kBytes);
  g_job->mData.resize(kBytes);
  // A smooth scene with noise, so neighbouring samples mostly differ.
  for (size_t i = 0; i < kBytes; ++i) g_job->mData[i] = static_cast<uint8_t>((i / 3 % kWidth) / 22 + (i * 2654435761u >> 27));
  std::memset(g_copy.data(), 1, g_copy.size());
}

void RunCompute(benchmark::State& state) {
  qz::app::ComputeHistogram(*g_job, &g_result);
  for (auto _ : state) {
    qz::app::ComputeHistogram(*g_job, &g_result);
    benchmark::DoNotOptimize(&g_result);
  }
}

void WaitForPool() {
  while (g_wnd->PoolSize() < 2) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

void RunUpdateFrame(benchmark::State& state) {
  WaitForPool();
  g_wnd->UpdateFrame(g_job->mData.data(), static_cast<int>(kBytes), kWidth, kHeight);
  for (auto _ : state) {
    state.PauseTiming();
    WaitForPool();
    state.ResumeTiming();
    g_wnd->UpdateFrame(g_job->mData.data(), static_cast<int>(kBytes), kWidth, kHeight);
  }
}

void RunMemcpy(benchmark::State& state) {
  std::memcpy(g_copy.data(), g_job->mData.data(), kBytes);
  for (auto _ : state) {
    std::memcpy(g_copy.data(), g_job->mData.data(), kBytes);
    benchmark::DoNotOptimize(g_copy.data());
  }
}

#ifdef QZCAM_HAVE_OPENCV
cv::Mat g_grey;
void RunCalcHist(benchmark::State& state) {
  cv::setNumThreads(1);
  const cv::Mat bgr(kHeight, kWidth, CV_8UC3, g_job->mData.data());
  if (g_grey.empty()) cv::cvtColor(bgr, g_grey, cv::COLOR_BGR2GRAY);
  const int histSize = 256;
  const float range[] = {0, 256};
  const float* ranges[] = {range};
  cv::Mat hist[4];
  auto count = [&] {
    for (int c = 0; c < 3; ++c) cv::calcHist(&bgr, 1, &c, cv::Mat(), hist[c], 1, &histSize, ranges);
    const int zero = 0;
    cv::calcHist(&g_grey, 1, &zero, cv::Mat(), hist[3], 1, &histSize, ranges);
  };
  count();
  for (auto _ : state) {
    count();
    benchmark::DoNotOptimize(hist[3].data);
  }
}
#endif

void CountAllocations() {
  for (int i = 0; i < 2; ++i) {
    WaitForPool();
    g_wnd->UpdateFrame(g_job->mData.data(), static_cast<int>(kBytes), kWidth, kHeight);
  }
  uint64_t allocations = 0;
  for (int i = 0; i < 10; ++i) {
    WaitForPool();
    const uint64_t before = t_allocations;
    g_wnd->UpdateFrame(g_job->mData.data(), static_cast<int>(kBytes), kWidth, kHeight);
    allocations += t_allocations - before;
  }
  std::printf("heap allocations of UpdateFrame over 10 frames of a steady size: %llu\n",
              static_cast<unsigned long long>(allocations));
}

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.aggregate_name == "median") {
        mMedians[r.run_name.function_name] = r.GetAdjustedRealTime();
        mCpuMedians[r.run_name.function_name] = r.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Summary() const {
    std::printf("\n%-34s %10s %10s\n", "median of 10 runs", "real ms", "cpu ms");
    for (const auto& [name, ms] : mMedians) std::printf("%-34s %10.2f %10.2f\n", name.c_str(), ms, mCpuMedians.at(name));
    // Both sides run on the calling thread alone, so on a machine busy with other
    // work the CPU-time ratio is the steadier one.
    auto ratio = [&](const char* ours, const char* ref, const char* goal) {
      if (mMedians.count(ours) && mMedians.count(ref)) {
        std::printf("%-34s %6.2f real, %6.2f cpu  (%s / %s; goal <= %s)\n", "time ratio",
                    mMedians.at(ours) / mMedians.at(ref), mCpuMedians.at(ours) / mCpuMedians.at(ref), ours, ref, goal);
      }
    };
    ratio("ours/ComputeHistogram", "opencv/calcHist BGR + grey", "0.35");
    ratio("ours/UpdateFrame", "memcpy", "1.2");
  }

 private:
  std::map<std::string, double> mMedians;
  std::map<std::string, double> mCpuMedians;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int qtArgc = 1;
  static char name[] = "bench_histogram";
  static char* qtArgv[] = {name, nullptr};
  QApplication app(qtArgc, qtArgv);
  Fill();
  std::printf("frame %dx%d BGR (%.1f MP)\n", kWidth, kHeight, kWidth * double(kHeight) / 1e6);
  auto wnd = std::make_unique<qz::app::CHistWnd>();
  g_wnd = wnd.get();
  CountAllocations();
  auto add = [](const std::string& n, auto fn) {
    benchmark::RegisterBenchmark(n.c_str(), fn)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(10)
        ->Iterations(3)
        ->UseRealTime()
        ->ReportAggregatesOnly(true);
  };
  add("ours/ComputeHistogram", RunCompute);
  add("ours/UpdateFrame", RunUpdateFrame);
  add("memcpy", RunMemcpy);
#ifdef QZCAM_HAVE_OPENCV
  add("opencv/calcHist BGR + grey", RunCalcHist);
#endif
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.Summary();
  wnd.reset();
  return 0;
}
