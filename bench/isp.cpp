// Speed of the image processing on a 20-megapixel Bayer GRBG frame, against the memory
// floor (memcpy of the output bytes) and, when OpenCV is installed, against OpenCV's
// bilinear Bayer conversion and an OpenCV chain doing the same work as our typical
// path. Before timing, the PSNR of our neutral output against OpenCV's on the smooth
// scene is printed, so speed is never measured on wrong output.
//
// How the comparison is kept fair:
// - both sides read the same input bytes and write into outputs (and, for OpenCV's
//   chain, intermediate images) that are allocated and written once before timing, so
//   no timed conversion pays for the first touch of fresh pages;
// - both sides are warmed by one untimed conversion before each timing loop;
// - each repetition times kIterations conversions back to back, every case runs 10
//   repetitions, and the table at the end gives the medians;
// - single-thread rows run OpenCV with cv::setNumThreads(1) and our conversion on the
//   calling thread alone; the banded rows give OpenCV the same number of threads as
//   our bands;
// - the memory floor copies as many bytes as the output holds between two touched
//   buffers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "camera/media_types.h"
#include "control/isp/camera_isp.h"

#ifdef QZCAM_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kWidth = 5472;
constexpr int kHeight = 3648;
constexpr double kMegapixels = kWidth * static_cast<double>(kHeight) / 1e6;

int GrbgChannel(int x, int y) { return (y % 2 == 0) ? (x % 2 == 0 ? 1 : 0) : (x % 2 == 0 ? 2 : 1); }

uint32_t Hash(uint32_t x, uint32_t y) {
  uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

// A smooth scene: slow gradients per channel, 0..255 at 12 bits of precision.
double SmoothScene(int x, int y, int ch) {
  const double fx = static_cast<double>(x) / kWidth, fy = static_cast<double>(y) / kHeight;
  switch (ch) {
    case 0: return 128 + 100 * std::sin(2.0 * fx + 1.0 * fy);
    case 1: return 128 + 90 * std::cos(1.5 * fx - 2.0 * fy);
    default: return 128 + 80 * std::sin(1.0 + 2.5 * fy + 0.5 * fx);
  }
}

// A textured scene: fine stripes and noise.
double TexturedScene(int x, int y, int ch) {
  const double stripes = 60 * std::sin(x * 0.9 + ch) * std::cos(y * 0.7);
  return std::clamp(128 + stripes + static_cast<double>(Hash(x, y) % 64) - 32, 0.0, 255.0);
}

struct Frames {
  std::vector<uint8_t> smooth8, textured8;
  std::vector<uint16_t> smooth12;
  Frames() {
    const size_t n = static_cast<size_t>(kWidth) * kHeight;
    smooth8.resize(n);
    textured8.resize(n);
    smooth12.resize(n);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const size_t i = static_cast<size_t>(y) * kWidth + x;
        const int ch = GrbgChannel(x, y);
        const double s = SmoothScene(x, y, ch);
        smooth8[i] = static_cast<uint8_t>(std::lround(s));
        textured8[i] = static_cast<uint8_t>(std::lround(TexturedScene(x, y, ch)));
        smooth12[i] = static_cast<uint16_t>(std::clamp(std::lround(s * 16), 0L, 4095L));
      }
    }
  }
};

const Frames& TheFrames() {
  static const Frames frames;
  return frames;
}

FrameHead Head(uint32_t type) {
  FrameHead h{};
  h.mWidth = kWidth;
  h.mHeight = kHeight;
  h.mMediaType = type;
  h.mDataBytes = kWidth * kHeight * (MediaTypeBitsPerPixel(type) > 8 ? 2 : 1);
  return h;
}

enum class Scene { Smooth, Textured, Smooth12 };

struct OurPath {
  bool typical;
  uint32_t outType;
};

// Neutral: gains 100, identity matrix, straight curve, no sharpening. Typical: gains
// not 100, saturation 140, gamma curve, sharpness 50.
void InitIsp(CameraISP& isp, bool typical, uint32_t outType, uint32_t rawType) {
  IspInitParams p;
  p.mSettings.mOutputType = outType;
  if (typical) {
    p.mSettings.mSaturation = 140;
    p.mSettings.mGamma = 160;
    p.mSettings.mSharpness = 50;
  }
  isp.Init(p, 0, 0, rawType);
}
constexpr int32_t kTypicalGains[3] = {125, 100, 140};

