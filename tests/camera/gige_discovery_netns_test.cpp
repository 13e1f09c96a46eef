// GigE discovery over UDP against simulated cameras on another host (a peer
// network namespace behind veth links), and through the packet-filter stand-in.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <thread>

#include "camera/device_records.h"
#include "camera/gige/gige_camera.h"
#include "camera/gige/gige_registers.h"
#include "camera/gige_camera_factory.h"
#include "camera/gige_camera_factory_by_filter.h"
#include "camera/status_codes.h"
#include "camera/wq_device.h"
#include "camera/wq_device_mgr.h"
#include "platform/gigefilter/gige_filter.h"
#include "platform/net/adapter_allow_list.h"
#include "tests/camera/gige_peer_rig.h"
#include "tests/fixtures/wait_until.h"

using namespace gige;

namespace {

std::string Serial(CWQDevice& d) {
  DeviceInfo info = {};
  d.GetDeviceInfo(&info, nullptr);
  return info.mSerialNumber;
}

std::vector<std::string> Serials(const DeviceArray& devices) {
  std::vector<std::string> out;
  for (const auto& d : devices) out.push_back(Serial(*d));
  return out;
}

// Only the veth adapters of each test are used; loopback stays out.
class GigeDiscovery : public ::testing::Test {
 protected:
  void SetUp() override { unsetenv(qz::net::kGigeAdaptersSetting); }
};

TEST_F(GigeDiscovery, TwoCamerasBehindVethAreListedBySerialAndKeepTheirObjects) {
  qzt::GigePeer peer;
  peer.Link("qzd-a", "qzd-b", "192.0.2.1", {"192.0.2.2", "192.0.2.3"});
  peer.StartNetwork();
  qzsim::SimGigeCamera* b = peer.Add(qzt::PeerCamera("192.0.2.2", "SER-B"));
  qzsim::SimGigeCamera* a = peer.Add(qzt::PeerCamera("192.0.2.3", "SER-A"));
  ASSERT_TRUE(peer.ok);
  ASSERT_TRUE(peer.Reachable("192.0.2.2") && peer.Reachable("192.0.2.3"));
  b->ClearRequests();
  a->ClearRequests();

  CGigeCameraFactory factory;
  // The first enumeration waits for the first pass (it gives up after 1.5 s, and
  // then lists nothing yet).
  DeviceArray first;
  ASSERT_EQ(factory.EnumCameras(&first), 0);
  if (first.empty()) {
    ASSERT_TRUE(factory.WaitForPasses(1, 10000));
    factory.EnumCameras(&first);
  } else {
    EXPECT_GE(factory.CompletedPasses(), 1u);
  }
  EXPECT_EQ(Serials(first), (std::vector<std::string>{"SER-A", "SER-B"}));

  // Broadcast ids count up from 10001.
  const auto requests = b->Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front().command, GVCP_DISCOVERY_CMD);
  EXPECT_EQ(requests.front().requestId, 10001);
  EXPECT_EQ(requests.front().flags, 0x11);
  EXPECT_EQ(requests.front().fromIp, inet_addr("192.0.2.1"));
  EXPECT_EQ(a->Requests().front().requestId, 10001);

  // Later passes hand the same device objects on, with the newest acknowledge.
  ASSERT_TRUE(factory.WaitForPasses(factory.CompletedPasses() + 2, 10000));
  DeviceArray later;
  factory.EnumCameras(&later);
  ASSERT_EQ(later.size(), 2u);
  EXPECT_EQ(later[0], first[0]);
  EXPECT_EQ(later[1], first[1]);
  EXPECT_GT(factory.RequestId(), 10001);
  DeviceInfo info = {};
  first[0]->GetDeviceInfo(&info, nullptr);
  EXPECT_STREQ(info.mDevicePath, "192.0.2.3:255.255.255.0:0.0.0.0");
}

