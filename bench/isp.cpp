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
// - equal work: our typical path applies gains, matrix, curve and sharpening to the
//   Bayer samples (one per pixel) before demosaicing, so the OpenCV chain does the same:
//   it gathers each quartet into a four-channel image of a quarter of the pixels,
//   applies the matrix (gains and the G mean folded in), the curve and the same-colour
//   3 x 3 sharpening there, scatters the quartets back into a mosaic and converts that
//   to BGRA;
// - the sides take turns within every round (bench/turns.h), each side warmed first;
//   every turn times kIterations conversions back to back, and the tables give the
//   median of kRounds rounds with the fastest and slowest round beside it;
// - single-thread rows run OpenCV with cv::setNumThreads(1) and our conversion on the
//   calling thread alone; the banded rows give OpenCV the same number of threads as
//   our bands, and the speed-up of the bands is wall time of one band over wall time
//   of four, from the same rounds;
// - the memory floor copies as many bytes as the output holds between two touched
//   buffers.
// A last table times a plain SSE loop right after our AVX2 BGR8 conversion against the
// same loop after a clean register state (and, to show what the check would catch,
// after deliberately dirtied upper register halves).
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/turns.h"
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
constexpr int kRounds = 11;

// Output bytes allocated and written before timing.
std::vector<uint8_t> TouchedOutput(uint32_t outType) {
  std::vector<uint8_t> out(static_cast<size_t>(kWidth) * kHeight * (MediaTypeBitsPerPixel(outType) / 8));
  std::memset(out.data(), 0x5A, out.size());
  return out;
}

// Outputs shared by the cases (they run one at a time), touched once.
struct Outputs {
  std::vector<uint8_t> bgr = TouchedOutput(CAMERA_MEDIA_TYPE_BGR8);
  std::vector<uint8_t> bgra = TouchedOutput(CAMERA_MEDIA_TYPE_BGRA8);
  std::vector<uint8_t> bayer = TouchedOutput(CAMERA_MEDIA_TYPE_BAYGR8);
  std::vector<uint8_t>& For(uint32_t type) {
    return type == CAMERA_MEDIA_TYPE_BGRA8 ? bgra : type == CAMERA_MEDIA_TYPE_BGR8 ? bgr : bayer;
  }
};

