// Camera control under concurrency: a loss found by several threads at once
// registers once; a lost camera is uninitialised while the keep-alive registry's
// worker is offering it devices (and sometimes reconnecting it) and while its
// callback thread polls, 200 times, without a deadlock (a watchdog ends a hung run);
// the host's setters run while the worker reconnects the camera and pushes every
// stored setting again.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "camera/frame_bucket.h"
#include "camera/status_codes.h"
#include "control/camera_control.h"
#include "platform/clock/clock.h"
#include "tests/control/control_test_support.h"
#include "tests/control/scripted_camera_device.h"
#include "tests/control/stepping_clock.h"
#include "tests/fixtures/wait_until.h"

namespace {

using namespace std::chrono_literals;
using qzt::ScriptedCameraDevice;

// The ticker moves the test clock quickly along real time (25 ms a millisecond), so
// frame waits end in a few milliseconds; the registry's worker sleeps its passes on
// the same clock.
using FastTicker = qzt::ClockTicker<qzt::SteppingClock>;

// Ends the process when the run stops making progress: a deadlock fails the test
// instead of hanging the suite.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit) {
    thread_ = std::thread([this, limit, stop = stop_] {
      int last = progress_.load();
      auto since = std::chrono::steady_clock::now();
      while (!stop->load()) {
        std::this_thread::sleep_for(50ms);
        const int now = progress_.load();
        if (now != last) {
          last = now;
          since = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - since > limit) {
          std::fprintf(stderr, "watchdog: no progress after step %d\n", now);
          std::abort();
        }
      }
    });
  }
  ~Watchdog() {
    stop_->store(true);
    thread_.join();
  }
  void Step() { progress_.fetch_add(1); }

 private:
  std::atomic<int> progress_{0};
  std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
  std::thread thread_;
};

int32_t CountFrames(CameraControl*, uint8_t*, FrameHead*, void* context) {
  static_cast<std::atomic<int>*>(context)->fetch_add(1);
  return 0;
}

class CameraControlConcurrency : public testing::Test {
 protected:
  void TearDown() override { registry.JoinWorkers(); }

  qzt::TempConfigHome home;
  qzt::SteppingClock clock;
  qz::ScopedClock scoped{clock};
  FastTicker ticker{clock, 25ms};
  qzt::TestKeepAliveRegistry registry;
};

TEST_F(CameraControlConcurrency, ALossSeenByManyThreadsRegistersOnce) {
  Watchdog watchdog(60s);
  for (int round = 0; round < 20; ++round) {
    auto device = std::make_shared<ScriptedCameraDevice>();
    auto cam = std::make_unique<CameraControl>(&registry);
    ASSERT_EQ(cam->CameraInit(device), 0);
    std::atomic<int> frames{0};
    ASSERT_EQ(cam->CameraSetFrameCallback(&CountFrames, &frames), 0);
    ASSERT_EQ(cam->CameraPlay(), 0);
    device->PushFrame();
    device->SetPoolStatus(CAMERA_STATUS_DEVICE_LOST);

    std::atomic<bool> go{false};
    std::vector<std::thread> waiters;
    std::atomic<int> lostReports{0};
    for (int t = 0; t < 4; ++t) {
      waiters.emplace_back([&] {
        while (!go.load()) std::this_thread::yield();
        for (int i = 0; i < 5; ++i) {
          std::shared_ptr<CFrameBuffer> frame;
          const int status = cam->CameraGetRawFrame(&frame, 1000);
          if (status == CAMERA_STATUS_DEVICE_LOST) lostReports.fetch_add(1);
          if (frame) cam->CameraReleaseRawFrame(frame.get());
        }
      });
    }
    go = true;
    for (std::thread& t : waiters) t.join();
    EXPECT_EQ(cam->RegistrationCount(), 1);
    EXPECT_TRUE(cam->ReconnectRegistered());
    EXPECT_EQ(registry.RegisteredCount(), 1u);
    EXPECT_GT(lostReports.load(), 0);
    EXPECT_EQ(cam->CameraUninit(), 0);
    EXPECT_EQ(registry.RegisteredCount(), 0u);
    EXPECT_EQ(device->OpenCount(), 0);
    watchdog.Step();
  }
}

