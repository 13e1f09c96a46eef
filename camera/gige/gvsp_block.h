#pragma once
// The assembler of one GVSP block (frame): sorts leader, payload and trailer packets
// into a frame-pool buffer, keeps the packets that overtook their leader, tracks
// every packet id in a status table and asks for the missing ones again.
//
// A block reaches the camera only through a GvspStreamHost (frame description,
// model, PACKETRESEND), and reads time from the injectable clock, so that its
// assembly and resend decisions are tested without sockets.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "camera/device_records.h"
#include "camera/frame_buffer.h"
#include "camera/gige/gvsp_packet.h"
#include "sensors/sensor_records.h"

// What the stream side needs of its camera.
class GvspStreamHost {
 public:
  virtual ~GvspStreamHost() = default;
  // The frame the camera currently sends (its data bytes are the frame size).
  virtual int GetFrameInfo(FrameHead* head) = 0;
  virtual DeviceModelCode StreamModelCode() = 0;
  virtual bool IsResendSupported() = 0;
  // Asks for packets first..last of a block again; 0 when the request went out.
  virtual int SendPacketResend(uint16_t blockId, uint32_t first, uint32_t last) = 0;
};

// A frame's time stamp in nanoseconds from the stamp its camera model sends.
uint64_t GvspStampNs(DeviceModelCode model, uint64_t stamp);

// Resend parameters of a receiver.
struct GvspResendParams {
  int enable = 1;
  int percent = 0;      // budget: percentage of the expected packets (0: none)
  int intervalMs = 30;  // between two requests of one packet
  int maxRequests = 3;  // per packet
};

// One packet id's entry of the status table.
struct GvspPacketState {
  uint32_t state;      // kMissing, kReceived, kGivenUp, or kRequested + (n - 1)
  uint32_t unused;
  uint64_t requestMs;  // time of the last resend request
};
static_assert(sizeof(GvspPacketState) == 16);

class GvspBlock {
 public:
  static constexpr uint32_t kMissing = 0;
  static constexpr uint32_t kReceived = 1;
  static constexpr uint32_t kGivenUp = 2;
  static constexpr uint32_t kRequested = 100;
  // Flags.
  static constexpr uint32_t kLeaderSeen = 0x1;
  static constexpr uint32_t kPayloadSeen = 0x2;
  static constexpr uint32_t kTrailerSeen = 0x4;
  static constexpr uint32_t kResendGivenUp = 0x80;
  // Table made when a resend is needed before any leader.
  static constexpr size_t kInitialTableEntries = 1024;
  // Packets kept before their leader; later ones are dropped (resend brings them).
  static constexpr size_t kMaxEarlyPackets = 16384;

  GvspBlock(GvspStreamHost* host, uint32_t payloadSize);
  GvspBlock(const GvspBlock&) = delete;
  GvspBlock& operator=(const GvspBlock&) = delete;

  void Reset(uint16_t id);
  void AttachFrame(std::shared_ptr<CFrameBuffer> frame) { mFrame = std::move(frame); }
  const std::shared_ptr<CFrameBuffer>& Frame() const { return mFrame; }
  std::shared_ptr<CFrameBuffer> TakeFrame() { return std::move(mFrame); }

  void OnLeader(const CGVSPPacket& packet);
  void OnPayload(const CGVSPPacket& packet);
  void OnTrailer(const CGVSPPacket& packet);
  // Requests missing packets within the parameters' limits.
  void CheckResend(int percent, int intervalMs, int maxRequests);
  void MarkResent(uint32_t first, uint32_t last, uint64_t timeMs, int maxRequests);

  // Every byte of the frame is in and leader, payload and trailer were seen.
  bool IsComplete() const;
  // For the format that carries everything in one go.
  // An all-in packet stands for leader, payload and trailer at once: the flags become
  // exactly those three (a resend given up before no longer counts).
  void SetAllInFlags() { mFlags = kLeaderSeen | kPayloadSeen | kTrailerSeen; }

  uint16_t Id() const { return mId; }
  uint32_t Flags() const { return mFlags; }
  uint32_t BytesCopied() const { return mBytesCopied; }
  uint32_t ExpectedSize() const { return mFrame ? mFrame->mExpectedSize : 0; }
  uint32_t PacketsExpected() const { return mPacketsExpected; }
  uint32_t PacketsReceived() const { return mPacketsReceived; }
  uint32_t HighestId() const { return mHighest; }
  uint32_t ResendCount() const { return mResendCount; }
  int64_t LastActivityNs() const { return mLastActivityNs; }
  uint64_t TimeStamp() const { return mTimeStamp; }
  const gige::GvspLeader& Leader() const { return mLeader; }
  size_t EarlyPacketCount() const { return mEarlyCount; }
  size_t TableSize() const { return mTable.size(); }
  uint32_t PacketState(uint32_t id) const { return id < mTable.size() ? mTable[id].state : kMissing; }

 private:
  void Touch();
  void Payload(const gige::GvspHeader& h, const uint8_t* data, size_t length);
  void Trailer(const gige::GvspHeader& h);
  void KeepEarly(const CGVSPPacket& packet);
  bool MarkReceived(uint32_t id);
  // The packet ids resends may cover: the status table, and no further than the
  // trailer once the leader told how many packets the block has.
  size_t ResendEnd() const;

  // Whether the gap walk could request anything now: a gap opened (or a request
  // failed) since the last walk, or the oldest pending request is due again. A walk
  // that could find nothing is skipped, so a missing packet does not make every later
  // packet of the block walk the whole table.
  bool GapWalkDue(uint64_t nowMs, uint64_t intervalMs) const;

  GvspStreamHost* const mHost;
  const uint32_t mPayloadSize;
  uint16_t mId = 0;
  uint32_t mBytesCopied = 0;
  uint32_t mFlags = 0;
  uint32_t mPacketsExpected = 0;
  uint32_t mPacketsReceived = 0;
  uint32_t mHighest = 0;
  uint32_t mResendCount = 0;
  int64_t mLastActivityNs = 0;
  // Copies of packets that came before the leader, in arrival order; the vectors
  // keep their storage across blocks.
  std::vector<std::vector<uint8_t>> mEarly;
  size_t mEarlyCount = 0;
  gige::GvspLeader mLeader;
  uint64_t mTimeStamp = 0;
  std::shared_ptr<CFrameBuffer> mFrame;
  std::vector<GvspPacketState> mTable;
  // Below this id every packet was received (the gap walk starts here).
  uint32_t mFirstMissing = 0;
  bool mGapsChanged = false;
  static constexpr uint64_t kNoPending = UINT64_MAX;
  uint64_t mOldestPendingMs = kNoPending;  // earliest last-request time within the walk
};
