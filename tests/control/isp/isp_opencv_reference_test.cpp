// The neutral Bayer-to-colour conversion against OpenCV's bilinear demosaicing on a
// smooth scene, at every instruction-set level this processor runs: an implementation
// that is not ours agrees with every path, not only the paths with each other.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "control/isp/isp_simd.h"
#include "isp_test_util.h"

#if __has_include(<opencv2/imgproc.hpp>)
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#define QZ_HAVE_OPENCV 1
#endif

using namespace isptest;
using qz::isp::SimdLevel;

namespace {

#ifdef QZ_HAVE_OPENCV
TEST(IspOpenCvReference, NeutralOutputAgreesWithOpenCvOnASmoothSceneAtEveryLevel) {
  // Width and height leave remainders after the last whole vector of every level.
  const int w = 646, h = 482;
  auto scene = [&](int x, int y) {
    const double fx = x / static_cast<double>(w), fy = y / static_cast<double>(h);
    const double v[3] = {128 + 100 * std::sin(2.0 * fx + 1.0 * fy), 128 + 90 * std::cos(1.5 * fx - 2.0 * fy),
                         128 + 80 * std::sin(1.0 + 2.5 * fy + 0.5 * fx)};
    return v[GrbgChannel(x, y)];
  };
  auto in8 = Frame8(w, h, [&](int x, int y) { return static_cast<int>(std::lround(scene(x, y))); });
  auto in12 = Frame16(w, h, [&](int x, int y) { return static_cast<int>(std::lround(scene(x, y) * 16)); });
  // GRBG in our naming is OpenCV's BayerGB (OpenCV names the pattern by its second row).
  cv::Mat ref;
  cv::cvtColor(cv::Mat(h, w, CV_8UC1, in8.data()), ref, cv::COLOR_BayerGB2BGR);

  for (SimdLevel level : {SimdLevel::Baseline, SimdLevel::Sse41, SimdLevel::Avx2}) {
    if (level > qz::isp::DetectedSimdLevel()) continue;
    qz::isp::LimitSimdLevel(level);
    for (bool twelve : {false, true}) {
      SCOPED_TRACE(testing::Message() << "level " << static_cast<int>(level) << " 12-bit " << twelve);
      const uint32_t raw = twelve ? CAMERA_MEDIA_TYPE_BAYGR12 : CAMERA_MEDIA_TYPE_BAYGR8;
      CameraISP isp;
      ASSERT_EQ(isp.Init(NeutralParams(CAMERA_MEDIA_TYPE_BGR8), 0, 0, raw), 0);
      auto in = twelve ? in12 : in8;
      Output o = Convert(isp, Head(w, h, raw), in, CAMERA_MEDIA_TYPE_BGR8);
      ASSERT_EQ(o.status, 0);
      // Inner pixels: the two implementations treat the outermost ones differently.
      double se = 0;
      int worst = 0;
      size_t n = 0;
      for (int y = 2; y < h - 2; ++y) {
        const uint8_t* ours = &o.data[static_cast<size_t>(y) * w * 3];
        const uint8_t* theirs = ref.ptr<uint8_t>(y);
        for (int x = 2 * 3; x < (w - 2) * 3; ++x) {
          const int e = ours[x] - theirs[x];
          se += e * e;
          worst = std::max(worst, std::abs(e));
          ++n;
        }
      }
      const double psnr = 10 * std::log10(255.0 * 255.0 / (se / static_cast<double>(n)));
      EXPECT_GE(psnr, 45.0);
      EXPECT_LE(worst, 3);
    }
  }
  qz::isp::LimitSimdLevel(SimdLevel::Avx2);
}
#else
TEST(IspOpenCvReference, NeedsOpenCv) { GTEST_SKIP() << "OpenCV is not installed"; }
#endif

}  // namespace
