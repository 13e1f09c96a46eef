#include "camera/frame_bucket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "camera/status_codes.h"
#include "platform/clock/clock.h"
#include "tests/fixtures/counting_clock.h"
#include "tests/fixtures/wait_until.h"

namespace {

using FramePtr = std::shared_ptr<CFrameBuffer>;

// Every look at the time moves it on by 100 ms, so a reader's 1000 ms wait ends
// after a few looks without anyone sleeping.
class SteppingClock : public qz::Clock {
 public:
  std::chrono::nanoseconds Now() override { return std::chrono::nanoseconds(now_ += 100'000'000); }
  void Sleep(std::chrono::nanoseconds d) override { now_ += d.count(); }

 private:
  std::atomic<int64_t> now_{0};
};

class FrameBucketTest : public ::testing::Test {
 protected:
  void Make(size_t slots) {
    bucket_ = std::make_shared<CFrameBucket>(slots);
    writer_ = bucket_->GetWriter();
    reader_ = bucket_->AddReader();
  }
  // Acquires and commits one frame; returns its slot index.
  size_t Produce(uint32_t number) {
    FramePtr f = writer_->AcquireFrame();
    EXPECT_TRUE(f);
    if (!f) return SIZE_MAX;
    f->mFrameNumber = number;
    writer_->CommitFrame(f);
    return IndexOf(f.get());
  }
  size_t IndexOf(const CFrameBuffer* f) const {
    for (size_t i = 0; i < bucket_->SlotCount(); ++i) {
      if (bucket_->Slot(i).get() == f) return i;
    }
    return SIZE_MAX;
  }
  int Get(FrameReader* reader, FramePtr* out) { return reader->GetFrame(out, 0); }

