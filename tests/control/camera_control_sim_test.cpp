// CameraControl end to end on a simulated IMX178 USB camera with its real sensor
// driver, on an injectable clock: streaming, unplug and replug with the keep-alive
// registry bringing the camera back, the software-trigger emulation on a device
// without its own software trigger, the snapshot's resolution switch, and the picture
// itself: a smooth raw frame gives a smooth picture, grey after one-shot white balance.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "camera/frame_bucket.h"
#include "camera/io_pool.h"
#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "camera/usb/win_usb_camera.h"
#include "control/camera_control.h"
#include "platform/debugout/debug_trace.h"
#include "platform/debugout/debug_out.h"
#include "platform/usbdrv/usb_driver.h"
#include "sim/usb_bus.h"
#include "tests/control/control_test_support.h"
#include "tests/control/stepping_clock.h"
#include "tests/fixtures/camera_control_internals.h"
#include "tests/fixtures/wait_until.h"

namespace {

using namespace std::chrono_literals;

// The USB camera with the software trigger of its sensor taken away.
class NoSoftTriggerCamera : public CWinUsbCamera {
 public:
  using CWinUsbCamera::CWinUsbCamera;
  int SetTriggerMode(int mode) override {
    if (mode == 1) return CAMERA_STATUS_UNSUPPORTED;
    return CWinUsbCamera::SetTriggerMode(mode);
  }
};

// A ticker moves the test clock along with real time, a millisecond per millisecond,
// so that frame waits end; sleeps on the clock (the registry's one-second passes, the
// lost camera's polls) are quick.
using Ticker = qzt::ClockTicker<qzt::SteppingClock>;
using qzt::WaitUntil;

struct SimRig {
  explicit SimRig(bool noSoftTrigger = false, bool frameWaitingAtStart = false) : scoped(bus) {
    qzsim::SimUsbCameraConfig config;
    config.model = 110;
    config.sensorType = 17;  // IMX178
    config.serial = "CTL110";
    config.fpgaLoaded = true;
    config.autoFrames = true;
    config.frameWaitingAtStart = frameWaitingAtStart;
    sim = bus.Attach(config);
    const std::string path = sim->InterfacePath();
    if (noSoftTrigger) {
      device = std::make_shared<NoSoftTriggerCamera>(path.c_str(), "QZ USB3.0 Camera", "1.0.0.0", &pool);
    } else {
      device = std::make_shared<CWinUsbCamera>(path.c_str(), "QZ USB3.0 Camera", "1.0.0.0", &pool);
    }
    registry.SetLiveDevices({device});
    cam = std::make_unique<CameraControl>(&registry);
  }
  ~SimRig() {
    cam.reset();
    registry.JoinWorkers();
  }

  // Takes the next frame, giving back any that fail `wanted`.
  int NextFrame(std::shared_ptr<CFrameBuffer>* frame) {
    int status = CAMERA_STATUS_TIMEOUT;
    WaitUntil([&] { return (status = cam->CameraGetRawFrame(frame, 1000)) == 0; });
    return status;
  }

