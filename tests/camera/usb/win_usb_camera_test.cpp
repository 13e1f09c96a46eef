// The USB camera transport on a simulated camera: counted open and close, driver
// queries, the vendor-request primitive, stream set-up and frames end to end.
#include <cstring>
#include <map>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "camera/usb/usb_transport_records.h"
#include "platform/clock/clock.h"
#include "platform/usbdrv/usb_driver.h"
#include "tests/camera/usb/usb_stream_rig.h"
#include "tests/fixtures/wait_until.h"

using qzt::UsbStreamRig;
using testing::ElementsAre;

namespace {

std::vector<std::string> VendorLines(qzsim::SimUsbCamera& sim) { return sim.VendorTranscript(); }

// ---- device open and close ----

TEST(WinUsbCamera, OpenIsCountedAndReadsTheCamera) {
  UsbStreamRig rig(100);
  ASSERT_EQ(rig.cam->OpenDevice(nullptr), 0);
  EXPECT_TRUE(rig.sim->ControlOpen());
  EXPECT_EQ(rig.cam->GetModelCode(), 100);
  char serial[32];
  ASSERT_EQ(rig.cam->GetSerialNumber(serial), 0);
  EXPECT_STREQ(serial, "SIM100");
  EXPECT_EQ(rig.cam->MatchSerialNumber("SIM100"), 1);
  EXPECT_GT(rig.cam->UserDataSize(), 0u);

  // A second open does not touch the driver.
  const size_t calls = rig.sim->Transcript().size();
  EXPECT_EQ(rig.cam->OpenDevice(nullptr), 0);
  EXPECT_EQ(rig.sim->Transcript().size(), calls);
  EXPECT_EQ(rig.cam->OpenCount(), 2);

  EXPECT_EQ(rig.cam->CloseDevice(), 0);
  EXPECT_TRUE(rig.sim->ControlOpen());
  EXPECT_EQ(rig.cam->CloseDevice(), 0);
  EXPECT_FALSE(rig.sim->ControlOpen());
  // Closes without an open are ignored; the next open works normally.
  EXPECT_EQ(rig.cam->CloseDevice(), 0);
  EXPECT_EQ(rig.cam->CloseDevice(), 0);
  EXPECT_EQ(rig.cam->OpenCount(), 0);
  EXPECT_EQ(rig.cam->OpenDevice(nullptr), 0);
  EXPECT_TRUE(rig.sim->ControlOpen());
  EXPECT_EQ(rig.cam->OpenCount(), 1);
}

TEST(WinUsbCamera, OpenFailures) {
  UsbStreamRig rig(100);
  CWinUsbCamera missing("no-such-device", "x", "1", &rig.pool);
  EXPECT_EQ(missing.OpenDevice(nullptr), -52);
  EXPECT_EQ(missing.OpenCount(), 0);

  // Another client holds the camera: exclusive open fails.
  auto other = qz::usbdrv::OpenFile(rig.sim->InterfacePath().c_str(), false);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(rig.cam->OpenDevice(nullptr), -52);
  EXPECT_EQ(rig.cam->OpenCount(), 0);
  other.reset();

  // The camera stops answering while its memory is read: the handle is given back.
  rig.sim->FailNextRequests(1000);
  EXPECT_NE(rig.cam->OpenDevice(nullptr), 0);
  EXPECT_EQ(rig.cam->OpenCount(), 0);
  EXPECT_FALSE(rig.sim->ControlOpen());
}

TEST(WinUsbCamera, DriverAndDeviceInfo) {
  for (DeviceModelCode model : {100, 9}) {
    UsbStreamRig rig(model);
    DriverInfo driver;
    EXPECT_EQ(rig.cam->GetDriverInfo(&driver), -56);  // not open
    EXPECT_EQ(rig.cam->GetDriverInfo(nullptr), -6);
    ASSERT_EQ(rig.cam->OpenDevice(nullptr), 0);
    ASSERT_EQ(rig.cam->GetDriverInfo(&driver), 0);
    // "Opened" is another client (process) holding the camera, never this handle.
    EXPECT_EQ(driver.mOpened, 0);
    EXPECT_FALSE(rig.cam->IsOpened());
    rig.sim->SetHeldByOtherProcess(true);
    ASSERT_EQ(rig.cam->GetDriverInfo(&driver), 0);
    EXPECT_EQ(driver.mOpened, 1);
    EXPECT_TRUE(rig.cam->IsOpened());
    rig.sim->SetHeldByOtherProcess(false);
    DeviceInfo info;
    DeviceVersionInfo version;
    ASSERT_EQ(rig.cam->GetDeviceInfo(&info, &version), 0);
    EXPECT_STREQ(info.mSerialNumber, ("SIM" + std::to_string(model)).c_str());
    EXPECT_STREQ(info.mInterfaceText, model == 100 ? "USB3.0" : "USB2.0");
    EXPECT_EQ(version.mInterfaceKind, 2);
    EXPECT_EQ(version.mFirmwareVersion[0], 'v');
  }
}

TEST(WinUsbCamera, ResetsNeedTheirHandles) {
  UsbStreamRig rig(100);
  EXPECT_EQ(rig.cam->ResetSystemDevice(), -56);
  EXPECT_EQ(rig.cam->ResetPIPE(), -56);
  ASSERT_EQ(rig.cam->OpenDevice(nullptr), 0);
  EXPECT_EQ(rig.cam->ResetSystemDevice(), 0);
  EXPECT_EQ(rig.cam->ResetPIPE(), -56);
  EXPECT_EQ(rig.cam->ResetDevice(), 0);
  EXPECT_EQ(VendorLines(*rig.sim).back().substr(0, 18), "VR OUT 0xA0 wValue");
}

// ---- the vendor-request primitive ----

// Sits between the driver stand-in and the simulated bus: records the input of
// each vendor request and can cut the next reply short.
class TappedBackend : public qz::usbdrv::UsbBackend {
 public:
  explicit TappedBackend(qz::usbdrv::UsbBackend& inner) : inner_(inner) {}
  std::vector<std::vector<uint8_t>> inputs;
  int shortenNext = -1;  // bRequest whose next reply loses its last byte