  SteppingClock clock_;
  qz::ScopedClock scoped_{clock_};
  std::shared_ptr<CFrameBucket> bucket_;
  FrameWriter* writer_ = nullptr;
  FrameReader* reader_ = nullptr;
};

TEST_F(FrameBucketTest, ReaderGetsEachNewFrameOnceThenTimesOut) {
  Make(6);
  FramePtr none;
  EXPECT_EQ(Get(reader_, &none), CAMERA_STATUS_TIMEOUT) << "nothing completed yet";
  EXPECT_FALSE(none);

  Produce(1);
  FramePtr f;
  ASSERT_EQ(Get(reader_, &f), 0);
  EXPECT_EQ(f->mFrameNumber, 1u);
  EXPECT_EQ(f->mReaderCount.load(), 1);
  FramePtr again;
  EXPECT_EQ(Get(reader_, &again), CAMERA_STATUS_TIMEOUT) << "the same frame is not handed out twice";
  EXPECT_FALSE(again);
  EXPECT_EQ(Get(reader_, nullptr), CAMERA_STATUS_BAD_ARGUMENT);
  reader_->ReturnFrame(std::move(f));
  EXPECT_EQ(bucket_->CompletedCount(), 1);
}

TEST_F(FrameBucketTest, NewestFrameInTheSlotTheReaderGotLastIsNothingNew) {
  Make(3);
  FramePtr f;
  EXPECT_EQ(Produce(1), 0u);
  ASSERT_EQ(Get(reader_, &f), 0);
  reader_->ReleaseFrame(f.get());
  f.reset();
  EXPECT_EQ(Produce(2), 1u);
  EXPECT_EQ(Produce(3), 2u);
  EXPECT_EQ(Produce(4), 0u) << "slot A comes round again";
  EXPECT_EQ(Get(reader_, &f), CAMERA_STATUS_TIMEOUT);
  EXPECT_EQ(Produce(5), 1u);
  ASSERT_EQ(Get(reader_, &f), 0);
  EXPECT_EQ(f->mFrameNumber, 5u) << "the frames in between are lost to a late reader";
}

TEST_F(FrameBucketTest, TwoReadersShareTheNewestFrame) {
  Make(6);
  FrameReader* second = bucket_->AddReader();
  Produce(7);
  FramePtr a, b;
  ASSERT_EQ(Get(reader_, &a), 0);
  ASSERT_EQ(Get(second, &b), 0);
  ASSERT_EQ(a, b);
  EXPECT_EQ(a->mReaderCount.load(), 2);
  reader_->ReleaseFrame(a.get());
  EXPECT_EQ(a->mState.load(), CFrameBuffer::kReady) << "still held by the second reader";
  second->ReleaseFrame(b.get());
  EXPECT_EQ(a->mState.load(), CFrameBuffer::kFree);
  // Once too often: the count stays at zero rather than going below.
  second->ReleaseFrame(b.get());
  EXPECT_EQ(a->mReaderCount.load(), 0);
  bucket_->RemoveReader(second);
  bucket_->RemoveReader(nullptr);
}

TEST_F(FrameBucketTest, HeldAndNewestSlotsAreNeverHandedToTheProducer) {
  Make(6);
  const size_t held = Produce(1);
  FramePtr h;
  ASSERT_EQ(Get(reader_, &h), 0);
  std::set<size_t> used;
  for (uint32_t n = 2; n < 40; ++n) {
    FramePtr f = writer_->AcquireFrame();
    ASSERT_TRUE(f);
    const size_t index = IndexOf(f.get());
    EXPECT_NE(index, held);
    used.insert(index);
    writer_->CommitFrame(f);
  }
  EXPECT_EQ(used.size(), 5u) << "the producer cycles through every slot but the held one";
  reader_->ReleaseFrame(h.get());
}

TEST_F(FrameBucketTest, NoSlotWhenAllButTheNewestAreHeldOrBeingWritten) {
  Make(4);
  FramePtr held1, held2;
  Produce(1);
  ASSERT_EQ(Get(reader_, &held1), 0);
  Produce(2);
  ASSERT_EQ(Get(reader_, &held2), 0);
  FramePtr writing = writer_->AcquireFrame();
  ASSERT_TRUE(writing);
  Produce(3);  // the fourth slot becomes the newest
  EXPECT_FALSE(writer_->AcquireFrame());
  reader_->ReleaseFrame(held1.get());
  FramePtr freed = writer_->AcquireFrame();
  EXPECT_EQ(freed, held1);
}

TEST_F(FrameBucketTest, UnreadReadyFrameIsOverwrittenOnceANewerOneCompleted) {
  Make(3);
  EXPECT_EQ(Produce(1), 0u);
  EXPECT_EQ(Produce(2), 1u);
  EXPECT_EQ(Produce(3), 2u);
  FramePtr f = writer_->AcquireFrame();
  ASSERT_EQ(IndexOf(f.get()), 0u);
  EXPECT_EQ(f->mState.load(), CFrameBuffer::kWriting);
  EXPECT_EQ(f->mFrameNumber, 1u) << "frame 1 was never read";
}

// A slot the producer gives back must be found again, even when it is the one
// handed out last (with two slots the other is the newest).
TEST_F(FrameBucketTest, DroppedFrameDoesNotStallTheStream) {
  struct Case {
    size_t slots;
    bool readerHoldsOne;
  };
  for (const Case c : {Case{2, false}, Case{3, true}}) {
    SCOPED_TRACE(c.slots);
    Make(c.slots);
    FramePtr held;
    if (c.readerHoldsOne) {
      Produce(0);
      ASSERT_EQ(Get(reader_, &held), 0);
    }
    Produce(1);
    for (int round = 0; round < 3; ++round) {
      FramePtr f = writer_->AcquireFrame();
      ASSERT_TRUE(f) << "round " << round;
      writer_->DropFrame(f);
      bucket_->AddLostFrame();
    }
    EXPECT_TRUE(writer_->AcquireFrame());
    EXPECT_EQ(bucket_->LostCount(), 3);
  }
}

TEST_F(FrameBucketTest, LostStatusIsReturnedAtOnce) {
  Make(6);
  Produce(1);
  bucket_->SetStatus(CAMERA_STATUS_DEVICE_LOST);
  FramePtr untouched = bucket_->Slot(5);
  EXPECT_EQ(Get(reader_, &untouched), CAMERA_STATUS_DEVICE_LOST);
  EXPECT_EQ(untouched, bucket_->Slot(5));
  bucket_->SetStatus(0);
  FramePtr f;
  EXPECT_EQ(Get(reader_, &f), 0);
}

TEST_F(FrameBucketTest, ResetHandsOutNothingOfTheClosedStream) {
  Make(3);
  FramePtr f;
  EXPECT_EQ(Produce(1), 0u);
  ASSERT_EQ(Get(reader_, &f), 0);
  reader_->ReleaseFrame(f.get());
  Produce(2);
  bucket_->Reset();
  EXPECT_EQ(Get(reader_, &f), CAMERA_STATUS_TIMEOUT);
  // The new stream starts over at the first slot, which this reader got last
  // before the reset: it is new all the same.
  EXPECT_EQ(Produce(10), 0u);
  ASSERT_EQ(Get(reader_, &f), 0);
  EXPECT_EQ(f->mFrameNumber, 10u);
}

TEST_F(FrameBucketTest, DegeneratePoolsAndForeignFrames) {
  Make(0);
  EXPECT_FALSE(writer_->AcquireFrame());
  Make(1);
  EXPECT_EQ(Produce(1), 0u);
  EXPECT_FALSE(writer_->AcquireFrame()) << "the only slot is the newest";

  Make(2);
  auto foreign = std::make_shared<CFrameBuffer>();
  writer_->CommitFrame(foreign);
  FramePtr f;
  EXPECT_EQ(Get(reader_, &f), CAMERA_STATUS_TIMEOUT) << "a foreign frame never becomes the newest";
  EXPECT_EQ(bucket_->CompletedCount(), 1);
}

TEST(FrameBuffer, DataBufferOnlyGrows) {
  CFrameBuffer slot;
  ASSERT_TRUE(slot.EnsureCapacity(1024));
  uint8_t* data = slot.Data();
  ASSERT_TRUE(slot.EnsureCapacity(512));
  EXPECT_EQ(slot.Data(), data);
  EXPECT_EQ(slot.Capacity(), 1024u);
  ASSERT_TRUE(slot.EnsureCapacity(4096));
  EXPECT_EQ(slot.Capacity(), 4096u);
  slot.mDataOffset = 16;
  EXPECT_EQ(slot.Pixels(), slot.Data() + 16);
}

// On a test clock the wait only ends by a frame or by the clock passing its limit, so
// each of these waits is a single try: no retry hides a frame that never arrives.
class FrameBucketWait : public ::testing::Test {
 protected:
  // Starts one GetFrame on another thread and waits until it is waiting (it has read
  // the clock for its deadline).
  void StartWaiting() {
    const uint64_t reads = clock_.Reads();
    waiter_ = std::thread([this] {
      result_ = reader_->GetFrame(&got_, 0);
      done_ = true;
    });
    ASSERT_TRUE(clock_.WaitForReads(reads, 1, [&] { return done_.load(); }));
    ASSERT_FALSE(done_.load()) << "nothing was committed, yet the wait ended";
  }
  void TearDown() override {
    if (waiter_.joinable()) {
      clock_.Advance(std::chrono::seconds(10));  // ends a wait a failed check left behind
      waiter_.join();
    }
  }