constexpr int kBandThreads = 4;

std::vector<uint8_t> SceneBytes(Scene scene) {
  const Frames& f = TheFrames();
  if (scene == Scene::Smooth12) {
    const auto* p = reinterpret_cast<const uint8_t*>(f.smooth12.data());
    return std::vector<uint8_t>(p, p + f.smooth12.size() * 2);
  }
  return scene == Scene::Smooth ? f.smooth8 : f.textured8;
}

constexpr int kIterations = 3;

// Output bytes allocated and written before timing.
std::vector<uint8_t> TouchedOutput(uint32_t outType) {
  std::vector<uint8_t> out(static_cast<size_t>(kWidth) * kHeight * (MediaTypeBitsPerPixel(outType) / 8));
  std::memset(out.data(), 0x5A, out.size());
  return out;
}

void RunOurs(benchmark::State& state, Scene scene, bool typical, uint32_t outType, int threads = 1) {
  const bool twelve = scene == Scene::Smooth12;
  const uint32_t raw = twelve ? CAMERA_MEDIA_TYPE_BAYGR12 : CAMERA_MEDIA_TYPE_BAYGR8;
  CameraISP isp;
  InitIsp(isp, typical, outType, raw);
  isp.SetConversionThreads(threads);
  std::vector<uint8_t> in = SceneBytes(scene);
  std::vector<uint8_t> out = TouchedOutput(outType);
  const FrameHead head = Head(raw);
  FrameHead outHead{};
  const int32_t* g = kTypicalGains;
  auto convert = [&] {
    return typical ? isp.ProcessFrame(head, in.data(), &outHead, out.data(), out.size(), g[0], g[1], g[2])
                   : isp.ProcessFrame(head, in.data(), &outHead, out.data(), out.size(), 100, 100, 100);
  };
  if (convert() != 0) state.SkipWithError("conversion failed");  // warm-up, also fills the line buffers
  for (auto _ : state) {
    if (convert() != 0) state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

// Whether the banded conversion gives the same bytes as one pass, for a path.
bool BandsIdentical(Scene scene, bool typical, uint32_t outType) {
  const uint32_t raw = scene == Scene::Smooth12 ? CAMERA_MEDIA_TYPE_BAYGR12 : CAMERA_MEDIA_TYPE_BAYGR8;
  std::vector<uint8_t> results[2];
  for (int pass = 0; pass < 2; ++pass) {
    CameraISP isp;
    InitIsp(isp, typical, outType, raw);
    isp.SetConversionThreads(pass == 0 ? 1 : kBandThreads);
    std::vector<uint8_t> in = SceneBytes(scene);
    results[pass].resize(static_cast<size_t>(kWidth) * kHeight * (MediaTypeBitsPerPixel(outType) / 8));
    FrameHead oh{};
    const int32_t* g = kTypicalGains;
    if (isp.ProcessFrame(Head(raw), in.data(), &oh, results[pass].data(), results[pass].size(), typical ? g[0] : 100,
                         typical ? g[1] : 100, typical ? g[2] : 100) != 0) {
      return false;
    }
  }
  return results[0] == results[1];
}

void RunMemcpy(benchmark::State& state, size_t bytesPerPixel) {
  const size_t n = static_cast<size_t>(kWidth) * kHeight * bytesPerPixel;
  std::vector<uint8_t> src(n, 1), dst(n, 0);
  std::memcpy(dst.data(), src.data(), n);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), n);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
}

#ifdef QZCAM_HAVE_OPENCV
// GRBG in our naming is OpenCV's BayerGB (OpenCV names the pattern by its second row).
constexpr int kCvBayerToBgr = cv::COLOR_BayerGB2BGR;

void RunCvNeutral(benchmark::State& state, Scene scene, int threads = 1) {
  cv::setNumThreads(threads);
  const Frames& f = TheFrames();
  cv::Mat in(kHeight, kWidth, CV_8UC1,
             const_cast<uint8_t*>(scene == Scene::Smooth ? f.smooth8.data() : f.textured8.data()));
  cv::Mat out(kHeight, kWidth, CV_8UC3, cv::Scalar::all(0x5A));
  cv::cvtColor(in, out, kCvBayerToBgr);  // warm-up
  for (auto _ : state) {
    cv::cvtColor(in, out, kCvBayerToBgr);
    benchmark::DoNotOptimize(out.data);
    benchmark::ClobberMemory();
  }
  cv::setNumThreads(1);
}

