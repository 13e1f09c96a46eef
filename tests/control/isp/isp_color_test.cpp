// Bayer GRBG8/12 to colour and grey: demosaicing, borders, pipeline, orientation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "camera/status_codes.h"
#include "control/isp/isp_kernels.h"
#include "control/isp/isp_tables.h"
#include "isp_test_util.h"

using namespace isptest;

namespace {

constexpr uint32_t kColourOutputs[] = {CAMERA_MEDIA_TYPE_RGB8, CAMERA_MEDIA_TYPE_BGR8, CAMERA_MEDIA_TYPE_RGBA8,
                                       CAMERA_MEDIA_TYPE_BGRA8};

// Expected pixel bytes of an RGB value in an output type.
std::vector<uint8_t> PixelBytes(uint32_t type, int r, int g, int b) {
  // Grey outputs get a single byte of weighted luma: the weights 76, 150 and 29 add up to 255, so
  // the shift by 8 keeps a white field just below 255. For 200, 120, 40 the sum is 34360, giving
  // 134.
  const int bpp = BytesPerPixel(type);
  if (bpp == 1) return {static_cast<uint8_t>((76 * r + 150 * g + 29 * b) >> 8)};
  // When the low byte of the type matches this value, the red and blue bytes swap places; green
  // always stays in the middle.
  const bool bgr = (type & 0xFF) == 0x15;
  std::vector<uint8_t> p = {static_cast<uint8_t>(bgr ? b : r), static_cast<uint8_t>(g),
                            static_cast<uint8_t>(bgr ? r : b)};
  // Four-byte outputs end with an opaque alpha byte of 255.
  if (bpp == 4) p.push_back(255);
  return p;
}

// The byte count per pixel comes from the pattern's size, so the pattern must be exactly as wide
// as one output pixel. ASSERT stops at the first wrong byte and reports its column, row and byte
// index.
void ExpectEveryPixel(const Output& o, int w, int h, const std::vector<uint8_t>& px) {
  const size_t bpp = px.size();
  for (int i = 0; i < w * h; ++i) {
    for (size_t c = 0; c < bpp; ++c) {
      ASSERT_EQ(o.data[i * bpp + c], px[c]) << "pixel " << i % w << "," << i / w << " byte " << c;
    }
  }
}

// Builds a raw frame in which every site carries the level of its own channel. Both green sites of
// a quartet get g, so a flat scene of one colour comes out.
std::vector<uint8_t> Mosaic(int w, int h, int r, int g, int b) {
  return Frame8(w, h, [&](int x, int y) {
    const int ch = GrbgChannel(x, y);
    return ch == 0 ? r : ch == 1 ? g : b;
  });
}

TEST(IspColor, FlatColourFieldConvertsExactlyInsideAndAtTheBorders) {
  const int w = 14, h = 10;
  for (uint32_t type : {CAMERA_MEDIA_TYPE_RGB8, CAMERA_MEDIA_TYPE_BGR8, CAMERA_MEDIA_TYPE_RGBA8,
                        CAMERA_MEDIA_TYPE_BGRA8, CAMERA_MEDIA_TYPE_MONO8}) {
    SCOPED_TRACE(testing::Message() << std::hex << type);
    CameraISP isp;
    // The second argument is 0 here, against 1 in the monochrome-sensor test, so these frames are
    // demosaiced as colour.
    ASSERT_EQ(isp.Init(NeutralParams(type), 0, 0, CAMERA_MEDIA_TYPE_BAYGR8), 0);
    auto in = Mosaic(w, h, 200, 120, 40);
    // A flat mosaic has the same neighbours everywhere, including the mirrored or clamped ones at
    // the edges. Any border handling that reaches a wrong channel shows up as a changed pixel.
    Output o = Convert(isp, Head(w, h, CAMERA_MEDIA_TYPE_BAYGR8), in, type);
    ASSERT_EQ(o.status, 0);
    ExpectEveryPixel(o, w, h, PixelBytes(type, 200, 120, 40));
    // The output head keeps the frame's description with the new type and size.
    EXPECT_EQ(o.head.mWidth, w);
    EXPECT_EQ(o.head.mHeight, h);
    EXPECT_EQ(o.head.mMediaType, type);
    // The data size must follow the output type: 14 x 10 pixels give 140 bytes for grey and 560
    // for four-byte types.
    EXPECT_EQ(o.head.mDataBytes, w * h * BytesPerPixel(type));
    // These values are expected to come through from the input head unchanged; only type, size and
    // byte count are rewritten.
    EXPECT_EQ(o.head.mExposureTimeUs, 1234.5);
    EXPECT_EQ(o.head.mLineTimeUs, 15.25);
    EXPECT_EQ(o.head.mAnalogGain, 2000);
  }
}

TEST(IspColor, GrbgPhase) {
  // Only one colour's sites lit: every pixel must show exactly that colour, which holds
  // only when each site is read as the colour the GRBG layout gives it.
  const int w = 12, h = 8;
  struct Case {
    int r, g, b;
  };
  // With the other two channels at zero, reading any site as the wrong colour leaks 200 into a
  // channel that should be 0.
  for (const Case& c : {Case{200, 0, 0}, Case{0, 200, 0}, Case{0, 0, 200}}) {
    CameraISP isp;
    ASSERT_EQ(isp.Init(NeutralParams(CAMERA_MEDIA_TYPE_RGB8), 0, 0, CAMERA_MEDIA_TYPE_BAYGR8), 0);
    auto in = Mosaic(w, h, c.r, c.g, c.b);
    Output o = Convert(isp, Head(w, h, CAMERA_MEDIA_TYPE_BAYGR8), in, CAMERA_MEDIA_TYPE_RGB8);
    ExpectEveryPixel(o, w, h, PixelBytes(CAMERA_MEDIA_TYPE_RGB8, c.r, c.g, c.b));
  }
}

TEST(IspColor, SaturationZeroAndMonochromeGiveGrey) {
  const int w = 10, h = 10;
  for (int variant = 0; variant < 2; ++variant) {
    CameraISP isp;
    IspInitParams p = NeutralParams(CAMERA_MEDIA_TYPE_BGRA8);
    (variant == 0 ? p.mSettings.mSaturation : p.mSettings.mMonochrome) = variant == 0 ? 0 : 1;
    ASSERT_EQ(isp.Init(p, 0, 0, CAMERA_MEDIA_TYPE_BAYGR8), 0);
    auto in = Mosaic(w, h, 200, 120, 40);
    Output o = Convert(isp, Head(w, h, CAMERA_MEDIA_TYPE_BAYGR8), in, CAMERA_MEDIA_TYPE_BGRA8);
    // 34360 >> 8 = 134, the same weights PixelBytes uses; the alpha byte of BGRA stays 255.
    const uint8_t luma = static_cast<uint8_t>((76 * 200 + 150 * 120 + 29 * 40) >> 8);
    ExpectEveryPixel(o, w, h, {luma, luma, luma, 255});
  }
}

TEST(IspColor, ColourPipelineOnOneQuartet) {
  // 256 is unity in this fixed-point matrix, so only the gains and the compensation factor act in
  // the cases below.
  const int32_t identity[9] = {256, 0, 0, 0, 256, 0, 0, 0, 256};
  struct Case {
    const char* name;
    int32_t in[4];  // r, gr, gb, b
    int32_t gains[3];
    int32_t comp;
    int32_t out[4];
  };
  // Gains and compensation are percentages applied one after the other with truncation. For
  // example, 100 x 0.9 = 90, then x 1.1 = 99; 50 gives 45 and then 49.5, truncated to 49. In the
  // capped case 200 x 2 and 250 x 1.5 both pass 255 and clamp, while b with gain 100 stays at 10.
  const Case cases[] = {
      {"neutral", {10, 20, 30, 40}, {100, 100, 100}, 100, {10, 20, 30, 40}},
      // Gains 90 give C = 110: 0.9 then 1.1.
      {"gains 90", {100, 200, 50, 255}, {90, 90, 90}, 110, {99, 198, 49, 251}},
      {"capped", {200, 250, 250, 10}, {200, 150, 100}, 100, {255, 255, 255, 10}},
  };
  for (const Case& c : cases) {
    int32_t r = c.in[0], gr = c.in[1], gb = c.in[2], b = c.in[3];
    CameraISP::ApplyColorPipeline8(r, gr, gb, b, identity, c.gains[0], c.gains[1], c.gains[2], c.comp);
    EXPECT_EQ(r, c.out[0]) << c.name;
    EXPECT_EQ(gr, c.out[1]) << c.name;
    EXPECT_EQ(gb, c.out[2]) << c.name;
    EXPECT_EQ(b, c.out[3]) << c.name;
  }
  // R and B rows of the matrix use the G mean; the G rows their own G.
  const int32_t m[9] = {0, 256, 0, 128, 128, 0, 0, 256, 0};
  int32_t r = 100, gr = 50, gb = 150, b = 0;
  // Worked through: the G mean is (50 + 150) / 2 = 100, so the R and B rows give 100. The G rows
  // mix r with their own green: (100 + 50) / 2 = 75 and (100 + 150) / 2 = 125.
  CameraISP::ApplyColorPipeline12(r, gr, gb, b, m, 100, 100, 100, 100);
  EXPECT_EQ(r, 100);
  EXPECT_EQ(gr, 75);
  EXPECT_EQ(gb, 125);
  EXPECT_EQ(b, 100);
  // The 12-bit twin clamps at 4095.
  r = 4000, gr = gb = b = 0;
  // A red gain of 200 doubles 4000 to 8000, which must clamp at the 12-bit ceiling rather than
  // wrap.
  CameraISP::ApplyColorPipeline12(r, gr, gb, b, identity, 200, 100, 100, 100);
  EXPECT_EQ(r, 4095);
}

TEST(IspColor, MatchesThePlainModel) {
  // Every stage at once against the per-pixel model, on a textured frame: catches any
  // misplaced neighbour, ring slot or border column of the fast converter.
  struct Case {
    int w, h;
    int gains[3];
    int saturation, sharpness, contrast, gamma;
    bool mirror, flip;
    uint32_t out;
  };
  const Case cases[] = {
      {16, 12, {100, 100, 100}, 128, 0, 50, 100, false, false, CAMERA_MEDIA_TYPE_RGB8},
      {18, 10, {130, 100, 80}, 140, 50, 50, 100, false, false, CAMERA_MEDIA_TYPE_BGR8},
      {16, 14, {90, 90, 90}, 200, 0, 80, 160, true, false, CAMERA_MEDIA_TYPE_RGBA8},
      {20, 16, {100, 120, 100}, 60, 100, 30, 70, false, true, CAMERA_MEDIA_TYPE_BGRA8},
      {22, 18, {110, 100, 95}, 140, 60, 65, 180, true, true, CAMERA_MEDIA_TYPE_MONO8},
      {12, 12, {100, 100, 100}, 0, 30, 70, 100, false, false, CAMERA_MEDIA_TYPE_RGB8},
      {6, 6, {120, 100, 100}, 150, 50, 60, 100, false, false, CAMERA_MEDIA_TYPE_BGR8},
      {4, 4, {100, 100, 100}, 128, 50, 60, 100, true, false, CAMERA_MEDIA_TYPE_RGB8},
      {2, 2, {100, 100, 100}, 128, 50, 50, 100, false, true, CAMERA_MEDIA_TYPE_RGB8},
      {8, 2, {100, 100, 100}, 128, 50, 50, 100, false, false, CAMERA_MEDIA_TYPE_BGRA8},
      // Gains above 2.56x take the wide arithmetic.
      {14, 12, {300, 257, 100}, 140, 20, 60, 140, false, false, CAMERA_MEDIA_TYPE_BGR8},
      {14, 12, {40, 600, 1000}, 90, 0, 50, 100, true, false, CAMERA_MEDIA_TYPE_RGBA8},
  };
  // Each row sums to 256 (300 - 30 - 14, -20 + 290 - 14, -10 - 40 + 306), so a grey input keeps
  // its level while the off-diagonal terms still exercise signed arithmetic.
  const int32_t colourMatrix[9] = {300, -30, -14, -20, 290, -14, -10, -40, 306};
  // The fixed seed makes every run see the same frames. Because the generator is shared across the
  // cases, each case gets a different texture.
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " sat " << c.saturation << " sharp " << c.sharpness
                                    << " contrast " << c.contrast << " gamma " << c.gamma);
    CameraISP isp;
    IspInitParams p = NeutralParams(c.out);
    std::copy(std::begin(colourMatrix), std::end(colourMatrix), p.mColorMatrix);
    p.mSettings.mSaturation = c.saturation;
    p.mSettings.mSharpness = c.sharpness;
    p.mSettings.mContrast = c.contrast;
    p.mSettings.mGamma = c.gamma;
    p.mSettings.mMirror = c.mirror;
    p.mSettings.mFlip = c.flip;
    ASSERT_EQ(isp.Init(p, 0, 0, CAMERA_MEDIA_TYPE_BAYGR8), 0);
    // The converter's means are set after Init and must match s.means below. The first is R, the
    // middle two are the greens and the last is B, and the contrast stage pivots on them.
    isp.SetChannelMeans(90, 110, 121, 70);
    auto in = Frame8(c.w, c.h, [&](int, int) { return static_cast<int>(rng() % 256); });

