// One producer streams thousands of frames into a small pool while two readers
// take them: no reader ever sees a frame number go backwards or a frame being
// overwritten while it holds it, and the lost status ends both readers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "camera/frame_bucket.h"
#include "camera/status_codes.h"

namespace {

constexpr uint32_t kFrames = 5000;
// Each reader gets at least this many before the stream ends, however the
// threads are scheduled.
constexpr uint32_t kMinPerReader = 200;
constexpr size_t kWords = 256;

struct ReaderStats {
  std::atomic<uint32_t> frames{0};
  uint32_t backwards = 0;
  uint32_t torn = 0;
  int endStatus = 0;
};

void ReadUntilLost(FrameReader* reader, ReaderStats* stats) {
  uint32_t last = 0;
  for (;;) {
    std::shared_ptr<CFrameBuffer> frame;
    const int r = reader->GetFrame(&frame, 0);
    if (r == CAMERA_STATUS_TIMEOUT) continue;
    if (r != 0) {
      stats->endStatus = r;
      return;
    }
    const uint32_t number = frame->mFrameNumber;
    if (stats->frames > 0 && number <= last) ++stats->backwards;
    last = number;
    // Every word of the frame carries its number: a producer writing into a held
    // frame would show up as a mix.
    const auto* words = reinterpret_cast<const uint32_t*>(frame->Pixels());
    for (size_t i = 0; i < kWords; ++i) {
      if (words[i] != number) {
        ++stats->torn;
        break;
      }
    }
    ++stats->frames;
    if (number % 3 == 0) {
      reader->ReleaseFrame(frame.get());
    } else {
      reader->ReturnFrame(std::move(frame));
    }
  }
}

TEST(FramePoolConcurrency, OneWriterTwoReadersThousandsOfFrames) {
  for (size_t slots : {3u, 6u}) {
    SCOPED_TRACE(slots);
    auto bucket = std::make_shared<CFrameBucket>(slots);
    FrameWriter* writer = bucket->GetWriter();
    ReaderStats stats[2];
    std::vector<std::thread> readers;
    for (auto& s : stats) readers.emplace_back(ReadUntilLost, bucket->AddReader(), &s);

    uint32_t committed = 0, dropped = 0, noSlot = 0;
    auto readersFed = [&] {
      return stats[0].frames.load() >= kMinPerReader && stats[1].frames.load() >= kMinPerReader;
    };
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (uint32_t n = 1; committed < kFrames || (!readersFed() && std::chrono::steady_clock::now() < giveUp);
         ++n) {
      std::shared_ptr<CFrameBuffer> frame = writer->AcquireFrame();
      if (!frame) {
        ++noSlot;
        std::this_thread::yield();
        continue;
      }
      ASSERT_TRUE(frame->EnsureCapacity(16 + kWords * sizeof(uint32_t)));
      frame->mDataOffset = 16;
      frame->mFrameNumber = n;
      auto* words = reinterpret_cast<uint32_t*>(frame->Data() + 16);
      for (size_t i = 0; i < kWords; ++i) words[i] = n;
      if (n % 17 == 0) {  // a short transfer now and then
        writer->DropFrame(frame);
        bucket->AddLostFrame();
        ++dropped;
        continue;
      }
      writer->CommitFrame(frame);
      ++committed;
    }
    bucket->SetStatus(CAMERA_STATUS_DEVICE_LOST);
    for (auto& t : readers) t.join();

    EXPECT_EQ(bucket->CompletedCount(), static_cast<int32_t>(committed));
    EXPECT_EQ(bucket->LostCount(), static_cast<int32_t>(dropped));
    for (const auto& s : stats) {
      EXPECT_GE(s.frames.load(), kMinPerReader);
      EXPECT_EQ(s.backwards, 0u);
      EXPECT_EQ(s.torn, 0u);
      EXPECT_EQ(s.endStatus, CAMERA_STATUS_DEVICE_LOST);
    }
    for (size_t i = 0; i < bucket->SlotCount(); ++i) {
      EXPECT_EQ(bucket->Slot(i)->mReaderCount.load(), 0) << "every frame was given back";
    }
  }
}

}  // namespace
