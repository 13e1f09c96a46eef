#include "camera/frame_writer.h"

#include "camera/frame_bucket.h"

std::shared_ptr<CFrameBuffer> FrameWriter::AcquireFrame() {
  CFrameBucket& b = *mBucket;
  const size_t n = b.mSlots.size();
  std::lock_guard<std::mutex> lock(b.mLock);
  if (n == 0) return nullptr;
  // Walk every slot once, beginning after the one handed out last and ending
  // with it: that slot may be the only one free (say it was dropped), and
  // passing it over would stall the stream for good.
  const size_t start = (b.mWriteCursor >= n - 1) ? 0 : b.mWriteCursor + 1;
  for (size_t i = 0; i < n; ++i) {
    const size_t index = (start + i) % n;
    if (index == b.mNewest) continue;
    CFrameBuffer& slot = *b.mSlots[index];
    if (slot.mState.load(std::memory_order_relaxed) == CFrameBuffer::kWriting) continue;
    if (slot.mReaderCount.load(std::memory_order_relaxed) > 0) continue;
    // A ready frame that is not the newest is overwritten.
    b.mWriteCursor = index;
    slot.mState.store(CFrameBuffer::kWriting, std::memory_order_relaxed);
    return b.mSlots[index];
  }
  return nullptr;
}

void FrameWriter::CommitFrame(const std::shared_ptr<CFrameBuffer>& frame) {
  if (!frame) return;
  CFrameBucket& b = *mBucket;
  b.mCompleted.fetch_add(1, std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> lock(b.mLock);
    frame->mState.store(CFrameBuffer::kReady, std::memory_order_relaxed);
    const size_t index = b.IndexOf(frame.get());
    if (index != b.EndMarker()) b.mNewest = index;
  }
  b.mFrameReady.notify_all();
}

void FrameWriter::DropFrame(const std::shared_ptr<CFrameBuffer>& frame) {
  if (!frame) return;
  std::lock_guard<std::mutex> lock(mBucket->mLock);
  frame->mState.store(CFrameBuffer::kFree, std::memory_order_relaxed);
}
