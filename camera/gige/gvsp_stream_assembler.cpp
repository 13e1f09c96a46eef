/*
 * Turns GVSP datagrams into frames: HandlePacket finds or opens the block a packet belongs to,
 * feeds it the leader, payload or trailer, and commits the block's frame to the FrameWriter once
 * it is complete. Blocks made at Prepare are never reallocated while streaming; they move between
 * mFree and mActive by splicing, and each newly opened block takes one frame from the writer. An
 * active block that is older than a completed one, has gone stale, or receives a bad-status packet
 * is given up, which returns its frame and counts a lost frame. CompleteBlock compares each
 * committed id with the previous one to count in-sequence and lost frames.
 */
#include "camera/gige/gvsp_stream_assembler.h"

#include <algorithm>

#include "camera/frame_bucket.h"
#include "camera/frame_writer.h"
#include "camera/gige/gvsp_block_gap.h"
#include "camera/status_codes.h"
#include "platform/debugout/debug_trace.h"
#include "platform/clock/clock.h"

using namespace gige;

// A count of 0 selects kDefaultBlockCount; any other value is clamped rather than refused, so -3
// gives 1 and 25 gives kMaxBlockCount.
GvspStreamAssembler::GvspStreamAssembler(GvspStreamHost* host, int blockCount)
    : mHost(host), mBlockCount(blockCount == 0 ? kDefaultBlockCount : std::clamp(blockCount, 1, kMaxBlockCount)) {}

GvspStreamAssembler::~GvspStreamAssembler() {
  DropActive();
  Release();
}

int GvspStreamAssembler::Prepare(uint32_t payloadSize) {
  if (payloadSize == 0) return CAMERA_STATUS_BAD_ARGUMENT;
  mPayloadSize = payloadSize;
  mFree.clear();
  for (int i = 0; i < mBlockCount; ++i) mFree.push_back(std::make_unique<GvspBlock>(mHost, payloadSize));
  return CAMERA_STATUS_SUCCESS;
}

void GvspStreamAssembler::Release() { mFree.clear(); }

void GvspStreamAssembler::Attach(FrameWriter* writer) {
  mWriter = writer;
  if (mWriter != nullptr) mWriter->Bucket().SetStatus(CAMERA_STATUS_SUCCESS);
}

void GvspStreamAssembler::DropActive() {
  while (!mActive.empty()) {
    auto it = mActive.begin();
    std::shared_ptr<CFrameBuffer> frame = (*it)->TakeFrame();
    if (mWriter != nullptr && frame) mWriter->DropFrame(frame);
    (*it)->Reset(0);
    mFree.splice(mFree.end(), mActive, it);
  }
}

void GvspStreamAssembler::ResetCounters() {
  mAnyCommitted = false;
  mLastCommitted = 0;
  mLastTimeStamp = 0;
  mInSequence = 0;
  mLostTotal = 0;
  mCommitted = 0;
}

// Unlike the constructor, an out-of-range count is refused here. Only free blocks are removed or
// added, and new ones use the payload size of the last Prepare.
int GvspStreamAssembler::SetBlockCount(int count) {
  if (count < 1 || count > kMaxBlockCount) return CAMERA_STATUS_BAD_ARGUMENT;
  mBlockCount = count;
  while (mFree.size() > static_cast<size_t>(count)) mFree.pop_back();
  while (mFree.size() < static_cast<size_t>(count)) mFree.push_back(std::make_unique<GvspBlock>(mHost, mPayloadSize));
  return CAMERA_STATUS_SUCCESS;
}

void GvspStreamAssembler::SetResendParams(const GvspResendParams& p) {
  mResendEnable.store(p.enable, std::memory_order_relaxed);
  mResendPercent.store(p.percent, std::memory_order_relaxed);
  mResendInterval.store(p.intervalMs, std::memory_order_relaxed);
  mResendMax.store(p.maxRequests, std::memory_order_relaxed);
}

GvspResendParams GvspStreamAssembler::ResendParams() const {
  return {mResendEnable.load(std::memory_order_relaxed), mResendPercent.load(std::memory_order_relaxed),
          mResendInterval.load(std::memory_order_relaxed), mResendMax.load(std::memory_order_relaxed)};
}

const GvspBlock* GvspStreamAssembler::ActiveBlock(size_t index) const {
  if (index >= mActive.size()) return nullptr;
  return std::next(mActive.begin(), static_cast<std::ptrdiff_t>(index))->get();
}

void GvspStreamAssembler::CheckResend(GvspBlock& block) {
  const GvspResendParams p = ResendParams();
  block.CheckResend(p.percent, p.intervalMs, p.maxRequests);
}

void GvspStreamAssembler::CheckResendAll() {
  if (!ResendEnabled()) return;
  for (auto& block : mActive) CheckResend(*block);
}

void GvspStreamAssembler::GiveUp(BlockList::iterator it) {
  std::shared_ptr<CFrameBuffer> frame = (*it)->TakeFrame();
  if (mWriter != nullptr) {
    if (frame) mWriter->DropFrame(frame);
    mWriter->Bucket().AddLostFrame();
    mLostFrames.ThrownAway();
  }
  (*it)->Reset(0);
  mFree.splice(mFree.end(), mActive, it);
}