// One of our conversions with its own component and input.
void AddOurs(qzbench::Turns& turns, const std::string& name, Outputs& outputs, Scene scene, bool typical,
             uint32_t outType, int threads = 1) {
  const bool twelve = scene == Scene::Smooth12;
  const uint32_t raw = twelve ? CAMERA_MEDIA_TYPE_BAYGR12 : CAMERA_MEDIA_TYPE_BAYGR8;
  auto isp = std::make_shared<CameraISP>();
  InitIsp(*isp, typical, outType, raw);
  isp->SetConversionThreads(threads);
  auto in = std::make_shared<std::vector<uint8_t>>(SceneBytes(scene));
  std::vector<uint8_t>* out = &outputs.For(outType);
  turns.Add(name, [isp, in, out, typical, raw] {
    const int32_t* g = kTypicalGains;
    FrameHead outHead{};
    const int32_t status = typical ? isp->ProcessFrame(Head(raw), in->data(), &outHead, out->data(), out->size(),
                                                       g[0], g[1], g[2])
                                   : isp->ProcessFrame(Head(raw), in->data(), &outHead, out->data(), out->size(),
                                                       100, 100, 100);
    if (status != 0) std::printf("conversion failed: %d\n", status);
    return status == 0;
  });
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

void AddMemcpy(qzbench::Turns& turns, const std::string& name, size_t bytesPerPixel) {
  const size_t n = static_cast<size_t>(kWidth) * kHeight * bytesPerPixel;
  auto src = std::make_shared<std::vector<uint8_t>>(n, 1);
  auto dst = std::make_shared<std::vector<uint8_t>>(n, 0);
  turns.Add(name, [src, dst] {
    std::memcpy(dst->data(), src->data(), src->size());
    asm volatile("" : : "r"(dst->data()) : "memory");
    return true;
  });
}

#ifdef QZCAM_HAVE_OPENCV
// GRBG in our naming is OpenCV's BayerGB (OpenCV names the pattern by its second row).
constexpr int kCvBayerToBgr = cv::COLOR_BayerGB2BGR;
constexpr int kCvBayerToBgra = cv::COLOR_BayerGB2BGRA;

const uint8_t* SceneData(Scene scene) {
  const Frames& f = TheFrames();
  return scene == Scene::Smooth ? f.smooth8.data() : f.textured8.data();
}

void AddCvNeutral(qzbench::Turns& turns, const std::string& name, Outputs& outputs, Scene scene) {
  cv::Mat in(kHeight, kWidth, CV_8UC1, const_cast<uint8_t*>(SceneData(scene)));
  cv::Mat out(kHeight, kWidth, CV_8UC3, outputs.bgr.data());
  turns.Add(name, [in, out]() mutable {
    cv::cvtColor(in, out, kCvBayerToBgr);
    return true;
  });
}

// The same work as our typical path (see the top of the file): quartets gathered into a
// four-channel image (Gr, R, B, Gb), the matrix with the gains and the G mean folded
// in, the curve, the same-colour 3 x 3 unsharp mask, the quartets scattered back into
// a mosaic, and the mosaic demosaiced into BGRA.
struct CvChain {
  cv::Mat in, quad, mixed, curved, blurred, sharp, mosaic, out, lut;
  cv::Matx44f m;
  CvChain(Scene scene, Outputs& outputs) {
    in = cv::Mat(kHeight, kWidth, CV_8UC1, const_cast<uint8_t*>(SceneData(scene)));
    const cv::Scalar fill = cv::Scalar::all(0x5A);
    for (cv::Mat* q : {&quad, &mixed, &curved, &blurred, &sharp}) *q = cv::Mat(kHeight / 2, kWidth / 2, CV_8UC4, fill);
    mosaic = cv::Mat(kHeight, kWidth, CV_8UC1, fill);
    out = cv::Mat(kHeight, kWidth, CV_8UC4, outputs.bgra.data());
    // Saturation 140 on the identity matrix: diagonal 1 + d, the rest -d / 2.
    const float d = (140 - 128) / 256.0f, a = 1 + d, b = -d / 2;
    const float gr = kTypicalGains[0] / 100.0f, gg = kTypicalGains[1] / 100.0f, gb = kTypicalGains[2] / 100.0f;
    // Channels Gr, R, B, Gb: R' = a R + b Gm + b B, G' = b R + a G + b B (each G site
    // its own G), B' = b R + b Gm + a B, with Gm the mean of the two G sites.
    m = cv::Matx44f(a * gg, b * gr, b * gb, 0,                //
                    b * gg / 2, a * gr, b * gb, b * gg / 2,  //
                    b * gg / 2, b * gr, a * gb, b * gg / 2,  //
                    0, b * gr, b * gb, a * gg);
    lut = cv::Mat(1, 256, CV_8UC1);
    for (int i = 0; i < 256; ++i) lut.at<uint8_t>(i) = cv::saturate_cast<uint8_t>(255.0 * std::pow(i / 255.0, 1.6));
  }
  // The mosaic's even and odd rows as two-channel images of quartet columns.
  static cv::Mat Rows(const cv::Mat& mosaic, int parity) {
    return cv::Mat(kHeight / 2, kWidth / 2, CV_8UC2, const_cast<uint8_t*>(mosaic.ptr<uint8_t>(parity)), 2 * kWidth);
  }
  void operator()() {
    const cv::Mat inRows[2] = {Rows(in, 0), Rows(in, 1)};
    const int gather[] = {0, 0, 1, 1, 2, 2, 3, 3};  // Gr R | B Gb -> Gr R B Gb
    cv::mixChannels(inRows, 2, &quad, 1, gather, 4);
    cv::transform(quad, mixed, m);
    cv::LUT(mixed, lut, curved);
    cv::blur(curved, blurred, cv::Size(3, 3));
    cv::addWeighted(curved, 1.64, blurred, -0.64, 0, sharp);
    cv::Mat outRows[2] = {Rows(mosaic, 0), Rows(mosaic, 1)};
    const int scatter[] = {0, 0, 1, 1, 2, 2, 3, 3};
    cv::mixChannels(&sharp, 1, outRows, 2, scatter, 4);
    cv::cvtColor(mosaic, out, kCvBayerToBgra);
  }
};

void AddCvChain(qzbench::Turns& turns, const std::string& name, Outputs& outputs, Scene scene) {
  auto chain = std::make_shared<CvChain>(scene, outputs);
  turns.Add(name, [chain] {
    (*chain)();
    return true;
  });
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

// What the machine gives 4 threads right now: the same arithmetic on 1 thread and on
// each of 4 threads, so the bands' speed-up can be read against it on a shared machine.
void AddSpin(qzbench::Turns& turns, const std::string& name, int threads) {
  turns.Add(name, [threads] {
    auto work = [] {
      uint64_t x = 1;
      for (int k = 0; k < 20000000; ++k) x = x * 6364136223846793005ull + 1442695040888963407ull;
      asm volatile("" : : "r"(x));
    };
    std::vector<std::thread> helpers;
    for (int i = 1; i < threads; ++i) helpers.emplace_back(work);
    work();
    for (std::thread& t : helpers) t.join();
    return true;
  });
}

// --- SSE code after our AVX2 kernels ---
// A plain SSE loop (legacy encoding: this file is built without AVX) over a buffer
// that stays in the cache. Its speed drops on processors that penalise SSE code
// while the upper halves of the vector registers are dirty.
uint64_t SseLoop(const std::vector<uint8_t>& buffer) {
  __m128i acc = _mm_setzero_si128();
  const __m128i zero = _mm_setzero_si128();
  for (int pass = 0; pass < 16; ++pass) {
    for (size_t i = 0; i + 16 <= buffer.size(); i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer.data() + i));
      acc = _mm_add_epi64(acc, _mm_sad_epu8(_mm_xor_si128(v, acc), zero));
    }
  }
  return static_cast<uint64_t>(_mm_cvtsi128_si64(acc));
}
__attribute__((target("avx"), noinline)) void CleanUpperHalves() { _mm256_zeroupper(); }
// Leaves the upper halves dirty on purpose (the compiler does not see the asm's use of
// a 256-bit register, so it adds no vzeroupper).
__attribute__((target("avx"), noinline)) void DirtyUpperHalves() {
  asm volatile("vpcmpeqb %%ymm15, %%ymm15, %%ymm15" ::: "xmm15");
}

