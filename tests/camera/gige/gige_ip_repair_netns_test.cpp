// IP repair for real: the camera sits on another host (a peer network namespace
// behind a veth link) with an address outside the host adapter's subnet, so the open
// cannot reach it. After the user agrees, the ARP scan over the link finds the first
// free address of the upper half, FORCEIP moves the camera there, and the open goes
// on over GVCP to the camera's new address.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "camera/gige/gige_camera_by_socket.h"
#include "camera/gige/gige_net_info.h"
#include "camera/gige/gige_registers.h"
#include "platform/debugout/debug_trace.h"
#include "platform/debugout/debug_out.h"
#include "platform/net/adapter_allow_list.h"
#include "sim/gige/sim_gige_camera.h"
#include "sim/gige/sim_gige_network.h"
#include "sim/hardware_model.h"
#include "sim/storage_builder.h"
#include "tests/camera/peer_netns.h"
#include "tests/fixtures/scripted_ip_config_dlg.h"
#include "tests/sim/gige/netns_veth.h"

namespace {

constexpr const char* kSerial = "GE00R001";

std::shared_ptr<qzsim::HardwareModel> CameraHardware() {
  qzsim::HardwareIdentity id;
  id.deviceType = DEVICE_TYPE_GIGE;
  id.model = 201;
  id.sensorType = 17;
  id.boardId = 0xAA310003;
  auto hardware = std::make_shared<qzsim::HardwareModel>(id);
  qzsim::StorageContents contents;
  contents.serial = kSerial;
  contents.modelName = "QZ-GE201";
  contents.seriesName = "QG";
  contents.friendlyName = "cam";
  contents.interfaceText = "GigE";
  contents.typeWord = static_cast<uint32_t>(DEVICE_TYPE_GIGE) << 16 | 17;
  contents.sensorType = 17;
  contents.config.mBoardId = id.boardId;
  contents.config.mWrittenFlag = 1;
  qzsim::WriteFlashBlocks(*hardware, qzsim::FlashLayoutFor(DEVICE_TYPE_GIGE, "v4.0"), contents);
  return hardware;
}

struct AdapterSetting {
  explicit AdapterSetting(const char* names) { setenv(qz::net::kGigeAdaptersSetting, names, 1); }
  ~AdapterSetting() { unsetenv(qz::net::kGigeAdaptersSetting); }
};

TEST(GigeIpRepairOverVeth, CameraOnAnotherSubnetAnswersAfterTheRepair) {
  // Host adapter 192.0.2.1/24 with its gateway; on the far side the camera at
  // 198.51.100.7/24 and another device that already holds 192.0.2.128.
  qzt::PeerNamespace peer;
  ASSERT_TRUE(peer.ok());
  qzt::VethPair link("qzr-h", "qzr-c", "192.0.2.1", "");
  ASSERT_TRUE(link.ok);
  ASSERT_TRUE(qzt::VethPair::Run("ip route add default via 192.0.2.254 dev qzr-h"));
  ASSERT_TRUE(peer.Adopt("qzr-c"));
  ASSERT_TRUE(peer.Shell("ip addr add 198.51.100.7/24 dev qzr-c"));
  ASSERT_TRUE(peer.Shell("ip addr add 192.0.2.128/24 dev qzr-c"));
  ASSERT_TRUE(peer.Shell("ip link set qzr-c up"));
  // The camera's host takes broadcasts from a sender outside its own subnet.
  ASSERT_TRUE(peer.Shell("sh -c 'echo 0 > /proc/sys/net/ipv4/conf/all/rp_filter'"));
  ASSERT_TRUE(peer.Shell("sh -c 'echo 0 > /proc/sys/net/ipv4/conf/qzr-c/rp_filter'"));
  AdapterSetting adapters("qzr-h");

  std::shared_ptr<qzsim::HardwareModel> hardware = CameraHardware();
  std::unique_ptr<qzsim::SimGigeNetwork> network;
  std::unique_ptr<qzsim::SimGigeCamera> sim;
  qzsim::SimGigeCameraConfig config;
  config.ip = inet_addr("198.51.100.7");
  config.mask = inet_addr("255.255.255.0");
  config.gateway = inet_addr("198.51.100.1");
  config.serialNumber = kSerial;
  config.linkInterface = "qzr-c";
  // Sockets belong to the namespace they were made in: the camera's are the peer's.
  peer.Run([&] {
    network = std::make_unique<qzsim::SimGigeNetwork>();
    sim = std::make_unique<qzsim::SimGigeCamera>(config, hardware, network.get());
  });
  ASSERT_TRUE(network->Running());
  ASSERT_TRUE(sim->Running());

  auto camera = std::make_shared<CGigeCameraBySocket>(kSerial, "QZ-GE201", "v1.2", "qzr-h", sim->CurrentAck());
  {
    qz::debugout::CapturingSink traces;
    const uint8_t tracing = DebugTraceEnabled.exchange(1);
    qzt::ScopedIpConfigAnswer yes(AddressRepairPrompt::kYes);
    const int status = camera->OpenDevice(nullptr);
    DebugTraceEnabled = tracing;
    ASSERT_EQ(status, 0);
    EXPECT_EQ(yes.TimesAsked(), 1);
    // One move, to the first address nobody answered for.
    int forced = 0;
    for (const std::string& line : traces.Lines()) {
      if (line.find("Force set camera IP to") == std::string::npos) continue;
      ++forced;
      EXPECT_EQ(line, "Force set camera IP to 192.0.2.129\r\n");
    }
    EXPECT_EQ(forced, 1);
  }

  // The first candidate answered ARP, so the camera went to the next one, with the
  // adapter's mask and gateway, and holds it on its own link in place of the old one.
  EXPECT_EQ(sim->CurrentIp(), inet_addr("192.0.2.129"));
  const gige::DiscoveryAck ack = sim->CurrentAck();
  EXPECT_EQ(ack.SubnetMask(), inet_addr("255.255.255.0"));
  EXPECT_EQ(ack.Gateway(), inet_addr("192.0.2.254"));
  EXPECT_EQ(ack.IpConfigCurrent() & 1u, 1u);
  EXPECT_TRUE(peer.Shell("sh -c 'ip -4 addr show dev qzr-c | grep -q \"inet 192.0.2.129/24\"'"));
  EXPECT_FALSE(peer.Shell("sh -c 'ip -4 addr show dev qzr-c | grep -q \"inet 198.51.100.7/\"'"));

  // The open went on at the new address: control taken, storage read over GVCP.
  EXPECT_EQ(camera->ControlEndpoint().to_string(), "192.0.2.129");
  EXPECT_EQ(sim->Register(gige::REG_CCP), 2u);
  EXPECT_EQ(camera->GetModelCode(), 201);
  uint32_t value = 0;
  EXPECT_EQ(camera->GvcpReadReg(gige::REG_CCP, &value), 0);
  EXPECT_EQ(value, 2u);
  EXPECT_TRUE(camera->IsAlive());
  GigeNetInfo info;
  ASSERT_EQ(camera->GetNetworkConfig(&info), 0);
  EXPECT_STREQ(info.mCameraIp, "192.0.2.129");
  EXPECT_STREQ(info.mAdapterIp, "192.0.2.1");
  EXPECT_STREQ(info.mAdapterGateway, "192.0.2.254");
  EXPECT_STREQ(info.mAdapterDescription, "qzr-h");

  EXPECT_EQ(camera->CloseDevice(), 0);
  EXPECT_EQ(sim->Register(gige::REG_CCP), 0u);  // the close reached the camera too
  camera.reset();
  sim.reset();
  network.reset();
}

}  // namespace