// The shape of an ordinary host: besides lo, an Ethernet adapter with an address and
// the default route. A broadcast from a socket on 0.0.0.0 would leave lo with that
// adapter's address as its source, and the camera's answer would never come back.
TEST_F(GigeDiscovery, CameraOnLoopbackIsListedOnAHostWithAnAddressedDefaultRoute) {
  qzt::VethPair uplink("qzh-a", "qzh-b", "198.51.100.5", "");
  ASSERT_TRUE(uplink.ok);
  ASSERT_TRUE(qzt::VethPair::Run("ip route add default via 198.51.100.1 dev qzh-a"));
  qzsim::SimGigeNetwork network;
  qzsim::SimGigeCamera camera(qzt::SimConfig("127.0.0.2", "LOOP-1"), qzt::GigeHardware(), &network);
  ASSERT_TRUE(network.Running() && camera.Running());
  setenv(qz::net::kGigeAdaptersSetting, "lo", 1);

  CGigeCameraFactory factory;
  ASSERT_TRUE(factory.WaitForPasses(2, 10000));
  DeviceArray list;
  factory.EnumCameras(&list);
  unsetenv(qz::net::kGigeAdaptersSetting);
  EXPECT_EQ(Serials(list), (std::vector<std::string>{"LOOP-1"}));
  // The broadcast named the loopback adapter's own address as its source.
  std::set<uint32_t> senders;
  for (const auto& r : camera.Requests()) {
    if (r.command == GVCP_DISCOVERY_CMD) senders.insert(r.fromIp);
  }
  EXPECT_EQ(senders, (std::set<uint32_t>{inet_addr("127.0.0.1")}));
}

// A standard GigE Vision camera of another maker fills the maker-specific part of its
// acknowledge with its own bytes: here a status byte that would read "held open", a
// camera type and a link code. It is listed as a GigE camera, not opened, with its
// model and serial number, and opening it is refused as unsupported before anything
// is sent to it.
TEST_F(GigeDiscovery, AnotherMakersCameraIsListedButNotOpened) {
  qzsim::SimGigeNetwork network;
  qzsim::SimGigeCameraConfig config = qzt::SimConfig("127.0.0.2", "OTHER-7");
  config.manufacturer = "Other Maker Inc.";
  config.modelName = "OM-100";
  config.cameraType = 0x1234;
  config.linkCode = 1;
  config.appRunning = 0;
  qzsim::SimGigeCamera camera(config, qzt::GigeHardware(), &network);
  ASSERT_TRUE(network.Running() && camera.Running());
  camera.SetRegister(REG_CCP, 2);  // its status byte now has the "held" bits set
  ASSERT_NE(camera.CurrentAck().mStatus & 3, 0);
  setenv(qz::net::kGigeAdaptersSetting, "lo", 1);
  {
    CWQDeviceMgr manager;
    ASSERT_EQ(manager.EnumerateDevices(), 0);
    ASSERT_EQ(manager.DeviceCount(), 1u);
    DeviceInfo info = {};
    ASSERT_EQ(manager.GetDeviceInfo(0, &info), 0);
    EXPECT_EQ(info.mCameraType, static_cast<uint32_t>(DEVICE_TYPE_GIGE));
    EXPECT_STREQ(info.mSerialNumber, "OTHER-7");
    EXPECT_STREQ(info.mModelName, "OM-100");
    EXPECT_STREQ(info.mFriendlyName, "cam");  // no "(boot)" from a byte that is not ours
    EXPECT_STREQ(info.mInterfaceText, "GigE");
    EXPECT_FALSE(manager.IsDeviceOpened(0));
    std::shared_ptr<CWQDevice> device;
    ASSERT_EQ(manager.GetDevice(0, &device), 0);  // not "already open" (-18)
    camera.ClearRequests();
    EXPECT_EQ(device->OpenDevice(nullptr), CAMERA_STATUS_UNSUPPORTED);
    for (const auto& r : camera.Requests()) EXPECT_EQ(r.number, 0u) << "control command " << r.command;
  }
  unsetenv(qz::net::kGigeAdaptersSetting);
}

TEST_F(GigeDiscovery, CameraSeenThroughTwoAdaptersIsListedOnce) {
  qzt::GigePeer peer;
  peer.Link("qzd-a", "qzd-b", "192.0.2.1", {"192.0.2.2"});
  peer.Link("qze-a", "qze-b", "198.51.100.1", {"198.51.100.2"});
  // The answer on the second link comes from the camera's address on the first.
  ASSERT_TRUE(qzt::VethPair::Run("sh -c 'echo 0 > /proc/sys/net/ipv4/conf/all/rp_filter'"));
  ASSERT_TRUE(qzt::VethPair::Run("sh -c 'echo 0 > /proc/sys/net/ipv4/conf/qze-a/rp_filter'"));
  peer.StartNetwork();
  qzsim::SimGigeCamera* cam = peer.Add(qzt::PeerCamera("192.0.2.2", "SER-1"));
  ASSERT_TRUE(peer.ok);
  ASSERT_TRUE(peer.Reachable("192.0.2.2"));

  CGigeCameraFactory factory;
  ASSERT_TRUE(factory.WaitForPasses(2, 10000));
  // Both adapters broadcast with the pass's id, and the camera heard both.
  std::map<uint16_t, std::set<uint32_t>> senders;
  for (const auto& r : cam->Requests()) {
    if (r.command == GVCP_DISCOVERY_CMD) senders[r.requestId].insert(r.fromIp);
  }
  ASSERT_FALSE(senders.empty());
  EXPECT_EQ(senders.begin()->second, (std::set<uint32_t>{inet_addr("192.0.2.1"), inet_addr("198.51.100.1")}));
  DeviceArray list;
  factory.EnumCameras(&list);
  EXPECT_EQ(Serials(list), (std::vector<std::string>{"SER-1"}));
}

