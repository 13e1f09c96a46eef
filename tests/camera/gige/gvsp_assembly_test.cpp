// GVSP block assembly without sockets: packets go straight into the assembler, resend
// requests are recorded by a fake camera, time comes from a manual clock.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "camera/frame_bucket.h"
#include "camera/gige/big_endian.h"
#include "camera/gige/gvsp_block.h"
#include "camera/gige/gvsp_block_gap.h"
#include "camera/gige/gvsp_packet.h"
#include "camera/gige/gvsp_stream_assembler.h"
#include "platform/clock/clock.h"

using namespace gige;
using Bytes = std::vector<uint8_t>;
using std::chrono::milliseconds;

namespace {

struct Resend {
  uint16_t block;
  uint32_t first, last;
  bool operator==(const Resend& o) const { return block == o.block && first == o.first && last == o.last; }
};
void PrintTo(const Resend& r, std::ostream* os) { *os << r.block << ":" << r.first << "-" << r.last; }

class FakeHost : public GvspStreamHost {
 public:
  int GetFrameInfo(FrameHead* head) override {
    *head = {};
    head->mWidth = 100;
    head->mHeight = static_cast<int32_t>(frameBytes / 100);
    head->mDataBytes = static_cast<int32_t>(frameBytes);
    head->mMediaType = 0x01080000;
    return 0;
  }
  DeviceModelCode StreamModelCode() override { return model; }
  bool IsResendSupported() override { return resendSupported; }
  int SendPacketResend(uint16_t block, uint32_t first, uint32_t last) override {
    resends.push_back({block, first, last});
    return sendResult;
  }
  uint32_t frameBytes = 1000;
  DeviceModelCode model = 201;
  bool resendSupported = true;
  int sendResult = 0;
  std::vector<Resend> resends;
};

uint8_t Pattern(uint16_t block, size_t i) { return static_cast<uint8_t>(i * 7 + block * 13 + (i >> 8)); }

// The packets of one block: leader (id 0), payload 1..n, trailer n+1.
std::vector<Bytes> BlockPackets(uint16_t block, uint32_t frameBytes, uint32_t payload, uint64_t stamp = 0x123456789,
                                uint16_t status = 0) {
  std::vector<Bytes> packets;
  Bytes leader(kGvspLeaderBytes);
  GvspLeader l;
  l.timeStamp = stamp;
  l.sizeX = 100;
  l.sizeY = frameBytes / 100;
  BuildGvspLeader(leader.data(), status, block, 0, l);
  packets.push_back(leader);
  uint32_t id = 1;
  for (uint32_t offset = 0; offset < frameBytes; offset += payload, ++id) {
    const uint32_t n = std::min(payload, frameBytes - offset);
    Bytes p(kGvspHeaderBytes + n);
    WriteGvspHeader(p.data(), {status, block, GVSP_FORMAT_PAYLOAD, id});
    for (uint32_t i = 0; i < n; ++i) p[kGvspHeaderBytes + i] = Pattern(block, offset + i);
    packets.push_back(p);
  }
  Bytes trailer(kGvspTrailerBytes);
  BuildGvspTrailer(trailer.data(), status, block, id, frameBytes / 100);
  packets.push_back(trailer);
  return packets;
}

class Assembly : public ::testing::Test {
 protected:
  static constexpr uint32_t kPayload = 100;
  Assembly() : clock_(), scoped_(clock_), bucket_(std::make_shared<CFrameBucket>(10)) {}
  void SetUp() override {
    asm_ = std::make_unique<GvspStreamAssembler>(&host_, 6);
    ASSERT_EQ(asm_->Prepare(kPayload), 0);
    asm_->Attach(bucket_->GetWriter());
  }
  void Feed(const Bytes& b) {
    CGVSPPacket p;
    p.Assign(b.data(), b.size());
    asm_->HandlePacket(p);
  }
  void FeedAll(const std::vector<Bytes>& packets) {
    for (const Bytes& b : packets) Feed(b);
  }
  void Advance(int ms) { clock_.Advance(milliseconds(ms)); }
  // The committed frame with this block id, or null.
  const CFrameBuffer* Committed(uint16_t block) const {
    for (size_t i = 0; i < bucket_->SlotCount(); ++i) {
      const CFrameBuffer& f = *bucket_->Slot(i);
      if (f.mState.load() == CFrameBuffer::kReady && f.mFrameNumber == block) return &f;
    }
    return nullptr;
  }
  bool Exact(const CFrameBuffer* f, uint16_t block, uint32_t bytes) const {
    if (f == nullptr || f->mReceivedSize != bytes) return false;
    for (uint32_t i = 0; i < bytes; ++i) {
      if (f->Pixels()[i] != Pattern(block, i)) return false;
    }
    return true;
  }

