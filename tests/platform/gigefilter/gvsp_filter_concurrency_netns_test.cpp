// The filter-driver receiver against the in-process driver feed: control calls at
// open, frames completed on the completion pool's workers, lost-frame counting,
// short, empty, failed and cancelled reads, and stopping with reads pending.
// (The stream socket's one-byte dummy packet is why this runs in a private namespace.)
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "platform/debugout/debug_trace.h"
#include "platform/debugout/debug_out.h"
#include "camera/frame_bucket.h"
#include "camera/gige/gvsp_packet.h"
#include "camera/gige/gvsp_receiver_by_filter.h"
#include "camera/io_pool.h"
#include "platform/gigefilter/filter_feed.h"

using namespace qz::gigefilter;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr uint32_t kFrameBytes = 4096;

class FakeHost : public GvspStreamHost {
 public:
  int GetFrameInfo(FrameHead* head) override {
    *head = {};
    head->mWidth = 64;
    head->mHeight = 64;
    head->mDataBytes = kFrameBytes;
    return 0;
  }
  DeviceModelCode StreamModelCode() override { return model.load(); }
  bool IsResendSupported() override { return resend; }
  int SendPacketResend(uint16_t, uint32_t, uint32_t) override { return 0; }
  std::atomic<DeviceModelCode> model{201};
  bool resend = true;
};

bool WaitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class FilterReceiver : public ::testing::Test {
 protected:
  FilterReceiver() : scoped_(feed_), bucket_(std::make_shared<CFrameBucket>(8)) {}
  void Make(int requests = 4) {
    receiver_ = std::make_unique<CGVSPReceiverByFilter>(
        nullptr, YQComponent::SocketAddress(inet_addr("127.0.0.9"), 20202), requests, &pool_, &host_);
    ASSERT_EQ(receiver_->Prepare(8964), 0);
  }
  void OpenAndStart(int requests = 4) {
    Make(requests);
    ASSERT_EQ(receiver_->Open(bucket_->GetWriter()), 0);
    ASSERT_EQ(receiver_->Start(), 0);
    ASSERT_TRUE(WaitFor([&] { return feed_.PendingReads() > 0; }));
  }
  // Stop and start again: a new stream, whose first block begins the count.
  void Restart() {
    receiver_->Stop();
    ASSERT_TRUE(WaitFor([&] { return receiver_->PendingCount() == 0; }));
    ASSERT_EQ(receiver_->Start(), 0);
    ASSERT_TRUE(WaitFor([&] { return feed_.PendingReads() > 0; }));
  }
  void Deliver(uint16_t block, uint64_t stamp = 77) {
    Bytes image(kFrameBytes);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i + block);
    ASSERT_TRUE(WaitFor([&] { return feed_.DeliverFrame(block, stamp, image.data(), image.size()); }));
  }
  void Settle(int completed) {
    ASSERT_TRUE(WaitFor([&] { return bucket_->CompletedCount() >= completed && feed_.PendingReads() > 0; }));
  }
  // The newest frame, taken the way the camera control takes it: through a reader of
  // the pool, whose lock orders the completion thread's writes before these reads.
  // Null unless it is the frame with this block id.
  std::shared_ptr<CFrameBuffer> Take(uint16_t block) {
    if (reader_ == nullptr) reader_ = bucket_->AddReader();
    std::shared_ptr<CFrameBuffer> frame;
    if (reader_->GetFrame(&frame, 0) != 0) return nullptr;
    std::shared_ptr<CFrameBuffer> held(frame.get(), [reader = reader_, frame](CFrameBuffer* f) {
      reader->ReleaseFrame(f);
    });
    return held->mFrameNumber == block ? held : nullptr;
  }
  void TearDown() override {
    if (receiver_) {
      receiver_->Stop();
      receiver_->Close();
      receiver_->Release();
      receiver_.reset();
    }
  }

  FilterFeed feed_;
  ScopedFilterFeed scoped_;
  CIOPoolMgr pool_;
  FakeHost host_;
  std::shared_ptr<CFrameBucket> bucket_;
  std::unique_ptr<CGVSPReceiverByFilter> receiver_;
  FrameReader* reader_ = nullptr;  // belongs to the pool
};

