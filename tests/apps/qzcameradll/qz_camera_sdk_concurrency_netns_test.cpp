// A camera closed (6) while its grab thread is inside the frame calls: the close
// waits for the call in progress, every later call finds no camera, and each
// frame lent is released exactly once (by the thread or by the close).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "apps/qzcameradll/qz_camera_sdk.h"
#include "camera/frame_bucket.h"
#include "camera/status_codes.h"
#include "camera/wq_camera_mgr.h"
#include "control/camera_control.h"
#include "platform/net/adapter_allow_list.h"
#include "platform/usbdrv/usb_backend.h"
#include "sim/usb_bus.h"
#include "tests/control/control_test_support.h"
#include "tests/fixtures/wait_until.h"

namespace {

TEST(QzCameraSdkConcurrency, CloseWhileTheGrabThreadPullsFrames) {
  unsetenv(qz::net::kGigeAdaptersSetting);
  qzt::TempConfigHome home;
  qzsim::SimUsbBus bus;
  qz::usbdrv::ScopedBackend backend{bus};
  qzsim::SimUsbCameraConfig config;
  config.serial = "CLOSE1";
  config.model = 110;
  config.sensorType = 17;
  config.fpgaLoaded = true;
  config.autoFrames = true;
  bus.Attach(config);
  WQCameraMgr manager;
  QzCameraSdk sdk(&manager);

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    int handle = -1;
    ASSERT_EQ(sdk.DevInitBySn(&handle, "CLOSE1"), 0);
    ASSERT_EQ(sdk.Play(handle), 0);
    std::shared_ptr<CFrameBucket> pool = sdk.ControlOf(handle)->FramePool();
    std::atomic<int> frames{0};
    std::atomic<bool> closedSeen{false};
    std::thread grab([&] {
      while (!closedSeen.load()) {
        void* frame = nullptr;
        const int status = sdk.GetRawFrame(handle, &frame, 200);
        if (status == CAMERA_STATUS_BAD_ARGUMENT) {
          closedSeen = true;
          break;
        }
        if (status != 0) continue;
        FrameHead head{};
        sdk.GetFrameData(handle, frame, &head);
        frames.fetch_add(1);
        // After a close the frame was given back already: refused, not released twice.
        const int released = sdk.ReleaseRawFrame(handle, frame);
        EXPECT_TRUE(released == 0 || released == CAMERA_STATUS_BAD_ARGUMENT);
      }
    });
    EXPECT_TRUE(qzt::WaitUntil([&] { return frames.load() >= 3; })) << frames.load();
    EXPECT_EQ(sdk.DevUnInit(handle), 0);
    grab.join();
    EXPECT_TRUE(closedSeen.load());
    for (size_t i = 0; i < pool->SlotCount(); ++i) EXPECT_EQ(pool->Slot(i)->mReaderCount.load(), 0) << i;
  }
}

}  // namespace