// A host on the far side that answers every DISCOVERY with hand-made datagrams.
class CraftedResponder {
 public:
  explicit CraftedResponder(qzt::PeerNamespace& ns, uint32_t ownIp) : mOwnIp(ownIp) {
    ns.Run([&] {
      mSocket = socket(AF_INET, SOCK_DGRAM, 0);
      sockaddr_in local = {};
      local.sin_family = AF_INET;
      local.sin_port = htons(GvcpPort());
      bind(mSocket, reinterpret_cast<sockaddr*>(&local), sizeof(local));
    });
    mThread = std::thread([this] { Serve(); });
  }
  ~CraftedResponder() {
    mStop = true;
    mThread.join();
    close(mSocket);
  }
  int Answered() const { return mAnswered.load(); }

 private:
  static std::vector<uint8_t> Datagram(const char* serial, uint32_t ackIp, uint16_t id, uint16_t status = 0,
                                       uint16_t answer = GVCP_DISCOVERY_ACK, uint16_t lengthField = 248,
                                       size_t cut = 0) {
    DiscoveryAck ack = {};
    SetFieldText(ack.mSerialNumber, sizeof(ack.mSerialNumber), serial);
    SetFieldText(ack.mManufacturer, sizeof(ack.mManufacturer), "QZ Vision");
    SetFieldText(ack.mModelName, sizeof(ack.mModelName), "QZ-GE200");
    ack.SetSpecVersion(1, 2);
    ack.SetCurrentIp(ackIp);
    ack.SetSubnetMask(inet_addr("255.255.255.0"));
    std::vector<uint8_t> d(kDiscoveryAckDatagramBytes);
    WriteAckHeader(d.data(), {status, answer, lengthField, id});
    std::memcpy(d.data() + kGvcpHeaderBytes, &ack, sizeof(ack));
    d.resize(d.size() - cut);
    return d;
  }