TEST_F(FilterReceiver, OpenTellsTheDriverTheStreamAndResendByVersion) {
  struct Row {
    uint32_t version;
    bool resend;
    uint32_t expectOn, expectOff, expectParam;
  } rows[] = {{0x01020000, true, 2, 0, 1}, {0x01020000, false, 1, 1, 1}, {0x01010000, false, 1, 0, 0}};
  for (const Row& r : rows) {
    feed_.ClearCalls();
    feed_.SetVersion(r.version);
    host_.resend = r.resend;
    Make();
    ASSERT_EQ(receiver_->Open(bucket_->GetWriter()), 0);
    EXPECT_EQ(receiver_->DriverVersion(), r.version);
    const auto calls = feed_.Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].code, IOCTL_GVSP_FILTER_GET_VERSION);
    EXPECT_EQ(calls[1].code, IOCTL_GVSP_FILTER_SET_STREAM);
    gige::FilterStreamInfo info;
    ASSERT_TRUE(gige::DecodeFilterStreamInfo(calls[1].input.data(), calls[1].input.size(), &info));
    EXPECT_EQ(info.localPort, receiver_->LocalPort());
    EXPECT_NE(info.localPort, 0);
    EXPECT_EQ(info.cameraIp, inet_addr("127.0.0.9"));
    EXPECT_EQ(info.payloadSize, 8964u);
    // Switching resend on and setting its parameters afterwards.
    receiver_->SetResendParam(1, 150, 30, 3);  // above 100 %: no parameter call
    receiver_->SetResendParam(0, 10, 30, 3);
    EXPECT_EQ(feed_.CallCount(IOCTL_GVSP_FILTER_RESEND_ON), r.expectOn) << r.version << r.resend;
    EXPECT_EQ(feed_.CallCount(IOCTL_GVSP_FILTER_RESEND_OFF), r.expectOff + (r.version >= 0x01020000 ? 1 : 0));
    EXPECT_EQ(feed_.CallCount(IOCTL_GVSP_FILTER_RESEND_PARAM), r.expectParam);
    receiver_->Close();
    EXPECT_EQ(receiver_->LocalPort(), 0);
    EXPECT_EQ(feed_.OpenHandles(), 0u);
  }
  // Without a driver, or when the stream cannot be set, nothing stays open.
  feed_.FailControl(IOCTL_GVSP_FILTER_SET_STREAM);
  Make();
  EXPECT_EQ(receiver_->Open(bucket_->GetWriter()), -13);
  EXPECT_EQ(receiver_->LocalPort(), 0);
  EXPECT_EQ(feed_.OpenHandles(), 0u);
  SetFilterDevice(nullptr);
  EXPECT_EQ(receiver_->Open(bucket_->GetWriter()), -1);
  EXPECT_EQ(receiver_->LocalPort(), 0);
  SetFilterDevice(&feed_);
}

