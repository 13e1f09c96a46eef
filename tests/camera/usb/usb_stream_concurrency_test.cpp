// The USB stream with its threads at work: completions on the pool workers, the
// simulated camera's frame thread, a reader thread, stream close with reads still
// queued, and the link poll on the timer thread.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "camera/timer_mng.h"
#include "platform/clock/clock.h"
#include "tests/camera/usb/recording_usb_camera.h"
#include "tests/camera/usb/usb_stream_rig.h"
#include "tests/fixtures/timer_passes.h"
#include "tests/fixtures/wait_until.h"

using qzt::UsbStreamRig;
using qzt::WaitUntil;
using namespace std::chrono_literals;

namespace {

// Reads frames until told to stop; counts what it got.
struct ReaderThread {
  explicit ReaderThread(FrameReader* reader)
      : thread([this, reader] {
          while (!stop.load()) {
            std::shared_ptr<CFrameBuffer> frame;
            const int status = reader->GetFrame(&frame, 1000);
            if (status == 0) {
              // Touch the pixels the way a consumer would.
              volatile uint8_t first = frame->Pixels()[0];
              (void)first;
              frames.fetch_add(1);
              reader->ReturnFrame(std::move(frame));
            } else if (status == -38) {
              lost.store(true);
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
          }
        }) {}
  ~ReaderThread() {
    stop = true;
    thread.join();
  }
  std::atomic<bool> stop{false};
  std::atomic<int> frames{0};
  std::atomic<bool> lost{false};
  std::thread thread;
};

TEST(UsbStreamConcurrency, CloseStreamWithReadsPendingFreesEverything) {
  UsbStreamRig rig(100);
  ASSERT_EQ(rig.cam->OpenDevice(nullptr), 0);
  ReaderThread reader(rig.reader);
  rig.sim->SetAutoFrames(true);
  for (int round = 0; round < 5; ++round) {
    SensorInitParams params{};
    params.mReadRequestCount = 1 + round * 2;
    ASSERT_EQ(rig.cam->OpenStream(rig.bucket->GetWriter(), &params), 0) << round;
    ASSERT_EQ(rig.cam->StartCapture(), 0);
    ASSERT_EQ(rig.cam->Img_Enable(), 0);
    const int before = reader.frames.load();
    ASSERT_TRUE(WaitUntil([&] { return reader.frames.load() >= before + 3; })) << round;
    ASSERT_GT(rig.cam->Receiver()->PendingCount(), 0u);
    // Close while frames arrive and reads are queued.
    EXPECT_EQ(rig.cam->CloseStream(), 0);
    EXPECT_EQ(rig.cam->Receiver(), nullptr);
    EXPECT_FALSE(rig.sim->PipeOpen());
    EXPECT_EQ(rig.cam->Sensor(), nullptr);
    rig.bucket->Reset();
  }
  rig.sim->SetAutoFrames(false);
  EXPECT_FALSE(reader.lost.load());
  EXPECT_EQ(rig.bucket->LostCount(), 0);
}

TEST(UsbStreamConcurrency, StopAndStartCaptureWhileFramesFlow) {
  UsbStreamRig rig(109, 4);
  ASSERT_EQ(rig.Start(3), 0);
  ReaderThread reader(rig.reader);
  rig.sim->SetAutoFrames(true);
  for (int round = 0; round < 10; ++round) {
    const int before = reader.frames.load();
    ASSERT_TRUE(WaitUntil([&] { return reader.frames.load() > before; })) << round;
    ASSERT_EQ(rig.cam->StopCapture(), 0);
    rig.cam->Receiver()->WaitIdle();
    ASSERT_EQ(rig.cam->StartCapture(), 0);
  }
  rig.sim->SetAutoFrames(false);
  EXPECT_EQ(rig.bucket->LostCount(), 0);  // cancelled reads are not lost frames
  EXPECT_EQ(rig.bucket->Status(), 0);
}

TEST(UsbStreamConcurrency, UnplugWithAReaderWaiting) {
  UsbStreamRig rig(100);
  ASSERT_EQ(rig.Start(), 0);
  ReaderThread reader(rig.reader);
  rig.sim->SetAutoFrames(true);
  ASSERT_TRUE(WaitUntil([&] { return reader.frames.load() >= 2; }));
  rig.sim->Unplug();
  ASSERT_TRUE(WaitUntil([&] { return reader.lost.load(); }));
  EXPECT_EQ(rig.cam->CloseStream(), 0);
  EXPECT_EQ(rig.cam->CloseDevice(), 0);
}

// Calls of the disconnect callback; every one must come with the arguments 0, 0.
std::atomic<int> gDisconnectCalls{0};
std::atomic<int> gDisconnectCallsWithOtherArguments{0};
std::atomic<void*> gDisconnectUser{nullptr};
void OnDisconnect(int a, int b, void* user) {
  if (a != 0 || b != 0) gDisconnectCallsWithOtherArguments.fetch_add(1);
  gDisconnectUser = user;
  gDisconnectCalls.fetch_add(1);
}

void ResetDisconnects() {
  gDisconnectCalls = 0;
  gDisconnectCallsWithOtherArguments = 0;
  gDisconnectUser = nullptr;
}

// The poll runs on the process-wide timer service, on the test's clock: each check
// that no call came waits for a whole pass of the service after the clock moved.
TEST(UsbStreamConcurrency, LinkPollCallsTheDisconnectCallbackAfterUnplug) {
  qz::ManualClock clock;
  qz::ScopedClock scoped(clock);
  UsbStreamRig rig(100);
  ASSERT_EQ(rig.Start(), 0);
  qzt::TimerPasses passes(GetTimerMng());
  ResetDisconnects();
  int marker = 0;
  ASSERT_EQ(rig.cam->SetDisconnectCallback(&OnDisconnect, &marker), 0);
  EXPECT_TRUE(rig.cam->LinkPollArmed());
  clock.Advance(600ms);
  ASSERT_TRUE(passes.WaitForWholePass());
  EXPECT_EQ(gDisconnectCalls.load(), 0);  // a present camera answers the poll
  rig.sim->Unplug();
  clock.Advance(600ms);
  ASSERT_TRUE(WaitUntil([] { return gDisconnectCalls.load() > 0; }));
  EXPECT_EQ(gDisconnectUser.load(), &marker);
  // A null callback removes the poll; the callback is not called any more.
  ASSERT_EQ(rig.cam->SetDisconnectCallback(nullptr, nullptr), 0);
  EXPECT_FALSE(rig.cam->LinkPollArmed());
  const int calls = gDisconnectCalls.load();
  clock.Advance(1200ms);
  ASSERT_TRUE(passes.WaitForWholePass());
  EXPECT_EQ(gDisconnectCalls.load(), calls);
  EXPECT_EQ(gDisconnectCallsWithOtherArguments.load(), 0);
}

TEST(UsbStreamConcurrency, LinkPollRunsEveryHalfSecondOfTheClock) {
  qz::ManualClock clock;
  qz::ScopedClock scoped(clock);
  qzt::RecordingUsbCamera cam(100);
  cam.FailAlways(qz::usb::kReqDeviceType);  // the camera is gone
  qzt::TimerPasses passes(GetTimerMng());
  ResetDisconnects();
  ASSERT_EQ(cam.SetDisconnectCallback(&OnDisconnect, nullptr), 0);
  clock.Advance(490ms);
  ASSERT_TRUE(passes.WaitForWholePass());
  EXPECT_EQ(gDisconnectCalls.load(), 0);
  clock.Advance(20ms);
  ASSERT_TRUE(WaitUntil([] { return gDisconnectCalls.load() == 1; }));
  // Set again while armed: still one poll.
  ASSERT_EQ(cam.SetDisconnectCallback(&OnDisconnect, nullptr), 0);
  clock.Advance(510ms);
  ASSERT_TRUE(WaitUntil([] { return gDisconnectCalls.load() == 2; }));
  ASSERT_TRUE(passes.WaitForWholePass());
  EXPECT_EQ(gDisconnectCalls.load(), 2);
  EXPECT_EQ(gDisconnectCallsWithOtherArguments.load(), 0);
  // Destroying the camera with the poll armed removes it (sanitizers watch).
}

TEST(UsbStreamConcurrency, PollWhileTheCameraIsBusy) {
  qzt::RecordingUsbCamera cam(111);
  ResetDisconnects();
  ASSERT_EQ(cam.SetDisconnectCallback(&OnDisconnect, nullptr), 0);
  ASSERT_EQ(cam.SetCoolerEnable(true), 0);
  std::thread user([&] {
    for (int i = 0; i < 2000; ++i) cam.WriteFpgaReg(static_cast<uint16_t>(i & 63), 1);
  });
  for (int i = 0; i < 20; ++i) cam.PollLink();
  user.join();
  EXPECT_EQ(gDisconnectCalls.load(), 0);
  ASSERT_EQ(cam.SetCoolerEnable(false), 0);
}

}  // namespace
