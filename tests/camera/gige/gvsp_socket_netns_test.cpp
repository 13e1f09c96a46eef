// The socket receiver against the simulated camera's stream: patterned frames under
// scripted loss, reordering and duplication arrive byte-exact through resends;
// foreign and oversized datagrams are dropped without ending the stream.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "camera/frame_bucket.h"
#include "camera/gige/big_endian.h"
#include "camera/gige/gige_registers.h"
#include "camera/gige/gvsp_packet.h"
#include "camera/gige/gvsp_receiver_by_socket.h"
#include "tests/camera/gige/gige_open_rig.h"
#include "tests/fixtures/wait_until.h"

namespace {

using namespace gige;

constexpr uint32_t kWidth = 640, kHeight = 100, kFrameBytes = kWidth * kHeight;

// The camera's frame size comes from here; resends go over the camera's control channel.
class Host : public GvspStreamHost {
 public:
  explicit Host(CGigeCamera* camera) : camera_(camera) {}
  int GetFrameInfo(FrameHead* head) override {
    *head = {};
    head->mWidth = kWidth;
    head->mHeight = kHeight;
    head->mDataBytes = kFrameBytes;
    return 0;
  }
  DeviceModelCode StreamModelCode() override { return 201; }
  bool IsResendSupported() override { return camera_->IsResendSupported(); }
  int SendPacketResend(uint16_t block, uint32_t first, uint32_t last) override {
    return camera_->SendPacketResend(block, first, last);
  }

 private:
  CGigeCamera* camera_;
};

class SocketStream : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig_.Ready());
    ASSERT_EQ(rig_.camera->OpenDevice(nullptr), 0);
    rig_.hardware->SetFpgaRegister(FPGA_REG_WIDTH, kWidth);
    rig_.hardware->SetFpgaRegister(FPGA_REG_HEIGHT, kHeight);
    rig_.hardware->SetFpgaRegister(FPGA_REG_PIXEL_FORMAT, 0x01080000);
    rig_.hardware->SetFpgaRegister(FPGA_REG_FRAME_BYTES, kFrameBytes);
    receiver_ = std::make_unique<CGVSPReceiverBySocket>(
        rig_.camera.get(), YQComponent::SocketAddress(inet_addr("127.0.0.2"), 20202), 6, &host_);
    ASSERT_EQ(receiver_->Prepare(1500 - 36), 0);
    ASSERT_EQ(receiver_->Open(bucket_->GetWriter()), 0);
  }
  void StartCamera() {
    ASSERT_EQ(rig_.camera->GvcpWriteRegs(
                  {REG_SCPS0, 1500, REG_SCP0, receiver_->LocalPort(), REG_SCDA0, rig_.camera->StreamHostAddress()}),
              0);
    ASSERT_EQ(receiver_->Start(), 0);
    ASSERT_EQ(rig_.camera->GvcpWriteReg(REG_ACQUISITION_START, 1), 0);
  }
  void TearDown() override {
    rig_.camera->GvcpWriteReg(REG_ACQUISITION_STOP, 1);
    receiver_->Stop();
    receiver_->Close();
    receiver_->Release();
    rig_.camera->CloseDevice();
  }

  qzt::OpenRig rig_;
  Host host_{rig_.camera.get()};
  std::shared_ptr<CFrameBucket> bucket_ = std::make_shared<CFrameBucket>(6);
  std::unique_ptr<CGVSPReceiverBySocket> receiver_;
};