TEST_F(FilterReceiver, FramesStampsAndGaps) {
  OpenAndStart();
  Deliver(5, 1000);  // the first block after the start begins the count
  Settle(1);
  {
    const std::shared_ptr<CFrameBuffer> f = Take(5);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->mDataOffset, 44u);
    EXPECT_EQ(f->mReceivedSize, kFrameBytes);
    EXPECT_EQ(f->Pixels()[0], 5);
    EXPECT_EQ(f->Pixels()[kFrameBytes - 1], static_cast<uint8_t>(kFrameBytes - 1 + 5));
    EXPECT_EQ(uint64_t{f->mTimeStamp[1]} << 32 | f->mTimeStamp[0], 1000u * 1000u);
    EXPECT_EQ(f->mFrameHead.mDataBytes, static_cast<int32_t>(kFrameBytes));
    EXPECT_EQ(bucket_->LostCount(), 0);
  }

  host_.model = 205;  // stamps in nanoseconds already
  Deliver(6, 0x100000002ull);
  Settle(2);
  {
    const std::shared_ptr<CFrameBuffer> f = Take(6);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->mTimeStamp[1], 1u);
    EXPECT_EQ(f->mTimeStamp[0], 2u);
  }

  struct Row {
    uint16_t last, next;
    int lost;
  } rows[] = {{7, 9, 1}, {65535, 1, 0}, {65534, 1, 0}, {65535, 2, 0}, {100, 101, 0}};
  int completed = 2;
  for (const Row& r : rows) {
    Restart();  // each row from its own first block: the rows step back and forth
    Deliver(r.last);
    Settle(++completed);
    const int before = bucket_->LostCount();
    Deliver(r.next);
    Settle(++completed);
    EXPECT_EQ(bucket_->LostCount() - before, r.lost) << r.last << "->" << r.next;
  }
}

// A camera may begin its stream at any block id: the first block after each start
// counts nothing lost, the gaps after it do.
TEST_F(FilterReceiver, FirstBlockOfAStreamStartsTheLostCount) {
  OpenAndStart();
  Deliver(40001);
  Settle(1);
  EXPECT_EQ(bucket_->LostCount(), 0);
  EXPECT_EQ(receiver_->LastBlockId(), 40001);
  Deliver(40004);
  Settle(2);
  EXPECT_EQ(bucket_->LostCount(), 2);

  // A new start is a new stream, whatever block the camera sends first.
  Restart();
  Deliver(12);
  Settle(3);
  EXPECT_EQ(bucket_->LostCount(), 2);
  Deliver(13);
  Settle(4);
  EXPECT_EQ(bucket_->LostCount(), 2);
}

// A broken frame is counted when its short read completes; its block id then lies in
// the gap before the next whole frame, which counts only the rest. Large gaps go
// into the pool's counter whole.
TEST_F(FilterReceiver, EveryMissingFrameIsCountedOnceInThePool) {
  OpenAndStart();
  Deliver(10);
  Settle(1);
  ASSERT_TRUE(feed_.CompleteNext(qz::iocp::STATUS_SUCCESS, 100));  // block 11 broken
  ASSERT_TRUE(WaitFor([&] { return bucket_->LostCount() == 1; }));
  Deliver(12);
  Settle(2);
  EXPECT_EQ(bucket_->LostCount(), 1);
  ASSERT_TRUE(feed_.CompleteNext(qz::iocp::STATUS_SUCCESS, 100));  // block 13 broken
  Deliver(16);  // 13, 14 and 15 missing
  Settle(3);
  EXPECT_EQ(bucket_->LostCount(), 1 + 3);
  Deliver(40001);
  Settle(4);
  EXPECT_EQ(bucket_->LostCount(), 4 + 39984);
  Deliver(9);  // across the wrap: 9 + 65533 - 40001
  Settle(5);
  EXPECT_EQ(bucket_->LostCount(), 4 + 39984 + 25541);
}

// Reads complete on any worker of the pool, so a frame can come after a newer one
// (or the driver can hand a block twice). Such a frame is not a gap of a whole wrap:
// it counts nothing, is not handed on after the newer one and leaves the last id.
TEST_F(FilterReceiver, ABlockBehindTheLastOneCountsNothing) {
  OpenAndStart();
  Deliver(100);
  Settle(1);
  Deliver(102);
  Settle(2);
  ASSERT_EQ(bucket_->LostCount(), 1);
  Deliver(101);  // late: already counted in the gap 100 -> 102
  Deliver(102);  // again
  Deliver(103);
  Settle(3);
  ASSERT_TRUE(WaitFor([&] { return receiver_->PendingCount() == 4; }));
  EXPECT_EQ(bucket_->LostCount(), 1);
  EXPECT_EQ(bucket_->CompletedCount(), 3);
  EXPECT_EQ(receiver_->LastBlockId(), 103);
  EXPECT_NE(Take(103), nullptr);
  // Far behind is still the wrap: 65000 -> 3 misses 2535 frames by the gap rule.
  Deliver(65000);
  Settle(4);
  Deliver(3);
  Settle(5);
  EXPECT_EQ(bucket_->LostCount(), 1 + (65000 - 103 - 1) + (3 + 65533 - 65000));
}