  qz::ManualClock clock_;
  qz::ScopedClock scoped_;
  FakeHost host_;
  std::shared_ptr<CFrameBucket> bucket_;
  std::unique_ptr<GvspStreamAssembler> asm_;
};

TEST(GvspRecords, HeaderLeaderTrailerAndFilterRecords) {
  uint8_t leader[kGvspLeaderBytes];
  GvspLeader l;
  l.payloadType = GVSP_PAYLOAD_IMAGE_EXTENDED_CHUNK;
  l.timeStamp = 0x0102030405060708ull;
  l.pixelFormat = 0x01080000;
  l.sizeX = 3072;
  l.sizeY = 2048;
  l.offsetX = 8;
  l.offsetY = 4;
  l.paddingX = 2;
  l.paddingY = 1;
  BuildGvspLeader(leader, 0x0100, 0xBEEF, 0, l);
  EXPECT_EQ(Bytes(leader, leader + 20),
            (Bytes{0x01, 0x00, 0xBE, 0xEF, 0x01, 0, 0, 0, 0, 0, 0x40, 0x01, 1, 2, 3, 4, 5, 6, 7, 8}));
  GvspHeader h;
  GvspLeader back;
  ASSERT_TRUE(ParseGvspHeader(leader, sizeof(leader), &h));
  EXPECT_EQ(h.status, 0x0100);
  EXPECT_EQ(h.blockId, 0xBEEF);
  EXPECT_EQ(h.format, GVSP_FORMAT_LEADER);
  ASSERT_TRUE(ParseGvspLeader(leader, sizeof(leader), &back));
  EXPECT_EQ(back.timeStamp, l.timeStamp);
  EXPECT_EQ(back.sizeX, 3072u);
  EXPECT_EQ(back.paddingY, 1);
  EXPECT_FALSE(ParseGvspLeader(leader, kGvspLeaderBytes - 1, &back));
  EXPECT_FALSE(ParseGvspHeader(leader, 7, &h));

  uint8_t payload[8];
  WriteGvspHeader(payload, {0, 7, GVSP_FORMAT_PAYLOAD, 0xABCDEF});
  ASSERT_TRUE(ParseGvspHeader(payload, 8, &h));
  EXPECT_EQ(h.packetId, 0xABCDEFu);

  uint8_t info[kFilterStreamInfoBytes];
  EncodeFilterStreamInfo(info, {0x1234, inet_addr("192.0.2.9"), 8964});
  EXPECT_EQ(Bytes(info, info + 20),
            (Bytes{1, 0, 0, 0, 0x23, 0x28, 0x12, 0x34, 192, 0, 2, 9, 0, 0, 0, 0, 0x04, 0x23, 0, 0}));
  uint8_t resend[kFilterResendParamBytes];
  EncodeFilterResendParam(resend, {10, 30, 3});
  EXPECT_EQ(Bytes(resend, resend + 12), (Bytes{10, 0, 0, 0, 30, 0, 0, 0, 3, 0, 0, 0}));
  uint8_t frame[kFilterFrameHeaderBytes];
  EncodeFilterFrameHeader(frame, {0x0102, 0x0000000A0000000Bull});
  EXPECT_EQ(GetBe16(frame + 2), 0x0102);
  EXPECT_EQ(GetBe32(frame + 12), 0x0Au);
  EXPECT_EQ(GetBe32(frame + 16), 0x0Bu);

  EXPECT_EQ(GvspPacketsForFrame(100000, 8964), 14u);  // 12 payload packets, leader, trailer
  EXPECT_EQ(GvspPacketsForFrame(100, 100), 3u);
  EXPECT_EQ(GvspPacketsForFrame(100, 0), 0u);
}

TEST_F(Assembly, FramesArriveByteExactWithStampsByModel) {
  struct Row {
    DeviceModelCode model;
    uint64_t expectedStamp;
  } rows[] = {{201, 0x123456789ull * 1000}, {205, 0x123456789ull}};
  uint16_t block = 1;
  for (const Row& r : rows) {
    host_.model = r.model;
    FeedAll(BlockPackets(block, 1000, kPayload));
    const CFrameBuffer* f = Committed(block);
    ASSERT_NE(f, nullptr) << r.model;
    EXPECT_TRUE(Exact(f, block, 1000));
    EXPECT_EQ(f->mFrameHead.mDataBytes, 1000);
    EXPECT_EQ(f->mDataOffset, 0u);
    EXPECT_EQ(uint64_t{f->mTimeStamp[1]} << 32 | f->mTimeStamp[0], r.expectedStamp) << r.model;
    ++block;
  }
  EXPECT_EQ(asm_->InSequenceCount(), 2u);
  EXPECT_EQ(bucket_->LostCount(), 0);
  EXPECT_EQ(asm_->ActiveCount(), 0u);
  EXPECT_TRUE(host_.resends.empty());
}

TEST_F(Assembly, EarlyPacketsWaitForTheLeaderAndDuplicatesAreIgnored) {
  auto packets = BlockPackets(1, 1000, kPayload);  // leader, 10 payload, trailer
  Feed(packets[3]);
  Feed(packets[3]);
  Feed(packets[11]);  // trailer before the leader too
  ASSERT_EQ(asm_->ActiveCount(), 1u);
  EXPECT_EQ(asm_->ActiveBlock(0)->EarlyPacketCount(), 3u);
  Feed(packets[0]);
  EXPECT_EQ(asm_->ActiveBlock(0)->EarlyPacketCount(), 0u);
  EXPECT_EQ(asm_->ActiveBlock(0)->BytesCopied(), 100u);  // the second copy counted once
  for (size_t i = 1; i <= 10; ++i) Feed(packets[i]);
  Feed(packets[5]);
  EXPECT_TRUE(Exact(Committed(1), 1, 1000));
  EXPECT_EQ(bucket_->LostCount(), 0);
}

TEST_F(Assembly, BlockIdWindowAllowsTheWrap) {
  FeedAll(BlockPackets(10, 1000, kPayload));
  ASSERT_EQ(asm_->LastCommittedId(), 10);
  for (uint16_t old : {9, 10, 1}) {
    Feed(BlockPackets(old, 1000, kPayload)[0]);
    EXPECT_EQ(asm_->ActiveCount(), 0u) << old;
  }
  FeedAll(BlockPackets(65000, 1000, kPayload));
  ASSERT_EQ(asm_->LastCommittedId(), 65000);
  Feed(BlockPackets(3, 1000, kPayload)[0]);  // 65000 - 3 > 61440: the id wrapped
  EXPECT_EQ(asm_->ActiveCount(), 1u);
  Feed(BlockPackets(4000, 1000, kPayload)[0]);  // 61000 behind: old
  EXPECT_EQ(asm_->ActiveCount(), 1u);
}

TEST_F(Assembly, SeventhBlockEvictsTheOldestAndStaleBlocksGoAfter100Ms) {
  for (uint16_t b = 1; b <= 6; ++b) Feed(BlockPackets(b, 1000, kPayload)[0]);
  ASSERT_EQ(asm_->ActiveCount(), 6u);
  Feed(BlockPackets(7, 1000, kPayload)[0]);
  ASSERT_EQ(asm_->ActiveCount(), 6u);
  EXPECT_EQ(asm_->ActiveBlock(0)->Id(), 2);
  EXPECT_EQ(asm_->ActiveBlock(5)->Id(), 7);
  EXPECT_EQ(bucket_->LostCount(), 1);

  // With free blocks left, the oldest goes only after 100 ms without packets.
  auto fresh = std::make_unique<GvspStreamAssembler>(&host_, 6);
  fresh->Prepare(kPayload);
  fresh->Attach(bucket_->GetWriter());
  fresh->SetResendParams({0, 0, 30, 3});  // a tail request would count as activity
  CGVSPPacket p;
  auto leader = [&](uint16_t b) {
    const Bytes l = BlockPackets(b, 1000, kPayload)[0];
    p.Assign(l.data(), l.size());
    fresh->HandlePacket(p);
  };
  leader(20);
  leader(21);
  Advance(100);
  leader(22);
  EXPECT_EQ(fresh->ActiveCount(), 3u);
  Advance(1);
  leader(23);
  EXPECT_EQ(fresh->ActiveCount(), 3u);
  EXPECT_EQ(fresh->ActiveBlock(0)->Id(), 21);
}

TEST_F(Assembly, CompletingABlockGivesUpOlderOnesAndCountsGaps) {
  FeedAll(BlockPackets(5, 1000, kPayload));  // the first block starts the count
  EXPECT_EQ(asm_->LostTotal(), 0u);
  Feed(BlockPackets(7, 1000, kPayload)[0]);
  FeedAll(BlockPackets(8, 1000, kPayload));
  EXPECT_EQ(asm_->ActiveCount(), 0u);
  // Blocks 6 and 7 are missing: 7 is counted when it is given up, the gap 5 -> 8
  // adds only 6.
  EXPECT_EQ(bucket_->LostCount(), 2);
  EXPECT_EQ(asm_->LostTotal(), 2u);
}

// The pool's lost counter counts each missing frame once, whether it was given up
// (and counted then) or never came: a given-up block's id lies in the next gap.
// Large gaps go in whole; across the wrap the gap rule's 65533 still holds.
TEST_F(Assembly, EveryMissingFrameIsCountedOnceInThePool) {
  const auto complete = [&](uint16_t b) { FeedAll(BlockPackets(b, 1000, kPayload)); };
  const auto leaderOnly = [&](uint16_t b) { Feed(BlockPackets(b, 1000, kPayload)[0]); };
  const auto badStatus = [&](uint16_t b) {
    auto packets = BlockPackets(b, 1000, kPayload);
    Feed(packets[0]);
    PutBe16(packets[1].data(), GVSP_STATUS_PACKET_UNAVAILABLE);
    Feed(packets[1]);
  };
  struct Row {
    const char* what;
    std::function<void()> run;
    int lost;
  } rows[] = {
      {"7 given up when 8 completes", [&] { complete(5), leaderOnly(7), complete(8); }, 2},
      {"6 dropped for bad status", [&] { complete(5), badStatus(6), complete(7); }, 1},
      {"6 evicted by 12, 7..11 given up by it",
       [&] {
         complete(5);
         for (uint16_t b = 6; b <= 12; ++b) leaderOnly(b);
         complete(12);
       },
       6},
      {"given up before the first block", [&] { leaderOnly(3), complete(4); }, 1},
      {"65535 given up across the wrap", [&] { complete(65534), leaderOnly(65535), complete(1); }, 1},
      {"large gap", [&] { complete(40001), complete(40002), complete(65000); }, 24997},
      {"large gap across the wrap", [&] { complete(65000), complete(3000); }, 3000 + 65533 - 65000},
  };
  for (const Row& r : rows) {
    SetUp();
    const int before = bucket_->LostCount();
    r.run();
    EXPECT_EQ(bucket_->LostCount() - before, r.lost) << r.what;
  }
}

// A camera may start its block ids anywhere: nothing before the first block was lost.
TEST_F(Assembly, FirstBlockOfAStreamStartsTheLostCount) {
  for (uint16_t first : {uint16_t{1}, uint16_t{2}, uint16_t{65401}, uint16_t{65535}}) {
    SetUp();
    asm_->ResetCounters();
    const int lostBefore = bucket_->LostCount();
    FeedAll(BlockPackets(first, 1000, kPayload));
    FeedAll(BlockPackets(static_cast<uint16_t>(first == 65535 ? 1 : first + 1), 1000, kPayload));
    EXPECT_EQ(asm_->LostTotal(), 0u) << first;
    EXPECT_EQ(bucket_->LostCount() - lostBefore, 0) << first;
    EXPECT_EQ(asm_->InSequenceCount(), 2u) << first;
  }
}

// A restart (Start resets the counters) is a new stream: its first block starts the
// count again wherever the camera's ids went meanwhile, and nothing counts as lost.
TEST_F(Assembly, AfterARestartFarOffBlocksCountNoLostFrames) {
  FeedAll(BlockPackets(30000, 1000, kPayload));
  FeedAll(BlockPackets(30001, 1000, kPayload));
  FeedAll(BlockPackets(30003, 1000, kPayload));
  ASSERT_EQ(asm_->LostTotal(), 1u);
  ASSERT_EQ(asm_->CommittedCount(), 3u);
  const int lostBefore = bucket_->LostCount();
  asm_->ResetCounters();  // as Start does
  EXPECT_EQ(asm_->LostTotal(), 0u);
  EXPECT_EQ(asm_->CommittedCount(), 0u);
  EXPECT_EQ(asm_->InSequenceCount(), 0u);
  EXPECT_EQ(asm_->LastCommittedId(), 0u);
  EXPECT_EQ(asm_->LastTimeStamp(), 0u);
  // Below the old stream's last id, and far from 0.
  FeedAll(BlockPackets(5000, 1000, kPayload));
  FeedAll(BlockPackets(5001, 1000, kPayload));
  EXPECT_NE(Committed(5000), nullptr);
  EXPECT_NE(Committed(5001), nullptr);
  EXPECT_EQ(asm_->LostTotal(), 0u);
  EXPECT_EQ(bucket_->LostCount() - lostBefore, 0);
  EXPECT_EQ(asm_->InSequenceCount(), 2u);
  EXPECT_EQ(asm_->CommittedCount(), 2u);
  EXPECT_EQ(asm_->LastCommittedId(), 5001u);
}

// An all-in packet makes the flags exactly leader, payload and trailer: a resend that
// was given up before is forgotten, not kept beside them.
TEST_F(Assembly, AllInPacketSetsTheFlagsToSeven) {
  asm_->SetResendParams({1, 0, 30, 1});
  auto packets = BlockPackets(1, 1000, kPayload);
  for (size_t i = 0; i < packets.size(); ++i) {
    if (i != 5) Feed(packets[i]);  // 5 missing: requested once
  }
  Advance(30);
  asm_->CheckResendAll();
  ASSERT_EQ(asm_->ActiveCount(), 1u);
  ASSERT_NE(asm_->ActiveBlock(0)->Flags() & GvspBlock::kResendGivenUp, 0u);
  Bytes allIn(kGvspHeaderBytes);
  WriteGvspHeader(allIn.data(), {0, 1, GVSP_FORMAT_ALL_IN, 12});
  Feed(allIn);
  ASSERT_EQ(asm_->ActiveCount(), 1u);  // 100 bytes are still missing
  EXPECT_EQ(asm_->ActiveBlock(0)->Flags(), 7u);
}

// The gap across the block-id wrap is counted from 65533: 65534 -> 1 and 65535 -> 2
// each miss one block and count none. Kept as the cameras' drivers have always done.
TEST_F(Assembly, LostCountAcrossTheWrapIsKeptAsSpecified) {
  struct Row {
    uint16_t last, next;
    uint32_t lost;
    uint32_t inSequence;
  } rows[] = {{7, 9, 1, 0}, {65535, 1, 0, 1}, {65534, 1, 0, 0}, {65535, 2, 0, 0}, {65533, 1, 1, 0}};
  for (const Row& r : rows) {
    SetUp();
    FeedAll(BlockPackets(r.last, 1000, kPayload));
    const uint32_t lostBefore = asm_->LostTotal();
    const uint32_t seqBefore = asm_->InSequenceCount();
    FeedAll(BlockPackets(r.next, 1000, kPayload));
    EXPECT_EQ(asm_->LostTotal() - lostBefore, r.lost) << r.last << "->" << r.next;
    EXPECT_EQ(asm_->InSequenceCount() - seqBefore, r.inSequence) << r.last << "->" << r.next;
  }
}

// The one gap rule both receivers count lost frames by.
TEST(GvspBlockGap, FirstBlockInSequenceGapsAndTheWrap) {
  struct Row {
    bool first;
    uint16_t last, id;
    bool inSequence;
    uint32_t lost;
  } rows[] = {
      {true, 0, 40001, true, 0},   {true, 0, 1, true, 0},       {true, 65535, 3, true, 0},
      {false, 0, 40001, false, 40000}, {false, 5, 6, true, 0},  {false, 5, 9, false, 3},
      {false, 65535, 1, true, 0},  {false, 65535, 0, true, 0},  {false, 65534, 1, false, 0},
      {false, 65533, 1, false, 1}, {false, 9, 9, false, 65533},
  };
  for (const Row& r : rows) {
    const GvspBlockGap gap = GvspGapBetween(r.first, r.last, r.id);
    EXPECT_EQ(gap.inSequence, r.inSequence) << r.first << " " << r.last << "->" << r.id;
    EXPECT_EQ(gap.lost, r.lost) << r.first << " " << r.last << "->" << r.id;
  }
}

TEST_F(Assembly, BadStatusDropsTheBlock) {
  auto packets = BlockPackets(1, 1000, kPayload);
  Feed(packets[0]);
  Bytes bad = packets[1];
  PutBe16(bad.data(), GVSP_STATUS_PACKET_UNAVAILABLE);
  Feed(bad);
  EXPECT_EQ(asm_->ActiveCount(), 0u);
  EXPECT_EQ(bucket_->LostCount(), 1);
  Feed(BlockPackets(2, 1000, kPayload, 1, GVSP_STATUS_PACKET_UNAVAILABLE)[0]);  // opens no block
  EXPECT_EQ(asm_->ActiveCount(), 0u);
}

TEST_F(Assembly, MissingPacketIsRequestedThreeTimesThenGivenUp) {
  asm_->SetResendParams({1, 0, 30, 3});
  auto packets = BlockPackets(1, 1000, kPayload);
  for (size_t i = 0; i < packets.size(); ++i) {
    if (i != 5) Feed(packets[i]);  // 5 missing
  }
  EXPECT_EQ(host_.resends, (std::vector<Resend>{{1, 5, 5}}));
  asm_->CheckResendAll();
  Advance(29);
  asm_->CheckResendAll();
  EXPECT_EQ(host_.resends.size(), 1u);
  Advance(1);
  asm_->CheckResendAll();
  Advance(30);
  asm_->CheckResendAll();
  EXPECT_EQ(host_.resends, (std::vector<Resend>{{1, 5, 5}, {1, 5, 5}, {1, 5, 5}}));
  Advance(29);
  asm_->CheckResendAll();
  EXPECT_EQ(asm_->ActiveBlock(0)->Flags() & GvspBlock::kResendGivenUp, 0u);
  Advance(1);
  asm_->CheckResendAll();
  EXPECT_NE(asm_->ActiveBlock(0)->Flags() & GvspBlock::kResendGivenUp, 0u);
  EXPECT_EQ(asm_->ActiveBlock(0)->PacketState(5), GvspBlock::kGivenUp);
  Advance(100);
  asm_->CheckResendAll();
  EXPECT_EQ(host_.resends.size(), 3u);
  // The data may still come: the block then completes.
  Feed(packets[5]);
  EXPECT_TRUE(Exact(Committed(1), 1, 1000));
}

// A gap is asked for once while later packets keep coming, again once the interval
// has passed, and a second gap opening meanwhile is asked for at once.
TEST_F(Assembly, GapsAreAskedForOncePerIntervalWhilePacketsFlow) {
  host_.frameBytes = 9800;
  asm_->SetResendParams({1, 0, 30, 3});
  auto packets = BlockPackets(1, 9800, kPayload);
  Feed(packets[0]);
  Feed(packets[1]);
  for (size_t i = 3; i <= 40; ++i) Feed(packets[i]);  // 2 missing
  EXPECT_EQ(host_.resends, (std::vector<Resend>{{1, 2, 2}}));
  Advance(29);
  for (size_t i = 41; i <= 50; ++i) Feed(packets[i]);
  EXPECT_EQ(host_.resends.size(), 1u);
  for (size_t i = 52; i <= 60; ++i) Feed(packets[i]);  // 51 missing: a new gap
  EXPECT_EQ(host_.resends, (std::vector<Resend>{{1, 2, 2}, {1, 51, 51}}));
  Advance(1);
  Feed(packets[61]);  // 2 is due again, 51 is not
  EXPECT_EQ(host_.resends, (std::vector<Resend>{{1, 2, 2}, {1, 51, 51}, {1, 2, 2}}));
  Feed(packets[2]);
  Feed(packets[51]);
  for (size_t i = 62; i < packets.size(); ++i) Feed(packets[i]);
  EXPECT_TRUE(Exact(Committed(1), 1, 9800));
  EXPECT_EQ(host_.resends.size(), 3u);
}

TEST_F(Assembly, ResendBudgetCapabilityAndFailedRequests) {
  host_.frameBytes = 9800;  // 98 payload packets + leader + trailer = 100 expected
  asm_->SetResendParams({1, 10, 30, 3});  // at most 30 packet ids requested
  auto packets = BlockPackets(1, 9800, kPayload);
  Feed(packets[0]);
  for (size_t i = 1; i < packets.size(); i += 2) Feed(packets[i]);  // every second one missing
  uint32_t requested = 0;
  for (const Resend& r : host_.resends) requested += r.last - r.first + 1;
  EXPECT_GE(requested, 30u);
  EXPECT_LE(requested, 32u);  // the check that crossed the budget ends it
  EXPECT_GT(asm_->ActiveBlock(0)->ResendCount(), 30u);

  // Without the capability nothing is ever asked for.
  SetUp();
  host_.resends.clear();
  host_.resendSupported = false;
  Feed(packets[0]);
  Feed(packets[3]);
  Advance(1000);
  asm_->CheckResendAll();
  EXPECT_TRUE(host_.resends.empty());

  // A request that did not go out is not recorded and comes again at the next check.
  SetUp();
  host_.resends.clear();
  host_.resendSupported = true;
  host_.sendResult = -14;
  asm_->SetResendParams({1, 0, 30, 3});
  Feed(packets[0]);
  Feed(packets[3]);
  asm_->CheckResendAll();
  EXPECT_EQ(host_.resends, (std::vector<Resend>{{1, 1, 2}, {1, 1, 2}}));
  EXPECT_EQ(asm_->ActiveBlock(0)->ResendCount(), 0u);
}

// Resend ranges stay within the packets the block expects and within the status
// table, also when the table is larger from an earlier, bigger frame.
TEST_F(Assembly, ResendRangesStayWithinTheBlock) {
  asm_->SetResendParams({1, 0, 30, 3});
  host_.frameBytes = 5000;
  FeedAll(BlockPackets(1, 5000, kPayload));  // table of 52 entries
  host_.frameBytes = 1000;                   // this block has 12 packets
  auto packets = BlockPackets(2, 1000, kPayload);
  for (size_t i = 0; i <= 3; ++i) Feed(packets[i]);
  host_.resends.clear();
  Advance(31);
  asm_->CheckResendAll();
  EXPECT_EQ(host_.resends, (std::vector<Resend>{{2, 4, 11}}));  // the tail ends at the trailer

  // Packet ids past the trailer or the table are ignored, not written.
  Bytes far = packets[1];
  far[5] = 0xFF;  // id 0xFF0001
  Feed(far);
  Bytes beyond = packets[1];
  beyond[7] = 12;
  Feed(beyond);
  EXPECT_EQ(asm_->ActiveBlock(0)->HighestId(), 3u);
  EXPECT_EQ(asm_->ActiveBlock(0)->BytesCopied(), 300u);

  // Before any leader the request stops short of the first early packet; an early
  // packet claiming id 0 asks for nothing (no range ending below 0).
  SetUp();
  host_.resends.clear();
  auto third = BlockPackets(3, 1000, kPayload);
  Bytes zero = third[2];
  zero[7] = 0;
  Feed(zero);
  asm_->CheckResendAll();
  EXPECT_TRUE(host_.resends.empty());
  SetUp();
  Feed(third[4]);
  asm_->CheckResendAll();
  EXPECT_EQ(host_.resends, (std::vector<Resend>{{3, 0, 3}}));
}

TEST_F(Assembly, ReadRequestCountAndShortOrForeignInput) {
  EXPECT_EQ(asm_->SetBlockCount(11), -6);
  EXPECT_EQ(asm_->SetBlockCount(0), -6);
  EXPECT_EQ(asm_->SetBlockCount(2), 0);
  EXPECT_EQ(asm_->FreeCount(), 2u);
  // Datagrams too short for a header, or a leader too short for its fields.
  Feed(Bytes{0, 0, 0, 1, 1});
  Bytes leader = BlockPackets(1, 1000, kPayload)[0];
  leader.resize(20);
  Feed(leader);
  EXPECT_EQ(asm_->ActiveCount(), 1u);
  EXPECT_EQ(asm_->ActiveBlock(0)->Flags() & GvspBlock::kLeaderSeen, 0u);
}

}  // namespace
