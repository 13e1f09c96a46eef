// The histogram: counting of frames and still pictures, the worker's newest-only
// queue, the window's pool and size checks, and what the painting draws.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <vector>

#include "apps/shared/hist_display_dlg.h"
#include "apps/shared/hist_wnd.h"
#include "apps/shared/histogram_painter.h"
#include "apps/shared/histogram_worker.h"
#include "apps/shared/shared_resources.h"
#include "platform/gdi/recording_dc.h"
#include "tests/fixtures/qt_app.h"
#include "tests/fixtures/wait_until.h"

namespace qz::app {
namespace {

// Builds a frame job of w x h pixels at three bytes each, with every byte set to value. mSize and
// the buffer length are both 3 x w x h, so the job passes the length check that the short-buffer
// test below breaks on purpose.
std::shared_ptr<ImageData> FrameJob(int w, int h, uint8_t value) {
  auto job = std::make_shared<ImageData>();
  job->mType = kImageDataFrame;
  job->mWidth = w;
  job->mHeight = h;
  job->mSize = w * h * 3;
  job->mData.assign(static_cast<size_t>(job->mSize), value);
  return job;
}

// Adds the 256 bins of one channel. The 0u start keeps the sum in unsigned arithmetic, so it
// compares directly with the uint32_t counts.
uint32_t Sum(const uint32_t* bins) { return std::accumulate(bins, bins + 256, 0u); }

// 64 x 48 has even sides, so every sampled pixel weighs 4. The 32 x 24 sampled pixels give 768 x 4
// = 3072, which is exactly the pixel count. Grey lands in bin 127 rather than 128 for (128, 128,
// 128). mMaximum equals the count because a single bin holds everything.
TEST(Histogram, AUniformFrameOf128FillsOneBinPerColourAndGrey127) {
  HistogramResult r;
  ASSERT_TRUE(ComputeHistogram(*FrameJob(64, 48, 128), &r));
  const uint32_t count = 64 * 48;
  EXPECT_EQ(r.mRed[128], count);
  EXPECT_EQ(r.mGreen[128], count);
  EXPECT_EQ(r.mBlue[128], count);
  EXPECT_EQ(r.mGray[127], count);
  EXPECT_EQ(r.mMaximum, count);
  EXPECT_EQ(r.mPixelCount, count);
  EXPECT_EQ(Sum(r.mGray), count);
}

TEST(Histogram, SamplesEverySecondPixelWithWeightTwoOnTheLastOddRow) {
  // 3 x 3: (0,0) and (2,0) weigh 4, (0,2) and (2,2) weigh 2.
  struct Case {
    int w, h;
    uint32_t sum;
  } cases[] = {{3, 3, 12}, {4, 4, 16}, {1, 1, 2}, {5, 2, 12}, {2, 5, 8 + 2}};
  // Each case's sum traced by the sampling rule. 4 x 4: (0,0), (2,0), (0,2) and (2,2) at 4 each
  // give 16. 1 x 1: the only row is the last odd one, weight 2. 5 x 2: columns 0, 2 and 4 on row 0
  // at 4 each give 12, so an odd width gives no extra weight. 2 x 5: rows 0 and 2 at 4, plus row 4
  // at 2, give 10.
  for (const Case& c : cases) {
    HistogramResult r;
    ASSERT_TRUE(ComputeHistogram(*FrameJob(c.w, c.h, 10), &r));
    EXPECT_EQ(Sum(r.mRed), c.sum) << c.w << "x" << c.h;
    EXPECT_EQ(Sum(r.mGreen), c.sum);
    EXPECT_EQ(Sum(r.mBlue), c.sum);
    // The pixel count is w x h whatever the weights add up to. For example, 5 x 2 reports 10 while
    // each channel sums to 12.
    EXPECT_EQ(r.mPixelCount, static_cast<uint32_t>(c.w * c.h));
  }
  // Which pixels: blue, green, red order, only even rows and columns.
  auto job = FrameJob(3, 3, 0);
  // Pixel (x, y) starts at byte (y x w + x) x 3, blue first. For (2, 2) in a 3 x 3 frame that is
  // (2 x 3 + 2) x 3 = 24, written here as 3 x 3 x 2 + 6.
  uint8_t* p = job->mData.data();
  p[0] = 1; p[1] = 2; p[2] = 3;                      // (0,0)
  p[3] = 200;                                         // (1,0) not sampled
  p[3 * 3 * 2 + 6] = 9;                               // (2,2) blue
  HistogramResult r;
  ASSERT_TRUE(ComputeHistogram(*job, &r));
  // (0,0) sits on full rows and columns, so its bytes 1, 2 and 3 each count 4 in their channel.
  // The zero bytes fill bin 0.
  EXPECT_EQ(r.mBlue[1], 4u);
  EXPECT_EQ(r.mGreen[2], 4u);
  EXPECT_EQ(r.mRed[3], 4u);
  EXPECT_EQ(r.mBlue[200], 0u);
  // (2,2) lies on the last odd row, so its blue byte counts with weight 2.
  EXPECT_EQ(r.mBlue[9], 2u);
}

// A still picture is counted at every pixel, with no sampling: 14 pixels of (10, 20, 30) plus one
// red pixel, 15 in all. QImage shares its data implicitly, so filling the test's picture detaches
// it and the job's copy keeps the old pixels.
TEST(Histogram, AStillPictureIsCountedPixelByPixelFromItsOwnCopy) {
  QImage picture(5, 3, QImage::Format_RGB32);
  picture.fill(qRgb(10, 20, 30));
  picture.setPixel(4, 2, qRgb(255, 0, 0));
  auto job = std::make_shared<ImageData>();
  job->mType = kImageDataPicture;
  job->mWidth = 5;
  job->mHeight = 3;
  job->mPicture = picture;
  picture.fill(qRgb(0, 0, 0));  // the owner changes its picture: the job's copy stays
  HistogramResult r;
  ASSERT_TRUE(ComputeHistogram(*job, &r));
  EXPECT_EQ(r.mRed[10], 14u);
  EXPECT_EQ(r.mRed[255], 1u);
  EXPECT_EQ(r.mBlue[30], 14u);
  EXPECT_EQ(r.mGray[HistogramGray(255, 0, 0)], 1u);
  EXPECT_EQ(r.mPixelCount, 15u);
}

// Two inputs must make ComputeHistogram return false: a default ImageData, and a 4 x 4 frame whose
// buffer is cut to 10 of its 48 bytes.
TEST(Histogram, OtherJobsAndShortBuffersReportNothing) {
  HistogramResult r;
  ImageData empty;
  EXPECT_FALSE(ComputeHistogram(empty, &r));
  auto shortJob = FrameJob(4, 4, 1);
  shortJob->mData.resize(10);
  EXPECT_FALSE(ComputeHistogram(*shortJob, &r));
}

// A worker whose callback blocks on the first job, so later posts pile up.
struct Gate {
  // The mutex guards open and widths. reports is atomic so that WaitUntil can poll it without
  // taking the mutex.
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  std::vector<int> widths;
  std::atomic<int> reports{0};
};

// Records the width before blocking. The test then sees the job reach the callback while the
// worker thread is still held inside it.
void GatedReady(const std::shared_ptr<ImageData>& job, const HistogramResult&, void* owner) {
  auto* gate = static_cast<Gate*>(owner);
  std::unique_lock<std::mutex> lock(gate->m);
  gate->widths.push_back(job->mWidth);
  gate->reports++;
  gate->cv.wait(lock, [gate] { return gate->open; });
}

TEST(Histogram, PostsWhileTheWorkerIsBusyCountOnlyTheNewest) {
  Gate gate;
  HistogramWorker worker(&GatedReady, &gate);
  worker.Post(FrameJob(2, 2, 1));
  // This wait ensures the worker has taken the width-2 job before the next posts. Without it, the
  // width-6 post could displace that job too, and widths would be just {6}.
  ASSERT_TRUE(qzt::WaitUntil([&] { return gate.reports.load() == 1; }));
  worker.Post(FrameJob(4, 2, 1));
  worker.Post(FrameJob(6, 2, 1));
  {
    std::lock_guard<std::mutex> lock(gate.m);
    gate.open = true;
  }
  // open is set under the mutex before notifying, so the waiting predicate cannot miss it.
  gate.cv.notify_all();
  ASSERT_TRUE(qzt::WaitUntil([&] { return gate.reports.load() == 2; }));
  worker.Stop();
  // The width-4 job was replaced by the width-6 one while the worker was busy, so it never reached
  // the callback.
  EXPECT_EQ(gate.widths, (std::vector<int>{2, 6}));
}

TEST(Histogram, TheWindowDropsFramesOfTheWrongSizeAndReusesItsPool) {
  qz::testing::TestApplication();
  CHistWnd wnd;
  std::vector<uint8_t> frame(8 * 4 * 3, 128);
  // The first call gives 95 bytes instead of 8 x 4 x 3 = 96. The second claims a height of
  // 4000000, which would need 96000000 bytes, but gives only 96. Only the third frame, 32 pixels
  // of 128, may be counted.
  wnd.UpdateFrame(frame.data(), static_cast<int>(frame.size()) - 1, 8, 4);  // not 3 x w x h
  wnd.UpdateFrame(frame.data(), 96, 8, 4000000);                           // size far too small
  wnd.UpdateFrame(frame.data(), static_cast<int>(frame.size()), 8, 4);
  ASSERT_TRUE(qzt::WaitUntil([&] { return wnd.HasData() && wnd.PoolSize() == 2; }));
  const HistogramResult r = wnd.Result();
  EXPECT_EQ(r.mRed[128], 32u);
  EXPECT_EQ(r.mPixelCount, 32u);
}

TEST(Histogram, ARepaintIsQueuedToTheGuiThreadAndDrawsTheCurves) {
  qz::testing::TestApplication();
  CHistWnd wnd;
  wnd.resize(256, 100);
  std::vector<uint8_t> frame(16 * 16 * 3, 128);
  wnd.UpdateFrame(frame.data(), static_cast<int>(frame.size()), 16, 16);
  ASSERT_TRUE(qzt::WaitUntil([&] { return wnd.HasData(); }));
  QCoreApplication::processEvents();
  // At a width of 256, each bin gets one column. processEvents runs the queued repaint before
  // Render reads the picture.
  const QImage shown = wnd.Render();
  // The grey spike reaches the top at x = 127; red, green and blue at 128 (drawn
  // in that order, blue last).
  EXPECT_EQ(shown.pixel(127, 0) & 0xFFFFFF, 0x323232u);
  EXPECT_EQ(shown.pixel(128, 0) & 0xFFFFFF, 0x0000FFu);  // blue, as 0xRRGGBB
  EXPECT_EQ(shown.pixel(60, 98) & 0xFFFFFF, 0x323232u);  // flat at the bottom, grey drawn last
}

TEST(Histogram, WithoutAResultOnlyAxesAndGridAreDrawn) {
  qz::gdi::RecordingDc dc;
  PaintHistogram(dc, 300, 100, nullptr, HistogramCurves{});
  int polylines = 0, lines = 0, horizontal = 0;
  for (const auto& call : dc.Calls()) {
    // Counts the curve polylines and the LineTo calls. The LineTo calls whose first argument is
    // 254 are the ones the test treats as horizontal grid lines.
    if (call.op == qz::gdi::DcOp::Polyline) ++polylines;
    if (call.op == qz::gdi::DcOp::LineTo) {
      ++lines;
      if (call.args[0] == 254) ++horizontal;
    }
  }
  EXPECT_EQ(polylines, 0);
  EXPECT_EQ(horizontal, 9);  // c = 89, 79, ..., 9
  EXPECT_EQ(lines, 3 + 7 + 9);
  // 5 pixels high: no horizontal grid lines.
  qz::gdi::RecordingDc small;
  PaintHistogram(small, 300, 5, nullptr, HistogramCurves{});
  int smallLines = 0;
  for (const auto& call : small.Calls()) smallLines += call.op == qz::gdi::DcOp::LineTo;
  // At a height of 5 there are no horizontal grid lines. Only the 3 plus 7 other lines remain.
  EXPECT_EQ(smallLines, 3 + 7);
}

TEST(Histogram, CurvesShareOneMaximumIn64BitsAndTheLogScaleLiftsSmallBins) {
  // A bin at the maximum maps to the top, y = 0. Here 20000000 x 2000 = 4e10 overflows 32 bits,
  // which is why the products need 64 bits.
  EXPECT_EQ(HistogramCurveY(20000000, 20000000, 2000, false), 0);
  EXPECT_EQ(HistogramCurveY(10000000, 20000000, 2000, false), 1000);
  // With an empty histogram the maximum is 0. The expected value is the bottom, with no division
  // by zero.
  EXPECT_EQ(HistogramCurveY(0, 0, 98, false), 98);
  // On the log scale, 9 of 99 lifts to 49 of a 98-pixel height. A linear scale would put it about
  // 8.9 pixels up.
  EXPECT_EQ(HistogramCurveY(9, 99, 98, true), 98 - 49);
  HistogramResult r{};
  r.mRed[0] = 10;
  r.mMaximum = 10;
  qz::gdi::RecordingDc dc;
  HistogramCurves curves;
  curves.green = curves.blue = curves.gray = false;
  // Only red is enabled. Bin 0 holds the maximum of 10 and so reaches y = 0. Bin 255 is empty and
  // so sits at y = 98 in a 100-pixel-high area.
  PaintHistogram(dc, 256, 100, &r, curves);
  int polylines = 0;
  for (const auto& call : dc.Calls()) {
    if (call.op != qz::gdi::DcOp::Polyline) continue;
    ++polylines;
    const auto points = call.Points();
    ASSERT_EQ(points.size(), 256u);
    EXPECT_EQ(points[0], (qz::gdi::Point{0, 0}));
    EXPECT_EQ(points[255], (qz::gdi::Point{255, 98}));
    EXPECT_EQ(call.pen.color, 0x000000FFu);
  }
  EXPECT_EQ(polylines, 1);
}

TEST(Histogram, ThePageTicksTheColourBoxesAndShowsLgOnlyInTheViewer) {
  qz::testing::TestApplication();
  for (const SharedResources* res : {&kMeasurementResources, &kViewerResources}) {
    CHistDisplayDlg dlg(res->histogram);
    dlg.resize(300, 200);
    dlg.show();
    EXPECT_TRUE(dlg.Box(res->histogram.red)->isChecked());
    EXPECT_TRUE(dlg.Box(res->histogram.gray)->isChecked());
    EXPECT_FALSE(dlg.Box(res->histogram.logScale)->isChecked());
    EXPECT_EQ(dlg.Box(res->histogram.logScale)->isVisible(), res->histogram.logScaleVisible);
    // The histogram window fills the page below a 30-pixel strip: 200 - 30 = 170 pixels high.
    EXPECT_EQ(dlg.HistWnd()->geometry(), QRect(0, 30, 300, 170));
    dlg.Box(res->histogram.green)->setChecked(false);
    // Unticking a box changes the window's flag straight away, with no OK step.
    EXPECT_EQ(dlg.HistWnd()->mShowGreen, 0);
    dlg.Box(res->histogram.logScale)->setChecked(true);
    EXPECT_EQ(dlg.HistWnd()->mLogScale, 1);
  }
}

}  // namespace
}  // namespace qz::app
