// Streaming through the driver stand-in with the camera's own frame thread, pool
// workers taking completions and re-posting reads, control requests on the side, and
// cancel, close and unplug arriving while frames flow.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/iocp/completion_port.h"
#include "platform/usbdrv/usb_driver.h"
#include "sim/usb_bus.h"

namespace {

using namespace qz::usbdrv;
using qz::iocp::CompletionPort;
using qz::iocp::Overlapped;

// WaitFor polls its predicate every millisecond until this deadline and then returns false, so a
// hang shows up as a failed expectation and the test ends.
constexpr auto kGuard = std::chrono::seconds(20);  // only a guard against a hang

// A 300 us frame period gives about 3333 frames a second, so the 100 frames the first test waits
// for arrive within a fraction of a second.
class FastSensor : public qzsim::SensorModel {
 public:
  uint32_t FramePeriodUs(const qzsim::SensorRegisters&) const override { return 300; }
};

// Work finds the read to post again by comparing the completed Overlapped's address with each
// request's ov. Each Request must therefore keep its address, and requests_ is sized once in the
// constructor and never grows.
struct Request {
  Overlapped ov;
  std::vector<uint8_t> buffer;
};

// A small receiver: workers take completions, count them and post the read again
// while running, as the camera stack's frame receiver does.
class Receiver {
 public:
  // The two workers start at once and wait on the port with a 20 ms time-out. No read is posted
  // until Start.
  Receiver(UsbFile& pipe, std::shared_ptr<CompletionPort> port, size_t reads, uint32_t capacity)
      : pipe_(pipe), port_(std::move(port)), requests_(reads) {
    for (auto& r : requests_) r.buffer.resize(capacity);
    for (int i = 0; i < 2; ++i) workers_.emplace_back([this] { Work(); });
  }
  // The destructor does not cancel reads: each test calls Stop and waits for outstanding to reach
  // 0 first. The workers see stop_ within one 20 ms time-out.
  ~Receiver() {
    stop_ = true;
    for (auto& w : workers_) w.join();
  }
  // Posting under the mutex means a worker taking an early completion blocks before its decrement,
  // so outstanding is raised before it is lowered.
  void Start() {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = true;
    for (auto& r : requests_) PostLocked(r);
  }
  // Once running_ is cleared under the mutex, no worker posts again. CancelIo then completes the
  // pending reads, which Work counts as cancelled.
  void Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
    pipe_.CancelIo();
  }
  bool WaitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kGuard;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // This counts reads that were posted and are pending, less the completions taken. It drains to 0
  // only because failed and cancelled reads are not posted again.
  std::atomic<int> outstanding{0};
  std::atomic<int> frames{0};
  std::atomic<int> cancelled{0};
  std::atomic<int> failed{0};
  std::atomic<int> refused{0};  // reads the pipe would not take (after an unplug)
  std::atomic<int> wrongLength{0};
  // The tests set this after construction and before Start. Any completion whose byte count
  // differs from it raises wrongLength.
  uint32_t expectedBytes = 0;

 private:
  // The caller holds mutex_. A Read that returns true changes neither counter, and any error other
  // than ERROR_IO_PENDING counts as refused.
  void PostLocked(Request& r) {
    if (!pipe_.Read(r.buffer.data(), static_cast<uint32_t>(r.buffer.size()), &r.ov)) {
      if (LastError() == ERROR_IO_PENDING) {
        ++outstanding;
      } else {
        ++refused;
      }
    }
  }
  void Work() {
    while (!stop_) {
      uint32_t bytes = 0, error = 0;
      uintptr_t key = 0;
      Overlapped* ov = nullptr;
      // When Get times out it leaves ov null, and the loop then checks stop_ again.
      const bool ok = port_->Get(&bytes, &key, &ov, 20, &error);
      if (ov == nullptr) continue;  // time-out
      std::lock_guard<std::mutex> lock(mutex_);
      --outstanding;
      if (ok) {
        ++frames;
        if (bytes != expectedBytes) ++wrongLength;
      } else if (ov->Internal == STATUS_CANCELLED) {
        ++cancelled;
      } else {
        ++failed;
      }
      // Only a successful completion is posted again while running, so Stop and unplug let
      // outstanding fall to 0.
      if (running_ && ok) {
        for (auto& r : requests_) {
          if (&r.ov == ov) PostLocked(r);
        }
      }
    }
  }

  UsbFile& pipe_;
  std::shared_ptr<CompletionPort> port_;
  std::vector<Request> requests_;
  std::mutex mutex_;
  bool running_ = false;
  std::atomic<bool> stop_{false};
  std::vector<std::thread> workers_;
};

// Members are destroyed in reverse order: control and camera go first, then scope, then bus. The
// control handle therefore closes while the bus is still the installed backend.
struct Rig {
  Rig() {
    qzsim::SimUsbCameraConfig config;
    config.autoFrames = true;
    camera = bus.Attach(config);
    camera->Hardware().SetSensorModel(std::make_shared<FastSensor>());
    control = OpenFile(camera->InterfacePath().c_str(), false);
  }
  bool Vendor(uint8_t request, uint16_t value, uint16_t index, uint16_t length, uint8_t* reply) {
    UsbVendorRequestHeader h{kVendorDirectionIn, request, value, index, length, 0};
    return control->Control(IOCTL_USBCAM_VENDOR_REQUEST, &h, sizeof(h), reply, length, nullptr);
  }
  // The stream pipe is opened with the overlapped flag and given the frame size. The pipe is
  // returned whatever the setup call returns.
  std::unique_ptr<UsbFile> OpenPipe(uint32_t frameBytes) {
    auto pipe = OpenFile((camera->InterfacePath() + kStreamPipeSuffix).c_str(), true);
    UsbStreamSetup setup{frameBytes, kStreamTransferBytes, 0};
    if (pipe) pipe->Control(IOCTL_USBCAM_STREAM_SETUP, &setup, sizeof(setup), nullptr, 0, nullptr);
    return pipe;
  }
  qzsim::SimUsbBus bus;
  ScopedBackend scope{bus};
  std::shared_ptr<qzsim::SimUsbCamera> camera;
  std::unique_ptr<UsbFile> control;
};

