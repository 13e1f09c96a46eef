// The viewer's display path on 20-megapixel simulated frames (an IMX183 USB camera,
// 5472 x 3648): frames through the grab thread and the frame display into an
// offscreen view of 1920 x 1080 at fit zoom, the displayed frame rate against the
// simulator's capture rate and the heap allocations per displayed frame after
// warm-up; then each stage alone: the processing of a raw frame, the copy into the
// back buffer against a memcpy of the frame, and the scaled paint of the view at fit
// zoom against OpenCV's nearest-neighbour resize to the same size.
//
// Fairness: every buffer is allocated and touched before timing, on both sides of a
// comparison; after an untimed warm-up round the stages take turns within each of 11
// repetitions (bench/turns.h), and the summary gives each one's median with its
// spread and compares medians; OpenCV runs single-threaded (cv::setNumThreads(1)) like
// the paint. The copy and the memcpy read the same processed frame; the paint and
// the resize produce the same 1920-wide picture (the paint into the view's own
// window surface, the resize into a matrix of that size).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMdiSubWindow>
#include <QPainter>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "apps/viewer/back_buffer_copy.h"
#include "apps/viewer/main_frame.h"
#include "apps/viewer/qzcameraapp_app.h"
#include "apps/viewer/video_view.h"
#include "apps/viewer/viewer_api.h"
#include "bench/turns.h"

