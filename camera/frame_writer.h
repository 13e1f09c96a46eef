#pragma once
// The producer's handle of a frame pool (the stream receiver's side). One per
// pool, created and destroyed with it. The producer never waits.
#include <cstdint>
#include <memory>

class CFrameBucket;
class CFrameBuffer;

class FrameWriter {
 public:
  explicit FrameWriter(CFrameBucket* bucket) : mBucket(bucket) {}
  FrameWriter(const FrameWriter&) = delete;
  FrameWriter& operator=(const FrameWriter&) = delete;

  // The next slot to fill, marked being written; empty when every slot is held
  // by a reader, being written or the newest frame (the producer then throws the
  // incoming frame away).
  std::shared_ptr<CFrameBuffer> AcquireFrame();
  // The slot is filled: it becomes the newest ready frame and waiting readers wake.
  void CommitFrame(const std::shared_ptr<CFrameBuffer>& frame);
  // The slot goes back unfilled.
  void DropFrame(const std::shared_ptr<CFrameBuffer>& frame);

  // The pool itself: its status word and counters.
  CFrameBucket& Bucket() const { return *mBucket; }

 private:
  CFrameBucket* mBucket;
};