TEST_F(SocketStream, PatternedFramesArriveByteExactUnderLossReorderingAndDuplication) {
  // A block that completes gives up every older one still waiting for resent
  // packets, so a free-running camera loses a frame whenever a resend takes longer
  // than one frame interval (a loaded machine). The camera is therefore triggered:
  // each frame is asked for once the one before it is in, and every frame must
  // arrive, whatever the scheduling.
  qzsim::SimGvspSettings s = rig_.sim->Stream().Settings();
  s.pattern = true;
  s.frameIntervalUs = 1000;
  s.maxFrames = 100;
  rig_.sim->Stream().SetSettings(s);
  qzsim::SimGvspFaults f;
  f.lossRate = 0.01;
  f.reorderRate = 0.01;
  f.duplicateRate = 0.01;
  f.seed = 7;
  rig_.sim->Stream().ScriptFaults(f);
  ASSERT_EQ(rig_.camera->WriteTriggerControl(0, 6, 0, 1), 0);  // software trigger
  FrameReader* reader = bucket_->AddReader();
  StartCamera();
  int mismatched = 0;
  std::vector<uint32_t> numbers;
  for (int n = 1; n <= 100; ++n) {
    // The trigger goes straight to the camera's FPGA, so that only the stream is
    // exposed to the machine's load.
    rig_.hardware->WriteFpgaReg(qzsim::kFpgaRegTriggerCommand, 1);
    std::shared_ptr<CFrameBuffer> frame;
    // Generous: a frame that never comes fails on the count below, not here.
    qzt::WaitUntil(
        [&] {
          if (reader->GetFrame(&frame, 1000) != 0) frame.reset();
          return frame != nullptr;
        },
        std::chrono::seconds(30));
    if (!frame) break;
    EXPECT_EQ(rig_.sim->Stream().Counters().framesSent, static_cast<uint64_t>(n));  // one frame per trigger
    numbers.push_back(frame->mFrameNumber);
    bool exact = frame->mReceivedSize == kFrameBytes;
    for (uint32_t i = 0; exact && i < kFrameBytes; ++i) {
      exact = frame->Pixels()[i] == qzsim::SimGvspStream::PatternByte(static_cast<uint16_t>(frame->mFrameNumber), i);
    }
    if (!exact) ++mismatched;
    reader->ReturnFrame(std::move(frame));
  }
  receiver_->Stop();
  bucket_->RemoveReader(reader);
  const qzsim::SimGvspCounters c = rig_.sim->Stream().Counters();
  EXPECT_EQ(c.framesSent, 100u);
  EXPECT_GT(c.packetsLost, 0u);
  EXPECT_GT(c.packetsResent, 0u);
  EXPECT_EQ(receiver_->Assembler().CommittedCount(), 100u);
  EXPECT_EQ(bucket_->LostCount(), 0);
  EXPECT_EQ(mismatched, 0);
  // Every frame reached the reader, in order.
  std::vector<uint32_t> expected(100);
  for (uint32_t i = 0; i < 100; ++i) expected[i] = i + 1;
  EXPECT_EQ(numbers, expected);

  // Every resend request the camera saw was one the receiver sent, with the
  // PACKETRESEND layout: no acknowledge, request id 0, channel 0, ids within a block.
  size_t resends = 0;
  for (const auto& r : rig_.sim->Requests()) {
    if (r.command != 0x0040) continue;
    ++resends;
    EXPECT_EQ(r.flags, 0x00);
    EXPECT_EQ(r.requestId, 0);
    ASSERT_EQ(r.payload.size(), 12u);
    EXPECT_EQ(GetBe16(r.payload.data()), 0);
    const uint32_t first = GetBe32(r.payload.data() + 4), last = GetBe32(r.payload.data() + 8);
    EXPECT_LE(first, last);
    EXPECT_LE(last, GvspPacketsForFrame(kFrameBytes, 1464) - 1);
  }
  EXPECT_EQ(resends, rig_.sim->Stream().ResendRequests().size());
}

TEST_F(SocketStream, ForeignAndOversizedDatagramsAreDroppedAndTheStreamGoesOn) {
  qzsim::SimGvspSettings s = rig_.sim->Stream().Settings();
  s.pattern = true;
  s.frameIntervalUs = 20000;
  rig_.sim->Stream().SetSettings(s);
  StartCamera();
  ASSERT_TRUE(qzt::WaitUntil([&] { return bucket_->CompletedCount() >= 2; }));
  // A leader of a far newer block from another port, and a datagram too big for the
  // receive buffer from the camera's own address and port.
  int s1 = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(receiver_->LocalPort());
  to.sin_addr.s_addr = inet_addr("127.0.0.1");
  uint8_t leader[kGvspLeaderBytes];
  BuildGvspLeader(leader, 0, 30000, 0, GvspLeader{});
  ::sendto(s1, leader, sizeof(leader), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
  ::close(s1);
  int s2 = ::socket(AF_INET, SOCK_DGRAM, 0);
  int one = 1;
  setsockopt(s2, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  setsockopt(s2, IPPROTO_IP, IP_FREEBIND, &one, sizeof(one));
  sockaddr_in from = {};
  from.sin_family = AF_INET;
  from.sin_port = htons(20202);  // the camera's stream source
  from.sin_addr.s_addr = inet_addr("127.0.0.2");
  ASSERT_EQ(::bind(s2, reinterpret_cast<sockaddr*>(&from), sizeof(from)), 0);
  std::vector<uint8_t> big(kGvspPacketBufferBytes + 100, 0);
  ::sendto(s2, big.data(), big.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
  ::close(s2);

  // The pool's count is safe to read while the receive thread runs.
  const int32_t before = bucket_->CompletedCount();
  qzt::WaitUntil([&] { return bucket_->CompletedCount() >= before + 3; });
  receiver_->Stop();
  EXPECT_GE(bucket_->CompletedCount(), before + 3);
  EXPECT_EQ(receiver_->Assembler().CommittedCount(), static_cast<uint32_t>(bucket_->CompletedCount()));
  EXPECT_EQ(receiver_->ForeignDrops(), 1u);
  EXPECT_EQ(receiver_->OversizeDrops(), 1u);
  EXPECT_LT(receiver_->Assembler().LastCommittedId(), 30000);
}

}  // namespace
