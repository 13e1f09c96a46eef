// The camera's callback thread and the host display frames of different sizes at
// the same time while the host rebinds the window and changes overlays: the
// display buffer and the presenter are only touched under the state lock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "camera/media_types.h"
#include "control/camera_control.h"
#include "platform/ddraw/headless_target.h"
#include "tests/control/control_test_support.h"
#include "tests/control/scripted_camera_device.h"

namespace {

TEST(CameraDisplayConcurrency, CallbackThreadAndHostDisplayTogether) {
  qzt::TempConfigHome home;
  qzt::TestKeepAliveRegistry registry;
  auto device = std::make_shared<qzt::ScriptedCameraDevice>();
  auto cam = std::make_unique<CameraControl>(&registry);
  ASSERT_EQ(cam->CameraInit(device), 0);
  qz::ddraw::HeadlessTarget target({0, 0, 120, 90});
  ASSERT_EQ(cam->CameraSetDisplayWindow(&target), 0);
  ASSERT_EQ(cam->CameraSetCrossLine(0, 10, 10, 0xFF, 1), 0);

  // Each display thread shows this many frames, and the settings thread runs a fifth as many
  // rounds.
  constexpr int kRounds = 150;
  // All three threads spin on this flag until it is set below, so their work overlaps from the
  // start.
  std::atomic<bool> go{false};
  // mDataBytes equals the buffer size exactly, so every frame passes the size check and reaches
  // the display path.
  auto show = [&](int w, int h, uint32_t type, int bpp) {
    std::vector<uint8_t> image(static_cast<size_t>(w) * h * bpp, 0x5A);
    FrameHead head{};
    head.mWidth = w;
    head.mHeight = h;
    head.mMediaType = type;
    head.mDataBytes = w * h * bpp;
    while (!go) std::this_thread::yield();
    for (int i = 0; i < kRounds; ++i) {
      EXPECT_EQ(cam->CameraDisplayFrame(image.data(), &head), 0);
      // Only the three-byte image is also drawn on; the mono thread exercises the display path
      // alone.
      if (bpp >= 3) {
        EXPECT_EQ(cam->CameraDrawOverlay(image.data(), &head), 0);
      }
    }
  };
  // The two threads alternate a 64 x 48 BGR8 frame with a 160 x 100 mono frame, so the display's
  // image size keeps changing between calls.
  std::thread callback(show, 64, 48, CAMERA_MEDIA_TYPE_BGR8, 3);
  std::thread host(show, 160, 100, CAMERA_MEDIA_TYPE_MONO8, 1);
  std::thread settings([&] {
    while (!go) std::this_thread::yield();
    for (int i = 0; i < kRounds / 5; ++i) {
      cam->CameraSetCrossLine(1, 5 + i, 7, 0xFF00, static_cast<uint8_t>(i & 1));
      cam->CameraSetDisplayKeepAspect((i & 1) != 0);
      if (i % 10 == 0) {
        EXPECT_EQ(cam->CameraSetDisplayWindow(&target), 0);
      }
      // The client rect grows every round while frames are being presented, so the presenter's
      // rectangles are recomputed under load.
      target.SetClientRect({0, 0, 100 + i, 80 + i});
    }
  });
  go = true;
  callback.join();
  host.join();
  settings.join();
  // At least one frame reached the target despite the concurrent rebinding.
  EXPECT_GT(target.Presents(), 0u);
  EXPECT_EQ(cam->CameraUninit(), 0);
}

}  // namespace
