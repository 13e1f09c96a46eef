// The GVCP transaction machinery against the simulated camera, with scripted faults.
#include <gtest/gtest.h>

#include "camera/gige/gige_registers.h"
#include "camera/gige/gvcp_vendor_commands.h"
#include "camera/status_codes.h"
#include "tests/sim/gige/gige_rig.h"

using namespace gige;
using qzsim::GigeFault;

namespace {

class GvcpClient : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rig.Ready()); }
  std::vector<uint16_t> RequestIds() {
    std::vector<uint16_t> ids;
    for (const auto& r : rig.sim->Requests()) ids.push_back(r.requestId);
    return ids;
  }
  qzt::GigeRig rig;
};

TEST_F(GvcpClient, RequestIdsRunFrom1To65535) {
  rig.camera->SetRequestId(65534);
  uint32_t value = 0;
  EXPECT_EQ(rig.camera->GvcpReadReg(REG_CCP, &value), 0);
  EXPECT_EQ(rig.camera->GvcpReadReg(REG_CCP, &value), 0);
  EXPECT_EQ(rig.camera->GvcpReadReg(REG_CCP, &value), 0);
  EXPECT_EQ(RequestIds(), (std::vector<uint16_t>{65535, 1, 2}));
}

TEST_F(GvcpClient, RetriesKeepTheRequestId) {
  rig.sim->ScriptFaults({{1, GigeFault::kDrop}, {2, GigeFault::kDrop}});
  rig.hardware->WriteFpgaReg(22, 0x1234);
  uint32_t value = 0;
  EXPECT_EQ(rig.camera->ReadFpgaReg(22, &value), 0);
  EXPECT_EQ(value, 0x1234u);
  const auto ids = RequestIds();
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids[0], ids[1]);
  EXPECT_EQ(ids[1], ids[2]);
  EXPECT_EQ(rig.sim->VendorCount(VENDOR_CMD_FPGA_READ), 1u);
}

TEST_F(GvcpClient, EveryTryLostGivesTimeout) {
  rig.sim->ScriptFaults({{1, GigeFault::kSilence, 0}});
  uint32_t value = 0;
  EXPECT_EQ(rig.camera->ReadFpgaReg(22, &value), CAMERA_STATUS_TIMEOUT);
  EXPECT_EQ(rig.sim->Requests().size(), 3u);
  EXPECT_EQ(rig.camera->GvcpTransact(VENDOR_CMD_RESET, nullptr, 0, VENDOR_CMD_RESET, nullptr, nullptr, 50, 0), 0);
  EXPECT_EQ(rig.sim->Requests().size(), 3u);  // no tries, nothing sent
}

TEST_F(GvcpClient, LateAnswerToARetryIsNotExecutedTwice) {
  rig.sim->ScriptFaults({{1, GigeFault::kDelay, 250}});
  EXPECT_EQ(rig.camera->WriteFpgaReg(22, 5), 0);
  EXPECT_EQ(rig.hardware->FpgaRegister(22), 5u);
  // The retries the client sent meanwhile carry the same id and are only answered again.
  const auto ids = RequestIds();
  for (uint16_t id : ids) EXPECT_EQ(id, ids.front());
  EXPECT_EQ(rig.sim->VendorCount(VENDOR_CMD_FPGA_WRITE), 1u);
  // The answers to those retries are stale for the next transaction.
  uint32_t value = 0;
  EXPECT_EQ(rig.camera->ReadFpgaReg(22, &value), 0);
  EXPECT_EQ(value, 5u);
}

TEST_F(GvcpClient, AcknowledgesWithAnotherCodeAreSkippedForOneSecond) {
  rig.sim->ScriptFaults({{1, GigeFault::kWrongCodeAcks, 1500}});
  uint8_t payload[4] = {0, 0, 0, 22};
  uint8_t reply[4];
  uint32_t size = sizeof(reply);
  // Each wait is short, and acknowledges keep arriving within it; the right one comes
  // after 1.5 s of them. Only the one-second bound on skipped acknowledges ends the
  // try before it.
  EXPECT_EQ(rig.camera->GvcpTransact(VENDOR_CMD_FPGA_READ, payload, 4, VENDOR_CMD_FPGA_READ, reply, &size, 300, 1),
            CAMERA_STATUS_TIMEOUT);
}