  void Serve() {
    while (!mStop) {
      pollfd p = {mSocket, POLLIN, 0};
      if (poll(&p, 1, 50) != 1) continue;
      uint8_t in[64];
      sockaddr_in from = {};
      socklen_t fromLength = sizeof(from);
      const ssize_t got = recvfrom(mSocket, in, sizeof(in), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
      GvcpCommandHeader h;
      if (got < 8 || !ReadCommandHeader(in, static_cast<size_t>(got), &h) || h.command != GVCP_DISCOVERY_CMD) continue;
      const uint16_t stale = static_cast<uint16_t>(h.requestId - 1);
      std::vector<uint8_t> overLong = Datagram("OVERLONG", mOwnIp, h.requestId);
      overLong.resize(1504, 0x55);  // longer than the factory's receive buffer
      const std::vector<uint8_t> answers[] = {
          overLong,                                                            // dropped, the pass goes on
          Datagram("STALE", mOwnIp, stale),                                    // the previous pass's id
          Datagram("SHORT", mOwnIp, h.requestId, 0, GVCP_DISCOVERY_ACK, 248, 1),  // one byte missing
          Datagram("LENGTH", mOwnIp, h.requestId, 0, GVCP_DISCOVERY_ACK, 200),  // length field disagrees
          Datagram("NAK", mOwnIp, h.requestId, GVCP_STATUS_ERROR),             // failure status
          Datagram("FORCEIP", mOwnIp, h.requestId, 0, GVCP_FORCEIP_ACK),       // another answer code
          Datagram("SPOOF", inet_addr("198.51.100.77"), h.requestId),         // record names another host
          Datagram("GOOD", mOwnIp, h.requestId),
      };
      for (const auto& a : answers) {
        sendto(mSocket, a.data(), a.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLength);
      }
      mAnswered.fetch_add(1);
    }
  }

  const uint32_t mOwnIp;
  int mSocket = -1;
  std::atomic<bool> mStop{false};
  std::atomic<int> mAnswered{0};
  std::thread mThread;
};

TEST_F(GigeDiscovery, StaleShortFailedForeignAndOverLongAcksBuildNoDevice) {
  qzt::GigePeer peer;
  peer.Link("qzd-a", "qzd-b", "198.51.100.1", {"198.51.100.9"});
  ASSERT_TRUE(peer.ok);
  CraftedResponder responder(peer.ns, inet_addr("198.51.100.9"));

  CGigeCameraFactory factory;
  // Once the responder has answered a broadcast, the pass after it has ended has
  // heard every datagram of that answer.
  ASSERT_TRUE(qzt::WaitUntil([&] { return responder.Answered() >= 1; }));
  ASSERT_TRUE(factory.WaitForPasses(factory.CompletedPasses() + 1, 10000));
  DeviceArray list;
  factory.EnumCameras(&list);
  EXPECT_EQ(Serials(list), (std::vector<std::string>{"GOOD"}));
  EXPECT_GE(factory.OversizeDrops(), 1u);
}

TEST_F(GigeDiscovery, SilentCameraDropsOutAfterOnePassAndItsHolderKeepsAWorkingObject) {
  qzt::GigePeer peer;
  peer.Link("qzd-a", "qzd-b", "192.0.2.1", {"192.0.2.2", "192.0.2.3"});
  peer.StartNetwork();
  qzsim::SimGigeCamera* leaving = peer.Add(qzt::PeerCamera("192.0.2.2", "SER-A"));
  peer.Add(qzt::PeerCamera("192.0.2.3", "SER-B"));
  ASSERT_TRUE(peer.ok);
  ASSERT_TRUE(peer.Reachable("192.0.2.2") && peer.Reachable("192.0.2.3"));

  CGigeCameraFactory factory;
  ASSERT_TRUE(factory.WaitForPasses(1, 10000));
  DeviceArray list;
  factory.EnumCameras(&list);
  ASSERT_EQ(Serials(list), (std::vector<std::string>{"SER-A", "SER-B"}));
  std::shared_ptr<CWQDevice> held = list[0];
  list.clear();

  peer.Remove(leaving);
  // The pass running now may still have heard it; the next one cannot have.
  ASSERT_TRUE(factory.WaitForPasses(factory.CompletedPasses() + 2, 10000));
  factory.EnumCameras(&list);
  EXPECT_EQ(Serials(list), (std::vector<std::string>{"SER-B"}));
  EXPECT_EQ(Serial(*held), "SER-A");
  EXPECT_FALSE(held->IsAlive());
}

// ---- the packet-filter path ----

// A filter driver that has collected the acknowledges it is given.
class DiscoveryFilter : public qz::gigefilter::FilterDevice {
 public:
  void SetRecords(std::vector<std::pair<uint32_t, DiscoveryAck>> records) {
    std::lock_guard<std::mutex> lock(mMutex);
    mRecords = std::move(records);
  }
  void SetCount(uint32_t count, uint32_t countBytes = 4) {
    std::lock_guard<std::mutex> lock(mMutex);
    mForcedCount = count;
    mCountBytes = countBytes;
  }
  uint32_t Control(uint32_t code, const uint8_t*, uint32_t, uint8_t* out, uint32_t outLength,
                   uint32_t* returned) override {
    std::lock_guard<std::mutex> lock(mMutex);
    *returned = 0;
    if (code == qz::gigefilter::IOCTL_GVSP_FILTER_DISCOVERY_COUNT) {
      const uint32_t count = mForcedCount ? mForcedCount : static_cast<uint32_t>(mRecords.size());
      if (outLength < 4) return qz::gigefilter::ERROR_INVALID_PARAMETER;
      std::memcpy(out, &count, 4);
      *returned = mCountBytes;
      return 0;
    }
    if (code == qz::gigefilter::IOCTL_GVSP_FILTER_DISCOVERY_ACKS) {
      for (const auto& [index, ack] : mRecords) {
        if (*returned + kFilterDiscoveryRecordBytes > outLength) break;
        std::memcpy(out + *returned, &index, 4);
        std::memcpy(out + *returned + 4, &ack, sizeof(ack));
        *returned += kFilterDiscoveryRecordBytes;
      }
      return 0;
    }
    return 0;
  }
  void Attach(qz::gigefilter::FilterFile*) override {}
  void Detach(qz::gigefilter::FilterFile*) override {}