    ModelSettings s;
    std::copy(std::begin(c.gains), std::end(c.gains), s.gains);
    std::copy(std::begin(colourMatrix), std::end(colourMatrix), s.matrix);
    s.saturation = c.saturation;
    s.sharpness = c.sharpness;
    s.contrast = c.contrast;
    s.means[0] = 90, s.means[1] = 110, s.means[2] = 121, s.means[3] = 70;
    s.mirror = c.mirror;
    s.flip = c.flip;
    s.outType = c.out;
    std::vector<uint8_t> lut(256);
    // At gamma 100 the model gets no table at all, so both sides skip the curve.
    if (c.gamma != 100) {
      std::vector<uint16_t> curve(4096);
      qz::isp::FillDynamicCurve(curve.data(), c.gamma, 100);
      // The 8-bit table samples the 4096-entry curve every 16 entries and rescales; for example,
      // input 128 reads curve[2048] / 16.
      for (int v = 0; v < 256; ++v) lut[v] = static_cast<uint8_t>(curve[v * 16] / 16);
      s.lut[0] = s.lut[1] = s.lut[2] = lut.data();
    }
    auto expected = ModelBayer8ToColor(in, c.w, c.h, s);
    // The same gains go to the converter per frame as to the model, so the two see identical
    // settings.
    Output o = Convert(isp, Head(c.w, c.h, CAMERA_MEDIA_TYPE_BAYGR8), in, c.out, c.gains[0], c.gains[1], c.gains[2]);
    ASSERT_EQ(o.status, 0);
    ASSERT_EQ(o.data.size(), expected.size());
    // The comparison is byte by byte across the whole frame, borders included. The 2 x 2 and 8 x 2
    // cases have no interior quartets, so they are all border.
    for (size_t i = 0; i < expected.size(); ++i) {
      const size_t bpp = static_cast<size_t>(BytesPerPixel(c.out));
      ASSERT_EQ(o.data[i], expected[i]) << "pixel " << (i / bpp) % c.w << "," << (i / bpp) / c.w << " byte "
                                        << i % bpp;
    }
  }
}