  qzt::CountingClock clock_;
  qz::ScopedClock scoped_{clock_};
  std::shared_ptr<CFrameBucket> bucket_ = std::make_shared<CFrameBucket>(6);
  FrameReader* reader_ = bucket_->AddReader();
  std::thread waiter_;
  std::atomic<int> result_{1};
  std::atomic<bool> done_{false};
  FramePtr got_;
};

TEST_F(FrameBucketWait, AFrameCommittedWhileAReaderWaitsEndsTheWait) {
  StartWaiting();
  FramePtr f = bucket_->GetWriter()->AcquireFrame();
  ASSERT_TRUE(f);
  f->mFrameNumber = 99;
  bucket_->GetWriter()->CommitFrame(f);
  waiter_.join();
  EXPECT_EQ(result_.load(), 0);
  ASSERT_TRUE(got_);
  EXPECT_EQ(got_->mFrameNumber, 99u);
}

TEST_F(FrameBucketWait, AWaitWithoutAFrameEndsAfter1000MsOfTheClock) {
  StartWaiting();
  // 999 ms on: three more reads of the clock mean the reader looked at the new time at
  // least twice and waits on (a reader whose wait ended reads it no more).
  clock_.Advance(std::chrono::milliseconds(999));
  const uint64_t reads = clock_.Reads();
  ASSERT_TRUE(clock_.WaitForReads(reads, 3, [&] { return done_.load(); }));
  EXPECT_FALSE(done_.load()) << "the wait ended before 1000 ms";
  clock_.Advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(qzt::WaitUntil([&] { return done_.load(); }));
  waiter_.join();
  EXPECT_EQ(result_.load(), CAMERA_STATUS_TIMEOUT);
  EXPECT_FALSE(got_);
}

}  // namespace
