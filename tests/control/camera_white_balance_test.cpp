// Automatic white balance: the white-dot statistics on grey, tinted, dark and sparse
// frames in 8 and 12 bits, the window (on any column, clipped to the frame), the
// brightness limits of white dots, the gain step, the one-shot request and frames
// the statistics must refuse.
#include "control/camera_white_balance.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "camera/media_types.h"
#include "platform/debugout/debug_out.h"
#include "control/debug_trace.h"
#include "control/isp/isp_simd.h"

namespace {

// One Bayer cell's colour, written as four samples by BayerFrame.
struct Rgb {
  int r, g, b;
};

// A Bayer GRBG frame of cells x cells whose cell (cx, cy) is f(cx, cy); 12-bit frames
// hold each sample shifted left by 4.
struct BayerFrame {
  // Cell (cx, cy) covers pixels 2cx..2cx+1 by 2cy..2cy+1 in GRBG order: green top-left, red
  // top-right, blue bottom-left, green bottom-right. A 16 x 16 cell frame is therefore 32 x 32
  // pixels, 1024 bytes at 8 bits and 2048 at 12.
  BayerFrame(int cellsWide, int cellsHigh, bool twelve, const std::function<Rgb(int, int)>& f) {
    head.mWidth = 2 * cellsWide;
    head.mHeight = 2 * cellsHigh;
    head.mMediaType = twelve ? CAMERA_MEDIA_TYPE_BAYGR12 : CAMERA_MEDIA_TYPE_BAYGR8;
    const int bytes = twelve ? 2 : 1;
    head.mDataBytes = head.mWidth * head.mHeight * bytes;
    data.assign(static_cast<size_t>(head.mDataBytes), 0);
    auto put = [&](int x, int y, int v) {
      const size_t i = static_cast<size_t>(y) * head.mWidth + x;
      if (twelve) {
        // 12-bit samples are stored two bytes each, low byte first, value shifted left by 4: v =
        // 100 gives 1600 = 0x640, stored as 0x40 then 0x06.
        data[2 * i] = static_cast<uint8_t>((v << 4) & 0xFF);
        data[2 * i + 1] = static_cast<uint8_t>((v << 4) >> 8);
      } else {
        // The cast keeps only the low 8 bits, so scenes must stay within 0..255; the vector test
        // clamps blue with std::min for this reason.
        data[i] = static_cast<uint8_t>(v);
      }
    };
    for (int cy = 0; cy < cellsHigh; ++cy) {
      for (int cx = 0; cx < cellsWide; ++cx) {
        const Rgb c = f(cx, cy);
        put(2 * cx, 2 * cy, c.g);
        put(2 * cx + 1, 2 * cy, c.r);
        put(2 * cx, 2 * cy + 1, c.b);
        put(2 * cx + 1, 2 * cy + 1, c.g);
      }
    }
  }
  FrameHead head{};
  std::vector<uint8_t> data;
};

// Passed as CWB_Init's last argument for every test; the 400 matches the highest target any case
// below expects.
constexpr int32_t kLimits[6] = {50, 400, 50, 400, 50, 400};

// Mode 1 is the automatic mode and 0 the manual one, as the OneShot cases show; the default window
// is the one every whole-frame test uses.
void Init(CameraWhiteBalance& wb, int32_t mode, const int32_t gains[3], WindowRect window = {0, 0, -1, -1}) {
  ImageSettingBlock image{};
  image.mWbMode = mode;
  for (int i = 0; i < 3; ++i) image.mWbGain[i] = gains[i];
  image.mWbWindow = window;
  wb.CWB_Init(image, 1, 1, kLimits);
}

// Reads the pending settings, so these are the targets the last measurement proposed, before any
// stepping or applying.
std::vector<int> Targets(const CameraWhiteBalance& wb) {
  const WhiteBalanceSettings p = wb.PendingSettings();
  return {p.mGain[0], p.mGain[1], p.mGain[2]};
}

// Green stays at 100 and red and blue are scaled toward it: {60, 120, 100} gives red 100 * 120 /
// 60 = 200 and blue 100 * 120 / 100 = 120, while {10, 200, 200} would give red 2000 and is held at
// 400. A refused frame returns kWhiteBalanceNoWhiteDot and leaves the starting gains {110, 100,
// 90} as the targets. The Y limits in the names are exclusive at 20 and 200.
TEST(CameraWhiteBalance, WholeFrameStatistics) {
  const int32_t start[3] = {110, 100, 90};
  struct Case {
    const char* name;
    std::function<Rgb(int, int)> scene;
    int status;
    std::vector<int> targets;
  } cases[] = {
      {"grey", [](int, int) { return Rgb{100, 100, 100}; }, 0, {100, 100, 100}},
      {"grey with texture", [](int x, int y) { int v = 40 + (x * 7 + y * 3) % 150; return Rgb{v, v, v}; }, 0,
       {100, 100, 100}},
      {"red weak, blue a little weak", [](int, int) { return Rgb{60, 120, 100}; }, 0, {200, 100, 120}},
      {"targets held at the maximum", [](int, int) { return Rgb{10, 200, 200}; }, 0, {400, 100, 100}},
      {"darkest white dot: Y 21", [](int, int) { return Rgb{22, 22, 22}; }, 0, {100, 100, 100}},
      {"too dark: Y 20", [](int, int) { return Rgb{21, 21, 21}; }, kWhiteBalanceNoWhiteDot, {110, 100, 90}},
      {"brightest white dot: Y 199", [](int, int) { return Rgb{200, 200, 200}; }, 0, {100, 100, 100}},
      {"too bright: Y 200", [](int, int) { return Rgb{201, 201, 201}; }, kWhiteBalanceNoWhiteDot, {110, 100, 90}},
      // 256 cells: 12 white dots are not more than 5 %, 13 are.
      {"5 % white dots", [](int x, int y) { return y * 16 + x < 12 ? Rgb{90, 100, 80} : Rgb{5, 5, 5}; },
       kWhiteBalanceNoWhiteDot, {110, 100, 90}},
      {"just over 5 %", [](int x, int y) { return y * 16 + x < 13 ? Rgb{80, 100, 125} : Rgb{5, 5, 5}; }, 0,
       {125, 100, 80}},
  };
  for (const Case& c : cases) {
    // The 12-bit frame holds the same scene shifted by 4, and the same targets are expected, so
    // the statistics must scale 12-bit samples down to the 8-bit limits.
    for (bool twelve : {false, true}) {
      CameraWhiteBalance wb;
      Init(wb, 1, start);
      const BayerFrame frame(16, 16, twelve, c.scene);
      // The name and bit depth are streamed so a failure names its case.
      EXPECT_EQ(wb.CWB_MeasureFrame(frame.data.data(), frame.head), c.status) << c.name << (twelve ? " 12" : " 8");
      EXPECT_EQ(Targets(wb), c.targets) << c.name << (twelve ? " 12" : " 8");
    }
  }
}

// The capturing sink collects debug output while it lives, and the traced line reports zero counts
// and rate when every cell, here Y about 10, falls below the dark limit.
TEST(CameraWhiteBalance, NoWhiteDotIsTraced) {
  qz::debugout::CapturingSink sink;
  // A global switch; it is turned off again right after the measurement so later tests do not
  // trace.
  DebugTraceEnabled = 1;
  CameraWhiteBalance wb;
  const int32_t start[3] = {100, 100, 100};
  Init(wb, 1, start);
  const BayerFrame frame(8, 8, false, [](int, int) { return Rgb{10, 10, 10}; });
  EXPECT_EQ(wb.CWB_MeasureFrame(frame.data.data(), frame.head), kWhiteBalanceNoWhiteDot);
  DebugTraceEnabled = 0;
  ASSERT_FALSE(sink.Lines().empty());
  EXPECT_EQ(sink.Lines().back(), "===NONE WhiteDot====   Dr:0,Db:0,rate:0\n");
}

// The frame is 32 x 32 pixels with pixel columns 0..15 tinted; windows are in pixels. {50, 100,
// 200} gives red 200 and blue 50. {17, 3, 14, 20} is raised to start at 18, 4 and stays inside the
// grey half. {-40, -40, 56, 72} is raised and clipped to 0, 0, and its right edge, -40 + 56 = 16,
// keeps only the tinted half.
TEST(CameraWhiteBalance, WindowStatistics) {
  const int32_t start[3] = {100, 100, 100};
  // Left half tinted, right half grey.
  const auto scene = [](int x, int) { return x < 8 ? Rgb{50, 100, 200} : Rgb{100, 100, 100}; };
  struct Case {
    const char* name;
    WindowRect window;
    std::vector<int> targets;
  } cases[] = {
      {"the grey half", {16, 0, 16, 32}, {100, 100, 100}},
      {"the tinted half", {0, 0, 16, 32}, {200, 100, 50}},
      {"odd left and top are raised to even", {17, 3, 14, 20}, {100, 100, 100}},
      {"negative left and top: clipped", {-40, -40, 56, 72}, {200, 100, 50}},
      {"beyond the frame: the whole frame", {100, 100, 8, 8}, {200, 100, 50}},
  };
  for (const Case& c : cases) {
    for (bool twelve : {false, true}) {
      CameraWhiteBalance wb;
      Init(wb, 1, start, c.window);
      const BayerFrame frame(16, 16, twelve, scene);
      EXPECT_EQ(wb.CWB_MeasureWindow(frame.data.data(), frame.head), 0) << c.name;
      EXPECT_EQ(Targets(wb), c.targets) << c.name << (twelve ? " 12" : " 8");
    }
  }
}

// Window {27, 29, 8, 8} is raised to 28, 30, then clipped at 32: 4 pixels wide and 2 high give 2 x
// 1 cells. {-3, -5, 8, 8} is raised to -2, -4, so its edges at 6 and 4 give 3 x 2 cells after
// clipping at zero. An odd start is raised without shrinking the size, so an 8 x 4 window still
// covers 4 x 2 cells.
TEST(CameraWhiteBalance, WindowAtAnOddStartKeepsItsSize) {
  // The statistics buffer of a new component grows to exactly the cells measured.
  const int32_t start[3] = {100, 100, 100};
  struct Case {
    const char* name;
    WindowRect window;
    size_t cells;
  } cases[] = {
      {"even start", {4, 6, 8, 4}, 4 * 2},
      {"4 high at an odd top: both rows of cells", {4, 5, 8, 4}, 4 * 2},
      {"8 wide at an odd left: four columns of cells", {3, 6, 8, 4}, 4 * 2},
      {"odd left and top", {3, 5, 8, 4}, 4 * 2},
      {"raised start, clipped at the frame's edge", {27, 29, 8, 8}, 2 * 1},
      {"negative start: clipped, the size counted from the raised start", {-3, -5, 8, 8}, 3 * 2},
  };
  for (const Case& c : cases) {
    CameraWhiteBalance wb;
    Init(wb, 1, start, c.window);
    const BayerFrame frame(16, 16, false, [](int, int) { return Rgb{100, 100, 100}; });
    EXPECT_EQ(wb.CWB_MeasureWindow(frame.data.data(), frame.head), 0) << c.name;
    EXPECT_EQ(wb.StatisticsCapacity(), c.cells) << c.name;
  }
}

// Widths 8 and -8 turn the window on, 0 and 1 leave it off, and height 0 does not matter; the flag
// must carry through from the pending to the active settings.
TEST(CameraWhiteBalance, WindowIsOnWheneverItsWidthIsNotZero) {
  struct Case {
    int32_t width, height;
    uint8_t on;
  } cases[] = {{8, 8, 1}, {8, 0, 1}, {-8, 8, 1}, {0, 8, 0}, {1, 8, 0}};
  for (const Case& c : cases) {
    CameraWhiteBalance wb;
    const int32_t start[3] = {100, 100, 100};
    Init(wb, 1, start);
    wb.CWB_CameraSetWbWindow(2, 2, c.width, c.height);
    EXPECT_EQ(wb.PendingSettings().mWindowOn, c.on) << c.width << " x " << c.height;
    wb.CWB_ApplyPendingSettings();
    EXPECT_EQ(wb.ActiveSettings().mWindowOn, c.on) << c.width << " x " << c.height;
  }
}

// The red target is 100 * 160 / 100 = 160. From 100 the first step adds a third of 60, giving 120;
// the second adds two thirds of the remaining 40, truncated to 26, giving 146; the third reaches
// 160, and further steps hold there. Green and blue already equal their targets.
TEST(CameraWhiteBalance, GainStepsAThirdThenTwoThirdsThenTheRest) {
  CameraWhiteBalance wb;
  const int32_t start[3] = {100, 100, 100};
  Init(wb, 1, start);
  const BayerFrame frame(8, 8, false, [](int, int) { return Rgb{100, 160, 160}; });
  ASSERT_EQ(wb.CWB_MeasureFrame(frame.data.data(), frame.head), 0);
  EXPECT_EQ(Targets(wb), std::vector<int>({160, 100, 100}));
  std::vector<int> red;
  for (int i = 0; i < 4; ++i) {
    int32_t r = 0, g = 0, b = 0;
    wb.CWB_StepGains(&r, &g, &b);
    red.push_back(r);
    EXPECT_EQ(g, 100);
    EXPECT_EQ(b, 100);
  }
  EXPECT_EQ(red, std::vector<int>({120, 146, 160, 160}));
}

// The 8 x 8 cell 12-bit frame is 16 x 16 pixels. A mono type gives -4; a buffer one byte short, a
// null buffer and a 1-pixel width, which holds no whole cell, each give -6, and none of these
// refusals changes the targets.
TEST(CameraWhiteBalance, FramesTheStatisticsRefuse) {
  CameraWhiteBalance wb;
  const int32_t start[3] = {120, 100, 80};
  Init(wb, 1, start);
  BayerFrame frame(8, 8, true, [](int, int) { return Rgb{100, 100, 100}; });
  FrameHead head = frame.head;
  head.mMediaType = CAMERA_MEDIA_TYPE_MONO8;
  EXPECT_EQ(wb.CWB_MeasureFrame(frame.data.data(), head), -4);
  head = frame.head;
  head.mDataBytes -= 1;  // short
  EXPECT_EQ(wb.CWB_MeasureFrame(frame.data.data(), head), -6);
  EXPECT_EQ(wb.CWB_MeasureFrame(nullptr, frame.head), -6);
  head = frame.head;
  head.mWidth = 1;  // no cells
  EXPECT_EQ(wb.CWB_MeasureFrame(frame.data.data(), head), -6);
  EXPECT_EQ(Targets(wb), std::vector<int>({120, 100, 80}));

  // The statistics buffer grows for a larger frame and is kept for a smaller one.
  const BayerFrame large(32, 32, false, [](int, int) { return Rgb{100, 100, 100}; });
  // 32 x 32 cells need 1024 statistics entries; the 64-cell frame afterwards reuses that capacity
  // rather than shrinking it.
  ASSERT_EQ(wb.CWB_MeasureFrame(large.data.data(), large.head), 0);
  EXPECT_EQ(wb.StatisticsCapacity(), 1024u);
  ASSERT_EQ(wb.CWB_MeasureFrame(frame.data.data(), frame.head), 0);
  EXPECT_EQ(wb.StatisticsCapacity(), 1024u);
}

// In manual mode a one-shot request sets the gains to the targets at once, not stepwise, if the
// frame has white dots, and leaves them if it has none. In automatic mode the request is dropped.
// Each case still clears the active request and counts it as served.
TEST(CameraWhiteBalance, OneShot) {
  const int32_t start[3] = {120, 100, 80};
  const BayerFrame grey(8, 8, false, [](int, int) { return Rgb{100, 100, 100}; });
  const BayerFrame dark(8, 8, false, [](int, int) { return Rgb{5, 5, 5}; });
  struct Case {
    const char* name;
    int32_t mode;
    const BayerFrame* frame;
    std::vector<int> gains;
  } cases[] = {
      {"manual, grey frame: the gains become the targets", 0, &grey, {100, 100, 100}},
      {"nothing white: the gains set by hand stay", 0, &dark, {120, 100, 80}},
      {"automatic mode: the request is dropped", 1, &grey, {120, 100, 80}},
  };
  for (const Case& c : cases) {
    CameraWhiteBalance wb;
    Init(wb, c.mode, start);
    // The counter is read before the request so the check below needs exactly one more serve.
    const uint32_t served = wb.OneShotServed();
    wb.CWB_OneShot();
    // Applying moves the request into the active settings, which is where the check below finds it
    // cleared.
    wb.CWB_ApplyPendingSettings();
    int32_t gains[3] = {120, 100, 80};
    // In automatic mode the statistics run on their own rhythm; the gains are not touched here.
    wb.CWB_ProcessFrame(c.frame->data.data(), c.frame->head, &gains[0], &gains[1], &gains[2], 1);
    EXPECT_EQ(std::vector<int>(gains, gains + 3), c.gains) << c.name;
    EXPECT_EQ(wb.ActiveSettings().mOneShot, 0) << c.name;
    EXPECT_EQ(wb.OneShotServed(), served + 1) << c.name;
  }
}

// Both runs use the same frame, 67 cells or 134 pixels wide, so the wide loop also ends in a
// partial vector; the targets must match to the unit.
TEST(CameraWhiteBalance, BaselineAndWideVectorLoopsAgree) {
  // A textured, tinted scene whose row of cells is not a multiple of any vector width.
  const auto scene = [](int x, int y) {
    const int v = 30 + (x * 13 + y * 7) % 170;
    return Rgb{v * 3 / 4, v, std::min(255, v + (x + y) % 9)};
  };
  for (bool twelve : {false, true}) {
    std::vector<int> targets[2];
    for (int i = 0; i < 2; ++i) {
      qz::isp::LimitSimdLevel(i == 0 ? qz::isp::SimdLevel::Baseline : qz::isp::SimdLevel::Avx2);
      CameraWhiteBalance wb;
      const int32_t start[3] = {100, 100, 100};
      Init(wb, 1, start);
      const BayerFrame frame(67, 23, twelve, scene);
      EXPECT_EQ(wb.CWB_MeasureFrame(frame.data.data(), frame.head), 0);
      targets[i] = Targets(wb);
    }
    // The SIMD limit is global, so it is set back to AVX2 before the next test runs.
    qz::isp::LimitSimdLevel(qz::isp::SimdLevel::Avx2);
    EXPECT_EQ(targets[0], targets[1]) << (twelve ? "12" : "8");
    // A check against the neutral gains keeps the comparison from passing if both runs refused the
    // frame.
    EXPECT_NE(targets[0], std::vector<int>({100, 100, 100})) << "the scene is tinted";
  }
}

}  // namespace
