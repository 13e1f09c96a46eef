// The vector kernels of the Bayer-to-colour conversion against the plain loops: every
// instruction-set level this processor runs, the baseline included, gives the same
// bytes, for the neutral and the general paths, smooth and textured scenes, 8- and
// 12-bit input, every output format, and widths and heights that leave every possible
// remainder of columns after the last whole vector.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

#include "control/isp/isp_simd.h"
#include "isp_test_util.h"

using namespace isptest;
using qz::isp::SimdLevel;

namespace {

// Restores the detected level when a test ends.
struct LevelGuard {
  ~LevelGuard() { qz::isp::LimitSimdLevel(SimdLevel::Avx2); }
};

std::vector<SimdLevel> AvailableLevels() {
  std::vector<SimdLevel> levels;
  for (SimdLevel l : {SimdLevel::Baseline, SimdLevel::Sse41, SimdLevel::Avx2}) {
    if (l <= qz::isp::DetectedSimdLevel()) levels.push_back(l);
  }
  return levels;
}

struct Settings {
  const char* name;
  int saturation = 128, sharpness = 0, contrast = 50, gamma = 100, mirror = 0, flip = 0, monochrome = 0;
  int gains[3] = {100, 100, 100};
  int matrix[9] = {256, 0, 0, 0, 256, 0, 0, 0, 256};
};
const Settings kSettings[] = {
    {.name = "neutral"},
    {.name = "neutral, flipped", .flip = 1},
    {.name = "neutral, mirrored", .mirror = 1},
    {.name = "grey by saturation 0", .saturation = 0},
    {.name = "monochrome flag", .monochrome = 1, .gains = {100, 100, 100}},
    {.name = "typical", .saturation = 140, .sharpness = 50, .gamma = 160, .gains = {125, 100, 140}},
    {.name = "typical with contrast, mirrored",
     .saturation = 140,
     .sharpness = 50,
     .contrast = 30,
     .gamma = 160,
     .mirror = 1,
     .gains = {125, 100, 140}},
    {.name = "strongest 16-bit sharpening, contrast", .sharpness = 100, .contrast = 90, .gains = {90, 100, 110}},
    {.name = "negative sharpening", .sharpness = -100, .gains = {100, 100, 120}},
    {.name = "contrast and flip", .saturation = 150, .contrast = 70, .flip = 1, .gains = {110, 100, 90}},
    {.name = "gains only", .gains = {130, 100, 80}},
    // The largest gains and coefficients the 16-bit arithmetic takes, and just beyond.
    {.name = "gains 256, camera matrix",
     .gains = {256, 255, 256},
     .matrix = {300, -30, -14, -20, 290, -14, -10, -40, 306}},
    {.name = "gains 257", .sharpness = 20, .gains = {257, 100, 100}},
    {.name = "saturating matrix", .matrix = {32767, -32768, 1000, -32768, 32767, -5000, 20000, 20000, -32768}},
    {.name = "matrix beyond 16 bits", .matrix = {40000, -256, 0, 0, 256, 0, 0, -40000, 256}},
    // A tone curve keeps 12-bit samples at 12 bits through the pipeline (32-bit lanes):
    // gains and coefficients far beyond the 16-bit ones, and the largest there are.
    {.name = "curve, gains 257 and 3000, matrix beyond 16 bits",
     .gamma = 160,
     .gains = {257, 3000, 100},
     .matrix = {40000, -256, 0, 0, 256, 0, 0, -40000, 256}},
    {.name = "curve, largest gains, saturating matrix",
     .gamma = 60,
     .gains = {32767, 32767, 0},
     .matrix = {65536, -65536, 1000, -65536, 65536, -5000, 20000, 20000, -65536}},
};

constexpr uint32_t kOutputs[] = {CAMERA_MEDIA_TYPE_RGB8,  CAMERA_MEDIA_TYPE_BGR8,  CAMERA_MEDIA_TYPE_RGBA8,
                                 CAMERA_MEDIA_TYPE_BGRA8, CAMERA_MEDIA_TYPE_MONO8, CAMERA_MEDIA_TYPE_MONO12};

// Widths: 1 to 3 quartet columns (borders only or a single inner one), and inner
// column counts around one and two AVX2 vectors (16 quartets) and SSE4.1 vectors (8).
constexpr int kWidths[] = {2, 4, 6, 20, 22, 34, 36, 38, 50, 66, 68, 70};
constexpr int kHeights[] = {2, 4, 6, 12};

std::vector<uint8_t> Scene(int w, int h, bool twelve, bool textured, uint32_t seed) {
  std::mt19937 rng(seed);
  auto value = [&](int x, int y) {
    if (textured) return static_cast<int>(rng() % (twelve ? 4096 + 512 : 256));  // 12-bit also above 4095
    const int v = (x * 7 + y * 5 + (x % 2) * 60 + (y % 2) * 30) % 256;
    return twelve ? v * 16 + (x + y) % 16 : v;
  };
  return twelve ? Frame16(w, h, value) : Frame8(w, h, value);
}

// A component with the settings; the level applies to the frames it converts next.
std::unique_ptr<CameraISP> MakeIsp(int threads, const Settings& s, uint32_t out, bool twelve) {
  IspInitParams p = NeutralParams(out);
  p.mSettings.mSaturation = s.saturation;
  p.mSettings.mSharpness = s.sharpness;
  p.mSettings.mContrast = s.contrast;
  p.mSettings.mGamma = s.gamma;
  p.mSettings.mMirror = s.mirror;
  p.mSettings.mFlip = s.flip;
  p.mSettings.mMonochrome = s.monochrome;
  std::copy(std::begin(s.matrix), std::end(s.matrix), p.mColorMatrix);
  auto isp = std::make_unique<CameraISP>();
  EXPECT_EQ(isp->Init(p, 0, 0, twelve ? CAMERA_MEDIA_TYPE_BAYGR12 : CAMERA_MEDIA_TYPE_BAYGR8), 0);
  EXPECT_EQ(isp->SetConversionThreads(threads), 0);
  isp->SetChannelMeans(90, 110, 121, 70);
  return isp;
}

Output ConvertAt(SimdLevel level, CameraISP& isp, const Settings& s, uint32_t out, bool twelve,
                 const std::vector<uint8_t>& frame, int w, int h) {
  qz::isp::LimitSimdLevel(level);
  auto in = frame;
  return Convert(isp, Head(w, h, twelve ? CAMERA_MEDIA_TYPE_BAYGR12 : CAMERA_MEDIA_TYPE_BAYGR8), in, out,
                 s.gains[0], s.gains[1], s.gains[2]);
}

Output ConvertAt(SimdLevel level, int threads, const Settings& s, uint32_t out, bool twelve,
                 const std::vector<uint8_t>& frame, int w, int h) {
  auto isp = MakeIsp(threads, s, out, twelve);
  return ConvertAt(level, *isp, s, out, twelve, frame, w, h);
}

TEST(IspSimd, EveryLevelGivesTheBaselineBytes) {
  LevelGuard guard;
  const auto levels = AvailableLevels();
  for (bool twelve : {false, true}) {
    for (const Settings& s : kSettings) {
      for (uint32_t out : kOutputs) {
        auto isp = MakeIsp(1, s, out, twelve);
        for (bool textured : {false, true}) {
          for (int w : kWidths) {
            for (int h : kHeights) {
              SCOPED_TRACE(testing::Message() << s.name << (twelve ? ", 12-bit" : ", 8-bit")
                                              << (textured ? ", textured " : ", smooth ") << std::hex << out
                                              << std::dec << " " << w << "x" << h);
              const auto frame = Scene(w, h, twelve, textured, static_cast<uint32_t>(w * 31 + h));
              const Output base = ConvertAt(SimdLevel::Baseline, *isp, s, out, twelve, frame, w, h);
              ASSERT_EQ(base.status, 0);
              for (SimdLevel level : levels) {
                const Output o = ConvertAt(level, *isp, s, out, twelve, frame, w, h);
                ASSERT_EQ(o.data, base.data) << "level " << static_cast<int>(level);
              }
            }
          }
        }
      }
    }
  }
}

TEST(IspSimd, NeutralPathMatchesThePlainModelAtEveryLevel) {
  // The neutral path writes straight from the mosaic: check it against the per-pixel
  // model too, not only against the other path.
  LevelGuard guard;
  const int w = 70, h = 14;
  std::mt19937 rng(11);
  auto in = Frame8(w, h, [&](int, int) { return static_cast<int>(rng() % 256); });
  for (SimdLevel level : AvailableLevels()) {
    for (uint32_t out : {CAMERA_MEDIA_TYPE_RGB8, CAMERA_MEDIA_TYPE_BGR8, CAMERA_MEDIA_TYPE_RGBA8,
                         CAMERA_MEDIA_TYPE_BGRA8, CAMERA_MEDIA_TYPE_MONO8}) {
      for (int flip : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "level " << static_cast<int>(level) << " " << std::hex << out);
        ModelSettings m;
        m.outType = out;
        m.flip = flip;
        Settings s{.name = "neutral", .flip = flip};
        const Output o = ConvertAt(level, 1, s, out, false, in, w, h);
        ASSERT_EQ(o.status, 0);
        EXPECT_EQ(o.data, ModelBayer8ToColor(in, w, h, m));
      }
    }
  }
}