enum class Before { Clean, OurConversion, Dirty };

// The conversion and the register state it leaves are set up untimed before every
// call; only the SSE loop is timed.
void AddSseAfter(qzbench::Turns& turns, const std::string& name, Before before) {
  // A small BGR8 frame through the three-byte AVX2 kernels, the case the issue names.
  constexpr int w = 640, h = 480;
  auto isp = std::make_shared<CameraISP>();
  InitIsp(*isp, false, CAMERA_MEDIA_TYPE_BGR8, CAMERA_MEDIA_TYPE_BAYGR8);
  auto in = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < in->size(); ++i) (*in)[i] = static_cast<uint8_t>(i * 13 + (i >> 9));
  auto out = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(w) * h * 3, 0);
  auto buffer = std::make_shared<std::vector<uint8_t>>(256 * 1024, 7);
  turns.Add(
      name,
      [buffer] {
        const uint64_t sum = SseLoop(*buffer);
        asm volatile("" : : "r"(sum));
        return true;
      },
      [=] {
        // Whatever the last timed loop left (dirtied on purpose) is cleaned first.
        CleanUpperHalves();
        FrameHead ih{}, oh{};
        ih.mWidth = w;
        ih.mHeight = h;
        ih.mMediaType = CAMERA_MEDIA_TYPE_BAYGR8;
        ih.mDataBytes = w * h;
        isp->ProcessFrame(ih, in->data(), &oh, out->data(), out->size(), 100, 100, 100);
        if (before == Before::Clean) CleanUpperHalves();
        if (before == Before::Dirty) DirtyUpperHalves();
      });
}

}  // namespace