TEST_F(CameraControlConcurrency, UninitOfALostCameraDuringKeepAlivePasses) {
  Watchdog watchdog(60s);
  for (int loop = 0; loop < 200; ++loop) {
    SCOPED_TRACE(loop);
    auto device = std::make_shared<ScriptedCameraDevice>();
    auto cam = std::make_unique<CameraControl>(&registry);
    ASSERT_EQ(cam->CameraInit(device), 0);
    std::atomic<int> frames{0};
    if (loop % 2 == 0) {
      ASSERT_EQ(cam->CameraSetFrameCallback(&CountFrames, &frames), 0);
    }
    ASSERT_EQ(cam->CameraPlay(), 0);

    // The registry offers the device back; every third loop it can be reopened, so
    // reconnections race with the uninit too.
    const bool reconnectable = loop % 3 == 0;
    device->openResult = reconnectable ? 0 : -13;
    registry.SetLiveDevices({device});
    device->SetPoolStatus(CAMERA_STATUS_DEVICE_LOST);
    if (loop % 2 != 0) {
      std::shared_ptr<CFrameBuffer> frame;
      cam->CameraGetRawFrame(&frame, 1000);  // this host thread finds the loss
    }
    ASSERT_TRUE([&] {
      const auto deadline = std::chrono::steady_clock::now() + 20s;
      while (cam->RegistrationCount() == 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(100us);
      }
      return true;
    }());
    // Let some passes run (a few, or none) before the camera goes.
    const int passes = registry.Passes();
    const int wanted = loop % 4;
    const auto passesDeadline = std::chrono::steady_clock::now() + 20s;
    while (registry.Passes() < passes + wanted && cam->ReconnectRegistered() &&
           std::chrono::steady_clock::now() < passesDeadline) {
      std::this_thread::sleep_for(100us);
    }

    EXPECT_EQ(cam->CameraUninit(), 0);
    EXPECT_EQ(registry.RegisteredCount(), 0u);
    EXPECT_FALSE(cam->Attached());
    EXPECT_FALSE(cam->CallbackThreadRunning());
    cam.reset();
    EXPECT_EQ(device->OpenCount(), 0);
    registry.SetLiveDevices({});
    watchdog.Step();
  }
}

TEST_F(CameraControlConcurrency, SettersWhileTheWorkerReconnects) {
  Watchdog watchdog(60s);
  auto device = std::make_shared<ScriptedCameraDevice>();
  auto cam = std::make_unique<CameraControl>(&registry);
  ASSERT_EQ(cam->CameraInit(device), 0);
  // In the hardware trigger mode a stream open pushes the inputs as well as the outputs.
  ASSERT_EQ(cam->CameraSetTriggerMode(2), 0);
  registry.SetLiveDevices({device});

  std::atomic<bool> stop{false};
  std::thread host([&] {
    for (int32_t i = 0; !stop.load(); ++i) {
      cam->CameraSetStrobeDelay(0, i);
      cam->CameraSetStrobePulseWidth(0, 100 + i % 50);
      cam->CameraSetOutputIoPwm(1, 1000 + i % 10, i % 100);
      cam->CameraSetOutputIoLevel(3, i & 1);
      cam->CameraSetOutputIoMode(2, i % 3);
      cam->CameraSetTriggerInputMode(0, i % 5);
      cam->CameraSetTriggerDebounce(1, 10 + i % 7);
      cam->CameraSetInputIoMode(1, i & 1);
      cam->CameraSetAeWindow(i % 64, 8, 64, 32);
      cam->CameraSetWbWindow(8, i % 64, 32, 64);
      cam->CameraSetCrossLine(i % 9, i, i, static_cast<uint32_t>(i), 1);
      cam->CameraSetParameter(15, i % 300);
      cam->CameraSetAntiFlicker(static_cast<uint8_t>(i & 1));
      cam->CameraSetDeadPixelCorrection(static_cast<uint8_t>(i & 1));
    }
  });
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    device->SetPoolStatus(CAMERA_STATUS_DEVICE_LOST);
    std::shared_ptr<CFrameBuffer> frame;
    cam->CameraGetRawFrame(&frame, 1000);  // finds the loss
    ASSERT_TRUE(cam->ReconnectRegistered());
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (cam->ReconnectRegistered() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(200us);
    }
    ASSERT_FALSE(cam->ReconnectRegistered());
    ASSERT_TRUE(cam->Attached());
    watchdog.Step();
  }
  stop = true;
  host.join();
  EXPECT_EQ(cam->CameraUninit(), 0);
  EXPECT_EQ(device->OpenCount(), 0);
}

}  // namespace
