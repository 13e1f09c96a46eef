// Conversion of processed 20-megapixel images to the display's 32-bit pixels
// (BGR8 and Mono8) against OpenCV's cvtColor to BGRA, and the heap allocations
// per frame of the display path (copy into the surface, overlays, present into a
// headless window) and of AVI recording, which should both be none.
//
// Fairness: input and output buffers are allocated and touched before timing, on
// both sides; the sides take turns within every round (bench/turns.h), each warmed
// first, every turn timing 3 conversions; the summary gives medians with the fastest
// and slowest round beside them. cvtColor runs single-threaded (cv::setNumThreads(1))
// like ours.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "bench/turns.h"
#include "camera/media_types.h"
#include "control/camera_control.h"
#include "control/display.h"
#include "platform/avi/avi_writer.h"
#include "platform/ddraw/headless_target.h"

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

constexpr int kWidth = 5472;
constexpr int kHeight = 3648;
constexpr size_t kPixels = static_cast<size_t>(kWidth) * kHeight;

std::vector<uint8_t> g_bgr(kPixels * 3);
std::vector<uint8_t> g_mono(kPixels);
std::vector<uint8_t> g_out(kPixels * 4);

void Fill() {
  for (size_t i = 0; i < g_bgr.size(); ++i) g_bgr[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
  for (size_t i = 0; i < g_mono.size(); ++i) g_mono[i] = static_cast<uint8_t>(i + (i >> 10));
  std::memset(g_out.data(), 1, g_out.size());
}

FrameHead ImageHead(uint32_t type) {
  FrameHead head{};
  head.mWidth = kWidth;
  head.mHeight = kHeight;
  head.mMediaType = type;
  return head;
}

void AddOurs(qzbench::Turns& turns, const std::string& name, uint32_t type) {
  const uint8_t* in = type == CAMERA_MEDIA_TYPE_MONO8 ? g_mono.data() : g_bgr.data();
  turns.Add(name, [in, type] {
    CameraControl::ConvertForDisplay(g_out.data(), in, ImageHead(type));
    return true;
  });
}

#ifdef QZCAM_HAVE_OPENCV
void AddCv(qzbench::Turns& turns, const std::string& name, bool mono) {
  cv::Mat out(kHeight, kWidth, CV_8UC4, g_out.data());
  const cv::Mat in = mono ? cv::Mat(kHeight, kWidth, CV_8UC1, g_mono.data()) : cv::Mat(kHeight, kWidth, CV_8UC3, g_bgr.data());
  const int code = mono ? cv::COLOR_GRAY2BGRA : cv::COLOR_BGR2BGRA;
  turns.Add(name, [in, out, code]() mutable {
    cv::cvtColor(in, out, code);
    return true;
  });
}
#endif

// Heap allocations of steady-state display and recording frames.
void CountAllocations() {
  qz::ddraw::HeadlessTarget target({0, 0, 1280, 720});
  Display display;
  display.Init();
  display.SetWindow(&target, kWidth, kHeight);
  display.SetKeepAspect(true);
  auto frame = [&] {
    display.CopyToSurface(g_out.data(), kWidth * 4);
    qz::gdi::Dc* dc = nullptr;
    if (display.GetSurfaceDC(&dc) == 0) {
      dc->SelectPen(qz::gdi::SolidPen(3, 0x00FFFF));
      dc->MoveTo(0, 100);
      dc->LineTo(kWidth, 100);
      display.ReleaseSurfaceDC(dc);
    }
    display.DisplayFrame();
  };
  frame();
  frame();
  const uint64_t before = g_allocations.load();
  for (int i = 0; i < 5; ++i) frame();
  const uint64_t displayAllocations = g_allocations.load() - before;

  char pattern[] = "/dev/shm/qzcam-display-XXXXXX";
  uint64_t recording = 0;
  if (::mkdtemp(pattern) != nullptr) {
    const std::string path = std::string(pattern) + "/r.avi";
    qz::avi::AviWriter writer;
    writer.Open(path, 640, 480, 25.0);
    writer.AddFrame(g_bgr.data(), 640 * 3);
    const uint64_t start = g_allocations.load();
    for (int i = 0; i < 20; ++i) writer.AddFrame(g_bgr.data(), 640 * 3);
    recording = g_allocations.load() - start;
    writer.Close();
    std::remove(path.c_str());
    ::rmdir(pattern);
  }
  std::printf("heap allocations over 5 display frames: %llu; over 20 recorded frames: %llu (goal: 0 and 0)\n",
              static_cast<unsigned long long>(displayAllocations), static_cast<unsigned long long>(recording));
}

}  // namespace

int main() {
  Fill();
  std::printf("image %dx%d (%.1f MP)\n", kWidth, kHeight, kPixels / 1e6);
  CountAllocations();
#ifdef QZCAM_HAVE_OPENCV
  cv::setNumThreads(1);
#endif
  std::printf("\n");
  qzbench::Turns turns;
  AddOurs(turns, "ours/ConvertForDisplay BGR8", CAMERA_MEDIA_TYPE_BGR8);
  AddOurs(turns, "ours/ConvertForDisplay Mono8", CAMERA_MEDIA_TYPE_MONO8);
#ifdef QZCAM_HAVE_OPENCV
  AddCv(turns, "opencv/cvtColor BGR2BGRA", false);
  AddCv(turns, "opencv/cvtColor GRAY2BGRA", true);
#endif
  turns.Run(11, 1, 3);
  turns.Print("conversion for display");
  turns.Ratio("ours/ConvertForDisplay BGR8", "opencv/cvtColor BGR2BGRA", "<= 1.0");
  turns.Ratio("ours/ConvertForDisplay Mono8", "opencv/cvtColor GRAY2BGRA", "<= 1.0");
  return 0;
}
