/*
 * Circulates a set of shared frame buffers between a free pool and a display queue. A producer
 * takes a buffer with TakeFree, fills it, and queues it with PushDisplay. The consumer takes it
 * with TakeDisplay and gives it back with ReturnFree. One mutex guards both queues, and Reserve
 * grows a buffer's storage in whole granules.
 */
#include "apps/measurement/video/buffer_wrap.h"

#include <new>

namespace quantora {

bool CBufferWrap::Reserve(size_t bytes) {
  if (bytes <= mCapacity) return true;
  // Rejects sizes whose rounding below would wrap past SIZE_MAX, so the rounded value is always at
  // least bytes.
  if (bytes > SIZE_MAX - kBufferGranule) return false;
  // Rounds up to a whole granule: 5000 bytes gives 8192, and 4096 stays 4096.
  const size_t rounded = (bytes + kBufferGranule - 1) / kBufferGranule * kBufferGranule;
  std::unique_ptr<uint8_t[]> storage(new (std::nothrow) uint8_t[rounded]);
  if (!storage) return false;
  // Growing replaces the storage without copying, so the old pixels are lost; callers refill after
  // Reserve.
  mStorage = std::move(storage);
  mCapacity = rounded;
  return true;
}

CFrameQueues::CFrameQueues(size_t count) {
  // Built before any other thread can see the object, so the pool is filled without the lock.
  for (size_t i = 0; i < count; ++i) mFree.push_back(std::make_shared<CBufferWrap>());
}

BufferRef CFrameQueues::TakeFree() {
  std::lock_guard<std::mutex> lock(mLock);
  if (mFree.empty()) return nullptr;
  BufferRef buffer = std::move(mFree.front());
  mFree.pop_front();
  return buffer;
}

void CFrameQueues::ReturnFree(BufferRef buffer) {
  // A null reference is dropped, so the pool never holds an empty slot.
  if (!buffer) return;
  std::lock_guard<std::mutex> lock(mLock);
  mFree.push_back(std::move(buffer));
}

void CFrameQueues::PushDisplay(BufferRef buffer) {
  if (!buffer) return;
  std::lock_guard<std::mutex> lock(mLock);
  mDisplay.push_back(std::move(buffer));
}

BufferRef CFrameQueues::TakeDisplay() {
  std::lock_guard<std::mutex> lock(mLock);
  if (mDisplay.empty()) return nullptr;
  BufferRef buffer = std::move(mDisplay.front());
  mDisplay.pop_front();
  return buffer;
}

size_t CFrameQueues::FreeCount() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mFree.size();
}

size_t CFrameQueues::DisplayCount() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mDisplay.size();
}

}  // namespace quantora