TEST(UsbStreamConcurrency, FramesFlowWhileControlRequestsRunAndStopCancelsTheRest) {
  Rig rig;
  // 16 + 32 * 32 gives 1040 bytes per frame. Each of the four buffers below holds 1040 + 4096 =
  // 5136 bytes.
  const uint32_t frameBytes = 16 + 32 * 32;
  auto pipe = rig.OpenPipe(frameBytes);
  ASSERT_NE(pipe, nullptr);
  auto port = CompletionPort::Create();
  ASSERT_TRUE(port->Associate(*pipe, 1));
  {
    Receiver receiver(*pipe, port, 4, frameBytes + 4096);
    receiver.expectedBytes = frameBytes;
    uint8_t reply[3];
    ASSERT_TRUE(rig.Vendor(0xB7, 0, 0, 1, reply));
    receiver.Start();
    std::atomic<bool> controlStop{false};
    // The controller issues 0xD6 requests with a changing value and 0xD7 reads on the control
    // handle while frames stream. Their results are not checked; only frame lengths and failures
    // are.
    std::thread controller([&] {
      uint8_t r[3];
      for (uint16_t i = 0; !controlStop; ++i) {
        rig.Vendor(0xD6, i, 50, 1, r);
        rig.Vendor(0xD7, 0, 50, 3, r);
      }
    });
    EXPECT_TRUE(receiver.WaitFor([&] { return receiver.frames >= 100; }));
    controlStop = true;
    controller.join();
    // The controller is joined before Stop, so no control request overlaps the cancel.
    receiver.Stop();
    EXPECT_TRUE(receiver.WaitFor([&] { return receiver.outstanding == 0; }));
    EXPECT_EQ(receiver.wrongLength, 0);
    EXPECT_EQ(receiver.failed, 0);
    pipe.reset();  // close while the camera keeps producing (frames are dropped)
  }
  // The camera's count is checked after the receiver and pipe are gone.
  EXPECT_GT(rig.camera->DeliveredFrames(), 0u);
}

TEST(UsbStreamConcurrency, UnplugWhileStreamingFailsEveryPendingRead) {
  Rig rig;
  const uint32_t frameBytes = 16 + 64 * 16;
  auto pipe = rig.OpenPipe(frameBytes);
  ASSERT_NE(pipe, nullptr);
  auto port = CompletionPort::Create();
  ASSERT_TRUE(port->Associate(*pipe, 1));
  Receiver receiver(*pipe, port, 6, frameBytes + 4096);
  receiver.expectedBytes = frameBytes;
  uint8_t reply[1];
  ASSERT_TRUE(rig.Vendor(0xB7, 0, 0, 1, reply));
  receiver.Start();
  EXPECT_TRUE(receiver.WaitFor([&] { return receiver.frames >= 20; }));
  // The unplug runs on its own thread, concurrently with the workers taking completions.
  std::thread unplugger([&] { rig.bus.Unplug(rig.camera->Config().serial); });
  unplugger.join();
  EXPECT_TRUE(receiver.WaitFor([&] { return receiver.outstanding == 0; }));
  // Reads pending at the unplug fail; where every read had already completed (a slow
  // receiver still taking them from the port), the reads it posts again are refused.
  EXPECT_GT(receiver.failed + receiver.refused, 0);
  // After the unplug the control handle refuses vendor requests too.
  EXPECT_FALSE(rig.Vendor(0xB9, 0, 0, 1, reply));
  receiver.Stop();
}

TEST(UsbStreamConcurrency, SoftwareTriggerReleasesOneFrameEach) {
  Rig rig;
  const uint32_t frameBytes = 16 + 256;
  auto pipe = rig.OpenPipe(frameBytes);
  ASSERT_NE(pipe, nullptr);
  auto port = CompletionPort::Create();
  ASSERT_TRUE(port->Associate(*pipe, 1));
  uint8_t reply[1];
  ASSERT_TRUE(rig.Vendor(0xD6, (6 << 1) | 1, 16, 1, reply));  // trigger on, software source
  // Only two reads are posted, so each triggered frame must find one of them.
  ASSERT_TRUE(rig.Vendor(0xB7, 0, 0, 1, reply));
  Receiver receiver(*pipe, port, 2, frameBytes + 4096);
  receiver.expectedBytes = frameBytes;
  receiver.Start();
  // Each of these requests should release exactly one frame. The loop waits for frame i before
  // sending the next.
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(rig.Vendor(0xD6, 1, 128, 1, reply));
    EXPECT_TRUE(receiver.WaitFor([&] { return receiver.frames >= i; }));
  }
  EXPECT_EQ(rig.camera->DroppedFrames(), 0u);
  receiver.Stop();
  EXPECT_TRUE(receiver.WaitFor([&] { return receiver.outstanding == 0; }));
  // Exactly three frames confirms that nothing arrived without a trigger.
  EXPECT_EQ(receiver.frames, 3);
}

}  // namespace
