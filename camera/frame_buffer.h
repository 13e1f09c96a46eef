#pragma once
// One slot of the frame pool: a frame buffer that the stream's producer fills and
// readers read in place. Slots live as long as the pool and are reused for the
// whole stream; a slot's data buffer only grows, so frames allocate nothing.
//
// The producer owns every field except mState and mReaderCount while the slot is
// being written (state 1); readers read the fields after GetFrame handed the slot
// out and until they release it. The pool lock orders those hand-overs.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "sensors/sensor_records.h"

class CFrameBuffer {
 public:
  // Slot states.
  static constexpr int32_t kFree = 0;
  static constexpr int32_t kWriting = 1;
  static constexpr int32_t kReady = 2;

  CFrameBuffer() = default;
  CFrameBuffer(const CFrameBuffer&) = delete;
  CFrameBuffer& operator=(const CFrameBuffer&) = delete;

  // Makes the data buffer hold at least bytes; a smaller buffer is replaced by
  // one of exactly that size (its contents are not kept). False when memory ran
  // out (the old buffer then stays). Producer only.
  bool EnsureCapacity(size_t bytes);

  uint8_t* Data() { return mData.get(); }
  const uint8_t* Data() const { return mData.get(); }
  // The pixels: the data behind the producer's frame header.
  const uint8_t* Pixels() const { return mData.get() + mDataOffset; }
  size_t Capacity() const { return mCapacity; }

  std::atomic<int32_t> mState{kFree};  // kFree, kWriting or kReady
  uint32_t mFrameNumber = 0;
  uint32_t mExpectedSize = 0;   // bytes the producer expects for this frame
  uint32_t mReceivedSize = 0;   // bytes received so far
  uint32_t mDataOffset = 0;     // bytes in front of the pixels (16 USB header, 44 filter)
  FrameHead mFrameHead{};       // describes the pixels
  std::atomic<int32_t> mReaderCount{0};
  uint32_t mTimeStamp[2] = {0, 0};  // low word first

 private:
  std::unique_ptr<uint8_t[]> mData;
  size_t mCapacity = 0;
};