TEST_F(FilterReceiver, ShortEmptyFailedAndCancelledReads) {
  OpenAndStart();
  ASSERT_TRUE(feed_.CompleteNext(qz::iocp::STATUS_SUCCESS, 100));  // short: a lost frame
  ASSERT_TRUE(WaitFor([&] { return bucket_->LostCount() == 1; }));
  ASSERT_TRUE(feed_.CompleteNext(qz::iocp::STATUS_SUCCESS, 0));  // nothing arrived: not counted
  ASSERT_TRUE(feed_.CompleteNext(qz::iocp::STATUS_CANCELLED, 0));  // not an error
  Deliver(1);
  Settle(1);
  EXPECT_EQ(bucket_->LostCount(), 1);
  EXPECT_FALSE(receiver_->Failed());
  EXPECT_EQ(bucket_->Status(), 0);

  ASSERT_TRUE(feed_.CompleteNext(qz::iocp::STATUS_UNSUCCESSFUL, 0));
  ASSERT_TRUE(WaitFor([&] { return receiver_->Failed(); }));
  EXPECT_EQ(bucket_->Status(), -38);
  // A failed stream posts no more reads: the ones left drain away.
  while (feed_.CompleteNext(qz::iocp::STATUS_CANCELLED, 0)) {
  }
  ASSERT_TRUE(WaitFor([&] { return receiver_->PendingCount() == 0; }));
  EXPECT_EQ(feed_.PendingReads(), 0u);

  // A completion that is not one of the receiver's reads changes nothing.
  // The receiver cannot know of a completion it never issued, so the test waits until
  // a worker has delivered it before the receiver may go away.
  qz::iocp::Overlapped foreign;
  {
    qz::debugout::CapturingSink sink;
    DebugTraceEnabled = 1;
    pool_.Port().Post(0, reinterpret_cast<uintptr_t>(static_cast<CIOObject*>(receiver_.get())), &foreign);
    const bool delivered = WaitFor([&] { return sink.Contains("it is not frame overlap."); });
    DebugTraceEnabled = 0;
    ASSERT_TRUE(delivered);
  }
  EXPECT_EQ(receiver_->SetReadRequestCount(4), -28);
  receiver_->Stop();
  EXPECT_EQ(receiver_->SetReadRequestCount(11), -6);
  EXPECT_EQ(receiver_->SetReadRequestCount(2), 0);
  int count = 0;
  EXPECT_EQ(receiver_->GetReadRequestCount(&count), 0);
  EXPECT_EQ(count, 2);
}

TEST_F(FilterReceiver, StopAndCloseWithReadsPendingWhileFramesArrive) {
  for (int round = 0; round < 20; ++round) {
    OpenAndStart(6);
    std::atomic<bool> stop{false};
    std::thread driver([&] {
      Bytes image(kFrameBytes, 1);
      uint16_t block = 1;
      while (!stop.load()) {
        if (feed_.DeliverFrame(block, block, image.data(), image.size())) ++block;
        std::this_thread::yield();
      }
    });
    ASSERT_TRUE(WaitFor([&] { return bucket_->CompletedCount() > 3; }));
    receiver_->Stop();
    receiver_->Close();
    stop = true;
    driver.join();
    EXPECT_EQ(receiver_->PendingCount(), 0u);
    EXPECT_EQ(feed_.OpenHandles(), 0u);
    receiver_->Release();
    receiver_.reset();
    for (size_t i = 0; i < bucket_->SlotCount(); ++i) {
      EXPECT_NE(bucket_->Slot(i)->mState.load(), CFrameBuffer::kWriting) << "slot " << i << " round " << round;
    }
  }
}

}  // namespace