// The same work as our typical path: demosaic, colour matrix with the gains folded in,
// tone curve, 3 x 3 unsharp mask, alpha channel.
void RunCvChain(benchmark::State& state, Scene scene, int threads = 1) {
  cv::setNumThreads(threads);
  const Frames& f = TheFrames();
  cv::Mat in(kHeight, kWidth, CV_8UC1,
             const_cast<uint8_t*>(scene == Scene::Smooth ? f.smooth8.data() : f.textured8.data()));
  const cv::Scalar fill = cv::Scalar::all(0x5A);
  cv::Mat bgr(kHeight, kWidth, CV_8UC3, fill), mixed(kHeight, kWidth, CV_8UC3, fill);
  cv::Mat curved(kHeight, kWidth, CV_8UC3, fill), blurred(kHeight, kWidth, CV_8UC3, fill);
  cv::Mat sharp(kHeight, kWidth, CV_8UC3, fill), out(kHeight, kWidth, CV_8UC4, fill);
  const float d = (140 - 128) / 256.0f;
  const float gb = kTypicalGains[2] / 100.0f, gg = kTypicalGains[1] / 100.0f, gr = kTypicalGains[0] / 100.0f;
  // Rows B, G, R of the output from columns B, G, R of the input.
  cv::Matx33f m(gb * (1 + d), gg * (-d / 2), gr * (-d / 2),  //
                gb * (-d / 2), gg * (1 + d), gr * (-d / 2),  //
                gb * (-d / 2), gg * (-d / 2), gr * (1 + d));
  cv::Mat lut(1, 256, CV_8UC1);
  for (int i = 0; i < 256; ++i) lut.at<uint8_t>(i) = cv::saturate_cast<uint8_t>(255.0 * std::pow(i / 255.0, 1.6));
  auto chain = [&] {
    cv::cvtColor(in, bgr, kCvBayerToBgr);
    cv::transform(bgr, mixed, m);
    cv::LUT(mixed, lut, curved);
    cv::blur(curved, blurred, cv::Size(3, 3));
    cv::addWeighted(curved, 1.64, blurred, -0.64, 0, sharp);
    cv::cvtColor(sharp, out, cv::COLOR_BGR2BGRA);
  };
  chain();  // warm-up
  for (auto _ : state) {
    chain();
    benchmark::DoNotOptimize(out.data);
    benchmark::ClobberMemory();
  }
  cv::setNumThreads(1);
}

// PSNR of our neutral BGR8 output against OpenCV's on the smooth scene, inner pixels.
double NeutralPsnr() {
  const Frames& f = TheFrames();
  CameraISP isp;
  InitIsp(isp, false, CAMERA_MEDIA_TYPE_BGR8, CAMERA_MEDIA_TYPE_BAYGR8);
  std::vector<uint8_t> in = f.smooth8;
  std::vector<uint8_t> ours(static_cast<size_t>(kWidth) * kHeight * 3);
  FrameHead oh{};
  if (isp.ProcessFrame(Head(CAMERA_MEDIA_TYPE_BAYGR8), in.data(), &oh, ours.data(), ours.size(), 100, 100, 100) != 0) {
    return 0;
  }
  cv::Mat src(kHeight, kWidth, CV_8UC1, const_cast<uint8_t*>(f.smooth8.data()));
  cv::Mat ref;
  cv::cvtColor(src, ref, kCvBayerToBgr);
  double se = 0;
  size_t n = 0;
  for (int y = 2; y < kHeight - 2; ++y) {
    const uint8_t* a = ours.data() + static_cast<size_t>(y) * kWidth * 3;
    const uint8_t* b = ref.ptr<uint8_t>(y);
    for (int x = 2 * 3; x < (kWidth - 2) * 3; ++x) {
      const double e = static_cast<double>(a[x]) - b[x];
      se += e * e;
      ++n;
    }
  }
  const double mse = se / static_cast<double>(n);
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}
#endif