  qzt::TempConfigHome home;
  qzt::SteppingClock clock;
  qz::ScopedClock scopedClock{clock};
  Ticker ticker{clock, 1ms};
  qzsim::SimUsbBus bus;
  qz::usbdrv::ScopedBackend scoped;
  CIOPoolMgr pool;
  std::shared_ptr<qzsim::SimUsbCamera> sim;
  qzt::TestKeepAliveRegistry registry;
  std::shared_ptr<CWQDevice> device;
  std::unique_ptr<CameraControl> cam;
};

size_t CountLines(const qz::debugout::CapturingSink& sink, const std::string& prefix) {
  size_t n = 0;
  for (const std::string& line : sink.Lines()) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

TEST(CameraControlSim, StreamsLosesTheDeviceAndGetsItBack) {
  SimRig rig;
  ASSERT_EQ(rig.cam->CameraInit(rig.device), 0);
  ASSERT_EQ(rig.cam->CameraPlay(), 0);
  const ResolutionEntry resolution = rig.cam->CurrentResolution();
  ASSERT_GT(resolution.mWidth, 0);

  std::shared_ptr<CFrameBuffer> frame;
  ASSERT_EQ(rig.NextFrame(&frame), 0);
  FrameHead head{};
  ASSERT_NE(rig.cam->CameraGetFrameData(frame.get(), &head), nullptr);
  EXPECT_EQ(head.mWidth, resolution.mWidth);
  EXPECT_EQ(head.mHeight, resolution.mHeight);
  EXPECT_EQ(rig.cam->CameraReleaseRawFrame(frame.get()), 0);

  // A new exposure, so the reconnect has something to push back.
  {
    std::lock_guard<CameraStateLock> lock(CameraControlInternals::StateLock(*rig.cam));
    ASSERT_EQ(rig.cam->SetExposureTime(5000.0), 0);
  }

  qz::debugout::CapturingSink sink;
  DebugTraceEnabled = 1;
  rig.sim->Unplug();
  ASSERT_TRUE(WaitUntil([&] { return rig.cam->FramePool()->Status() == CAMERA_STATUS_DEVICE_LOST; }));
  EXPECT_EQ(rig.cam->CameraGetRawFrame(&frame, 1000), -12);  // finds the loss
  EXPECT_TRUE(rig.cam->ReconnectRegistered());
  EXPECT_FALSE(rig.cam->Attached());
  EXPECT_EQ(rig.cam->CameraGetRawFrame(&frame, 1000), -38);
  EXPECT_EQ(rig.cam->CameraGetRawFrame(&frame, 1000), -38);
  // The exposure the device held when its stream closed is kept.
  const double kept = CameraControlInternals::Parameters(*rig.cam).mImage.mExposureTime;
  EXPECT_NEAR(kept, 5000.0, 50.0);

  // The registry offers the device while it is away: it cannot be opened yet.
  const int passes = rig.registry.Passes();
  ASSERT_TRUE(WaitUntil([&] { return rig.registry.Passes() >= passes + 2; }));
  EXPECT_TRUE(rig.cam->ReconnectRegistered());

  rig.sim->Replug();
  // The camera clears its mark before it leaves the registry: wait for both.
  ASSERT_TRUE(WaitUntil([&] { return !rig.cam->ReconnectRegistered() && rig.registry.RegisteredCount() == 0; }));
  DebugTraceEnabled = 0;
  EXPECT_TRUE(rig.cam->Attached());
  EXPECT_EQ(rig.registry.RegisteredCount(), 0u);
  EXPECT_EQ(rig.cam->RegistrationCount(), 1);
  EXPECT_EQ(CountLines(sink, "KLive_RegisterDev:"), 1u);
  EXPECT_EQ(CountLines(sink, "NO KLive_UnregisterDev:"), 1u);

  // Frames again, at the same geometry and the exposure pushed back.
  ASSERT_EQ(rig.NextFrame(&frame), 0);
  ASSERT_NE(rig.cam->CameraGetFrameData(frame.get(), &head), nullptr);
  EXPECT_EQ(head.mWidth, resolution.mWidth);
  EXPECT_NEAR(head.mExposureTimeUs, kept, head.mLineTimeUs + 1.0);
  EXPECT_EQ(rig.cam->CameraReleaseRawFrame(frame.get()), 0);
  EXPECT_EQ(rig.cam->CameraUninit(), 0);
  EXPECT_FALSE(rig.sim->ControlOpen());
}

// A camera that sends a frame the moment the host starts reading: the first frame
// through the camera control shows the scene, not the black standby picture.
TEST(CameraControlSim, FirstFrameAfterPlayIsNotTheStandbyImage) {
  SimRig rig(false, true);
  ASSERT_EQ(rig.cam->CameraInit(rig.device), 0);
  ASSERT_EQ(rig.cam->CameraPlay(), 0);
  std::shared_ptr<CFrameBuffer> frame;
  ASSERT_EQ(rig.NextFrame(&frame), 0);
  FrameHead head{};
  const uint8_t* pixels = rig.cam->CameraGetFrameData(frame.get(), &head);
  ASSERT_NE(pixels, nullptr);
  ASSERT_GT(head.mDataBytes, 0);
  const bool allBlack =
      std::all_of(pixels, pixels + head.mDataBytes, [](uint8_t b) { return b == 0; });
  EXPECT_FALSE(allBlack) << "frame " << frame->mFrameNumber;
  EXPECT_EQ(rig.cam->CameraReleaseRawFrame(frame.get()), 0);
  EXPECT_EQ(rig.cam->CameraUninit(), 0);
}

TEST(CameraControlSim, SoftwareTriggerEmulation) {
  SimRig rig(/*noSoftTrigger=*/true);
  ASSERT_EQ(rig.cam->CameraInit(rig.device), 0);
  {
    std::lock_guard<CameraStateLock> lock(CameraControlInternals::StateLock(*rig.cam));
    CameraControlInternals::Parameters(*rig.cam).mImage.mTriggerMode = 1;
    rig.cam->CloseStreamAndSave();
    ASSERT_EQ(rig.cam->ReopenStream(true), 0);
  }
  ASSERT_EQ(rig.cam->SoftTriggerEmulation(), 1);
  ASSERT_EQ(rig.cam->CameraPlay(), 0);
  // Nothing is triggered: the device stream stays off.
  EXPECT_FALSE(rig.sim->Streaming());

  ASSERT_EQ(rig.cam->CameraSoftTrigger(), 0);
  ASSERT_EQ(rig.cam->CameraSoftTrigger(), 0);
  EXPECT_TRUE(rig.sim->Streaming());
  std::shared_ptr<CFrameBuffer> first, second, third;
  ASSERT_EQ(rig.NextFrame(&first), 0);
  ASSERT_EQ(rig.NextFrame(&second), 0);
  int status = 0;
  WaitUntil([&] { return (status = rig.cam->CameraGetRawFrame(&third, 1000)) != CAMERA_STATUS_TIMEOUT; });
  EXPECT_EQ(status, -50);
  EXPECT_EQ(third, nullptr);
  EXPECT_EQ(rig.cam->CameraReleaseRawFrame(first.get()), 0);
  EXPECT_FALSE(rig.sim->Streaming());
  EXPECT_EQ(rig.cam->CameraReleaseRawFrame(second.get()), 0);
}

TEST(CameraControlSim, SnapshotAtAnotherResolution) {
  SimRig rig;
  ASSERT_EQ(rig.cam->CameraInit(rig.device), 0);
  const ResolutionEntry preview = rig.cam->CurrentResolution();
  const ResolutionEntry* other = nullptr;
  for (const ResolutionEntry& e : rig.cam->Capability().mResolutions) {
    ResolutionEntry allowed{};
    if ((e.mWidth != preview.mWidth || e.mHeight != preview.mHeight) &&
        rig.cam->GetResolutionEntry(e.mIndex, &allowed) == 0) {
      other = &e;
      break;
    }
  }
  ASSERT_NE(other, nullptr) << "the simulated camera offers a single resolution";
  CameraControlInternals::Parameters(*rig.cam).mSnapshotResolution = *other;
  ASSERT_EQ(rig.cam->CameraPlay(), 0);

  std::shared_ptr<CFrameBuffer> frame;
  FrameHead head{};
  uint8_t* pixels = nullptr;
  ASSERT_EQ(rig.cam->CameraSnapToBuffer(&frame, &head, &pixels), 0);
  EXPECT_EQ(head.mWidth, other->mWidth);
  EXPECT_EQ(head.mHeight, other->mHeight);
  EXPECT_EQ(pixels, frame->Data() + frame->mDataOffset);
  EXPECT_EQ(rig.cam->CurrentResolution().mIndex, preview.mIndex);
  EXPECT_EQ(rig.cam->CameraReleaseRawFrame(frame.get()), 0);

  // Back at the preview geometry.
  ASSERT_EQ(rig.NextFrame(&frame), 0);
  ASSERT_NE(rig.cam->CameraGetFrameData(frame.get(), &head), nullptr);
  EXPECT_EQ(head.mWidth, preview.mWidth);
  EXPECT_EQ(rig.cam->CameraReleaseRawFrame(frame.get()), 0);
}

// Share of inner pixels where a channel's second difference along the row is large:
// near 0 for a smooth picture (only the scene's own edges), near 1 for a pattern with
// the pixel period.
double PixelPeriodShare(const uint8_t* p, int w, int h, int bpp, int channels) {
  size_t rough = 0, all = 0;
  for (int y = 4; y < h - 4; y += 3) {
    for (int x = 4; x < w - 4; ++x) {
      bool big = false;
      for (int c = 0; c < channels; ++c) {
        auto at = [&](int xx) { return static_cast<int>(p[(static_cast<size_t>(y) * w + xx) * bpp + c]); };
        big = big || std::abs(at(x - 1) + at(x + 1) - 2 * at(x)) > 24;
      }
      rough += big ? 1 : 0;
      ++all;
    }
  }
  return all ? static_cast<double>(rough) / static_cast<double>(all) : 1.0;
}

TEST(CameraControlSim, SmoothRawGivesASmoothPictureAndOneShotWhiteBalanceMakesItGrey) {
  SimRig rig;
  ASSERT_EQ(rig.cam->CameraInit(rig.device), 0);
  ASSERT_EQ(rig.cam->CameraPlay(), 0);

  // The premise: the simulated sensor's raw frame is smooth behind each colour filter
  // (its red and blue sites answer less than its green ones, so the comparison is of
  // same-colour samples two apart: pairs of samples taken as two-channel pixels).
  std::shared_ptr<CFrameBuffer> frame;
  ASSERT_EQ(rig.NextFrame(&frame), 0);
  FrameHead rawHead{};
  const uint8_t* raw = rig.cam->CameraGetFrameData(frame.get(), &rawHead);
  ASSERT_NE(raw, nullptr);
  ASSERT_EQ(MediaTypeBitsPerPixel(rawHead.mMediaType), 8u);
  EXPECT_LT(PixelPeriodShare(raw, rawHead.mWidth / 2, rawHead.mHeight, 2, 2), 0.05);
  EXPECT_EQ(rig.cam->CameraReleaseRawFrame(frame.get()), 0);

  // The processed picture, with the camera's default settings and gains.
  FrameHead head{};
  const uint8_t* picture = rig.cam->CameraGetImage(&head);
  ASSERT_NE(picture, nullptr);
  const int bpp = static_cast<int>(MediaTypeBitsPerPixel(head.mMediaType) / 8);
  ASSERT_GE(bpp, 3);
  EXPECT_LT(PixelPeriodShare(picture, head.mWidth, head.mHeight, bpp, 3), 0.05) << "a pattern with the pixel period";

  // One-shot white balance on the grey scene: grey out, and still smooth.
  ASSERT_EQ(rig.cam->CameraOneShotWb(), 0);
  for (int i = 0; i < 3; ++i) picture = rig.cam->CameraGetImage(&head);
  ASSERT_NE(picture, nullptr);
  EXPECT_LT(PixelPeriodShare(picture, head.mWidth, head.mHeight, bpp, 3), 0.05);
  double sum[3] = {};
  const size_t pixels = static_cast<size_t>(head.mWidth) * head.mHeight;
  for (size_t i = 0; i < pixels; ++i) {
    for (int c = 0; c < 3; ++c) sum[c] += picture[i * bpp + c];
  }
  const double m0 = sum[0] / pixels, m1 = sum[1] / pixels, m2 = sum[2] / pixels;
  EXPECT_NEAR(m0, m1, 4.0) << "means " << m0 << " " << m1 << " " << m2;
  EXPECT_NEAR(m2, m1, 4.0) << "means " << m0 << " " << m1 << " " << m2;
  EXPECT_EQ(rig.cam->CameraUninit(), 0);
}

}  // namespace