TEST(IspColor, ContrastKeepsASmoothGreyPictureSmoothWhateverTheChannelMeans) {
  // A grey ramp under white-balance gains: the channel means that the metering
  // measures after the gains differ (R and B above G), and the contrast step must not
  // turn that into a pattern with the pixel period. Neighbouring pixels of the output
  // differ by about the ramp's step, whatever the means and the contrast.
  const int w = 64, h = 32;
  // The largest sample is 60 + 63 + 31 = 154, so the ramp stays away from clipping at either end.
  const auto in = Frame8(w, h, [](int x, int y) { return 60 + x + y; });
  for (int contrast : {20, 80, 100}) {
    for (const auto& means : {std::vector<int>{191, 111, 111, 207}, std::vector<int>{60, 120, 120, 200}}) {
      SCOPED_TRACE(testing::Message() << "contrast " << contrast << " R mean " << means[0]);
      IspInitParams p = NeutralParams(CAMERA_MEDIA_TYPE_RGB8);
      p.mSettings.mContrast = contrast;
      p.mSettings.mSaturation = 0;  // grey output: the gains' tint is not what is looked at here
      CameraISP isp;
      ASSERT_EQ(isp.Init(p, 0, 0, CAMERA_MEDIA_TYPE_BAYGR8), 0);
      isp.SetChannelMeans(means[0], means[1], means[2], means[3]);
      auto data = in;
      // Gains of 172 and 187 push R and B well above G. Without a per-channel pivot, the contrast
      // step would turn those offsets into a two-pixel pattern.
      const Output o = Convert(isp, Head(w, h, CAMERA_MEDIA_TYPE_BAYGR8), data, CAMERA_MEDIA_TYPE_RGB8, 172, 100, 187);
      ASSERT_EQ(o.status, 0);
      int worst = 0;
      // Two rows and three columns are skipped on each side so the second difference never reads a
      // border pixel.
      for (int y = 2; y < h - 2; ++y) {
        for (int x = 3; x < w - 3; ++x) {
          // Only the red byte of each RGB8 pixel is checked; with saturation 0 all three bytes are
          // equal.
          const int v = o.data[(y * w + x) * 3];
          // Second difference along the row: zero on a ramp, large on a checkerboard.
          const int second = std::abs(o.data[(y * w + x - 1) * 3] + o.data[(y * w + x + 1) * 3] - 2 * v);
          worst = std::max(worst, second);
        }
      }
      // A ramp rising by 1 per pixel has a second difference near 0. A period-two artefact of a
      // few levels would already exceed 6.
      EXPECT_LE(worst, 6);
    }
  }
}

