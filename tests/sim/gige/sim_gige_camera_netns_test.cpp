// The simulated GigE camera as a peer on the wire: discovery through the shared
// listener, control privilege and heartbeat expiry, memory and flash contents.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <set>
#include <vector>

#include "camera/gige/big_endian.h"
#include "camera/gige/gige_registers.h"
#include "camera/gige/gvcp_header.h"
#include "camera/status_codes.h"
#include "platform/clock/clock.h"
#include "sim/storage_builder.h"
#include "tests/sim/gige/gige_rig.h"
#include "tests/fixtures/wait_until.h"

using namespace gige;

namespace {

// Broadcasts one DISCOVERY from 127.0.0.1 and collects the acknowledges for a while.
std::vector<std::vector<uint8_t>> Discover(uint16_t requestId) {
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  int one = 1;
  setsockopt(s, SOL_SOCKET, SO_BROADCAST, &one, sizeof(one));
  sockaddr_in local = {};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = inet_addr("127.0.0.1");
  bind(s, reinterpret_cast<sockaddr*>(&local), sizeof(local));
  uint8_t command[8];
  WriteCommandHeader(command, {0x11, GVCP_DISCOVERY_CMD, 0, requestId});
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(GvcpPort());
  to.sin_addr.s_addr = INADDR_BROADCAST;
  sendto(s, command, sizeof(command), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
  std::vector<std::vector<uint8_t>> answers;
  pollfd p = {s, POLLIN, 0};
  while (poll(&p, 1, 300) == 1) {
    uint8_t buffer[600];
    const ssize_t got = recv(s, buffer, sizeof(buffer), 0);
    if (got > 0) answers.emplace_back(buffer, buffer + got);
  }
  close(s);
  return answers;
}

TEST(SimGigeCamera, DiscoveryThroughTheSharedListener) {
  qzsim::SimGigeNetwork network;
  ASSERT_TRUE(network.Running());
  auto config = qzt::SimConfig("127.0.0.2", "GE0001");
  config.linkCode = 3;
  config.seriesName = "SERIES-NAME-16CH";
  qzsim::SimGigeCamera a(config, qzt::GigeHardware(201, 14), &network);
  qzsim::SimGigeCamera b(qzt::SimConfig("127.0.0.3", "GE0002"), qzt::GigeHardware(205, 37), &network);
  const auto answers = Discover(10001);
  ASSERT_EQ(answers.size(), 2u);
  std::set<std::string> serials;
  for (const auto& d : answers) {
    ASSERT_EQ(d.size(), 8u + 248);
    GvcpAckHeader h;
    ASSERT_TRUE(ReadAckHeader(d.data(), d.size(), &h));
    EXPECT_EQ(h.status, 0);
    EXPECT_EQ(h.answer, GVCP_DISCOVERY_ACK);
    EXPECT_EQ(h.length, 248);
    EXPECT_EQ(h.ackId, 10001);
    DiscoveryAck ack;
    std::memcpy(&ack, d.data() + 8, sizeof(ack));
    const std::string serial = FieldText(ack.mSerialNumber, 16);
    serials.insert(serial);
    EXPECT_EQ(ack.CameraType(), 0x2001);
    EXPECT_EQ(ack.VersionA(), 0x0102);
    EXPECT_EQ(ack.VersionB(), 0x0304);
    EXPECT_EQ(ack.mStatus, 0);
    EXPECT_EQ(ack.mAppRunning, 1);
    EXPECT_EQ(FieldText(ack.mManufacturer, 32), "QZ Vision");
    if (serial == "GE0001") {
      EXPECT_EQ(ack.mLinkCode, 3);
      EXPECT_EQ(ack.SensorType(), 14);
      EXPECT_EQ(FieldText(ack.mSeriesName, 16), "SERIES-NAME-16CH");
      EXPECT_EQ(ack.CurrentIp(), inet_addr("127.0.0.2"));
      EXPECT_EQ(ack.IpConfigCurrent() & 1, 1u);
    } else {
      EXPECT_EQ(ack.SensorType(), 37);
    }
  }
  EXPECT_EQ(serials, (std::set<std::string>{"GE0001", "GE0002"}));
  EXPECT_EQ(network.BroadcastCount(), 1u);
}

TEST(SimGigeCamera, ControlPrivilegeAndHeartbeatExpiry) {
  qz::ManualClock clock;
  qz::ScopedClock scoped(clock);
  qzt::GigeRig rig;
  ASSERT_TRUE(rig.Ready());
  // A second host: another client socket toward the same camera.
  qzt::TestGigeCamera other("GE0001", "QZ-GE200", "v1.2", "lo", rig.sim->CurrentAck());
  other.OpenDevice(nullptr);

  ASSERT_EQ(rig.camera->GvcpWriteRegs({REG_CCP, 2, REG_HEARTBEAT_TIMEOUT, 3000}), 0);
  EXPECT_EQ(rig.sim->CurrentAck().mStatus & 3, 2);
  EXPECT_EQ(other.WriteFpgaReg(22, 1), CAMERA_STATUS_FAILED);  // access denied
  EXPECT_EQ(other.GvcpWriteReg(REG_CCP, 2), CAMERA_STATUS_FAILED);
  uint32_t ccp = 0;
  EXPECT_EQ(other.GvcpReadReg(REG_CCP, &ccp), 0);  // reading stays open to everyone
  EXPECT_EQ(ccp, 2u);
  EXPECT_TRUE(other.IsAlive());
  EXPECT_EQ(rig.camera->WriteFpgaReg(22, 2), 0);
  EXPECT_EQ(rig.hardware->FpgaRegister(22), 2u);

  // Messages from the holder keep it; silence past the heartbeat time-out ends it.
  clock.Advance(std::chrono::milliseconds(2500));
  EXPECT_EQ(rig.camera->GvcpReadReg(REG_CCP, &ccp), 0);
  clock.Advance(std::chrono::milliseconds(2500));
  EXPECT_EQ(other.WriteFpgaReg(22, 3), CAMERA_STATUS_FAILED);
  clock.Advance(std::chrono::milliseconds(600));
  EXPECT_EQ(other.WriteFpgaReg(22, 3), 0);
  EXPECT_EQ(rig.sim->CurrentAck().mStatus & 3, 0);
  EXPECT_EQ(rig.sim->Register(REG_CCP), 0u);
  // The released camera may be taken by the other host; the first one is then refused.
  EXPECT_EQ(other.GvcpWriteReg(REG_CCP, 2), 0);
  EXPECT_EQ(rig.camera->WriteFpgaReg(22, 4), CAMERA_STATUS_FAILED);
  EXPECT_EQ(other.GvcpWriteReg(REG_CCP, 0), 0);
  EXPECT_EQ(rig.camera->WriteFpgaReg(22, 4), 0);
}

TEST(SimGigeCamera, MemoryFlashIdentityAndUnknownCommands) {
  qzt::GigeRig rig;
  ASSERT_TRUE(rig.Ready());
  qzsim::StorageContents contents;
  contents.serial = "GE0001";
  contents.modelName = "QZ-GE200";
  contents.typeWord = 0x2001u << 16 | 14;
  contents.config.mBoardId = 0xAA310003;
  const qzsim::FlashLayout layout = qzsim::FlashLayoutFor(DEVICE_TYPE_GIGE, "v4.0");
  qzsim::WriteFlashBlocks(*rig.hardware, layout, contents);
  uint8_t block[872];
  ASSERT_EQ(rig.camera->ReadFlash(layout.factoryBlock, sizeof(block), block), 0);
  const auto expected = qzsim::FactoryBlockImage(contents);
  EXPECT_EQ(std::memcmp(block, expected.data(), sizeof(block)), 0);

  // Flash writes can only clear bits until the sector is erased again.
  const uint8_t ones[4] = {0xF0, 0xF0, 0xF0, 0xF0}, other[4] = {0x0F, 0xFF, 0x00, 0xF0};
  ASSERT_EQ(rig.camera->EraseFlashSector(0x1000, 0), 0);
  ASSERT_EQ(rig.camera->WriteFlash(0x1000, 4, ones), 0);
  ASSERT_EQ(rig.camera->WriteFlash(0x1000, 4, other), 0);
  uint8_t back[4];
  ASSERT_EQ(rig.camera->ReadFlash(0x1000, 4, back), 0);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 4), (std::vector<uint8_t>{0x00, 0xF0, 0x00, 0xF0}));