 private:
  std::mutex mMutex;
  std::vector<std::pair<uint32_t, DiscoveryAck>> mRecords;
  uint32_t mForcedCount = 0;
  uint32_t mCountBytes = 4;
};

DiscoveryAck AckFor(const char* serial, const char* ip) {
  DiscoveryAck ack = {};
  SetFieldText(ack.mSerialNumber, sizeof(ack.mSerialNumber), serial);
  SetFieldText(ack.mManufacturer, sizeof(ack.mManufacturer), "QZ Vision");
  SetFieldText(ack.mModelName, sizeof(ack.mModelName), "QZ-GE200");
  ack.SetCurrentIp(inet_addr(ip));
  return ack;
}

TEST_F(GigeDiscovery, WithTheFilterDriverNoDiscoveryIsSent) {
  qzt::GigePeer peer;
  peer.Link("qzd-a", "qzd-b", "192.0.2.1", {"192.0.2.2"});
  peer.StartNetwork();
  qzsim::SimGigeCamera* cam = peer.Add(qzt::PeerCamera("192.0.2.2", "SER-F"));
  ASSERT_TRUE(peer.ok);

  DiscoveryFilter filter;
  qz::gigefilter::SetFilterDevice(&filter);
  filter.SetRecords({{if_nametoindex("qzd-a"), cam->CurrentAck()}});
  {
    CWQDeviceMgr manager;
    EXPECT_TRUE(manager.UsesFilterDiscovery());
    ASSERT_EQ(manager.EnumerateDevices(), 0);
    ASSERT_EQ(manager.DeviceCount(), 1u);
    DeviceInfo info = {};
    ASSERT_EQ(manager.GetDeviceInfo(0, &info), 0);
    EXPECT_STREQ(info.mSerialNumber, "SER-F");
    // The filter factory is the only GigE factory: none with a discovery thread of
    // its own runs beside it, so what was sent so far is all there is.
    EXPECT_NE(dynamic_cast<CGigeCameraFactoryByFilter*>(manager.GigeFactory()), nullptr);
    manager.EnumerateDevices();
  }
  qz::gigefilter::SetFilterDevice(nullptr);
  EXPECT_EQ(peer.network->BroadcastCount(), 0u);
  for (const auto& r : cam->Requests()) EXPECT_NE(r.command, GVCP_DISCOVERY_CMD);
}

TEST_F(GigeDiscovery, FilterFactoryReadsTheDriversAcknowledges) {
  DiscoveryFilter filter;
  qz::gigefilter::SetFilterDevice(&filter);
  {
    CGigeCameraFactoryByFilter factory(nullptr);
    ASSERT_TRUE(factory.DriverOpen());
    // Sorted by serial; a camera heard on two adapters is listed once.
    filter.SetRecords({{1, AckFor("F-2", "192.0.2.2")}, {1, AckFor("F-1", "192.0.2.3")},
                       {7, AckFor("F-2", "192.0.2.2")}});
    DeviceArray first;
    factory.EnumCameras(&first);
    EXPECT_EQ(Serials(first), (std::vector<std::string>{"F-1", "F-2"}));

    // A camera answering again keeps its object and gets the new record; one no
    // longer heard drops out.
    filter.SetRecords({{1, AckFor("F-2", "192.0.2.9")}});
    DeviceArray second;
    factory.EnumCameras(&second);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0], first[1]);
    DeviceInfo info = {};
    second[0]->GetDeviceInfo(&info, nullptr);
    EXPECT_STREQ(info.mDevicePath, "192.0.2.9:0.0.0.0:0.0.0.0");

    // A count the driver cannot back, a short count reply, or an absurd count: no cameras.
    struct Case {
      uint32_t count;
      uint32_t countBytes;
    };
    for (const Case c : {Case{0, 2}, Case{0xFFFFFFFFu, 4}, Case{kMaxFilterDiscoveryRecords + 1, 4}}) {
      filter.SetCount(c.count, c.countBytes);
      DeviceArray none;
      factory.EnumCameras(&none);
      EXPECT_TRUE(none.empty()) << c.count << " " << c.countBytes;
    }
    // More records announced than delivered: only whole records count.
    filter.SetCount(5);
    DeviceArray partial;
    factory.EnumCameras(&partial);
    EXPECT_EQ(Serials(partial), (std::vector<std::string>{"F-2"}));
  }
  qz::gigefilter::SetFilterDevice(nullptr);
  CGigeCameraFactoryByFilter absent(nullptr);
  EXPECT_FALSE(absent.DriverOpen());
  DeviceArray none;
  absent.EnumCameras(&none);
  EXPECT_TRUE(none.empty());
}

}  // namespace
