// The conversion split into bands on several threads, and setters called while frames
// are converted on another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "camera/status_codes.h"
#include "isp_test_util.h"

using namespace isptest;

namespace {

TEST(IspBandsConcurrency, BandsGiveTheSameBytesAsOnePass) {
  const int w = 240, h = 212;
  std::mt19937 rng(5);
  auto smooth = Frame8(w, h, [](int x, int y) { return (x * 3 + y * 2) % 256; });
  auto noisy = Frame8(w, h, [&](int, int) { return static_cast<int>(rng() % 256); });
  auto noisy12 = Frame16(w, h, [&](int, int) { return static_cast<int>(rng() % 4096); });
  struct Case {
    const char* name;
    bool twelve;
    int saturation, sharpness, contrast, gamma, mirror, flip, deadPixel;
    uint32_t out;
  };
  const Case cases[] = {
      {"neutral", false, 128, 0, 50, 100, 0, 0, 0, CAMERA_MEDIA_TYPE_BGR8},
      {"typical", false, 140, 50, 50, 160, 0, 0, 0, CAMERA_MEDIA_TYPE_BGRA8},
      {"contrast, mirror, flip", false, 150, 30, 70, 100, 1, 1, 0, CAMERA_MEDIA_TYPE_RGB8},
      {"grey", false, 0, 60, 40, 120, 0, 1, 0, CAMERA_MEDIA_TYPE_MONO8},
      {"12-bit curve", true, 140, 50, 60, 180, 1, 0, 0, CAMERA_MEDIA_TYPE_RGBA8},
      {"hot pixels", false, 128, 50, 50, 100, 0, 0, 1, CAMERA_MEDIA_TYPE_BGR8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IspInitParams p = NeutralParams(c.out);
    p.mSettings.mSaturation = c.saturation;
    p.mSettings.mSharpness = c.sharpness;
    p.mSettings.mContrast = c.contrast;
    p.mSettings.mGamma = c.gamma;
    p.mSettings.mMirror = c.mirror;
    p.mSettings.mFlip = c.flip;
    p.mSettings.mDeadPixel = c.deadPixel;
    const uint32_t raw = c.twelve ? CAMERA_MEDIA_TYPE_BAYGR12 : CAMERA_MEDIA_TYPE_BAYGR8;
    CameraISP one, many;
    ASSERT_EQ(one.Init(p, 0, 0, raw), 0);
    ASSERT_EQ(many.Init(p, 0, 0, raw), 0);
    ASSERT_EQ(many.SetConversionThreads(4), 0);
    for (const auto* frame : {&smooth, &noisy}) {
      auto a = c.twelve ? noisy12 : *frame;
      auto b = a;
      Output oa = Convert(one, Head(w, h, raw), a, c.out, 120, 100, 90);
      Output ob = Convert(many, Head(w, h, raw), b, c.out, 120, 100, 90);
      ASSERT_EQ(oa.status, 0);
      ASSERT_EQ(ob.status, 0);
      EXPECT_EQ(oa.data, ob.data);
      EXPECT_EQ(a, b);
    }
  }
  CameraISP isp;
  EXPECT_EQ(isp.SetConversionThreads(0), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(isp.SetConversionThreads(17), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(isp.SetConversionThreads(1), 0);
}

// A repaired hot pixel lowers the row two below's upper neighbour, which may make a
// sample there hot in turn: a column of same-colour samples falling by 30 from the
// top of the range is repaired sample by sample down the whole column, over 8 rows of
// its colour at 8 bits and up to 136 at 12 bits. Columns like that start on every
// row, so some run across each band edge (and, at 12 bits, over several bands): a band
// has to find the repaired rows above its first row as the one pass leaves them.
TEST(IspBandsConcurrency, HotPixelChainsAcrossBandEdgesGiveTheOnePassBytesAndInput) {
  const int w = 240, h = 640;
  auto chains = [&](bool twelve) {
    const int top = twelve ? 4095 : 255;
    std::vector<int> v(static_cast<size_t>(w) * h, 0);
    for (int k = 0; 16 + 4 * k < w - 16; ++k) {
      const int x = 16 + 4 * k + (k % 2);  // both colours of a row
      const int y0 = 2 + (k * 7) % (h - 8);
      for (int i = 0, y = y0; y < h && top - 30 * i >= 30; ++i, y += 2) v[static_cast<size_t>(y) * w + x] = top - 30 * i;
    }
    return twelve ? Frame16(w, h, [&](int x, int y) { return v[static_cast<size_t>(y) * w + x]; })
                  : Frame8(w, h, [&](int x, int y) { return v[static_cast<size_t>(y) * w + x]; });
  };
  for (const bool twelve : {false, true}) {
    SCOPED_TRACE(twelve ? "12-bit" : "8-bit");
    const uint32_t raw = twelve ? CAMERA_MEDIA_TYPE_BAYGR12 : CAMERA_MEDIA_TYPE_BAYGR8;
    IspInitParams p = NeutralParams(CAMERA_MEDIA_TYPE_BGRA8);
    p.mSettings.mSaturation = 140;
    p.mSettings.mSharpness = 50;
    p.mSettings.mDeadPixel = 1;
    CameraISP one, many;
    ASSERT_EQ(one.Init(p, 0, 0, raw), 0);
    ASSERT_EQ(many.Init(p, 0, 0, raw), 0);
    ASSERT_EQ(many.SetConversionThreads(4), 0);
    const auto frame = chains(twelve);
    for (int round = 0; round < 2; ++round) {  // the second with the band buffers as the first left them
      auto a = frame;
      auto b = frame;
      Output oa = Convert(one, Head(w, h, raw), a, CAMERA_MEDIA_TYPE_BGRA8, 120, 100, 90);
      Output ob = Convert(many, Head(w, h, raw), b, CAMERA_MEDIA_TYPE_BGRA8, 120, 100, 90);
      ASSERT_EQ(oa.status, 0);
      ASSERT_EQ(ob.status, 0);
      EXPECT_NE(a, frame);  // hot pixels were repaired
      EXPECT_TRUE(oa.data == ob.data);
      EXPECT_TRUE(a == b);  // and the input is left as the one pass leaves it
    }
  }
}

TEST(IspBandsConcurrency, SettersWhileFramesAreConverted) {
  // Setters and the curve read-out run on the host's thread while the frame thread
  // converts; every frame is converted with one consistent set of settings.
  CameraISP isp;
  ASSERT_EQ(isp.Init(NeutralParams(CAMERA_MEDIA_TYPE_BGRA8), 0, 0, CAMERA_MEDIA_TYPE_BAYGR8), 0);
  ASSERT_EQ(isp.SetConversionThreads(3), 0);
  const int w = 128, h = 96;
  std::atomic<bool> done{false};
  std::thread host([&] {
    std::vector<uint16_t> lut(4096);
    for (int i = 0; !done.load(); ++i) {
      isp.SetGamma(100 + i % 80);
      isp.SetSharpness(i % 60);
      isp.SetSaturation(100 + i % 60);
      isp.SetContrast(40 + i % 20);
      isp.SetMirror(i % 2, i % 3 == 0);
      isp.SetDeadPixelCorrection(i % 5 == 0);
      isp.SetChannelMeans(100, 110, 120, 90);
      isp.GetLut(0, lut.data());
      std::this_thread::yield();
    }
  });
  auto frame = Frame8(w, h, [](int x, int y) { return (x * 7 + y * 5) % 256; });
  for (int i = 0; i < 60; ++i) {
    auto in = frame;
    Output o = Convert(isp, Head(w, h, CAMERA_MEDIA_TYPE_BAYGR8), in, CAMERA_MEDIA_TYPE_BGRA8, 110, 100, 95);
    ASSERT_EQ(o.status, 0);
    for (size_t k = 3; k < o.data.size(); k += 4) ASSERT_EQ(o.data[k], 255);
  }
  done = true;
  host.join();
  // Once the host stops, the next frame takes its last values over.
  isp.SetSharpness(33);
  auto in = frame;
  Convert(isp, Head(w, h, CAMERA_MEDIA_TYPE_BAYGR8), in, CAMERA_MEDIA_TYPE_BGRA8);
  EXPECT_EQ(isp.ActiveSettings().mSharpness, 33);
  EXPECT_EQ(isp.ChangeCode(), 0);
}

}  // namespace
