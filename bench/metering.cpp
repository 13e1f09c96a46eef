// Speed of the automatic-exposure histogram metering and of the white-balance
// statistics on a 20-megapixel Bayer GRBG8 and GRBG12 frame, against a plain byte-sum
// pass over the same buffer in the same run (goals: metering at most 3x the byte sum,
// white-balance statistics at most 6x).
//
// Fair comparison: every case reads the same buffer, filled once before any timing (so
// its pages are touched and resident), runs one untimed warm-up call first (the
// white-balance buffer is grown there, as after a camera's first frame), and the
// three take turns within each of 11 repetitions (bench/turns.h); the summary gives
// each one's median with its spread and compares medians. The byte sum is the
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
#include "bench/turns.h"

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

void Compare(bool twelve) {
  const std::vector<uint8_t>& f = Frame(twelve);
  const FrameHead head = Head(twelve);
  const uint8_t* p = f.data();
  const size_t n = f.size();
  CameraExposure ae;
  ae.SetWbGain(120, 100, 90);  // the gains the metering applies (a table per channel)
  uint8_t value = 0;
  CameraWhiteBalance wb;
  ImageSettingBlock image{};
  image.mWbMode = 1;
  image.mWbGain[0] = image.mWbGain[1] = image.mWbGain[2] = 100;
  const int32_t limits[6] = {25, 400, 25, 400, 25, 400};
  wb.CWB_Init(image, 1, 1, limits);
  int status = 0;
  const std::string suffix = twelve ? " GRBG12" : " GRBG8";
  qzbench::Turns turns;
  turns.Add("byte sum" + suffix, [&] {
    uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum += p[i];
    benchmark::DoNotOptimize(sum);
    return true;
  });
  // Allocations of the measuring calls themselves, counted over the timed rounds
  // (the warm-up round grows the white-balance buffer, as a first frame does).
  bool counting = false;
  uint64_t allocations = 0;
  const auto counted = [&](auto call) {
    const uint64_t before = gAllocations.load();
    call();
    if (counting) allocations += gAllocations.load() - before;
  };
  turns.Add("histogram metering" + suffix, [&] {
    counted([&] { ae.CE_MeasureFrameHistogram(head, f.data(), &value); });
    benchmark::DoNotOptimize(value);
    return true;
  });
  turns.Add("white-balance statistics" + suffix, [&] {
    counted([&] { status = wb.CWB_MeasureFrame(f.data(), head); });
    benchmark::DoNotOptimize(status);
    return true;
  });
  turns.Run(0, 1);
  counting = true;
  turns.Run(11, 0);
  turns.Print(std::string("20 MP") + suffix);
  const double floor = turns.Median("byte sum" + suffix);
  for (auto [name, goal] : {std::pair{"histogram metering", 3.0}, std::pair{"white-balance statistics", 6.0}}) {
    const double ratio = floor > 0 ? turns.Median(name + suffix) / floor : 0;
    std::printf("  %-34s %6.2f x byte sum (goal <= %.0f: %s)\n", name, ratio, goal, ratio <= goal ? "met" : "MISSED");
  }
  std::printf("  allocations in the timed rounds: %llu; brightness %u, white-balance status %d, target red %d\n",
              static_cast<unsigned long long>(allocations), static_cast<unsigned>(value), status,
              static_cast<int>(wb.PendingSettings().mGain[0]));
}

}  // namespace

int main() {
  std::printf("frame %dx%d Bayer GRBG (%.1f MP)\n", kWidth, kHeight, kWidth * static_cast<double>(kHeight) / 1e6);
  Frame(false);
  Frame(true);
  Compare(false);
  Compare(true);
  return 0;
}
