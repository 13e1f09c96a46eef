#pragma once
// CBufferWrap: one frame buffer of a camera view, a FrameHead and pixel storage
// that only grows; CFrameQueues: the view's five buffers, circulating between a
// free pool and a display queue under one lock. A buffer is in at most one of
// the two queues; the one a thread holds is in neither.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "sensors/sensor_records.h"

namespace quantora {

constexpr size_t kViewBufferCount = 5;
constexpr size_t kBufferGranule = 4096;

class CBufferWrap {
 public:
  CBufferWrap() = default;
  CBufferWrap(const CBufferWrap&) = delete;
  CBufferWrap& operator=(const CBufferWrap&) = delete;

  // Makes room for at least bytes: storage of bytes rounded up to 4096 when the
  // capacity is smaller, else nothing (no allocation for a frame that fits).
  // False when the size cannot be allocated (the storage stays as it was).
  bool Reserve(size_t bytes);
  uint8_t* Data() { return mStorage.get(); }
  const uint8_t* Data() const { return mStorage.get(); }
  size_t Capacity() const { return mCapacity; }

  FrameHead mHead{};

 private:
  std::unique_ptr<uint8_t[]> mStorage;
  size_t mCapacity = 0;
};

using BufferRef = std::shared_ptr<CBufferWrap>;

class CFrameQueues {
 public:
  explicit CFrameQueues(size_t count = kViewBufferCount);

  // The front of the free pool, or null when every buffer is out.
  BufferRef TakeFree();
  void ReturnFree(BufferRef buffer);
  // To the back of the display queue.
  void PushDisplay(BufferRef buffer);
  // The front of the display queue, or null.
  BufferRef TakeDisplay();

  size_t FreeCount() const;
  size_t DisplayCount() const;

 private:
  mutable std::mutex mLock;
  std::deque<BufferRef> mFree;
  std::deque<BufferRef> mDisplay;
};

}  // namespace quantora
