// The histogram of a 20-megapixel BGR frame: ComputeHistogram (every second pixel
// of every second row, four tables) against OpenCV counting the same samples; the
// copy UpdateFrame makes of a frame against memcpy of the same bytes; and the heap
// allocations UpdateFrame makes at a steady frame size, which should be none.
//
// Fairness: every buffer (frame, job, sample and grey pictures, memcpy target) is
// allocated and touched before timing. The reference does the work ours does, in
// the timed part: it takes every second pixel of every second row
// (cv::resize, nearest neighbour, to half size), makes the grey picture of those
// samples (cvtColor) and counts the three channels and the grey (calcHist); it
// runs single-threaded (cv::setNumThreads(1)) like ours. The sides take turns
// within each of 11 repetitions after an untimed warm-up round (bench/turns.h);
// the summary gives each side's median and spread. For UpdateFrame each run first
// waits, outside the timed part, until the worker has handed both pool jobs back,
// so every timed call copies (a dropped frame would flatter it).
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

#include "apps/shared/hist_wnd.h"
#include "apps/shared/histogram_worker.h"
#include "bench/turns.h"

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

void WaitForPool() {
  while (g_wnd->PoolSize() < 2) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

#ifdef QZCAM_HAVE_OPENCV
// The reference's pictures, allocated and touched before timing.
cv::Mat g_samples;
cv::Mat g_grey;
cv::Mat g_hist[4];
bool CountWithOpenCv() {
  const cv::Mat bgr(kHeight, kWidth, CV_8UC3, g_job->mData.data());
  cv::resize(bgr, g_samples, cv::Size(kWidth / 2, kHeight / 2), 0, 0, cv::INTER_NEAREST);
  cv::cvtColor(g_samples, g_grey, cv::COLOR_BGR2GRAY);
  const int histSize = 256;
  const float range[] = {0, 256};
  const float* ranges[] = {range};
  for (int c = 0; c < 3; ++c) cv::calcHist(&g_samples, 1, &c, cv::Mat(), g_hist[c], 1, &histSize, ranges);
  const int zero = 0;
  cv::calcHist(&g_grey, 1, &zero, cv::Mat(), g_hist[3], 1, &histSize, ranges);
  benchmark::DoNotOptimize(g_hist[3].data);
  return true;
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
  const int kRepetitions = 11;
  qzbench::Turns counting;
  counting.Add("ours/ComputeHistogram", [] {
    qz::app::ComputeHistogram(*g_job, &g_result);
    benchmark::DoNotOptimize(&g_result);
    return true;
  });
#ifdef QZCAM_HAVE_OPENCV
  cv::setNumThreads(1);
  CountWithOpenCv();  // the pictures are made and touched before timing
  counting.Add("opencv/sample + grey + calcHist", CountWithOpenCv);
#endif
  counting.Run(kRepetitions);
  counting.Print("histogram of every second pixel of every second row, four tables");
  counting.Ratio("ours/ComputeHistogram", "opencv/sample + grey + calcHist");

  qzbench::Turns copying;
  copying.Add(
      "ours/UpdateFrame",
      [] {
        g_wnd->UpdateFrame(g_job->mData.data(), static_cast<int>(kBytes), kWidth, kHeight);
        return true;
      },
      WaitForPool);
  copying.Add("memcpy", [] {
    std::memcpy(g_copy.data(), g_job->mData.data(), kBytes);
    benchmark::DoNotOptimize(g_copy.data());
    return true;
  });
  copying.Run(kRepetitions);
  copying.Print("the frame's copy into the worker's job");
  copying.Ratio("ours/UpdateFrame", "memcpy", "<= 1.2");
  WaitForPool();
  wnd.reset();
  return 0;
}
