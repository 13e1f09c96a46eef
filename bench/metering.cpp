// Speed of the automatic-exposure histogram metering and of the white-balance
// statistics on a 20-megapixel Bayer GRBG8 and GRBG12 frame, against a plain byte-sum
// pass over the same buffer in the same run (goals: metering at most 3x the byte sum,
// white-balance statistics at most 6x).
//
// Fair comparison: every case reads the same buffer, filled once before any timing (so
// its pages are touched and resident), runs one untimed warm-up call before its timed
// iterations (the white-balance buffer is grown there, as after a camera's first
// frame), and is repeated 10 times; the summary compares medians. The byte sum is the
// loop a plain C++ compiler makes of `sum += byte` (vectorised as it would be anywhere).
// Allocations made during the timed iterations are counted and reported: after the
// first frame of a size there must be none.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "camera/media_types.h"
#include "control/camera_exposure.h"
#include "control/camera_white_balance.h"

namespace {

std::atomic<uint64_t> gAllocations{0};

}  // namespace

void* operator new(std::size_t bytes) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(bytes == 0 ? 1 : bytes)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t bytes) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(bytes == 0 ? 1 : bytes)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kWidth = 5472;
constexpr int kHeight = 3648;

uint32_t Hash(uint32_t x, uint32_t y) {
  uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

// A textured, slightly warm scene: every 8-bit level and chroma occurs, so the
// histogram, the white-dot tests and their sums all do real work.
const std::vector<uint8_t>& Frame(bool twelve) {
  static std::vector<uint8_t> frames[2];
  std::vector<uint8_t>& f = frames[twelve ? 1 : 0];
  if (!f.empty()) return f;
  const size_t bytes = twelve ? 2 : 1;
  f.resize(static_cast<size_t>(kWidth) * kHeight * bytes);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int base = 30 + ((x / 64 + y / 64) * 37) % 190;
      const bool red = (y % 2 == 0) && (x % 2 == 1);
      const int v = std::min(255, base * (red ? 110 : 100) / 100 + static_cast<int>(Hash(x, y) % 9) - 4);
      const size_t i = static_cast<size_t>(y) * kWidth + x;
      if (twelve) {
        const unsigned word = static_cast<unsigned>(std::max(v, 0)) << 4 | (Hash(y, x) & 15);
        f[2 * i] = static_cast<uint8_t>(word);
        f[2 * i + 1] = static_cast<uint8_t>(word >> 8);
      } else {
        f[i] = static_cast<uint8_t>(std::max(v, 0));
      }
    }
  }
  return f;
}

FrameHead Head(bool twelve) {
  FrameHead head{};
  head.mWidth = kWidth;
  head.mHeight = kHeight;
  head.mMediaType = twelve ? CAMERA_MEDIA_TYPE_BAYGR12 : CAMERA_MEDIA_TYPE_BAYGR8;
  head.mDataBytes = kWidth * kHeight * (twelve ? 2 : 1);
  head.mLineTimeUs = 10.0;
  head.mExposureTimeUs = 10000.0;
  head.mAnalogGain = 1000;
  return head;
}

void ByteSum(benchmark::State& state) {
  const std::vector<uint8_t>& f = Frame(state.range(0) == 12);
  const uint8_t* p = f.data();
  const size_t n = f.size();
  const uint64_t before = gAllocations.load();
  for (auto _ : state) {
    uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum += p[i];
    benchmark::DoNotOptimize(sum);
  }
  state.counters["allocations"] = static_cast<double>(gAllocations.load() - before);
}

void HistogramMetering(benchmark::State& state) {
  const bool twelve = state.range(0) == 12;
  const std::vector<uint8_t>& f = Frame(twelve);
  const FrameHead head = Head(twelve);
  CameraExposure ae;
  ae.SetWbGain(120, 100, 90);  // the gains the metering applies (a table per channel)
  uint8_t value = 0;
  ae.CE_MeasureFrameHistogram(head, f.data(), &value);  // warm-up
  const uint64_t before = gAllocations.load();
  for (auto _ : state) {
    ae.CE_MeasureFrameHistogram(head, f.data(), &value);
    benchmark::DoNotOptimize(value);
  }
  state.counters["allocations"] = static_cast<double>(gAllocations.load() - before);
  state.counters["brightness"] = value;
}

void WhiteBalanceStatistics(benchmark::State& state) {
  const bool twelve = state.range(0) == 12;
  const std::vector<uint8_t>& f = Frame(twelve);
  const FrameHead head = Head(twelve);
  CameraWhiteBalance wb;
  ImageSettingBlock image{};
  image.mWbMode = 1;
  image.mWbGain[0] = image.mWbGain[1] = image.mWbGain[2] = 100;
  const int32_t limits[6] = {25, 400, 25, 400, 25, 400};
  wb.CWB_Init(image, 1, 1, limits);
  int status = wb.CWB_MeasureFrame(f.data(), head);  // warm-up: the buffer grows here
  const uint64_t before = gAllocations.load();
  for (auto _ : state) {
    status = wb.CWB_MeasureFrame(f.data(), head);
    benchmark::DoNotOptimize(status);
  }
  state.counters["allocations"] = static_cast<double>(gAllocations.load() - before);
  state.counters["targetR"] = wb.PendingSettings().mGain[0];
  state.counters["status"] = status;
}

void Register() {
  for (int bits : {8, 12}) {
    const std::string suffix = bits == 8 ? " GRBG8" : " GRBG12";
    for (auto [name, fn] : {std::pair{"byte sum", &ByteSum}, std::pair{"histogram metering", &HistogramMetering},
                            std::pair{"white-balance statistics", &WhiteBalanceStatistics}}) {
      benchmark::RegisterBenchmark((std::string(name) + suffix).c_str(), fn)
          ->Arg(bits)
          ->Unit(benchmark::kMillisecond)
          ->Repetitions(10)
          ->ReportAggregatesOnly(true);
    }
  }
}

// Collects the medians for the summary.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.aggregate_name == "median") mMedians[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Summary() const {
    std::printf("\n%-36s %10s %12s %8s\n", "median of 10 runs", "ms/frame", "x byte sum", "goal");
    for (const char* bits : {" GRBG8", " GRBG12"}) {
      const std::string sum = std::string("byte sum") + bits;
      if (!mMedians.count(sum)) continue;
      const double floor = mMedians.at(sum);
      for (auto [name, goal] : {std::pair{"byte sum", 0.0}, std::pair{"histogram metering", 3.0},
                                std::pair{"white-balance statistics", 6.0}}) {
        const std::string key = std::string(name) + bits;
        if (!mMedians.count(key)) continue;
        const double ms = mMedians.at(key);
        std::printf("%-36s %10.2f %12.2f %8s\n", key.c_str(), ms, ms / floor,
                    goal > 0 ? (ms / floor <= goal ? "met" : "MISSED") : "");
      }
    }
  }

 private:
  std::map<std::string, double> mMedians;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::printf("frame %dx%d Bayer GRBG (%.1f MP)\n", kWidth, kHeight, kWidth * static_cast<double>(kHeight) / 1e6);
  Frame(false);
  Frame(true);
  Register();
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.Summary();
  benchmark::Shutdown();
  return 0;
}