TEST(IspColor, MirrorAndFlipReverseTheOutput) {
  const int w = 12, h = 8;
  auto in = Frame8(w, h, [](int x, int y) { return (x * 37 + y * 91 + x * y * 5) % 256; });
  auto convert = [&](int mirror, int flip) {
    CameraISP isp;
    IspInitParams p = NeutralParams(CAMERA_MEDIA_TYPE_RGB8);
    p.mSettings.mMirror = mirror;
    p.mSettings.mFlip = flip;
    // Sharpening is switched on so that neighbour-based stages must also follow the reversal, not
    // only the final write order.
    p.mSettings.mSharpness = 40;
    EXPECT_EQ(isp.Init(p, 0, 0, CAMERA_MEDIA_TYPE_BAYGR8), 0);
    // Each conversion gets its own copy, so all four runs start from the same samples.
    auto copy = in;
    return Convert(isp, Head(w, h, CAMERA_MEDIA_TYPE_BAYGR8), copy, CAMERA_MEDIA_TYPE_RGB8).data;
  };
  const auto plain = convert(0, 0), mirrored = convert(1, 0), flipped = convert(0, 1), both = convert(1, 1);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 3; ++c) {
        const uint8_t v = plain[(y * w + x) * 3 + c];
        // Mirroring maps column x to w - 1 - x and flipping maps row y to h - 1 - y. Both together
        // must equal the plain output rotated by 180 degrees.
        ASSERT_EQ(mirrored[(y * w + (w - 1 - x)) * 3 + c], v);
        ASSERT_EQ(flipped[((h - 1 - y) * w + x) * 3 + c], v);
        ASSERT_EQ(both[((h - 1 - y) * w + (w - 1 - x)) * 3 + c], v);
      }
    }
  }
}

