/*
 * Assembles one GVSP block into an attached frame buffer. The leader fixes the frame size and
 * packet count, each payload is copied at (id - 1) times the payload size, and the trailer sets a
 * flag. Packets that arrive before their leader are copied and replayed once it is accepted. A
 * per-id status table records received, requested and given-up packets, and CheckResend uses it to
 * ask the host again for gaps below the highest id and for a quiet tail. Reset and AttachFrame
 * must come before the packet handlers, because a leader is refused while no frame is attached.
 */
#include "camera/gige/gvsp_block.h"

#include <algorithm>
#include <cstring>

#include "camera/camera_models.h"
#include "platform/debugout/debug_trace.h"
#include "platform/clock/clock.h"

using namespace gige;

namespace {

// Activity times are kept in nanoseconds and compared with the interval times 1000000.
int64_t NowNs() { return qz::CurrentClock().Now().count(); }

}  // namespace

// Stamps from models flagged for nanoseconds pass through unchanged. Others are multiplied by
// 1000, so a stamp of 1500 becomes 1500000.
uint64_t GvspStampNs(DeviceModelCode model, uint64_t stamp) {
  return qz::CameraModelInfoFor(model).nanosecondStamps ? stamp : stamp * 1000;
}

GvspBlock::GvspBlock(GvspStreamHost* host, uint32_t payloadSize) : mHost(host), mPayloadSize(payloadSize) {}

// The table keeps its size and the early-packet vectors keep their storage. Only the states are
// cleared, and the frame reference is dropped.
void GvspBlock::Reset(uint16_t id) {
  mId = id;
  mBytesCopied = 0;
  mFlags = 0;
  mPacketsExpected = 0;
  mPacketsReceived = 0;
  mHighest = 0;
  mResendCount = 0;
  mEarlyCount = 0;
  mLeader = {};
  mTimeStamp = 0;
  Touch();
  std::fill(mTable.begin(), mTable.end(), GvspPacketState{});
  mFrame.reset();
  mFirstMissing = 0;
  mGapsChanged = false;
  mOldestPendingMs = kNoPending;
}

void GvspBlock::Touch() { mLastActivityNs = NowNs(); }

// The mask 7 covers only the leader, payload and trailer flags, so a set kResendGivenUp bit does
// not stop a block from counting as complete.
bool GvspBlock::IsComplete() const {
  return mFrame && (mFlags & 7) == 7 && mBytesCopied == mFrame->mExpectedSize;
}

size_t GvspBlock::ResendEnd() const {
  size_t end = mTable.size();
  if ((mFlags & kLeaderSeen) != 0) end = std::min<size_t>(end, mPacketsExpected);
  return end;
}

// Ids beyond the table are ignored. Example: with the highest id at 3, id 6 leaves 4 and 5 open
// and marks the gaps as changed.
bool GvspBlock::MarkReceived(uint32_t id) {
  if (id >= mTable.size()) return false;
  mTable[id].state = kReceived;
  // Ids jumped over are new gaps.
  if (id > mHighest + 1) mGapsChanged = true;
  mHighest = std::max(mHighest, id);
  return true;
}

// Example: with the oldest pending request at 1000 ms and an interval of 30, the walk is due from
// 1030 ms on.
bool GvspBlock::GapWalkDue(uint64_t nowMs, uint64_t intervalMs) const {
  if (mGapsChanged) return true;
  return mOldestPendingMs != kNoPending && nowMs - mOldestPendingMs >= intervalMs;
}

// Slots are reused by index after the count is reset, and each copy is clipped to the packet's
// capacity.
void GvspBlock::KeepEarly(const CGVSPPacket& packet) {
  if (mEarlyCount >= kMaxEarlyPackets) return;
  if (mEarlyCount == mEarly.size()) mEarly.emplace_back();
  std::vector<uint8_t>& copy = mEarly[mEarlyCount++];
  copy.assign(packet.Data(), packet.Data() + std::min(packet.Length(), packet.Capacity()));
}