  // Vendor memory holds the hardware version text; unknown commands are refused.
  char text[32];
  EXPECT_EQ(rig.camera->ReadHardwareVersion(text), 0);
  EXPECT_STREQ(text, "v4.0");
  EXPECT_EQ(rig.camera->GvcpTransact(0x8004, nullptr, 0, 0x8004, nullptr, nullptr, 100, 1), CAMERA_STATUS_FAILED);
  EXPECT_EQ(rig.camera->GvcpTransact(0x0100, nullptr, 0, 0x0101, nullptr, nullptr, 100, 1), CAMERA_STATUS_FAILED);
  // Soft trigger and the second trigger command reach the FPGA.
  EXPECT_EQ(rig.camera->FireSoftTrigger(), 0);
  EXPECT_EQ(rig.camera->SendTriggerCommand2(), 0);
  EXPECT_EQ(rig.hardware->PendingSoftTriggers(), 1u);
  EXPECT_EQ(rig.hardware->TriggerCommand2Count(), 1u);
}

TEST(SimGigeCamera, ForceIpWithZeroAddressesReturnsToTheAutomaticAddress) {
  qzsim::SimGigeNetwork network;
  auto config = qzt::SimConfig("127.0.0.2");
  qzsim::SimGigeCamera sim(config, qzt::GigeHardware(), &network);
  ASSERT_TRUE(sim.Running());
  uint8_t packet[64] = {};
  auto send = [&](uint32_t ip) {
    WriteCommandHeader(packet, {0x11, GVCP_FORCEIP_CMD, 56, 1});
    std::memcpy(packet + 8 + 2, config.mac, 2);
    std::memcpy(packet + 8 + 4, config.mac + 2, 4);
    std::memcpy(packet + 8 + 20, &ip, 4);
    sim.HandleBroadcast(packet, sizeof(packet), inet_addr("127.0.0.1"), 9);
  };
  send(inet_addr("127.0.0.77"));
  EXPECT_EQ(sim.CurrentIp(), inet_addr("127.0.0.77"));
  EXPECT_EQ(sim.CurrentAck().IpConfigCurrent() & 1, 1u);
  send(0);
  EXPECT_EQ(sim.CurrentIp(), inet_addr("127.0.0.2"));
  EXPECT_EQ(sim.CurrentAck().IpConfigCurrent() & 1, 0u);
}