TEST(IspColor, HotPixelRepair) {
  const int w = 16, h = 12;
  struct Case {
    const char* name;
    int x, y;
    int neighbourValue;  // the sample two columns to the right; 50 = the field
    bool repaired;
  };
  // The field is 50 and the hot sample 200. In the first case every neighbour two apart is 50, and
  // 200 - 50 >= 30 on all four sides. A neighbour at 180 is only 20 below, so the sample stays. At
  // column 1 and row 10 of a 16 x 12 frame, a neighbour two apart falls outside, so those samples
  // are left alone.
  const Case cases[] = {
      {"lone hot pixel", 6, 5, 50, true},
      {"neighbour nearly as bright", 6, 5, 180, false},
      {"first quartet column", 1, 5, 50, false},
      {"last quartet row", 6, 10, 50, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CameraISP isp;
    IspInitParams p = NeutralParams(CAMERA_MEDIA_TYPE_RGB8);
    p.mSettings.mDeadPixel = 1;
    ASSERT_EQ(isp.Init(p, 0, 0, CAMERA_MEDIA_TYPE_BAYGR8), 0);
    auto in = Frame8(w, h, [](int, int) { return 50; });
    // The right neighbour is written after the hot sample, so it sits two columns to the right on
    // the same Bayer channel.
    in[c.y * w + c.x] = 200;
    in[c.y * w + c.x + 2] = static_cast<uint8_t>(c.neighbourValue);
    Output o = Convert(isp, Head(w, h, CAMERA_MEDIA_TYPE_BAYGR8), in, CAMERA_MEDIA_TYPE_RGB8);
    ASSERT_EQ(o.status, 0);
    // The repair is written back into the input frame.
    EXPECT_EQ(in[c.y * w + c.x], c.repaired ? (c.neighbourValue == 50 ? 50 : 180) : 200);
  }
  // The 12-bit twin uses the same threshold on 12-bit values.
  FrameHead head = Head(w, h, CAMERA_MEDIA_TYPE_BAYGR12);
  auto in = Frame16(w, h, [](int x, int y) { return x == 6 && y == 5 ? 1030 : 1000; });
  auto* frame = reinterpret_cast<uint16_t*>(in.data());
  // 1030 exceeds the surrounding 1000s by exactly 30, the threshold, so it drops to 1000.
  EXPECT_TRUE(CameraISP::RepairHotPixel12(frame, head, 5 * w, 6, 0));
  EXPECT_EQ(frame[5 * w + 6], 1000);
  frame[5 * w + 6] = 1029;
  // At 1029 the gap is 29 and the sample keeps its value. The call still returns true, while at
  // row 1 it returns false because there is no row two above.
  EXPECT_TRUE(CameraISP::RepairHotPixel12(frame, head, 5 * w, 6, 0));
  EXPECT_EQ(frame[5 * w + 6], 1029);
  EXPECT_FALSE(CameraISP::RepairHotPixel12(frame, head, 1 * w, 6, 0));  // neighbours outside the frame
}

// The rule sample by sample, in reading order (each sample sees its left neighbour as
// repaired already).
template <typename T>
void RepairRowModel(std::vector<T>& row, const std::vector<T>& up, const std::vector<T>& down, int x0, int x1,
                    int d) {
  // The row is changed in place, so a sample compares against an already repaired left neighbour.
  // Its right, up and down neighbours are still unrepaired. The caller must keep x - d and x + d
  // inside the row.
  for (int x = x0; x < x1; ++x) {
    const int v = row[x], l = row[x - d], r = row[x + d], u = up[x], dn = down[x];
    // Every one of the four differences must reach 30, and the sample itself must be at least 30.
    // With v = 200 and all neighbours 50, the sample becomes min(max(50, 50), max(50, 50)) = 50.
    if (v >= 30 && v - l >= 30 && v - r >= 30 && v - u >= 30 && v - dn >= 30) {
      row[x] = static_cast<T>(std::min(std::max(l, r), std::max(u, dn)));
    }
  }
}

// The row kernel looks at candidates only; rows full of them (runs of bright samples,
// where a repaired sample makes its right neighbour hot) give what the rule gives.
TEST(IspColor, HotPixelRowKernelGivesTheRuleSampleBySample) {
  std::mt19937 rng(11);
  const int w = 333;
  for (int round = 0; round < 200; ++round) {
    // d alternates between 1 and 2, the two neighbour spacings. Every third round uses the 12-bit
    // range.
    const int d = 1 + round % 2;
    const int top = round % 3 == 0 ? 4095 : 255;
    // Three samples in four stay below 40, so most sites are not hot. The rest can be anything up
    // to the top.
    auto sample = [&] { return static_cast<int>(rng() % 4 == 0 ? rng() % (top + 1) : rng() % 40); };
    std::vector<uint16_t> row(w), up(w), down(w);
    for (int x = 0; x < w; ++x) row[x] = static_cast<uint16_t>(sample()), up[x] = static_cast<uint16_t>(sample()),
                                down[x] = static_cast<uint16_t>(sample());
    // A falling run: each repair lowers the next sample's left neighbour.
    for (int i = 0, x = 40; i < 6 && x < w - 2; ++i, x += d) row[x] = static_cast<uint16_t>(std::min(top, 200 - 30 * i));
    auto want = row;
    RepairRowModel(want, up, down, 2, w - 2, d);
    if (top == 255) {
      // Rounds at the 8-bit range also run the byte-sized instantiation of the kernel on narrowed
      // copies.
      std::vector<uint8_t> row8(row.begin(), row.end()), up8(up.begin(), up.end()), down8(down.begin(), down.end());
      // The range 2 to w - 2 keeps x - 2 and x + 2 inside the row for both spacings.
      qz::isp::RepairHotRow(row8.data(), up8.data(), down8.data(), 2, w - 2, d);
      ASSERT_EQ(std::vector<uint16_t>(row8.begin(), row8.end()), want) << "round " << round;
    } else {
      qz::isp::RepairHotRow(row.data(), up.data(), down.data(), 2, w - 2, d);
      ASSERT_EQ(row, want) << "round " << round;
    }
  }
}

TEST(IspColor, TwelveBitEqualsEightBitShiftedWithoutCurve) {
  const int w = 20, h = 14;
  std::mt19937 rng(3);
  auto in8 = Frame8(w, h, [&](int, int) { return static_cast<int>(rng() % 256); });
  // Each 12-bit sample is the 8-bit one times 16. Without a curve, the 12-bit path must reduce it
  // to exactly the same output bytes.
  auto in12 = Frame16(w, h, [&](int x, int y) { return in8[y * w + x] * 16; });
  struct Case {
    int saturation, sharpness, contrast, mirror;
    uint32_t out;
  };
  for (const Case& c : {Case{128, 0, 50, 0, CAMERA_MEDIA_TYPE_RGB8}, Case{140, 50, 70, 1, CAMERA_MEDIA_TYPE_BGRA8},
                        Case{0, 80, 30, 0, CAMERA_MEDIA_TYPE_MONO8}}) {
    IspInitParams p = NeutralParams(c.out);
    p.mSettings.mSaturation = c.saturation;
    p.mSettings.mSharpness = c.sharpness;
    p.mSettings.mContrast = c.contrast;
    p.mSettings.mMirror = c.mirror;
    CameraISP a, b;
    ASSERT_EQ(a.Init(p, 0, 0, CAMERA_MEDIA_TYPE_BAYGR8), 0);
    ASSERT_EQ(b.Init(p, 0, 0, CAMERA_MEDIA_TYPE_BAYGR12), 0);
    auto o8 = Convert(a, Head(w, h, CAMERA_MEDIA_TYPE_BAYGR8), in8, c.out);
    auto o12 = Convert(b, Head(w, h, CAMERA_MEDIA_TYPE_BAYGR12), in12, c.out);
    ASSERT_EQ(o12.status, 0);
    // The expected result is identical bytes, not just close ones, across colour, BGRA and grey
    // outputs.
    EXPECT_EQ(o8.data, o12.data) << "saturation " << c.saturation;
  }
}

TEST(IspColor, TwelveBitCurveUsesTheWholeSample) {
  // A 12-bit camera's curve has 4096 entries and is looked up with the 12-bit sample
  // before the reduction to 8 bits.
  std::vector<uint16_t> curve(4096);
  qz::isp::FillDynamicCurve(curve.data(), 200, 100);
  // 2048 and 2063 share the same top 8 bits (128). Only a lookup with the full 12-bit sample can
  // give them different outputs.
  for (int v : {2048, 2063, 4015, 700}) {
    CameraISP isp;
    IspInitParams p = NeutralParams(CAMERA_MEDIA_TYPE_RGB8);
    p.mSettings.mGamma = 200;
    ASSERT_EQ(isp.Init(p, 0, 0, CAMERA_MEDIA_TYPE_BAYGR12), 0);
    auto in = Frame16(8, 8, [&](int, int) { return v; });
    Output o = Convert(isp, Head(8, 8, CAMERA_MEDIA_TYPE_BAYGR12), in, CAMERA_MEDIA_TYPE_RGB8);
    const int e = curve[v] >> 4;
    ExpectEveryPixel(o, 8, 8, {static_cast<uint8_t>(e), static_cast<uint8_t>(e), static_cast<uint8_t>(e)});
  }
  // With gains and saturation the whole pipeline runs at 12 bits before the curve.
  {
    CameraISP isp;
    IspInitParams p = NeutralParams(CAMERA_MEDIA_TYPE_RGB8);
    p.mSettings.mGamma = 200;
    p.mSettings.mSaturation = 160;
    ASSERT_EQ(isp.Init(p, 0, 0, CAMERA_MEDIA_TYPE_BAYGR12), 0);
    const int r12 = 3001, g12 = 1507, b12 = 603;
    auto in = Frame16(8, 8, [&](int x, int y) {
      const int ch = GrbgChannel(x, y);
      return ch == 0 ? r12 : ch == 1 ? g12 : b12;
    });
    Output o = Convert(isp, Head(8, 8, CAMERA_MEDIA_TYPE_BAYGR12), in, CAMERA_MEDIA_TYPE_RGB8, 80, 95, 130);
    const int d = 160 - 128;
    // Saturation 160 gives d = 32: the diagonal is 288 and the off-diagonal entries are -16. Each
    // row still sums to 256, so greys are unchanged.
    const int32_t m[9] = {256 + d, -d / 2, -d / 2, -d / 2, 256 + d, -d / 2, -d / 2, -d / 2, 256 + d};
    int32_t r = r12, gr = g12, gb = g12, b = b12;
    // Worked through: the weighted gains give 6080 + 14250 + 3770 = 24100. Subtracting 25500 and
    // scaling by 100 / 25500 gives -5.49, which truncates to -5, so comp = 105.
    const int32_t comp = 100 - static_cast<int32_t>((76.0 * 80 + 150.0 * 95 + 29.0 * 130 - 25500) * 100 / 25500);
    CameraISP::ApplyColorPipeline12(r, gr, gb, b, m, 80, 95, 130, comp);
    ExpectEveryPixel(o, 8, 8,
                     {static_cast<uint8_t>(curve[r] >> 4), static_cast<uint8_t>(curve[gr] >> 4),
                      static_cast<uint8_t>(curve[b] >> 4)});
  }
  // Samples above 12 bits saturate instead of reaching outside the tables.
  CameraISP isp;
  ASSERT_EQ(isp.Init(NeutralParams(CAMERA_MEDIA_TYPE_RGB8), 0, 0, CAMERA_MEDIA_TYPE_BAYGR12), 0);
  // 0xFFFF lies above the 4096-entry tables. The expected output is full white, not a read past
  // the end.
  auto in = Frame16(8, 8, [](int, int) { return 0xFFFF; });
  Output o = Convert(isp, Head(8, 8, CAMERA_MEDIA_TYPE_BAYGR12), in, CAMERA_MEDIA_TYPE_RGB8);
  ExpectEveryPixel(o, 8, 8, {255, 255, 255});
}

TEST(IspColor, MonochromeSensorWritesEverySampleAsGrey) {
  // A Bayer-typed frame from a monochrome sensor: each output pixel is its own sample.
  const int w = 12, h = 10;
  auto in = Frame8(w, h, [](int x, int y) { return (x * 19 + y * 23) % 256; });
  for (uint32_t type : {CAMERA_MEDIA_TYPE_MONO8, CAMERA_MEDIA_TYPE_BGR8, CAMERA_MEDIA_TYPE_RGBA8}) {
    CameraISP isp;
    // The second argument 1 marks a monochrome sensor, so each Bayer site is kept as its own grey
    // sample.
    ASSERT_EQ(isp.Init(NeutralParams(type), 1, 0, CAMERA_MEDIA_TYPE_BAYGR8), 0);
    auto copy = in;
    // Gains do not apply to a monochrome sensor's grey samples.
    Output o = Convert(isp, Head(w, h, CAMERA_MEDIA_TYPE_BAYGR8), copy, type, 150, 80, 120);
    const int bpp = BytesPerPixel(type);
    for (int i = 0; i < w * h; ++i) {
      // Every colour byte repeats the sample unchanged; a fourth byte, where present, is alpha.
      for (int c = 0; c < std::min(bpp, 3); ++c) ASSERT_EQ(o.data[i * bpp + c], in[i]) << i;
      if (bpp == 4) {
        ASSERT_EQ(o.data[i * bpp + 3], 255);
      }
    }
  }
  // Sharpening and contrast work on the samples one apart, per site.
  CameraISP isp;
  IspInitParams p = NeutralParams(CAMERA_MEDIA_TYPE_MONO8);
  p.mSettings.mSharpness = 100;
  ASSERT_EQ(isp.Init(p, 1, 0, CAMERA_MEDIA_TYPE_BAYGR8), 0);
  auto spot = Frame8(w, h, [](int x, int y) { return x == 5 && y == 4 ? 120 : 100; });
  Output o = Convert(isp, Head(w, h, CAMERA_MEDIA_TYPE_BAYGR8), spot, CAMERA_MEDIA_TYPE_MONO8);
  // s = 128: 120 + (120 - 102) * 128 / 100 = 143; its direct neighbours drop below 100.
  EXPECT_EQ(o.data[4 * w + 5], 143);
  // The left neighbour's 3 x 3 window also holds the spot, so its mean is 102. Then 100 + (-2 x
  // 128) / 100 truncates to 98.
  EXPECT_EQ(o.data[4 * w + 4], 100 + (100 - 102) * 128 / 100);
  // Column 7 is two away from the spot, so its window holds only 100s and it stays put.
  EXPECT_EQ(o.data[4 * w + 7], 100);
}

double Psnr(const std::vector<double>& a, const std::vector<double>& b) {
  double se = 0;
  for (size_t i = 0; i < a.size(); ++i) se += (a[i] - b[i]) * (a[i] - b[i]);
  const double mse = se / static_cast<double>(a.size());
  // Identical inputs would make the log infinite, so they report 99 dB instead. Both vectors must
  // have the same length.
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

TEST(IspColor, NeutralOutputAgreesWithTextbookBilinearOnASmoothScene) {
  // Independent reference: the usual bilinear demosaicing (a site keeps its own sample,
  // missing colours are the mean of the nearest samples of that colour).
  const int w = 320, h = 240;
  auto scene = [](int x, int y, int ch) {
    const double fx = x / 320.0, fy = y / 240.0;
    const double v[3] = {128 + 100 * std::sin(2.0 * fx + 1.0 * fy), 128 + 90 * std::cos(1.5 * fx - 2.0 * fy),
                         128 + 80 * std::sin(1.0 + 2.5 * fy)};
    // The three channels swing by at most 100 around 128, so no sample clips.
    return static_cast<int>(std::lround(v[ch]));
  };
  auto in = Frame8(w, h, [&](int x, int y) { return scene(x, y, GrbgChannel(x, y)); });
  auto raw = [&](int x, int y) { return static_cast<double>(in[y * w + x]); };
  CameraISP isp;
  ASSERT_EQ(isp.Init(NeutralParams(CAMERA_MEDIA_TYPE_BGR8), 0, 0, CAMERA_MEDIA_TYPE_BAYGR8), 0);
  Output o = Convert(isp, Head(w, h, CAMERA_MEDIA_TYPE_BAYGR8), in, CAMERA_MEDIA_TYPE_BGR8);
  std::vector<double> ours, ref;
  // A two-pixel border is left out because the reference reads one pixel beyond each side and the
  // two border rules differ.
  for (int y = 2; y < h - 2; ++y) {
    for (int x = 2; x < w - 2; ++x) {
      const int ch = GrbgChannel(x, y);
      const double cross = (raw(x - 1, y) + raw(x + 1, y) + raw(x, y - 1) + raw(x, y + 1)) / 4;
      const double diag = (raw(x - 1, y - 1) + raw(x + 1, y - 1) + raw(x - 1, y + 1) + raw(x + 1, y + 1)) / 4;
      const double horiz = (raw(x - 1, y) + raw(x + 1, y)) / 2, vert = (raw(x, y - 1) + raw(x, y + 1)) / 2;
      double r, g, b;
      if (ch == 1) {
        g = raw(x, y);
        const bool evenRow = y % 2 == 0;
        // On even rows a green site has red to its left and right and blue above and below; odd
        // rows swap the two.
        r = evenRow ? horiz : vert;
        b = evenRow ? vert : horiz;
      } else {
        g = cross;
        r = ch == 0 ? raw(x, y) : diag;
        b = ch == 2 ? raw(x, y) : diag;
      }
      const uint8_t* px = &o.data[(static_cast<size_t>(y) * w + x) * 3];
      // BGR8 stores blue first, so bytes 2, 1, 0 give R, G, B in the reference's order.
      ours.insert(ours.end(), {static_cast<double>(px[2]), static_cast<double>(px[1]), static_cast<double>(px[0])});
      ref.insert(ref.end(), {r, g, b});
    }
  }
  EXPECT_GE(Psnr(ours, ref), 35.0);
}

TEST(IspColor, RefusesWhatItCannotConvert) {
  CameraISP isp;
  ASSERT_EQ(isp.Init(NeutralParams(CAMERA_MEDIA_TYPE_RGB8), 0, 0, CAMERA_MEDIA_TYPE_BAYGR8), 0);
  auto in = Mosaic(8, 8, 10, 20, 30);
  struct Case {
    const char* name;
    FrameHead head;
    size_t capacity;
    int32_t status;
  };
  FrameHead shortData = Head(8, 8, CAMERA_MEDIA_TYPE_BAYGR8);
  // An 8 x 8 frame of one byte per sample needs 64 bytes, so 63 is one short.
  shortData.mDataBytes = 63;
  const Case cases[] = {
      {"other Bayer phase", Head(8, 8, CAMERA_MEDIA_TYPE_BAYRG8), 192, CAMERA_STATUS_UNSUPPORTED},
      {"packed mono", Head(8, 8, CAMERA_MEDIA_TYPE_MONO12_PACKED), 192, CAMERA_STATUS_UNSUPPORTED},
      {"odd width", Head(7, 8, CAMERA_MEDIA_TYPE_BAYGR8), 192, CAMERA_STATUS_BAD_ARGUMENT},
      {"no height", Head(8, 0, CAMERA_MEDIA_TYPE_BAYGR8), 192, CAMERA_STATUS_BAD_ARGUMENT},
      {"data shorter than the frame", shortData, 192, CAMERA_STATUS_BAD_ARGUMENT},
      {"output too small", Head(8, 8, CAMERA_MEDIA_TYPE_BAYGR8), 191, CAMERA_STATUS_BAD_ARGUMENT},
  };
  for (const Case& c : cases) {
    // The 0xAB filler shows whether a refused call wrote anything at all.
    std::vector<uint8_t> out(192, 0xAB);
    FrameHead oh{};
    EXPECT_EQ(isp.ProcessFrame(c.head, in.data(), &oh, out.data(), c.capacity, 100, 100, 100), c.status) << c.name;
    // Every refusal must leave the whole output buffer untouched.
    EXPECT_EQ(out, std::vector<uint8_t>(192, 0xAB)) << c.name;
  }
  FrameHead oh{};
  std::vector<uint8_t> out(192);
  EXPECT_EQ(isp.ProcessFrame(Head(8, 8, CAMERA_MEDIA_TYPE_BAYGR8), nullptr, &oh, out.data(), 192, 100, 100, 100),
            CAMERA_STATUS_BAD_ARGUMENT);
  // Before initialisation no output type is set: nothing to convert to.
  CameraISP fresh;
  // An object that was never initialised has no output type, so it reports unsupported rather than
  // bad argument.
  EXPECT_EQ(fresh.ProcessFrame(Head(8, 8, CAMERA_MEDIA_TYPE_BAYGR8), in.data(), &oh, out.data(), 192, 100, 100, 100),
            CAMERA_STATUS_UNSUPPORTED);
}

}  // namespace