void Register() {
  auto add = [](const std::string& name, auto fn) {
    benchmark::RegisterBenchmark(name.c_str(), fn)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(10)
        ->Iterations(kIterations)
        ->UseRealTime()
        ->MeasureProcessCPUTime()
        ->ReportAggregatesOnly(true);
  };
  add("memcpy/BGR8 bytes", [](benchmark::State& s) { RunMemcpy(s, 3); });
  add("memcpy/BGRA8 bytes", [](benchmark::State& s) { RunMemcpy(s, 4); });
#ifdef QZCAM_HAVE_OPENCV
  add("opencv/cvtColor BayerGB2BGR smooth", [](benchmark::State& s) { RunCvNeutral(s, Scene::Smooth); });
  add("opencv/cvtColor BayerGB2BGR textured", [](benchmark::State& s) { RunCvNeutral(s, Scene::Textured); });
  add("opencv/chain to BGRA smooth", [](benchmark::State& s) { RunCvChain(s, Scene::Smooth); });
  add("opencv/chain to BGRA textured", [](benchmark::State& s) { RunCvChain(s, Scene::Textured); });
#endif
  add("ours/neutral BGR8 smooth",
      [](benchmark::State& s) { RunOurs(s, Scene::Smooth, false, CAMERA_MEDIA_TYPE_BGR8); });
  add("ours/neutral BGR8 textured",
      [](benchmark::State& s) { RunOurs(s, Scene::Textured, false, CAMERA_MEDIA_TYPE_BGR8); });
  add("ours/neutral BGR8 12-bit",
      [](benchmark::State& s) { RunOurs(s, Scene::Smooth12, false, CAMERA_MEDIA_TYPE_BGR8); });
  add("ours/typical BGRA8 smooth",
      [](benchmark::State& s) { RunOurs(s, Scene::Smooth, true, CAMERA_MEDIA_TYPE_BGRA8); });
  add("ours/typical BGRA8 textured",
      [](benchmark::State& s) { RunOurs(s, Scene::Textured, true, CAMERA_MEDIA_TYPE_BGRA8); });
  add("ours/typical BGRA8 12-bit",
      [](benchmark::State& s) { RunOurs(s, Scene::Smooth12, true, CAMERA_MEDIA_TYPE_BGRA8); });
#ifdef QZCAM_HAVE_OPENCV
  add("opencv/cvtColor BayerGB2BGR smooth, 4 threads",
      [](benchmark::State& s) { RunCvNeutral(s, Scene::Smooth, kBandThreads); });
  add("opencv/chain to BGRA smooth, 4 threads",
      [](benchmark::State& s) { RunCvChain(s, Scene::Smooth, kBandThreads); });
#endif
  add("ours/neutral BGR8 smooth, 4 bands",
      [](benchmark::State& s) { RunOurs(s, Scene::Smooth, false, CAMERA_MEDIA_TYPE_BGR8, kBandThreads); });
  add("ours/typical BGRA8 smooth, 4 bands",
      [](benchmark::State& s) { RunOurs(s, Scene::Smooth, true, CAMERA_MEDIA_TYPE_BGRA8, kBandThreads); });
  add("ours/typical BGRA8 textured, 4 bands",
      [](benchmark::State& s) { RunOurs(s, Scene::Textured, true, CAMERA_MEDIA_TYPE_BGRA8, kBandThreads); });
  add("ours/raw Bayer8 to Bayer8 neutral",
      [](benchmark::State& s) { RunOurs(s, Scene::Smooth, false, CAMERA_MEDIA_TYPE_BAYGR8); });
}