// Sends one GVCP command to the camera at 127.0.0.2 and does not wait for anything.
void SendCommand(uint16_t command, const std::vector<uint8_t>& payload, uint16_t requestId) {
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  std::vector<uint8_t> datagram(8 + payload.size());
  WriteCommandHeader(datagram.data(), {kGvcpFlagAckRequired, command, static_cast<uint16_t>(payload.size()), requestId});
  std::copy(payload.begin(), payload.end(), datagram.begin() + 8);
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(GvcpPort());
  to.sin_addr.s_addr = inet_addr("127.0.0.2");
  sendto(s, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
  close(s);
}

// A host may put a pause of any length into a register list. The camera pauses for
// that host's command, but keeps answering discovery meanwhile and can be shut down.
TEST(SimGigeCamera, PauseInARegisterListHoldsNoLockAndEndsWithTheCamera) {
  struct Case {
    const char* name;
    uint16_t command;
    std::vector<uint8_t> payload;  // a write, then the longest pause the list can hold
    bool sensor;
  } cases[] = {
      {"FPGA list", 0x8010, {0, 0, 0, 22, 0, 0, 0, 5, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}, false},
      {"sensor list", 0x8007, {0, 0, 0x30, 0x10, 0, 5, 0xFF, 0xFF, 0xFF, 0xFF}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qzsim::SimGigeNetwork network;
    auto hardware = qzt::GigeHardware();
    auto camera = std::make_unique<qzsim::SimGigeCamera>(qzt::SimConfig("127.0.0.2"), hardware, &network);
    ASSERT_TRUE(network.Running() && camera->Running());
    SendCommand(c.command, c.payload, 7);
    // The write before the pause is carried out, so the pause has begun.
    auto written = [&] { return c.sensor ? hardware->SensorRegister(0x3010) == 5 : hardware->FpgaRegister(22) == 5; };
    ASSERT_TRUE(qzt::WaitUntil(written));
    EXPECT_EQ(Discover(10001).size(), 1u);
    // Shutting the camera down ends the pause (a hang here fails the test's time-out).
    auto gone = std::async(std::launch::async, [&] { camera.reset(); });
    ASSERT_EQ(gone.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  }
}

// A camera that runs for days keeps a bounded log of the requests it received.
TEST(SimGigeCamera, RequestLogKeepsTheLatestEntries) {
  qzt::GigeRig rig;
  ASSERT_TRUE(rig.Ready());
  const size_t sent = qzsim::SimGigeCamera::kRequestLogEntries + 100;
  uint32_t value = 0;
  for (size_t i = 0; i < sent; ++i) ASSERT_EQ(rig.camera->GvcpReadReg(REG_CCP, &value, 1000, 1), 0);
  const auto requests = rig.sim->Requests();
  ASSERT_EQ(requests.size(), qzsim::SimGigeCamera::kRequestLogEntries);
  EXPECT_EQ(requests.back().requestId, rig.camera->RequestId());
  EXPECT_EQ(requests.back().number, sent);
}

// The host may program a huge frame: the camera is busy making and sending it, but
// its control channel still answers register writes that reach the stream channel.
TEST(SimGigeCamera, HugeFrameDoesNotStallTheControlChannel) {
  qzt::GigeRig rig;
  ASSERT_TRUE(rig.Ready());
  rig.hardware->SetFpgaRegister(FPGA_REG_WIDTH, 16384);
  rig.hardware->SetFpgaRegister(FPGA_REG_HEIGHT, 8192);
  rig.hardware->SetFpgaRegister(FPGA_REG_PIXEL_FORMAT, 0x01080000);
  rig.hardware->SetFpgaRegister(FPGA_REG_FRAME_BYTES, 16384u * 8192u);  // 128 MiB a frame
  const int sink = socket(AF_INET, SOCK_DGRAM, 0);  // where the stream goes; never read
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = inet_addr("127.0.0.1");
  bind(sink, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  socklen_t length = sizeof(a);
  getsockname(sink, reinterpret_cast<sockaddr*>(&a), &length);
  ASSERT_EQ(rig.camera->GvcpWriteRegs({REG_SCPS0, 9000, REG_SCP0, ntohs(a.sin_port), REG_SCDA0, 0x7F000001}), 0);
  ASSERT_EQ(rig.camera->GvcpWriteReg(REG_ACQUISITION_START, 1), 0);
  ASSERT_TRUE(qzt::WaitUntil([&] { return rig.sim->Stream().Counters().packetsSent > 0; }));
  // Each of these writes reaches the stream while a frame is being made or sent; every
  // one is answered within its three 100 ms tries.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(rig.camera->GvcpWriteReg(REG_SCP0, ntohs(a.sin_port)), 0) << i;
  }
  EXPECT_EQ(rig.camera->GvcpWriteReg(REG_ACQUISITION_STOP, 1), 0);
  close(sink);
}

}  // namespace