#ifdef QZCAM_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {
std::atomic<uint64_t> g_allocations{0};
}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept { return operator new(size, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace qzcameraapp;

void Pump(double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Stage inputs, made once.
int gWidth = 0;
int gHeight = 0;
std::vector<uint8_t> gRaw;      // one raw frame
FrameHead gRawHead{};
std::vector<uint8_t> gBgr;      // processed
std::vector<uint8_t> gCopyOut;  // memcpy target
QImage gBack;                   // back buffer (32-bit)
int gHandle = -1;
CQZCameraAppVideoView* gView = nullptr;
QImage gWindow;  // the view's paint target

// The end-to-end run with the camera streaming into the view.
void EndToEnd(CQZCameraAppApp& app) {
  qz::ui::Document* doc = app.Docs().OpenDocumentFile("BENCH1.dev");
  if (doc == nullptr) {
    std::printf("camera BENCH1 did not open\n");
    std::exit(1);
  }
  gView = dynamic_cast<CQZCameraAppVideoView*>(doc->Views().front());
  auto* frame = qobject_cast<QMdiSubWindow*>(gView->parentWidget());
  frame->showNormal();
  app.MainFrame()->resize(2400, 1500);
  for (int i = 0; i < 3; ++i) {
    frame->resize(frame->size() + (QSize(1920, 1080) - gView->viewport()->size()));
    QApplication::processEvents();
  }
  gView->SetZoom(gView->FitZoom(), 1);
  std::printf("view %dx%d, image %dx%d, fit zoom %d\n", gView->viewport()->width(), gView->viewport()->height(),
              gView->ImageWidth(), gView->ImageHeight(), gView->Zoom());
  Pump(3.0);  // warm-up: buffers grown, first rate report
  const auto before = gView->GetStats();
  const uint64_t allocations = g_allocations.load();
  const auto start = std::chrono::steady_clock::now();
  Pump(5.0);
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto after = gView->GetStats();
  const uint64_t shown = after.framesDisplayed - before.framesDisplayed;
  const uint64_t made = g_allocations.load() - allocations;
  std::printf("displayed %.2f fps, processed %.2f fps, simulator (capture) %.2f fps\n", shown / elapsed,
              (after.framesProcessed - before.framesProcessed) / elapsed, gView->CaptureRate());
  std::printf("heap allocations after warm-up: %llu over %llu displayed frames (%.2f per frame)\n",
              static_cast<unsigned long long>(made), static_cast<unsigned long long>(shown),
              shown != 0 ? static_cast<double>(made) / shown : 0.0);
  gHandle = gView->Handle();
  gView->StopGrabThread();
  // What the window's own timers (command states, colour probe, status polling)
  // allocate without frames, over as long, is not the display path's.
  const uint64_t idleStart = g_allocations.load();
  Pump(elapsed);
  const double idle = static_cast<double>(g_allocations.load() - idleStart);
  std::printf("of which without frames (timers alone): %.0f; per displayed frame beyond that: %.2f\n", idle,
              shown != 0 ? (static_cast<double>(made) - idle) / shown : 0.0);
}

// Heap allocations of one run of each stage after its first (warm-up) run.
void StageAllocations() {
  const auto count = [](const char* name, auto&& stage) {
    stage();
    const uint64_t before = g_allocations.load();
    stage();
    stage();
    std::printf("heap allocations per run of %s after warm-up: %.1f\n", name,
                static_cast<double>(g_allocations.load() - before) / 2);
  };
  count("the copy into the back buffer", [] {
    CopyBgrToXrgb(gBgr.data(), gWidth, gHeight, gBack.bits(), static_cast<size_t>(gBack.bytesPerLine()));
  });
  count("the paint at fit zoom", [] { gView->viewport()->render(&gWindow); });
  count("the processing", [] {
    FrameHead head = gRawHead;
    Api().CameraProcessFrame(gHandle, &head, gRaw.data(), gBgr.data());
  });
}

void PrepareStages() {
  const qz::app::QzCameraApi& api = Api();
  api.CameraPlay(gHandle);
  void* frame = nullptr;
  for (int i = 0; i < 50 && api.CameraGetRawFrame(gHandle, &frame, 1000) != 0; ++i) {
  }
  FrameHead head{};
  uint8_t* raw = api.CameraGetFrameData(gHandle, frame, &head);
  gRawHead = head;
  gWidth = head.mWidth;
  gHeight = head.mHeight;
  gRaw.assign(raw, raw + head.mDataBytes);
  api.CameraReleaseRawFrame(gHandle, frame);
  api.CameraPause(gHandle);
  gBgr.assign(static_cast<size_t>(gWidth) * gHeight * 4, 1);
  FrameHead out = gRawHead;
  api.CameraProcessFrame(gHandle, &out, gRaw.data(), gBgr.data());
  gCopyOut.assign(static_cast<size_t>(gWidth) * gHeight * 3, 2);
  gBack = QImage(gWidth, gHeight, QImage::Format_RGB32);
  gBack.fill(Qt::black);
  gWindow = QImage(gView->viewport()->size(), QImage::Format_RGB32);
  gWindow.fill(Qt::gray);
}

void CompareStages() {
  std::vector<uint8_t> out(gBgr.size(), 3);
  qzbench::Turns turns;
  turns.Add("processing", [&] {
    FrameHead head = gRawHead;
    Api().CameraProcessFrame(gHandle, &head, gRaw.data(), out.data());
    benchmark::DoNotOptimize(out.data());
    return true;
  });
  turns.Add("copy into the back buffer", [] {
    CopyBgrToXrgb(gBgr.data(), gWidth, gHeight, gBack.bits(), static_cast<size_t>(gBack.bytesPerLine()));
    benchmark::DoNotOptimize(gBack.bits());
    return true;
  });
  turns.Add("memcpy of the frame", [] {
    std::memcpy(gCopyOut.data(), gBgr.data(), gCopyOut.size());
    benchmark::DoNotOptimize(gCopyOut.data());
    return true;
  });
  turns.Add("paint at fit zoom", [] {
    gView->viewport()->render(&gWindow);
    benchmark::DoNotOptimize(gWindow.bits());
    return true;
  });
#ifdef QZCAM_HAVE_OPENCV
  cv::setNumThreads(1);
  const cv::Mat in(gHeight, gWidth, CV_8UC4, gBack.bits(), static_cast<size_t>(gBack.bytesPerLine()));
  const QSize total = gView->TotalSize();
  cv::Mat resized(total.height(), total.width(), CV_8UC4);
  resized.setTo(cv::Scalar::all(1));
  turns.Add("opencv/resize nearest", [&] {
    cv::resize(in, resized, resized.size(), 0, 0, cv::INTER_NEAREST);
    benchmark::DoNotOptimize(resized.data);
    return true;
  });
#endif
  turns.Run(11);
  turns.Print("display stages of one 20 MP frame");
  const double copy = turns.Median("copy into the back buffer");
  const double memcpyMs = turns.Median("memcpy of the frame");
  const double paint = turns.Median("paint at fit zoom");
  if (memcpyMs > 0) {
    std::printf("  copy / memcpy                        %6.2f\n", copy / memcpyMs);
    std::printf("  display path (copy + paint) / memcpy %6.2f  (goal <= 3)\n", (copy + paint) / memcpyMs);
  }
  turns.Ratio("paint at fit zoom", "opencv/resize nearest");
}

}  // namespace

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  if (std::getenv("QZCAM_SIM") == nullptr) setenv("QZCAM_SIM", "usb:imx183:110:BENCH1", 1);
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  char home[] = "/tmp/qzcam-bench-viewer-XXXXXX";
  if (mkdtemp(home) == nullptr) return 1;
  setenv("XDG_DATA_HOME", home, 1);
  setenv("XDG_CONFIG_HOME", home, 1);
  setenv("QZCAM_REGISTRY", (std::string(home) + "/registry").c_str(), 1);
  static int qtArgc = 1;
  static char name[] = "bench_viewer_display";
  static char* qtArgv[] = {name, nullptr};
  auto* application = new QApplication(qtArgc, qtArgv);  // kept to the end of the process
  (void)application;
  std::string message;
  if (!BindApi(&QZCameraGetProc, &message)) {
    std::printf("%s\n", message.c_str());
    return 1;
  }
  CQZCameraAppApp app;
  app.InitInstance({});
  EndToEnd(app);
  PrepareStages();
  StageAllocations();
  CompareStages();
  app.ExitInstance();
  return 0;
}