// Collects the medians for the summary table.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.aggregate_name == "median") {
        mMedians[r.run_name.function_name] = r.GetAdjustedRealTime();
        mCpu[r.run_name.function_name] = r.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Summary() const {
    // Wall time is what a frame costs; the CPU time of the whole process (every band's
    // thread included) shows how much a busy machine inflated it, and for banded rows
    // how much work the bands add.
    std::printf("\n%-46s %10s %10s %10s %10s\n", "median of 10 runs", "ms/frame", "MP/s", "cpu ms",
                "x memcpy");
    auto at = [&](const std::string& name) { return mMedians.count(name) ? mMedians.at(name) : 0.0; };
    for (const auto& [name, ms] : mMedians) {
      // Each row against the copy of as many bytes as its output holds.
      const bool four = name.find("BGRA") != std::string::npos;
      const double floor = at(four ? "memcpy/BGRA8 bytes" : "memcpy/BGR8 bytes");
      std::printf("%-46s %10.2f %10.1f %10.2f %10.2f\n", name.c_str(), ms, kMegapixels / (ms / 1000.0),
                  mCpu.at(name), floor > 0 ? ms / floor : 0.0);
    }
    std::printf("\n%-58s %8s %s\n", "time ratio (same run)", "ratio", "goal");
    auto ratio = [&](const char* ours, const char* ref, const char* goal) {
      if (at(ours) > 0 && at(ref) > 0) {
        std::printf("%-58s %8.2f %s\n", (std::string(ours) + " / " + ref).c_str(), at(ours) / at(ref), goal);
      }
    };
    ratio("ours/neutral BGR8 smooth", "opencv/cvtColor BayerGB2BGR smooth", "<= 1.0");
    ratio("ours/neutral BGR8 textured", "opencv/cvtColor BayerGB2BGR textured", "<= 1.0");
    ratio("ours/typical BGRA8 smooth", "opencv/chain to BGRA smooth", "<= 0.6");
    ratio("ours/typical BGRA8 textured", "opencv/chain to BGRA textured", "<= 0.6");
    ratio("ours/neutral BGR8 12-bit", "ours/neutral BGR8 smooth", "<= 1.3");
    ratio("ours/typical BGRA8 12-bit", "ours/typical BGRA8 smooth", "<= 1.3");
    ratio("ours/neutral BGR8 smooth, 4 bands", "opencv/cvtColor BayerGB2BGR smooth, 4 threads", "");
    ratio("ours/typical BGRA8 smooth, 4 bands", "opencv/chain to BGRA smooth, 4 threads", "");
    ratio("ours/neutral BGR8 smooth, 4 bands", "ours/neutral BGR8 smooth", "");
    ratio("ours/typical BGRA8 smooth, 4 bands", "ours/typical BGRA8 smooth", "<= 0.33 (4 bands >= 3x)");
    ratio("ours/typical BGRA8 textured, 4 bands", "ours/typical BGRA8 textured", "<= 0.33 (4 bands >= 3x)");
    // On a machine with other work, helper threads wait for a core: the CPU time of all
    // bands against one pass gives the speed-up four free cores would show.
    auto cpu = [&](const std::string& name) { return mCpu.count(name) ? mCpu.at(name) : 0.0; };
    for (const char* path : {"ours/neutral BGR8 smooth", "ours/typical BGRA8 smooth", "ours/typical BGRA8 textured"}) {
      const std::string banded = std::string(path) + ", 4 bands";
      if (cpu(path) > 0 && cpu(banded) > 0) {
        std::printf("%-58s %8.2f (4 x cpu of one pass / cpu of 4 bands)\n", (banded + ", cores free").c_str(),
                    4 * cpu(path) / cpu(banded));
      }
    }
  }

 private:
  std::map<std::string, double> mMedians;
  std::map<std::string, double> mCpu;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::printf("frame %dx%d Bayer GRBG (%.1f MP), %u cores, %d iterations per repetition\n", kWidth, kHeight,
              kMegapixels, std::thread::hardware_concurrency(), kIterations);
#ifdef QZCAM_HAVE_OPENCV
  std::printf("PSNR of our neutral BGR8 against OpenCV bilinear, smooth scene, inner pixels: %.2f dB\n",
              NeutralPsnr());
#else
  std::printf("OpenCV not installed: only our own numbers and the memory floor\n");
#endif
  std::printf("4 bands on 4 threads give the same bytes as one pass: neutral %s, typical %s, typical 12-bit %s\n",
              BandsIdentical(Scene::Smooth, false, CAMERA_MEDIA_TYPE_BGR8) ? "yes" : "NO",
              BandsIdentical(Scene::Textured, true, CAMERA_MEDIA_TYPE_BGRA8) ? "yes" : "NO",
              BandsIdentical(Scene::Smooth12, true, CAMERA_MEDIA_TYPE_BGRA8) ? "yes" : "NO");
  Register();
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.Summary();
  benchmark::Shutdown();
  return 0;
}