int main() {
  std::printf("frame %dx%d Bayer GRBG (%.1f MP), %u cores, %d rounds taking turns, %d conversions per turn\n", kWidth,
              kHeight, kMegapixels, std::thread::hardware_concurrency(), kRounds, kIterations);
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
  Outputs outputs;

  std::printf("\n");
#ifdef QZCAM_HAVE_OPENCV
  cv::setNumThreads(1);
#endif
  qzbench::Turns single;
  AddMemcpy(single, "memcpy/BGR8 bytes", 3);
  AddMemcpy(single, "memcpy/BGRA8 bytes", 4);
#ifdef QZCAM_HAVE_OPENCV
  AddCvNeutral(single, "opencv/cvtColor BayerGB2BGR smooth", outputs, Scene::Smooth);
  AddCvNeutral(single, "opencv/cvtColor BayerGB2BGR textured", outputs, Scene::Textured);
  AddCvChain(single, "opencv/equal-work chain to BGRA smooth", outputs, Scene::Smooth);
  AddCvChain(single, "opencv/equal-work chain to BGRA textured", outputs, Scene::Textured);
#endif
  AddOurs(single, "ours/neutral BGR8 smooth", outputs, Scene::Smooth, false, CAMERA_MEDIA_TYPE_BGR8);
  AddOurs(single, "ours/neutral BGR8 textured", outputs, Scene::Textured, false, CAMERA_MEDIA_TYPE_BGR8);
  AddOurs(single, "ours/neutral BGR8 12-bit", outputs, Scene::Smooth12, false, CAMERA_MEDIA_TYPE_BGR8);
  AddOurs(single, "ours/typical BGRA8 smooth", outputs, Scene::Smooth, true, CAMERA_MEDIA_TYPE_BGRA8);
  AddOurs(single, "ours/typical BGRA8 textured", outputs, Scene::Textured, true, CAMERA_MEDIA_TYPE_BGRA8);
  AddOurs(single, "ours/typical BGRA8 12-bit", outputs, Scene::Smooth12, true, CAMERA_MEDIA_TYPE_BGRA8);
  AddOurs(single, "ours/raw Bayer8 to Bayer8 neutral", outputs, Scene::Smooth, false, CAMERA_MEDIA_TYPE_BAYGR8);
  single.Run(kRounds, 1, kIterations);
  single.Print("single thread");
  single.Ratio("ours/neutral BGR8 smooth", "opencv/cvtColor BayerGB2BGR smooth", "<= 1.0");
  single.Ratio("ours/neutral BGR8 textured", "opencv/cvtColor BayerGB2BGR textured", "<= 1.0");
  single.Ratio("ours/typical BGRA8 smooth", "opencv/equal-work chain to BGRA smooth", "<= 0.6");
  single.Ratio("ours/typical BGRA8 textured", "opencv/equal-work chain to BGRA textured", "<= 0.6");
  single.Ratio("ours/neutral BGR8 12-bit", "ours/neutral BGR8 smooth", "<= 1.3");
  single.Ratio("ours/typical BGRA8 12-bit", "ours/typical BGRA8 smooth", "<= 1.3");

  std::printf("\n");
#ifdef QZCAM_HAVE_OPENCV
  cv::setNumThreads(kBandThreads);
#endif
  qzbench::Turns banded;
#ifdef QZCAM_HAVE_OPENCV
  AddCvNeutral(banded, "opencv/cvtColor BayerGB2BGR smooth, 4 threads", outputs, Scene::Smooth);
  AddCvChain(banded, "opencv/equal-work chain to BGRA smooth, 4 threads", outputs, Scene::Smooth);
#endif
  AddSpin(banded, "machine/arithmetic on 1 thread", 1);
  AddSpin(banded, "machine/the same arithmetic on each of 4 threads", 4);
  AddOurs(banded, "ours/neutral BGR8 smooth, 1 band", outputs, Scene::Smooth, false, CAMERA_MEDIA_TYPE_BGR8);
  AddOurs(banded, "ours/neutral BGR8 smooth, 4 bands", outputs, Scene::Smooth, false, CAMERA_MEDIA_TYPE_BGR8,
          kBandThreads);
  AddOurs(banded, "ours/typical BGRA8 smooth, 1 band", outputs, Scene::Smooth, true, CAMERA_MEDIA_TYPE_BGRA8);
  AddOurs(banded, "ours/typical BGRA8 smooth, 4 bands", outputs, Scene::Smooth, true, CAMERA_MEDIA_TYPE_BGRA8,
          kBandThreads);
  AddOurs(banded, "ours/typical BGRA8 textured, 1 band", outputs, Scene::Textured, true, CAMERA_MEDIA_TYPE_BGRA8);
  AddOurs(banded, "ours/typical BGRA8 textured, 4 bands", outputs, Scene::Textured, true, CAMERA_MEDIA_TYPE_BGRA8,
          kBandThreads);
  banded.Run(kRounds, 1, kIterations);
#ifdef QZCAM_HAVE_OPENCV
  cv::setNumThreads(1);
#endif
  banded.Print(std::to_string(kBandThreads) + " threads, our 1-band rows again in the same rounds as the banded ones");
  banded.Ratio("ours/neutral BGR8 smooth, 4 bands", "opencv/cvtColor BayerGB2BGR smooth, 4 threads");
  banded.Ratio("ours/typical BGRA8 smooth, 4 bands", "opencv/equal-work chain to BGRA smooth, 4 threads");

  std::printf("\n");
  qzbench::Turns sse;
  AddSseAfter(sse, "sse loop/after a clean state", Before::Clean);
  AddSseAfter(sse, "sse loop/after our BGR8 conversion", Before::OurConversion);
  AddSseAfter(sse, "sse loop/after dirtied upper halves", Before::Dirty);
  sse.Run(kRounds, 1, 10);
  CleanUpperHalves();
  sse.Print("SSE loop on the converting thread, after ...");
  sse.Ratio("sse loop/after our BGR8 conversion", "sse loop/after a clean state", "<= 1.1");
  sse.Ratio("sse loop/after dirtied upper halves", "sse loop/after a clean state",
            "none, it shows what a dirty state costs on this processor");

  std::printf("\nmemory floor: x memcpy of the output bytes\n");
  for (const qzbench::Turns* turns : {&single, &banded}) {
    for (const qzbench::Turns::Side& side : turns->Sides()) {
      const std::string& name = side.name;
      if (name.rfind("ours/", 0) != 0 || name.find("Bayer8") != std::string::npos) continue;
      const bool four = name.find("BGRA") != std::string::npos;
      const double floor = single.Median(four ? "memcpy/BGRA8 bytes" : "memcpy/BGR8 bytes");
      if (floor > 0) std::printf("  %-52s %6.2f\n", name.c_str(), turns->Median(name) / floor);
    }
  }

  std::printf("\nwall-clock speed-up of 4 bands over 1 band (1-band time / 4-band time, same rounds)\n");
  if (banded.Median("machine/the same arithmetic on each of 4 threads") > 0) {
    // Four times the work in the time of the 4-thread turn: what four free cores give is 4.
    std::printf("  machine: cores this process got for 4 threads %.2f (4 x 1-thread time / 4-thread time of equal "
                "work per thread)\n",
                4 * banded.Median("machine/arithmetic on 1 thread") /
                    banded.Median("machine/the same arithmetic on each of 4 threads"));
  }
  for (const char* path : {"ours/neutral BGR8 smooth", "ours/typical BGRA8 smooth", "ours/typical BGRA8 textured"}) {
    const std::string one = std::string(path) + ", 1 band", four = std::string(path) + ", 4 bands";
    const bool goal = std::string(path).find("typical") != std::string::npos;
    banded.Ratio(one, four, goal ? ">= 3.0 with 4 free cores" : "");
  }
  return 0;
}
