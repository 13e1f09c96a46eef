#pragma once
// The frame pool between one producer (a device's stream receiver) and one or
// more readers (the camera control). A fixed set of slots is reused for the
// whole stream. The newest frame wins: a reader gets the most recently completed
// frame when it lies in another slot than the one it got last; frames nobody
// picked up before a newer one completed are overwritten. The producer never
// waits: it takes any slot that is neither read, being written nor the newest.
//
// The pool lock is innermost: nothing is called out of the pool while it is held.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "camera/frame_buffer.h"
#include "camera/frame_reader.h"
#include "camera/frame_writer.h"

class CFrameBucket {
 public:
  // slotCount zeroed slots; 0 gives a pool from which no frame is ever acquired,
  // and a pool needs two slots to keep streaming. Create with std::make_shared.
  explicit CFrameBucket(size_t slotCount);
  ~CFrameBucket();
  CFrameBucket(const CFrameBucket&) = delete;
  CFrameBucket& operator=(const CFrameBucket&) = delete;

  FrameReader* AddReader();
  // Removes and deletes the reader (null accepted). Its last frame's reader count
  // is left as it is: release frames before removing their reader.
  void RemoveReader(FrameReader* reader);

  FrameWriter* GetWriter() { return &mWriter; }

  // After a stream closed: forgets the newest frame and the write position, and
  // every reader forgets the slot it got last, so no frame of the closed stream
  // is handed out and the new stream's frames are all new to the readers.
  void Reset();

  // 0 while the stream is healthy; a producer sets a negative code (-38 device
  // lost) to end every reader's wait at once, and 0 when it attaches.
  int32_t Status() const { return mStatus.load(std::memory_order_acquire); }
  void SetStatus(int32_t status) { mStatus.store(status, std::memory_order_release); }

  int32_t CompletedCount() const { return mCompleted.load(std::memory_order_relaxed); }
  int32_t LostCount() const { return mLost.load(std::memory_order_relaxed); }
  // Producers count each frame they had to throw away (short or failed transfer).
  void AddLostFrame() { mLost.fetch_add(1, std::memory_order_relaxed); }
  // A whole gap of missing frames in one step, so readers never see part of it.
  void AddLostFrames(uint32_t count) { mLost.fetch_add(static_cast<int32_t>(count), std::memory_order_relaxed); }

  size_t SlotCount() const { return mSlots.size(); }
  // The slot at index, in creation order (for inspection).
  const std::shared_ptr<CFrameBuffer>& Slot(size_t index) const { return mSlots.at(index); }

 private:
  friend class FrameWriter;
  friend class FrameReader;

  size_t EndMarker() const { return mSlots.size(); }
  size_t IndexOf(const CFrameBuffer* frame) const;  // EndMarker() when not a slot of this pool
  bool TakeNewest(FrameReader* reader, std::shared_ptr<CFrameBuffer>* frame);
  void Release(CFrameBuffer* frame);

  std::atomic<int32_t> mStatus{0};
  const std::vector<std::shared_ptr<CFrameBuffer>> mSlots;
  std::vector<std::unique_ptr<FrameReader>> mReaders;
  FrameWriter mWriter;
  std::mutex mLock;
  std::condition_variable mFrameReady;
  size_t mWriteCursor;  // slot last handed to the producer
  size_t mNewest;       // slot of the newest completed frame
  std::atomic<int32_t> mCompleted{0};
  std::atomic<int32_t> mLost{0};
};
