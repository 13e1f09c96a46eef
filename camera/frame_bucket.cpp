#include "camera/frame_bucket.h"

#include <algorithm>

namespace {

std::vector<std::shared_ptr<CFrameBuffer>> MakeSlots(size_t count) {
  std::vector<std::shared_ptr<CFrameBuffer>> slots;
  slots.reserve(count);
  for (size_t i = 0; i < count; ++i) slots.push_back(std::make_shared<CFrameBuffer>());
  return slots;
}

}  // namespace

CFrameBucket::CFrameBucket(size_t slotCount)
    : mSlots(MakeSlots(slotCount)), mWriter(this), mWriteCursor(slotCount), mNewest(slotCount) {}

// Readers still registered go with the pool; their handles are invalid afterwards.
CFrameBucket::~CFrameBucket() = default;

FrameReader* CFrameBucket::AddReader() {
  std::lock_guard<std::mutex> lock(mLock);
  mReaders.push_back(std::unique_ptr<FrameReader>(new FrameReader(this, EndMarker())));
  return mReaders.back().get();
}

void CFrameBucket::RemoveReader(FrameReader* reader) {
  if (!reader) return;
  std::unique_ptr<FrameReader> owned;
  {
    std::lock_guard<std::mutex> lock(mLock);
    auto it = std::find_if(mReaders.begin(), mReaders.end(),
                           [reader](const auto& r) { return r.get() == reader; });
    if (it == mReaders.end()) return;
    owned = std::move(*it);
    mReaders.erase(it);
    owned->mLastFrame.reset();
  }
}

void CFrameBucket::Reset() {
  std::lock_guard<std::mutex> lock(mLock);
  mNewest = EndMarker();
  mWriteCursor = EndMarker();
  for (auto& reader : mReaders) {
    reader->mLastSlot = EndMarker();
    reader->mLastFrame.reset();
  }
}

size_t CFrameBucket::IndexOf(const CFrameBuffer* frame) const {
  for (size_t i = 0; i < mSlots.size(); ++i) {
    if (mSlots[i].get() == frame) return i;
  }
  return EndMarker();
}

// Under the pool lock.
bool CFrameBucket::TakeNewest(FrameReader* reader, std::shared_ptr<CFrameBuffer>* frame) {
  if (mNewest == EndMarker() || mNewest == reader->mLastSlot) return false;
  reader->mLastSlot = mNewest;
  mSlots[mNewest]->mReaderCount.fetch_add(1, std::memory_order_relaxed);
  *frame = mSlots[mNewest];
  return true;
}

void CFrameBucket::Release(CFrameBuffer* frame) {
  if (!frame) return;
  std::lock_guard<std::mutex> lock(mLock);
  // A frame released once too often must not drive the count below zero: a later
  // reader of that slot would then count as none, and the producer would write
  // into the frame while it is being read.
  if (frame->mReaderCount.load(std::memory_order_relaxed) <= 0) return;
  if (frame->mReaderCount.fetch_sub(1, std::memory_order_relaxed) == 1) {
    frame->mState.store(CFrameBuffer::kFree, std::memory_order_relaxed);
  }
}