  class Endpoint : public qz::usbdrv::BackendEndpoint {
   public:
    Endpoint(TappedBackend* t, std::unique_ptr<qz::usbdrv::BackendEndpoint> inner)
        : t_(t), inner_(std::move(inner)) {}
    uint32_t Control(uint32_t code, const uint8_t* in, uint32_t inLength, uint8_t* out,
                     uint32_t outLength, uint32_t* returned) override {
      uint32_t result = inner_->Control(code, in, inLength, out, outLength, returned);
      if (code == qz::usbdrv::IOCTL_USBCAM_VENDOR_REQUEST && inLength >= 2) {
        t_->inputs.emplace_back(in, in + inLength);
        if (t_->shortenNext == in[1] && *returned > 0) {
          --*returned;
          t_->shortenNext = -1;
        }
      }
      return result;
    }
    uint32_t CanRead() override { return inner_->CanRead(); }
    void ReadQueued() override { inner_->ReadQueued(); }

   private:
    TappedBackend* t_;
    std::unique_ptr<qz::usbdrv::BackendEndpoint> inner_;
  };
  bool Enumerate(std::vector<qz::usbdrv::DeviceInterface>* out) override { return inner_.Enumerate(out); }
  uint32_t Open(const std::string& path, bool pipe, qz::usbdrv::PipeReadQueue* reads,
                std::unique_ptr<qz::usbdrv::BackendEndpoint>* endpoint) override {
    std::unique_ptr<qz::usbdrv::BackendEndpoint> inner;
    const uint32_t result = inner_.Open(path, pipe, reads, &inner);
    if (result == qz::usbdrv::ERROR_SUCCESS) *endpoint = std::make_unique<Endpoint>(this, std::move(inner));
    return result;
  }