TEST(IspSimd, BandsGiveTheSameBytesAtEveryLevel) {
  LevelGuard guard;
  const int w = 134, h = 260;
  for (SimdLevel level : AvailableLevels()) {
    for (bool twelve : {false, true}) {
      for (const Settings& s : {kSettings[0], kSettings[5]}) {
        SCOPED_TRACE(testing::Message() << s.name << " level " << static_cast<int>(level) << " 12-bit " << twelve);
        const auto frame = Scene(w, h, twelve, true, 3);
        const Output one = ConvertAt(level, 1, s, CAMERA_MEDIA_TYPE_BGRA8, twelve, frame, w, h);
        const Output many = ConvertAt(level, 4, s, CAMERA_MEDIA_TYPE_BGRA8, twelve, frame, w, h);
        ASSERT_EQ(one.status, 0);
        EXPECT_EQ(one.data, many.data);
      }
    }
  }
}

// The 12-bit pipeline with a tone curve on random frames with random gains and
// coefficients (within the limits the set-up keeps): every level gives the baseline's
// bytes.
TEST(IspSimd, TwelveBitCurvePathGivesTheBaselineBytesOnRandomFrames) {
  LevelGuard guard;
  std::mt19937 rng(1234);
  auto pick = [&](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<uint32_t>(hi - lo + 1)); };
  for (int round = 0; round < 24; ++round) {
    Settings s{.name = "random", .gamma = pick(20, 250)};
    s.sharpness = round % 3 == 0 ? pick(-100, 100) : 0;
    for (int& g : s.gains) g = round % 2 == 0 ? pick(0, 400) : pick(0, 32767);
    for (int& c : s.matrix) c = round % 2 == 0 ? pick(-600, 600) : pick(-65536, 65536);
    const int w = 2 * pick(1, 90), h = 2 * pick(1, 12);
    SCOPED_TRACE(testing::Message() << "round " << round << " " << w << "x" << h << " gains " << s.gains[0] << " "
                                    << s.gains[1] << " " << s.gains[2]);
    std::vector<uint8_t> frame(static_cast<size_t>(w) * h * 2);
    for (uint8_t& b : frame) b = static_cast<uint8_t>(rng());  // every 16-bit value, above 4095 too
    auto isp = MakeIsp(1, s, CAMERA_MEDIA_TYPE_BGRA8, true);
    const Output base = ConvertAt(SimdLevel::Baseline, *isp, s, CAMERA_MEDIA_TYPE_BGRA8, true, frame, w, h);
    ASSERT_EQ(base.status, 0);
    for (SimdLevel level : AvailableLevels()) {
      const Output o = ConvertAt(level, *isp, s, CAMERA_MEDIA_TYPE_BGRA8, true, frame, w, h);
      ASSERT_EQ(o.data, base.data) << "level " << static_cast<int>(level);
    }
  }
}