GvspStreamAssembler::BlockList::iterator GvspStreamAssembler::FindBlock(const CGVSPPacket& packet) {
  // With last committed 10, id 5 gives 10 - 5 = 5, inside kWrapWindow, so it counts as old and is
  // refused. With last 0xFFF0, id 2 gives 0xFFEE, beyond the window, so it counts as wrapped and
  // newer. An id equal to the last committed one is always refused.
  const uint16_t b = packet.BlockId();
  const uint16_t last = mLastCommitted;
  // Only ids newer than the last committed block, allowing for the wrap.
  if (!(b > last || static_cast<uint32_t>(last - b) > kWrapWindow)) return mActive.end();
  for (auto it = mActive.rbegin(); it != mActive.rend(); ++it) {
    if ((*it)->Id() == b) return std::prev(it.base());
  }
  if (!GvspStatusGood(packet.Status())) return mActive.end();

  // Only when at least two blocks are active is the oldest given up, either because no free block
  // is left or because it has had no packet for kStaleBlockNs (100 ms); at most one block is given
  // up per call.
  if (mActive.size() > 1) {
    GvspBlock& oldest = *mActive.front();
    if (mFree.empty() || qz::CurrentClock().Now().count() - oldest.LastActivityNs() > kStaleBlockNs) {
      DebugTraceA("Get a frame from reading map11111, previous block id %u, block id %u\r\n",
                  static_cast<unsigned>(oldest.Id()), static_cast<unsigned>(b));
      GiveUp(mActive.begin());
    }
  }
  if (ResendEnabled()) CheckResendAll();
  if (mFree.empty()) {
    DebugTraceW(L"Can't get a gvsp frame buffer from queue.");
    return mActive.end();
  }
  // The frame is acquired only once a free block is known to exist; if the writer is missing or
  // gives no frame, the block stays free and the packet is dropped.
  if (mWriter == nullptr) return mActive.end();
  std::shared_ptr<CFrameBuffer> frame = mWriter->AcquireFrame();
  if (!frame) return mActive.end();
  frame->mFrameNumber = b;
  auto it = mFree.begin();
  (*it)->Reset(b);
  (*it)->AttachFrame(std::move(frame));
  mActive.splice(mActive.end(), mFree, it);
  return std::prev(mActive.end());
}

void GvspStreamAssembler::CompleteBlock(BlockList::iterator block) {
  GvspBlock& done = **block;
  const uint16_t id = done.Id();
  // Every block opened before the completed one is given up first, so the completed block is at
  // the front when its frame is committed, and earlier unfinished frames count as lost.
  while (mActive.begin() != block) {
    DebugTraceA("Get a frame from reading map11111, previous block id %u, block id %u\r\n",
                static_cast<unsigned>(mActive.front()->Id()), static_cast<unsigned>(id));
    GiveUp(mActive.begin());
  }
  std::shared_ptr<CFrameBuffer> frame = done.TakeFrame();
  if (mWriter != nullptr && frame) mWriter->CommitFrame(frame);
  ++mCommitted;

  const uint16_t last = mLastCommitted;
  // The first argument is true only until the first block has been committed; mLostTotal adds the
  // whole gap.lost, while the bucket gets what HandedOn returns.
  const GvspBlockGap gap = GvspGapBetween(!mAnyCommitted, last, id);
  mAnyCommitted = true;
  const uint32_t uncounted = mLostFrames.HandedOn(gap);
  if (gap.inSequence) {
    ++mInSequence;
  } else {
    mLostTotal += gap.lost;
    if (mWriter != nullptr) mWriter->Bucket().AddLostFrames(uncounted);
    DebugTraceA(">>>>>>>>>>>>>>>>>>>>>> last block id %u, cur block id %u, lost frame num %u\r\n",
                static_cast<unsigned>(last), static_cast<unsigned>(id), mLostTotal);
  }
  // Once the last committed id advances, FindBlock's window refuses later packets with this id or
  // any older one.
  mLastCommitted = id;
  mLastTimeStamp = done.TimeStamp();
  done.Reset(0);
  mFree.splice(mFree.end(), mActive, block);
}

void GvspStreamAssembler::HandlePacket(const CGVSPPacket& packet) {
  if (packet.Length() < kGvspHeaderBytes || packet.Length() > packet.Capacity()) return;
  auto it = FindBlock(packet);
  if (it == mActive.end()) {
    DebugTraceA("Can't get a frame.\r\n");
    return;
  }
  GvspBlock& block = **it;
  // Because FindBlock never opens a block for a bad-status packet, this case only hits a block
  // that is already open, and the whole block is lost.
  if (!GvspStatusGood(packet.Status())) {
    DebugTraceA("frame packet status error\n");
    GiveUp(it);
    return;
  }
  switch (packet.Format()) {
    case GVSP_FORMAT_LEADER:
    case GVSP_FORMAT_TRAILER:
    case GVSP_FORMAT_PAYLOAD:
      if (packet.Format() == GVSP_FORMAT_LEADER) {
        block.OnLeader(packet);
      } else if (packet.Format() == GVSP_FORMAT_TRAILER) {
        block.OnTrailer(packet);
      } else {
        block.OnPayload(packet);
      }
      if (block.IsComplete()) {
        CompleteBlock(it);
      } else if (ResendEnabled()) {
        CheckResend(block);
      }
      break;
    // An all-in packet completes the block through its flags alone; if it is still incomplete, no
    // resend check follows.
    case GVSP_FORMAT_ALL_IN:
      block.SetAllInFlags();
      if (block.IsComplete()) CompleteBlock(it);
      break;
    case GVSP_FORMAT_H264:
      DebugTraceA("GVSP format 264\r\n");
      break;
    case GVSP_FORMAT_MULTI_ZONE:
      DebugTraceA("GVSP format MI\r\n");
      break;
    // For an unknown format, resend checks run on every active block (when resend is enabled); the
    // packet itself is ignored.
    default:
      DebugTraceA("GVSP default\r\n");
      CheckResendAll();
      break;
  }
}
