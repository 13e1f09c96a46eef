// Teardown of camera views under load: the capture thread of an SDK camera view
// and the streaming thread of a video device are stopped and joined again and
// again while a user-interface thread takes and returns buffers and switches
// recording and freezing; every buffer comes home, every frame borrowed is
// released once, and nothing runs after the join (ThreadSanitizer checks the rest).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "apps/measurement/video/ds_capture.h"
#include "apps/measurement/video/video_grab.h"
#include "platform/capture/pattern_backend.h"
#include "tests/apps/measurement/fake_camera_api.h"
#include "tests/fixtures/scoped_temp_dir.h"
#include "tests/fixtures/wait_until.h"

namespace {

using namespace quantora;

class CountingPoster : public CViewPoster {
 public:
  void PostNewFrame() override { ++frames; }
  void PostUpdateFps(float, float) override { ++rates; }
  std::atomic<uint64_t> frames{0};
  std::atomic<uint64_t> rates{0};
};

// The user-interface side: returns displayed buffers and flips the switches.
class UiThread {
 public:
  explicit UiThread(CViewShared& shared) : shared_(shared) {
    thread_ = std::thread([this] {
      uint64_t turn = 0;
      while (!stop_.load()) {
        if (BufferRef b = shared_.queues.TakeDisplay()) {
          volatile uint8_t first = b->Data()[0];  // the picture is read as the view paints it
          (void)first;
          shared_.queues.ReturnFree(std::move(b));
          ++taken;
        }
        ++turn;
        if (turn % 97 == 0) shared_.recording = !shared_.recording.load();
        if (turn % 251 == 0) shared_.frozen = !shared_.frozen.load();
        std::this_thread::yield();
      }
    });
  }
  ~UiThread() {
    stop_ = true;
    thread_.join();
    while (BufferRef b = shared_.queues.TakeDisplay()) shared_.queues.ReturnFree(std::move(b));
  }
  std::atomic<uint64_t> taken{0};

 private:
  CViewShared& shared_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(CameraViewTeardownConcurrency, SdkCaptureThreadStopsAndJoinsUnderLoad) {
  qzt::ScopedTempDir dir("grabtsan");
  ASSERT_TRUE(dir.Ok());
  fakecam::FakeCameraApi fake;
  fake.state.devices = {fakecam::FakeCameraApi::Device("SN1", "Cam")};
  fakecam::SteppingClock clock;
  for (int round = 0; round < 12; ++round) {
    CViewShared shared;
    CountingPoster poster;
    SdkGrabSetup setup;
    setup.api = &fake.api;
    setup.handle = 1;
    setup.nickname = "Cam";
    setup.recordFolder = [&] { return dir.Path(); };
    setup.shared = &shared;
    setup.poster = &poster;
    setup.clock = &clock;
    {
      UiThread ui(shared);
      CGrabThread thread;
      thread.Start([&](std::stop_token st) { RunSdkGrabLoop(setup, st); });
      // The clock moves on until the frames were taken, however long that takes.
      std::atomic<bool> enough{false};
      std::thread ticker([&] {
        while (!enough.load()) {
          clock.Advance(250);
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      });
      const bool taken = qzt::WaitUntil([&] { return ui.taken.load() >= 10; });
      enough.store(true);
      ticker.join();
      ASSERT_TRUE(taken);
      thread.StopAndJoin();
    }
    EXPECT_EQ(shared.queues.FreeCount(), kViewBufferCount);
    EXPECT_EQ(fake.state.lent.load(), fake.state.released.load());
    EXPECT_EQ(fake.state.doubleReleases.load(), 0u);
    EXPECT_TRUE(fake.state.records.empty()) << "a recording outlived its thread";
  }
}

TEST(CameraViewTeardownConcurrency, VideoDeviceGraphTearsDownUnderLoad) {
  qzt::ScopedTempDir dir("dstsan");
  ASSERT_TRUE(dir.Ok());
  qz::capture::PatternDeviceConfig config;
  config.sizes = {{161, 121, {{1, 200}}}};
  config.paced = false;
  qz::capture::PatternBackend backend({config});
  int status = 0;
  auto device = backend.Open(backend.Enumerate()[0], &status);
  ASSERT_TRUE(device);
  for (int round = 0; round < 12; ++round) {
    CViewShared shared;
    CountingPoster poster;
    CDSFramePath path(&shared, &poster, "Pattern", [&] { return dir.Path(); });
    path.SetRates(25.0f, 200.0);
    CDSCaptureGraph graph(device.get(), [](const std::string&) {});
    graph.SetCallback(&CDSFramePath::Callback, &path);
    {
      UiThread ui(shared);
      ASSERT_TRUE(graph.Build());
      ASSERT_TRUE(qzt::WaitUntil([&] { return ui.taken.load() >= 10; }));
      graph.TearDown();
      const uint64_t after = poster.frames.load();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      EXPECT_EQ(poster.frames.load(), after) << "a frame arrived after the teardown";
    }
    path.Finish();
    EXPECT_EQ(shared.queues.FreeCount(), kViewBufferCount);
  }
}

}  // namespace
