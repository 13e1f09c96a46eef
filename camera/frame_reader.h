#pragma once
// A reader's handle of a frame pool (the camera control's side). Created by
// CFrameBucket::AddReader, destroyed by CFrameBucket::RemoveReader or with the pool.
#include <cstddef>
#include <memory>

class CFrameBucket;
class CFrameBuffer;

class FrameReader {
 public:
  FrameReader(const FrameReader&) = delete;
  FrameReader& operator=(const FrameReader&) = delete;

  // 0 with the newest ready frame that lies in another slot than the one this
  // reader got last (its reader count raised by one); the pool's status word at
  // once when it is not 0 (out untouched); -12 when no new frame came within
  // 1000 ms; -6 for a null out. timeoutMs is not used: the wait is always at
  // most 1000 ms.
  int GetFrame(std::shared_ptr<CFrameBuffer>* out, int timeoutMs);
  // The reader is done with a frame it got; the slot is free once no reader holds it.
  void ReleaseFrame(CFrameBuffer* frame);
  // The same for a frame held by shared pointer, which is dropped afterwards.
  void ReturnFrame(std::shared_ptr<CFrameBuffer> frame);

 private:
  friend class CFrameBucket;
  FrameReader(CFrameBucket* bucket, size_t endMarker) : mBucket(bucket), mLastSlot(endMarker) {}

  CFrameBucket* mBucket;
  size_t mLastSlot;                          // slot index; the pool's end marker before the first frame
  std::shared_ptr<CFrameBuffer> mLastFrame;  // the frame returned last
};