// The frame size comes from the host's frame description, not from the leader's dimensions. A
// second leader, a bad status or a missing frame leaves the block unchanged.
void GvspBlock::OnLeader(const CGVSPPacket& packet) {
  GvspLeader leader;
  if (!ParseGvspLeader(packet.Data(), packet.Length(), &leader)) return;
  if (leader.payloadType != GVSP_PAYLOAD_IMAGE && leader.payloadType != GVSP_PAYLOAD_IMAGE_EXTENDED_CHUNK) {
    DebugTraceA("The payload type is not a image payload\r\n");
    return;
  }
  if (!GvspStatusGood(packet.Status()) || (mFlags & kLeaderSeen) != 0 || !mFrame) return;

  FrameHead head{};
  mHost->GetFrameInfo(&head);
  const uint32_t frameBytes = head.mDataBytes > 0 ? static_cast<uint32_t>(head.mDataBytes) : 0;
  // Without room for the frame the block cannot be filled; it is given up later.
  if (!mFrame->EnsureCapacity(frameBytes)) return;

  mFlags |= kLeaderSeen;
  mLeader = leader;
  mTimeStamp = GvspStampNs(mHost->StreamModelCode(), leader.timeStamp);
  CFrameBuffer& f = *mFrame;
  f.mReceivedSize = 0;
  f.mDataOffset = 0;
  f.mExpectedSize = frameBytes;
  f.mFrameHead = head;
  f.mTimeStamp[0] = static_cast<uint32_t>(mTimeStamp);
  f.mTimeStamp[1] = static_cast<uint32_t>(mTimeStamp >> 32);

  // Payload packets plus one leader and one trailer. For a 1000000-byte frame with 8000-byte
  // payloads, that is 125 + 2 = 127.
  mPacketsExpected = GvspPacketsForFrame(frameBytes, mPayloadSize);
  if (mTable.size() < mPacketsExpected) mTable.resize(mPacketsExpected, GvspPacketState{});
  MarkReceived(packet.PacketId());
  Touch();

  // Packets that overtook the leader, in the order they came.
  const size_t early = mEarlyCount;
  // The count is cleared before the replay. Payload and Trailer never keep packets, so no slot is
  // refilled during the loop.
  mEarlyCount = 0;
  for (size_t i = 0; i < early; ++i) {
    const std::vector<uint8_t>& bytes = mEarly[i];
    GvspHeader h;
    if (!ParseGvspHeader(bytes.data(), bytes.size(), &h)) continue;
    if (h.format == GVSP_FORMAT_PAYLOAD) {
      Payload(h, bytes.data(), bytes.size());
    } else if (h.format == GVSP_FORMAT_TRAILER) {
      Trailer(h);
    }
  }
  ++mPacketsReceived;
}

void GvspBlock::OnPayload(const CGVSPPacket& packet) {
  if (!GvspStatusGood(packet.Status())) return;
  if ((mFlags & kLeaderSeen) == 0) {
    KeepEarly(packet);
    return;
  }
  Payload(packet.Header(), packet.Data(), std::min(packet.Length(), packet.Capacity()));
}

// The trailer's id is expected - 1, so it fails the range test, and a repeated id is dropped
// before its bytes are counted twice. Example: with 8000-byte payloads, id 3 lands at offset
// 16000, and the last packet is clipped to the frame's end.
void GvspBlock::Payload(const GvspHeader& h, const uint8_t* data, size_t length) {
  const uint32_t p = h.packetId;
  // Payload ids lie between the leader (0) and the trailer; anything else would
  // land outside the frame or the table.
  if (p == 0 || p + 1 >= mPacketsExpected || p >= mTable.size() || mTable[p].state == kReceived) return;
  if (!mFrame || length < kGvspHeaderBytes) return;
  const uint64_t offset = static_cast<uint64_t>(p - 1) * mPayloadSize;
  const uint32_t expected = mFrame->mExpectedSize;
  if (offset >= expected) return;
  const size_t count = std::min<size_t>(length - kGvspHeaderBytes, expected - offset);
  mFlags |= kPayloadSeen;
  std::memcpy(mFrame->Data() + offset, data + kGvspHeaderBytes, count);
  mBytesCopied += static_cast<uint32_t>(count);
  mFrame->mReceivedSize = mBytesCopied;
  MarkReceived(p);
  Touch();
  ++mPacketsReceived;
}

void GvspBlock::OnTrailer(const CGVSPPacket& packet) {
  if (!GvspStatusGood(packet.Status())) return;
  if ((mFlags & kLeaderSeen) == 0) {
    KeepEarly(packet);
    return;
  }
  Trailer(packet.Header());
}

// Only the first trailer is counted. A trailer whose id lies outside the table is ignored and does
// not set the flag.
void GvspBlock::Trailer(const GvspHeader& h) {
  if ((mFlags & kTrailerSeen) != 0 || h.packetId >= mTable.size()) return;
  mFlags |= kTrailerSeen;
  MarkReceived(h.packetId);
  Touch();
  ++mPacketsReceived;
}

// The state after n requests is kRequested + n - 1, capped at 99 + maxRequests; with 3 that is
// 100, 101 and 102. Received entries in the range keep their state but get the new time, and the
// count grows by the whole clipped range.
void GvspBlock::MarkResent(uint32_t first, uint32_t last, uint64_t timeMs, int maxRequests) {
  if (first > last || first >= mTable.size()) return;
  last = std::min<uint32_t>(last, static_cast<uint32_t>(mTable.size() - 1));
  const uint32_t top = kRequested - 1 + static_cast<uint32_t>(std::max(maxRequests, 0));  // 99 + m
  for (uint32_t id = first; id <= last; ++id) {
    GvspPacketState& e = mTable[id];
    if (e.state == kMissing) {
      e.state = kRequested;
    } else if (e.state >= kRequested && e.state < top) {
      ++e.state;
    }
    e.requestMs = timeMs;
  }
  mResendCount += last - first + 1;
}

