#pragma once
// The packet handling of a socket stream: a fixed set of block assemblers, the
// window of block ids still accepted, resend checks across the active blocks, and
// the hand-over of finished frames to the frame pool with lost-frame counting.
//
// Everything here runs on one thread (the receive thread); only the resend
// parameters may be changed from another thread meanwhile. No sockets: packets come
// in through HandlePacket, resend requests go out through the GvspStreamHost.
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>

#include "camera/gige/gvsp_block.h"
#include "camera/gige/gvsp_block_gap.h"
#include "camera/gige/gvsp_packet.h"

class FrameWriter;

class GvspStreamAssembler {
 public:
  static constexpr int kDefaultBlockCount = 6;
  static constexpr int kMaxBlockCount = 10;
  // An older unfinished block is given up for a new one after this much silence.
  static constexpr int64_t kStaleBlockNs = 100'000'000;
  // Block ids this far behind the last committed one count as wrapped, i.e. newer.
  static constexpr uint32_t kWrapWindow = 0xF000;

  // blockCount 0 means 6.
  GvspStreamAssembler(GvspStreamHost* host, int blockCount);
  ~GvspStreamAssembler();
  GvspStreamAssembler(const GvspStreamAssembler&) = delete;
  GvspStreamAssembler& operator=(const GvspStreamAssembler&) = delete;

  // Creates the free blocks for packets of payloadSize image bytes.
  int Prepare(uint32_t payloadSize);
  // Deletes every free block.
  void Release();
  // The pool frames go to; clears its status word.
  void Attach(FrameWriter* writer);
  // Gives the frames of the active blocks back and frees the blocks.
  void DropActive();
  // Before a start: last committed id, time stamp and counters from zero.
  void ResetCounters();
  // 1..10 blocks: frees or adds blocks until that many are free (stopped stream).
  int SetBlockCount(int count);
  int BlockCount() const { return mBlockCount; }

  void SetResendParams(const GvspResendParams& p);
  GvspResendParams ResendParams() const;

  // One datagram (its length already recorded in the packet).
  void HandlePacket(const CGVSPPacket& packet);
  // Resend checks on every active block, oldest first.
  void CheckResendAll();

  // Inspection.
  size_t ActiveCount() const { return mActive.size(); }
  size_t FreeCount() const { return mFree.size(); }
  const GvspBlock* ActiveBlock(size_t index) const;
  uint16_t LastCommittedId() const { return mLastCommitted; }
  uint64_t LastTimeStamp() const { return mLastTimeStamp; }
  uint32_t InSequenceCount() const { return mInSequence; }
  uint32_t LostTotal() const { return mLostTotal; }
  uint32_t CommittedCount() const { return mCommitted; }
  uint32_t PayloadSize() const { return mPayloadSize; }

 private:
  using BlockList = std::list<std::unique_ptr<GvspBlock>>;
  BlockList::iterator FindBlock(const CGVSPPacket& packet);
  void CompleteBlock(BlockList::iterator block);
  // Gives up an active block: its frame goes back, one lost frame, block freed.
  void GiveUp(BlockList::iterator block);
  bool ResendEnabled() const { return mResendEnable.load(std::memory_order_relaxed) != 0; }
  void CheckResend(GvspBlock& block);

  GvspStreamHost* const mHost;
  FrameWriter* mWriter = nullptr;
  int mBlockCount;
  uint32_t mPayloadSize = 0;
  BlockList mFree;
  BlockList mActive;  // in the order their first packet came
  bool mAnyCommitted = false;  // the stream's first block has been committed
  gige::GvspLostFrames mLostFrames;
  uint16_t mLastCommitted = 0;
  uint64_t mLastTimeStamp = 0;
  uint32_t mInSequence = 0;
  uint32_t mLostTotal = 0;
  uint32_t mCommitted = 0;
  std::atomic<int> mResendEnable{1};
  std::atomic<int> mResendPercent{0};
  std::atomic<int> mResendInterval{30};
  std::atomic<int> mResendMax{3};
};
