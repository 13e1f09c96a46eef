// Bayer to Bayer with the pipeline applied, and Mono8 / Mono12 to every output.
#include <gtest/gtest.h>

#include <vector>

#include "camera/status_codes.h"
#include "control/isp/isp_tables.h"
#include "isp_test_util.h"

using namespace isptest;

namespace {

TEST(IspRaw, NeutralCopiesAndScalesTheSamples) {
  const int w = 16, h = 12;
  std::mt19937 rng(11);
  auto in8 = Frame8(w, h, [&](int, int) { return static_cast<int>(rng() % 256); });
  auto in12 = Frame16(w, h, [&](int, int) { return static_cast<int>(rng() % 4096); });
  struct Case {
    uint32_t in, out;
    const std::vector<uint8_t>* data;
    int (*expect)(const std::vector<uint8_t>& in, size_t i);
  };
  const Case cases[] = {
      {CAMERA_MEDIA_TYPE_BAYGR8, CAMERA_MEDIA_TYPE_BAYGR8, &in8, [](auto& d, size_t i) { return int{d[i]}; }},
      {CAMERA_MEDIA_TYPE_BAYGR8, CAMERA_MEDIA_TYPE_BAYGR12, &in8, [](auto& d, size_t i) { return d[i] * 16; }},
      {CAMERA_MEDIA_TYPE_BAYGR12, CAMERA_MEDIA_TYPE_BAYGR12, &in12, [](auto& d, size_t i) { return int{At16(d, i)}; }},
      {CAMERA_MEDIA_TYPE_BAYGR12, CAMERA_MEDIA_TYPE_BAYGR8, &in12, [](auto& d, size_t i) { return At16(d, i) >> 4; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.in << " -> " << c.out);
    CameraISP isp;
    IspInitParams p = NeutralParams(c.out);
    p.mSettings.mMirror = 1;  // orientation does not apply to raw output
    p.mSettings.mFlip = 1;
    p.mSettings.mDeadPixel = 1;  // nor does the hot-pixel repair
    ASSERT_EQ(isp.Init(p, 0, 0, c.in), 0);
    auto data = *c.data;
    Output o = Convert(isp, Head(w, h, c.in), data, c.out);
    ASSERT_EQ(o.status, 0);
    EXPECT_EQ(o.head.mMediaType, c.out);
    for (size_t i = 0; i < static_cast<size_t>(w * h); ++i) {
      const int got = BytesPerPixel(c.out) == 2 ? At16(o.data, i) : o.data[i];
      ASSERT_EQ(got, c.expect(*c.data, i)) << "sample " << i;
    }
  }
}

TEST(IspRaw, ContrastAboutTheMiddle) {
  // Contrast 100 doubles the distance from the pivot (128, or 2048 at 12 bits).
  CameraISP isp;
  IspInitParams p = NeutralParams(CAMERA_MEDIA_TYPE_BAYGR8);
  p.mSettings.mContrast = 100;
  ASSERT_EQ(isp.Init(p, 0, 0, CAMERA_MEDIA_TYPE_BAYGR8), 0);
  auto in = Frame8(4, 4, [](int x, int) { return x == 0 ? 160 : x == 1 ? 100 : x == 2 ? 250 : 10; });
  Output o = Convert(isp, Head(4, 4, CAMERA_MEDIA_TYPE_BAYGR8), in, CAMERA_MEDIA_TYPE_BAYGR8);
  EXPECT_EQ(o.data[0], 192);
  EXPECT_EQ(o.data[1], 72);
  EXPECT_EQ(o.data[2], 255);
  EXPECT_EQ(o.data[3], 0);

  CameraISP isp12;
  p.mSettings.mOutputType = CAMERA_MEDIA_TYPE_BAYGR12;
  p.mSettings.mContrast = 25;
  ASSERT_EQ(isp12.Init(p, 0, 0, CAMERA_MEDIA_TYPE_BAYGR12), 0);
  auto in12 = Frame16(4, 4, [](int, int) { return 3048; });
  Output o12 = Convert(isp12, Head(4, 4, CAMERA_MEDIA_TYPE_BAYGR12), in12, CAMERA_MEDIA_TYPE_BAYGR12);
  EXPECT_EQ(At16(o12.data, 0), 2548);
}

TEST(IspRaw, PipelineAndSharpeningPerSample) {
  const int w = 12, h = 12;
  // Gains per channel on a flat field: each site scaled by its own gain.
  CameraISP isp;
  ASSERT_EQ(isp.Init(NeutralParams(CAMERA_MEDIA_TYPE_BAYGR8), 0, 0, CAMERA_MEDIA_TYPE_BAYGR8), 0);
  auto flat = Frame8(w, h, [](int, int) { return 100; });
  Output o = Convert(isp, Head(w, h, CAMERA_MEDIA_TYPE_BAYGR8), flat, CAMERA_MEDIA_TYPE_BAYGR8, 150, 100, 120);
  EXPECT_EQ(o.data[0], 100);       // Gr
  EXPECT_EQ(o.data[1], 150);       // R
  EXPECT_EQ(o.data[w], 120);       // B
  EXPECT_EQ(o.data[w + 1], 100);   // Gb

  // Sharpening: v + (((v - A8) x s) >> 7) with A8 the mean of the eight same-colour
  // neighbours; outer quartets untouched; negative results become 0.
  IspInitParams p = NeutralParams(CAMERA_MEDIA_TYPE_BAYGR8);
  p.mSettings.mSharpness = 100;  // s = 128
  CameraISP sharp;
  ASSERT_EQ(sharp.Init(p, 0, 0, CAMERA_MEDIA_TYPE_BAYGR8), 0);
  auto spot = Frame8(w, h, [](int x, int y) { return x == 5 && y == 6 ? 180 : (x == 1 && y == 0 ? 0 : 100); });
  spot[4 * w + 5] = 20;  // two rows above the spot
  Output s = Convert(sharp, Head(w, h, CAMERA_MEDIA_TYPE_BAYGR8), spot, CAMERA_MEDIA_TYPE_BAYGR8);
  // Spot: neighbours 7 x 100 + 20 = 720 >> 3 = 90; 180 + 90 = 270 capped at 255.
  EXPECT_EQ(s.data[6 * w + 5], 255);
  // Two rows above the dark sample: 7 x 100 + 20 = 720 >> 3 = 90; 100 + 10 = 110.
  EXPECT_EQ(s.data[2 * w + 5], 110);
  // The dark sample: 7 x 100 + 180 = 880 >> 3 = 110; 20 + ((20 - 110) x 128 >> 7) = -70 -> 0.
  EXPECT_EQ(s.data[4 * w + 5], 0);
  EXPECT_EQ(s.data[1], 0);  // first quartet row: copied
}

TEST(IspRaw, TwelveBitCurve) {
  // With a 12-bit camera the 4096-entry curve is looked up with the whole sample; with
  // an 8-bit camera's 256-entry curve, with its top 8 bits keeping the low 4 bits.
  std::vector<uint16_t> curve(4096);
  qz::isp::FillDynamicCurve(curve.data(), 200, 100);
  for (uint32_t raw : {CAMERA_MEDIA_TYPE_BAYGR12, CAMERA_MEDIA_TYPE_BAYGR8}) {
    CameraISP isp;
    IspInitParams p = NeutralParams(CAMERA_MEDIA_TYPE_BAYGR12);
    p.mSettings.mGamma = 200;
    ASSERT_EQ(isp.Init(p, 0, 0, raw), 0);
    auto in = Frame16(4, 4, [](int x, int y) { return 1000 + 701 * (y * 4 + x); });
    Output o = Convert(isp, Head(4, 4, CAMERA_MEDIA_TYPE_BAYGR12), in, CAMERA_MEDIA_TYPE_BAYGR12);
    for (size_t i = 0; i < 16; ++i) {
      const int v = std::min<int>(At16(in, i), 4095);
      const int e = raw == CAMERA_MEDIA_TYPE_BAYGR12 ? curve[v] : (curve[(v >> 4) * 16] / 16) * 16 + (v & 15);
      ASSERT_EQ(At16(o.data, i), e) << "sample " << i;
    }
  }
}

TEST(IspMono, EveryOutputFormat) {
  const int w = 6, h = 4;
  auto in8 = Frame8(w, h, [](int x, int y) { return x * 40 + y; });
  auto in12 = Frame16(w, h, [](int x, int y) { return x * 700 + y * 3; });
  struct Case {
    uint32_t in, out;
  };
  const Case cases[] = {
      {CAMERA_MEDIA_TYPE_MONO8, CAMERA_MEDIA_TYPE_MONO8},   {CAMERA_MEDIA_TYPE_MONO8, CAMERA_MEDIA_TYPE_BGRA8},
      {CAMERA_MEDIA_TYPE_MONO8, CAMERA_MEDIA_TYPE_RGB8},    {CAMERA_MEDIA_TYPE_MONO8, CAMERA_MEDIA_TYPE_MONO12},
      {CAMERA_MEDIA_TYPE_MONO12, CAMERA_MEDIA_TYPE_MONO8},  {CAMERA_MEDIA_TYPE_MONO12, CAMERA_MEDIA_TYPE_MONO12},
      {CAMERA_MEDIA_TYPE_MONO12, CAMERA_MEDIA_TYPE_BGR8},   {CAMERA_MEDIA_TYPE_MONO12, CAMERA_MEDIA_TYPE_RGBA8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.in << " -> " << c.out);
    const bool twelve = c.in == CAMERA_MEDIA_TYPE_MONO12;
    CameraISP isp;
    ASSERT_EQ(isp.Init(NeutralParams(c.out), 1, 0, c.in), 0);
    auto data = twelve ? in12 : in8;
    Output o = Convert(isp, Head(w, h, c.in), data, c.out);
    ASSERT_EQ(o.status, 0);
    const int bpp = BytesPerPixel(c.out);
    for (size_t i = 0; i < static_cast<size_t>(w * h); ++i) {
      const int v = twelve ? At16(in12, i) : in8[i];
      if (bpp == 2) {
        ASSERT_EQ(At16(o.data, i), v);
        continue;
      }
      const int e = twelve ? v >> 4 : v;
      for (int k = 0; k < std::min(bpp, 3); ++k) ASSERT_EQ(o.data[i * bpp + k], e) << i;
      if (bpp == 4) {
        ASSERT_EQ(o.data[i * bpp + 3], 255);
      }
    }
  }
}

TEST(IspMono, CurveSharpeningContrastAndOrientation) {
  const int w = 8, h = 6;
  // Contrast about the G mean (on the 12-bit scale for Mono12), clamped per output depth.
  CameraISP isp;
  IspInitParams p = NeutralParams(CAMERA_MEDIA_TYPE_MONO8);
  p.mSettings.mContrast = 100;  // k = 2
  p.mSettings.mMirror = 1;
  p.mSettings.mFlip = 1;
  ASSERT_EQ(isp.Init(p, 1, 0, CAMERA_MEDIA_TYPE_MONO8), 0);
  isp.SetChannelMeans(0, 100, 120, 0);  // G mean 110
  auto in = Frame8(w, h, [](int x, int y) { return x == 0 && y == 0 ? 130 : (x == 1 && y == 0 ? 200 : 60); });
  Output o = Convert(isp, Head(w, h, CAMERA_MEDIA_TYPE_MONO8), in, CAMERA_MEDIA_TYPE_MONO8);
  EXPECT_EQ(o.data[(h - 1) * w + (w - 1)], 150);  // (130 - 110) x 2 + 110, at the opposite corner
  EXPECT_EQ(o.data[(h - 1) * w + (w - 2)], 255);
  EXPECT_EQ(o.data[0], 10);

  CameraISP isp12;
  p.mSettings.mMirror = p.mSettings.mFlip = 0;
  ASSERT_EQ(isp12.Init(p, 1, 0, CAMERA_MEDIA_TYPE_MONO12), 0);
  isp12.SetChannelMeans(0, 100, 120, 0);  // 1760 on the 12-bit scale
  auto in12 = Frame16(w, h, [](int, int) { return 1860; });
  Output o12 = Convert(isp12, Head(w, h, CAMERA_MEDIA_TYPE_MONO12), in12, CAMERA_MEDIA_TYPE_MONO8);
  EXPECT_EQ(o12.data[0], 1960 >> 4);

  // Curve from the R output table, then 3 x 3 sharpening on adjacent pixels.
  CameraISP sharp;
  IspInitParams q = NeutralParams(CAMERA_MEDIA_TYPE_MONO8);
  q.mSettings.mGamma = 200;
  q.mSettings.mSharpness = 50;  // s = 64
  ASSERT_EQ(sharp.Init(q, 1, 0, CAMERA_MEDIA_TYPE_MONO8), 0);
  auto spot = Frame8(w, h, [](int x, int y) { return x == 3 && y == 2 ? 240 : 128; });
  Output so = Convert(sharp, Head(w, h, CAMERA_MEDIA_TYPE_MONO8), spot, CAMERA_MEDIA_TYPE_MONO8);
  std::vector<uint16_t> curve(4096);
  qz::isp::FillDynamicCurve(curve.data(), 200, 100);
  const int lo = curve[128 * 16] / 16, hi = curve[240 * 16] / 16;
  const int m9 = (8 * lo + hi) / 9;
  EXPECT_EQ(so.data[2 * w + 3], std::clamp(hi + (hi - m9) * 64 / 100, 0, 255));
  EXPECT_EQ(so.data[2 * w + 2], std::clamp(lo + (lo - m9) * 64 / 100, 0, 255));
  EXPECT_EQ(so.data[0], lo);  // first row and column not sharpened
}

TEST(IspMono, HotPixelRepairKeepsToTheFrame) {
  // One apart for a monochrome sensor; two apart otherwise, which leaves the two
  // outermost rows and columns alone so no neighbour falls outside the frame.
  const int w = 8, h = 8;
  struct Case {
    int monoSensor, x, y;
    bool repaired;
  };
  for (const Case& c : {Case{1, 1, 1, true}, Case{1, 0, 3, false}, Case{0, 2, 2, true}, Case{0, 1, 3, false},
                        Case{0, 3, 6, false}}) {
    CameraISP isp;
    IspInitParams p = NeutralParams(CAMERA_MEDIA_TYPE_MONO8);
    p.mSettings.mDeadPixel = 1;
    ASSERT_EQ(isp.Init(p, c.monoSensor, 0, CAMERA_MEDIA_TYPE_MONO8), 0);
    auto in = Frame8(w, h, [&](int x, int y) { return x == c.x && y == c.y ? 200 : 40; });
    Output o = Convert(isp, Head(w, h, CAMERA_MEDIA_TYPE_MONO8), in, CAMERA_MEDIA_TYPE_MONO8);
    EXPECT_EQ(o.data[c.y * w + c.x], c.repaired ? 40 : 200) << c.monoSensor << " " << c.x << "," << c.y;
  }
}

}  // namespace