// Budget example: 127 expected packets, 10 percent and 3 requests give 38.1, and the check stops
// once more than 38 ids were requested.
void GvspBlock::CheckResend(int percent, int intervalMs, int maxRequests) {
  if (maxRequests <= 0 || !mHost->IsResendSupported() || (mFlags & kResendGivenUp) != 0) return;
  const uint32_t m = static_cast<uint32_t>(maxRequests);
  if (mPacketsExpected != 0 && percent != 0) {
    const double budget = static_cast<double>(mPacketsExpected) * percent * m / 100.0;
    if (static_cast<double>(mResendCount) > budget) return;
  }
  const uint64_t now = qz::NowMs();
  const uint64_t interval = static_cast<uint64_t>(std::max(intervalMs, 0));
  const uint32_t maxed = kRequested - 1 + m;  // state after m requests
  auto recent = [&](const GvspPacketState& e) { return e.state >= kRequested && now - e.requestMs < interval; };
  // An id that has had its last allowed request and then waited a full interval gives up the whole
  // block, and the flag ends all later checks.
  auto expired = [&](const GvspPacketState& e) { return e.state >= maxed && now - e.requestMs >= interval; };
  auto giveUp = [&](GvspPacketState& e) {
    e.state = kGivenUp;
    mFlags |= kResendGivenUp;
  };

  // Before the leader, the only hint is the first early packet. An early packet with id 5 brings a
  // request for ids 0 to 4.
  if ((mFlags & kLeaderSeen) == 0) {
    if (mEarlyCount == 0) return;
    if (mTable.empty()) mTable.resize(kInitialTableEntries, GvspPacketState{});
    const GvspPacketState& leader = mTable[0];
    if ((leader.state >= kReceived && leader.state < kRequested) || leader.state >= maxed || recent(leader)) return;
    GvspHeader first;
    if (!ParseGvspHeader(mEarly[0].data(), mEarly[0].size(), &first) || first.packetId == 0) return;
    const uint32_t last = std::min<uint32_t>(first.packetId - 1, static_cast<uint32_t>(mTable.size() - 1));
    mHost->SendPacketResend(mId, 0, last);
    MarkResent(0, last, now, maxRequests);
    return;
  }

  // Gaps below the highest packet id seen. Ids below the first missing one were all
  // received, and a walk is made only when it could request something.
  if (mHighest + 1 != mPacketsReceived && mHighest != 0 && mPacketsReceived != 0 && GapWalkDue(now, interval)) {
    // The highest id itself was received, so the walk stops below it.
    const uint32_t end = static_cast<uint32_t>(std::min<size_t>(mHighest, mTable.size()));
    while (mFirstMissing < end && mTable[mFirstMissing].state == kReceived) ++mFirstMissing;
    mGapsChanged = false;
    mOldestPendingMs = kNoPending;
    auto pending = [&](uint32_t from, uint32_t to) {
      for (uint32_t k = from; k < to; ++k) {
        if (mTable[k].state >= kRequested) mOldestPendingMs = std::min(mOldestPendingMs, mTable[k].requestMs);
      }
    };
    uint32_t i = mFirstMissing;
    // Each run from a missing id up to the next received one goes out as one request, and the scan
    // resumes after that received id.
    while (i < end) {
      GvspPacketState& e = mTable[i];
      if (expired(e)) {
        giveUp(e);
        return;
      }
      if (e.state == kReceived || recent(e)) {
        if (e.state >= kRequested) mOldestPendingMs = std::min(mOldestPendingMs, e.requestMs);
        ++i;
        continue;
      }
      uint32_t j = i + 1;
      while (j < end && mTable[j].state != kReceived) ++j;
      if (mHost->SendPacketResend(mId, i, j - 1) == 0) {
        MarkResent(i, j - 1, now, maxRequests);
      } else {
        mGapsChanged = true;  // not sent: the next check tries again
      }
      // Records the oldest request time in the run, so the walk becomes due again once that
      // request's interval has passed.
      pending(i, j);
      i = j + 1;
    }
  }

  // The tail: what should follow the highest id, once the block has gone quiet.
  if (mPacketsReceived > 0 && NowNs() - mLastActivityNs > static_cast<int64_t>(interval) * 1000000) {
    const size_t end = ResendEnd();
    for (size_t i = static_cast<size_t>(mHighest) + 1; i < end; ++i) {
      GvspPacketState& e = mTable[i];
      if (expired(e)) {
        giveUp(e);
        return;
      }
      if (e.state == kReceived || e.state == kGivenUp) continue;
      const uint32_t first = static_cast<uint32_t>(i), last = static_cast<uint32_t>(end - 1);
      if (mHost->SendPacketResend(mId, first, last) == 0) MarkResent(first, last, now, maxRequests);
      break;
    }
    Touch();
  }
}