// Share of a stage's quartets the vector kernels did in the last conversion.
double VectorShare(const CameraISP& isp, CameraISP::KernelUse::Stage stage) {
  const CameraISP::KernelUse u = isp.LastKernelUse();
  return u.total[stage] == 0 ? -1.0 : static_cast<double>(u.vector[stage]) / static_cast<double>(u.total[stage]);
}

TEST(IspSimd, TheBestLevelOfTheProcessorIsChosen) {
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) {
    EXPECT_EQ(qz::isp::DetectedSimdLevel(), SimdLevel::Avx2);
  } else if (__builtin_cpu_supports("sse4.1")) {
    EXPECT_EQ(qz::isp::DetectedSimdLevel(), SimdLevel::Sse41);
  }
  EXPECT_EQ(qz::isp::ActiveSimdLevel(), qz::isp::DetectedSimdLevel());
#else
  GTEST_SKIP() << "the vector kernels are built for x86-64 with GCC only";
#endif
}

TEST(IspSimd, VectorKernelsDoTheWorkOfEveryStage) {
  // A wide frame, so the plain loops are left only the border quartets and the columns
  // after the last whole vector: the vector kernels must do nearly all of each stage.
  using Stage = CameraISP::KernelUse::Stage;
  LevelGuard guard;
  const int w = 520, h = 80;
  struct Case {
    const char* name;
    Settings settings;
    std::vector<Stage> stages;
    bool twelve = false;
  };
  const Case cases[] = {
      // Demosaicing straight into the pixels.
      {"typical", kSettings[5], {Stage::kPipeline, Stage::kSharpen, Stage::kDemosaic, Stage::kPack}},
      // Demosaicing into half rows, contrast, and the plain packer for mirrored rows.
      {"contrast, mirrored", kSettings[6], {Stage::kPipeline, Stage::kSharpen, Stage::kDemosaic, Stage::kContrast}},
      {"neutral", kSettings[0], {Stage::kDemosaic, Stage::kPack}},
      // 12-bit samples with a tone curve: the pipeline at 12 bits.
      {"typical 12-bit", kSettings[5], {Stage::kPipeline, Stage::kSharpen, Stage::kDemosaic, Stage::kPack}, true},
  };
  for (SimdLevel level : AvailableLevels()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " level " << static_cast<int>(level));
      const auto frame = Scene(w, h, c.twelve, true, 5);
      auto isp = MakeIsp(1, c.settings, CAMERA_MEDIA_TYPE_BGRA8, c.twelve);
      ASSERT_EQ(ConvertAt(level, *isp, c.settings, CAMERA_MEDIA_TYPE_BGRA8, c.twelve, frame, w, h).status, 0);
      EXPECT_EQ(isp->LastKernelUse().level, static_cast<int32_t>(level));
      for (Stage stage : c.stages) {
        SCOPED_TRACE(testing::Message() << "stage " << static_cast<int>(stage));
        const double share = VectorShare(*isp, stage);
        if (level == SimdLevel::Baseline) {
          EXPECT_EQ(share, 0.0);
        } else {
          EXPECT_GT(share, 0.9);
        }
      }
    }
  }
}

TEST(IspSimd, LevelCanBeLimitedButNotRaised) {
  LevelGuard guard;
  EXPECT_EQ(qz::isp::LimitSimdLevel(SimdLevel::Baseline), SimdLevel::Baseline);
  EXPECT_EQ(qz::isp::ActiveSimdKernels(), nullptr);
  EXPECT_EQ(qz::isp::LimitSimdLevel(SimdLevel::Avx2), qz::isp::DetectedSimdLevel());
}

}  // namespace