 private:
  qz::usbdrv::UsbBackend& inner_;
};

TEST(WinUsbCamera, VendorRequestPrimitive) {
  UsbStreamRig rig(100);
  TappedBackend tap(rig.bus);
  qz::usbdrv::ScopedBackend scoped(tap);
  uint32_t value = 0;
  EXPECT_EQ(rig.cam->ReadFpgaReg(19, &value), -13);  // no control handle: nothing sent
  EXPECT_TRUE(tap.inputs.empty());
  ASSERT_EQ(rig.cam->OpenDevice(nullptr), 0);

  // IN request: header only, even when OUT data is given.
  tap.inputs.clear();
  const uint8_t data[3] = {1, 2, 3};
  uint8_t reply[3] = {};
  ASSERT_EQ(rig.cam->VendorRequest(0xD7, 0, 19, 3, reply, 3, data), 0);
  ASSERT_EQ(tap.inputs.size(), 1u);
  EXPECT_THAT(tap.inputs[0], ElementsAre(0, 0xD7, 0, 0, 19, 0, 3, 0, 0, 0));
  EXPECT_EQ(reply[2], 8);

  // OUT request larger than the first scratch buffer: header plus all the data.
  std::vector<uint8_t> big(3000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(rig.cam->WriteEeprom(0x100, big.data(), static_cast<uint32_t>(big.size())), 0);
  ASSERT_EQ(tap.inputs.size(), 2u);
  ASSERT_EQ(tap.inputs[1].size(), 3010u);
  EXPECT_EQ(tap.inputs[1][0], 1);
  EXPECT_EQ(tap.inputs[1][8], 3000 & 0xFF);
  EXPECT_EQ(tap.inputs[1][9], 3000 >> 8);
  EXPECT_EQ(std::memcmp(tap.inputs[1].data() + 10, big.data(), big.size()), 0);
  std::vector<uint8_t> back(3000);
  ASSERT_EQ(rig.cam->ReadEeprom(0x100, back.data(), 3000), 0);
  EXPECT_EQ(back, big);

  // A reply shorter than asked is a failure, not stale bytes.
  tap.shortenNext = 0xB6;
  uint16_t version = 0x5555;
  EXPECT_EQ(rig.cam->GetFirmwareVersion(&version), -13);
  EXPECT_EQ(version, 0x5555);
  tap.shortenNext = 0xBD;
  EXPECT_EQ(rig.cam->ReadFlash(0, 64, back.data()), -13);
  EXPECT_EQ(rig.cam->GetFirmwareVersion(&version), 0);

  // A request the camera refuses.
  rig.sim->FailNextRequests(1, 0xD6);
  EXPECT_EQ(rig.cam->WriteFpgaReg(3, 4), -13);
  rig.sim->WrongStatusNext(1, 0xD6);
  EXPECT_EQ(rig.cam->WriteFpgaReg(3, 4), -13);
  EXPECT_EQ(rig.cam->WriteFpgaReg(3, 4), 0);
}

// ---- streams ----

TEST(WinUsbCamera, StreamSetupWords) {
  struct Case {
    DeviceModelCode model;
    uint32_t frameBytes;
    uint32_t alignment;
  };
  // 1280 x 960 Mono8: 1,228,800 image bytes.
  for (const Case& c : {Case{109, 1228800, 4096}, Case{100, 1228816, 0}}) {
    UsbStreamRig rig(c.model);
    rig.cam->shape = {1280, 960, 1280 * 960, 0x01080000};
    ASSERT_EQ(rig.Start(), 0);
    ASSERT_TRUE(rig.sim->StreamConfigured());
    const qz::usbdrv::UsbStreamSetup setup = rig.sim->StreamSetup();
    EXPECT_EQ(setup.frameBytes, c.frameBytes) << c.model;
    EXPECT_EQ(setup.transferBytes, 0x7FC00u);
    EXPECT_EQ(setup.alignment, c.alignment) << c.model;
  }
}

TEST(WinUsbCamera, HeaderModelDeliversTheCameraNumbersAndStamps) {
  UsbStreamRig rig(100);
  ASSERT_EQ(rig.Start(), 0);
  ASSERT_TRUE(rig.sim->WaitForPendingReads(6, std::chrono::seconds(10)));
  for (uint32_t n = 0; n < 3; ++n) {
    ASSERT_EQ(rig.sim->EmitFrame(), qzsim::FrameResult::kDelivered);
    std::shared_ptr<CFrameBuffer> frame;
    ASSERT_EQ(rig.reader->GetFrame(&frame, 1000), 0);
    EXPECT_EQ(frame->mFrameNumber, n);
    EXPECT_EQ(frame->mDataOffset, 16u);
    EXPECT_EQ(frame->mFrameHead.mWidth, 64);
    EXPECT_EQ(frame->mFrameHead.mDataBytes, 64 * 48);
    EXPECT_EQ(frame->mReceivedSize, 64u * 48 + 16);
    uint64_t stamp = 0;
    uint32_t number = 0;
    ASSERT_TRUE(qz::usb::ParseUsbFrameHeader(frame->Data(), 16, &stamp, &number));
    EXPECT_EQ(number, n);
    EXPECT_GT(stamp, 0u);
    EXPECT_EQ(frame->mTimeStamp[0], static_cast<uint32_t>(stamp));
    EXPECT_EQ(frame->mTimeStamp[1], static_cast<uint32_t>(stamp >> 32));
    rig.reader->ReturnFrame(std::move(frame));
  }
  EXPECT_EQ(rig.bucket->CompletedCount(), 3);
  EXPECT_EQ(rig.bucket->LostCount(), 0);
}

TEST(WinUsbCamera, NoHeaderModelNumbersAndStampsOnTheHost) {
  qz::ManualClock clock;
  qz::ScopedClock scoped(clock);
  UsbStreamRig rig(109, 3);
  ASSERT_EQ(rig.Start(2), 0);
  ASSERT_TRUE(rig.sim->WaitForPendingReads(2, std::chrono::seconds(10)));
  std::vector<uint32_t> numbers;
  for (int n = 0; n < 4; ++n) {
    clock.Advance(std::chrono::milliseconds(5));
    const uint64_t before = qz::NowUs();
    ASSERT_EQ(rig.sim->EmitFrame(), qzsim::FrameResult::kDelivered);
    std::shared_ptr<CFrameBuffer> frame;
    ASSERT_EQ(rig.reader->GetFrame(&frame, 1000), 0);
    numbers.push_back(frame->mFrameNumber);
    EXPECT_EQ(frame->mDataOffset, 0u);
    EXPECT_EQ(frame->mReceivedSize, 64u * 48);
    EXPECT_EQ(uint64_t{frame->mTimeStamp[1]} << 32 | frame->mTimeStamp[0], before);
    rig.reader->ReturnFrame(std::move(frame));
    // Let the next read be queued before the next frame.
    ASSERT_TRUE(rig.sim->WaitForPendingReads(2, std::chrono::seconds(10)));
  }
  // The receiver's counter when each frame completed: two reads were queued
  // ahead, and every completion queues one more.
  EXPECT_THAT(numbers, ElementsAre(2u, 3u, 4u, 5u));
}

TEST(WinUsbCamera, WrongLengthFramesAreLostAndCancelledReadsAreNot) {
  UsbStreamRig rig(100);
  ASSERT_EQ(rig.Start(), 0);
  ASSERT_TRUE(rig.sim->WaitForPendingReads(6, std::chrono::seconds(10)));
  rig.sim->SetNextFrameLengthDelta(-(64 * 48 / 2));
  ASSERT_EQ(rig.sim->EmitFrame(), qzsim::FrameResult::kDelivered);
  ASSERT_TRUE(rig.sim->WaitForPendingReads(6, std::chrono::seconds(10)));
  rig.sim->SetNextFrameLengthDelta(100);
  ASSERT_EQ(rig.sim->EmitFrame(), qzsim::FrameResult::kDelivered);
  ASSERT_TRUE(rig.sim->WaitForPendingReads(6, std::chrono::seconds(10)));
  ASSERT_EQ(rig.sim->EmitFrame(), qzsim::FrameResult::kDelivered);
  std::shared_ptr<CFrameBuffer> frame;
  ASSERT_EQ(rig.reader->GetFrame(&frame, 1000), 0);
  EXPECT_EQ(frame->mFrameNumber, 2u);  // the camera's third frame; the first two were lost
  rig.reader->ReturnFrame(std::move(frame));
  EXPECT_EQ(rig.bucket->LostCount(), 2);
  EXPECT_EQ(rig.bucket->CompletedCount(), 1);

  // Stopping cancels the six queued reads: no lost frames, no status.
  ASSERT_EQ(rig.cam->StopCapture(), 0);
  rig.cam->Receiver()->WaitIdle();
  EXPECT_EQ(rig.cam->Receiver()->FreeCount(), 6u);
  EXPECT_EQ(rig.bucket->LostCount(), 2);
  EXPECT_EQ(rig.bucket->Status(), 0);
  // And capture starts again.
  ASSERT_EQ(rig.cam->StartCapture(), 0);
  // Five reads: the newest frame's slot is not handed to the producer.
  ASSERT_TRUE(rig.sim->WaitForPendingReads(5, std::chrono::seconds(10)));
  EXPECT_EQ(rig.cam->Receiver()->PendingCount(), 5u);
  ASSERT_EQ(rig.sim->EmitFrame(), qzsim::FrameResult::kDelivered);
  ASSERT_EQ(rig.reader->GetFrame(&frame, 1000), 0);
  EXPECT_EQ(frame->mFrameNumber, 3u);
  rig.reader->ReturnFrame(std::move(frame));
}

TEST(WinUsbCamera, UnplugMidStreamReportsDeviceLost) {
  UsbStreamRig rig(100);
  ASSERT_EQ(rig.Start(), 0);
  ASSERT_TRUE(rig.sim->WaitForPendingReads(6, std::chrono::seconds(10)));
  ASSERT_EQ(rig.sim->EmitFrame(), qzsim::FrameResult::kDelivered);
  std::shared_ptr<CFrameBuffer> frame;
  ASSERT_EQ(rig.reader->GetFrame(&frame, 1000), 0);
  rig.reader->ReturnFrame(std::move(frame));
  rig.sim->Unplug();
  int status = 0;
  qzt::WaitUntil([&] { return (status = rig.reader->GetFrame(&frame, 1000)) == -38; });
  EXPECT_EQ(status, -38);
  EXPECT_TRUE(rig.cam->Receiver()->Failed());
  EXPECT_EQ(rig.bucket->LostCount(), 0);
  EXPECT_FALSE(rig.cam->IsAlive());
  // Closing a lost stream returns and frees everything; a reopen clears the status.
  EXPECT_EQ(rig.cam->CloseStream(), 0);
  EXPECT_EQ(rig.cam->Receiver(), nullptr);
  EXPECT_FALSE(rig.sim->PipeOpen());
}

TEST(WinUsbCamera, ReadRequestCount) {
  UsbStreamRig rig(100);
  int count = 0;
  EXPECT_EQ(rig.cam->SetReadRequestCount(4), -1);  // no receiver
  EXPECT_EQ(rig.cam->GetReadRequestCount(&count), -1);
  ASSERT_EQ(rig.cam->OpenDevice(nullptr), 0);
  SensorInitParams params{};
  params.mReadRequestCount = 3;
  ASSERT_EQ(rig.cam->OpenStream(rig.bucket->GetWriter(), &params), 0);
  EXPECT_EQ(rig.cam->GetReadRequestCount(nullptr), -6);
  ASSERT_EQ(rig.cam->GetReadRequestCount(&count), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(rig.cam->SetReadRequestCount(11), -6);
  EXPECT_EQ(rig.cam->SetReadRequestCount(0), -6);
  EXPECT_EQ(rig.cam->SetExtParam(9, 10), 0);
  EXPECT_EQ(rig.cam->GetExtParam(9, &count), 0);
  EXPECT_EQ(count, 10);
  EXPECT_EQ(rig.cam->Receiver()->FreeCount(), 10u);
  ASSERT_EQ(rig.cam->StartCapture(), 0);
  EXPECT_EQ(rig.cam->SetReadRequestCount(4), -28);
  ASSERT_TRUE(rig.sim->WaitForPendingReads(6, std::chrono::seconds(10)));  // six slots
  EXPECT_EQ(rig.cam->Receiver()->PendingCount(), 6u);  // a read per free slot
}

TEST(WinUsbCamera, OpenStreamFailures) {
  UsbStreamRig rig(100);
  SensorInitParams params{};
  EXPECT_EQ(rig.cam->OpenStream(rig.bucket->GetWriter(), &params), -53);  // device not open
  EXPECT_EQ(rig.cam->OpenStream(nullptr, &params), -6);
  ASSERT_EQ(rig.cam->OpenDevice(nullptr), 0);
  // The pipe is held by someone else.
  auto pipe = qz::usbdrv::OpenFile((rig.sim->InterfacePath() + "\\PIPE0").c_str(), true);
  ASSERT_NE(pipe, nullptr);
  EXPECT_EQ(rig.cam->OpenStream(rig.bucket->GetWriter(), &params), -53);
  pipe.reset();
  // The camera refuses to stop its stream.
  rig.sim->FailNextRequests(1, 0xB8);
  EXPECT_EQ(rig.cam->OpenStream(rig.bucket->GetWriter(), &params), -53);
  EXPECT_FALSE(rig.sim->PipeOpen());
  // No completion pool: the receiver cannot be made, the pipe is closed again.
  rig.cam->SetCompletionPool(nullptr);
  EXPECT_EQ(rig.cam->OpenStream(rig.bucket->GetWriter(), &params), -1);
  EXPECT_FALSE(rig.sim->PipeOpen());
  rig.cam->SetCompletionPool(&rig.pool);
  ASSERT_EQ(rig.cam->OpenStream(rig.bucket->GetWriter(), &params), 0);
  EXPECT_TRUE(rig.sim->PipeOpen());
  EXPECT_EQ(rig.cam->OpenStream(rig.bucket->GetWriter(), &params), -53);  // already open
  EXPECT_TRUE(rig.sim->PipeOpen());
  // Closing the device closes the stream first.
  EXPECT_EQ(rig.cam->CloseDevice(), 0);
  EXPECT_FALSE(rig.sim->PipeOpen());
  EXPECT_FALSE(rig.sim->ControlOpen());
  EXPECT_EQ(rig.cam->StartCapture(), -1);
  EXPECT_EQ(rig.cam->StopCapture(), -1);
}

}  // namespace
