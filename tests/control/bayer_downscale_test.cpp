// The Bayer-preserving software down-scale: each of the four cell positions is
// interpolated only from the same position of the source, full-scale samples stay
// full scale (the sums need 64 bits), and fractional positions blend neighbours.
#include "control/bayer_downscale.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Size {
  int32_t w, h, targetW, targetH;
};

// Sizes: exact quarter, fractional steps, the same size, an upscale, odd sources.
const Size kSizes[] = {
    {1280, 960, 320, 240}, {640, 480, 300, 226}, {64, 48, 64, 48}, {100, 80, 130, 90},
    {7, 5, 4, 2},          {33, 17, 10, 6},      {2, 2, 2, 2},
};

TEST(BayerDownscale, EachPhaseStaysInItsPhase) {
  BayerDownscaler scaler;
  for (const Size& s : kSizes) {
    for (int phase = 0; phase < 4; ++phase) {
      SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " -> " << s.targetW << "x" << s.targetH << " phase "
                                      << phase);
      const int py = phase / 2, px = phase % 2;
      std::vector<uint8_t> src(static_cast<size_t>(s.w) * s.h, 0);
      for (int y = py; y < s.h; y += 2) {
        for (int x = px; x < s.w; x += 2) src[y * s.w + x] = static_cast<uint8_t>(1 + (x * 7 + y * 3) % 254);
      }
      std::vector<uint8_t> dst(static_cast<size_t>(s.targetW) * s.targetH, 0xEE);
      ASSERT_TRUE(scaler.Run(src.data(), s.w, s.h, dst.data(), s.targetW, s.targetH));
      for (int y = 0; y < s.targetH; ++y) {
        for (int x = 0; x < s.targetW; ++x) {
          const bool samePhase = y % 2 == py && x % 2 == px;
          const uint8_t v = dst[y * s.targetW + x];
          if (samePhase) {
            ASSERT_NE(v, 0) << x << "," << y;
          } else {
            ASSERT_EQ(v, 0) << x << "," << y;
          }
        }
      }
    }
  }
}

TEST(BayerDownscale, FullScaleStaysFullScale) {
  BayerDownscaler scaler;
  for (const Size& s : kSizes) {
    std::vector<uint8_t> src(static_cast<size_t>(s.w) * s.h, 255);
    std::vector<uint8_t> dst(static_cast<size_t>(s.targetW) * s.targetH, 0);
    ASSERT_TRUE(scaler.Run(src.data(), s.w, s.h, dst.data(), s.targetW, s.targetH));
    for (uint8_t v : dst) ASSERT_EQ(v, 255) << s.w << "x" << s.h << " -> " << s.targetW << "x" << s.targetH;
  }
}

TEST(BayerDownscale, HalfwayBetweenTwoCellsIsTheirMean) {
  // Six columns (three cells) to four (two cells): the second target cell sits
  // halfway between source cells 1 and 2.
  const uint8_t src[2 * 6] = {10, 1, 20, 2, 31, 3,  //
                              40, 4, 50, 5, 61, 6};
  uint8_t dst[2 * 4] = {};
  BayerDownscaler scaler;
  ASSERT_TRUE(scaler.Run(src, 6, 2, dst, 4, 2));
  const uint8_t expected[2 * 4] = {10, 1, 25, 2,  //
                                   40, 4, 55, 5};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(dst[i], expected[i]) << i;
}

TEST(BayerDownscale, RefusesUnusableSizes) {
  std::vector<uint8_t> src(64 * 48, 1), dst(64 * 48, 0);
  BayerDownscaler scaler;
  const Size bad[] = {{64, 48, 31, 24}, {64, 48, 32, 23}, {64, 48, 0, 24}, {1, 48, 32, 24}, {64, 1, 32, 24}};
  for (const Size& s : bad) EXPECT_FALSE(scaler.Run(src.data(), s.w, s.h, dst.data(), s.targetW, s.targetH));
  EXPECT_FALSE(scaler.Run(nullptr, 64, 48, dst.data(), 32, 24));
  EXPECT_FALSE(scaler.Run(src.data(), 64, 48, nullptr, 32, 24));
  for (uint8_t v : dst) ASSERT_EQ(v, 0);
}

}  // namespace