TEST_F(GvcpClient, MalformedOrForeignAcknowledges) {
  struct Case {
    const char* name;
    GigeFault fault;
    int status;
  };
  const Case cases[] = {
      {"nak", {1, GigeFault::kNak, 0x8002}, CAMERA_STATUS_FAILED},
      {"short register read", {1, GigeFault::kShortReply, 2}, CAMERA_STATUS_BAD_REPLY},
      {"longer than the reply buffer", {1, GigeFault::kLongReply, 4}, CAMERA_STATUS_BAD_REPLY},
      {"length beyond the datagram", {1, GigeFault::kLyingLength, 16}, CAMERA_STATUS_BAD_REPLY},
      {"stale acknowledges first", {1, GigeFault::kStaleAcks, 3}, 0},
      {"answer from another port", {1, GigeFault::kWrongSender}, CAMERA_STATUS_TIMEOUT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The retries of a failed try are answered again as the first one was, except
    // where the answer came from the wrong port: there every try must be faulted.
    std::vector<GigeFault> faults = {c.fault};
    if (c.fault.kind == GigeFault::kWrongSender) {
      faults.push_back({2, GigeFault::kWrongSender});
      faults.push_back({3, GigeFault::kWrongSender});
    }
    rig.sim->ScriptFaults(faults);
    rig.hardware->WriteFpgaReg(22, 77);
    uint32_t value = 0;
    EXPECT_EQ(rig.camera->ReadFpgaReg(22, &value), c.status);
    if (c.status == 0) {
      EXPECT_EQ(value, 77u);
    }
  }
}

TEST_F(GvcpClient, ShortRegisterReplies) {
  rig.sim->ScriptFaults({{1, GigeFault::kShortReply, 2}, {2, GigeFault::kShortReply, 1}});
  uint32_t value = 0;
  EXPECT_EQ(rig.camera->GvcpReadReg(REG_GVCP_CAPABILITY, &value), CAMERA_STATUS_BAD_REPLY);
  uint16_t sensor = 0;
  EXPECT_EQ(rig.camera->ReadSensorReg(0x3000, &sensor), CAMERA_STATUS_BAD_REPLY);
}

TEST_F(GvcpClient, WriteAcknowledgedForFewerRegistersThanSentFails) {
  struct Case {
    const char* name;
    uint32_t acknowledged;  // pairs the camera writes and acknowledges
    int status;
  };
  const Case cases[] = {{"none of three", 0, CAMERA_STATUS_FAILED},
                        {"two of three", 2, CAMERA_STATUS_FAILED},
                        {"all three", 3, CAMERA_STATUS_SUCCESS}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig.sim->ScriptFaults({{1, GigeFault::kPartialWrite, c.acknowledged}});
    EXPECT_EQ(rig.camera->GvcpWriteRegs({0x0D04, 1500, 0x0D00, 40000, 0x0D18, 0x7F000001}), c.status);
  }
}

TEST_F(GvcpClient, ReachabilityCheck) {
  EXPECT_TRUE(rig.camera->IsAlive());  // over the open control socket
  rig.camera->CloseDevice();
  EXPECT_TRUE(rig.camera->IsAlive());  // over a temporary socket, request id 1
  const auto requests = rig.sim->Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().requestId, 1);
  EXPECT_EQ(requests.back().command, 0x0080);
  rig.sim->ScriptFaults({{1, GigeFault::kSilence, 0}});
  EXPECT_FALSE(rig.camera->IsAlive());
  rig.camera->OpenDevice(nullptr);
  EXPECT_FALSE(rig.camera->IsAlive());
}

TEST_F(GvcpClient, ClosedDeviceCommandsFailWithoutCrashing) {
  rig.camera->CloseDevice();
  uint32_t value = 0;
  // The send opens an unbound socket; nothing can be received on it.
  EXPECT_EQ(rig.camera->ReadFpgaReg(0, &value), CAMERA_STATUS_BAD_REPLY);
}

TEST_F(GvcpClient, PacketResendIsSentWithoutAnswerAndKeepsTheId) {
  const uint16_t before = rig.camera->RequestId();
  EXPECT_EQ(rig.camera->SendPacketResend(0x22, 3, 9), 0);
  uint32_t value = 0;
  EXPECT_EQ(rig.camera->GvcpReadReg(REG_CCP, &value), 0);  // the resend is seen first
  const auto requests = rig.sim->Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].command, 0x0040);
  EXPECT_EQ(requests[0].requestId, 0);
  EXPECT_EQ(requests[0].flags, 0);
  EXPECT_EQ(requests[0].payload, (std::vector<uint8_t>{0, 0, 0, 0x22, 0, 0, 0, 3, 0, 0, 0, 9}));
  EXPECT_EQ(requests[1].requestId, static_cast<uint16_t>(before + 1));
}

}  // namespace
