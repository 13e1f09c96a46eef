// The camera and device managers over simulated USB cameras (a bus of the test's
// own) and simulated GigE cameras on another host: display order, records, opening
// by index and by name through the camera-object seam, closing, network settings,
// and a lost USB camera offered back through the keep-alive registry.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "camera/device_records.h"
#include "camera/gige/gige_net_info.h"
#include "camera/status_codes.h"
#include "camera/usb/win_usb_camera.h"
#include "camera/wq_camera_mgr.h"
#include "platform/net/adapter_allow_list.h"
#include "platform/usbdrv/usb_backend.h"
#include "sim/usb_bus.h"
#include "tests/camera/gige_peer_rig.h"
#include "tests/camera/stand_in_camera.h"
#include "tests/fixtures/wait_until.h"

namespace {

// Enumerations are not free: look every 20 ms.
template <typename Condition>
bool WaitFor(Condition condition) {
  return qzt::WaitUntil(condition, qzt::kWaitBound, std::chrono::milliseconds(20));
}

qzsim::SimUsbCameraConfig UsbCamera(const char* serial, DeviceModelCode model = 110) {
  qzsim::SimUsbCameraConfig c;
  c.serial = serial;
  c.model = model;
  c.sensorType = 17;
  return c;
}

std::string SerialAt(WQCameraMgr& mgr, int index) {
  DeviceInfo info;
  if (mgr.CameraGetDeviceInfo(index, &info) != 0) return "?";
  return info.mSerialNumber;
}

std::string FriendlyAt(WQCameraMgr& mgr, int index) {
  DeviceInfo info;
  if (mgr.CameraGetDeviceInfo(index, &info) != 0) return "?";
  return info.mFriendlyName;
}

std::string SerialOf(CameraObject* camera) {
  auto device = static_cast<qzt::StandInCamera*>(camera)->Device();
  if (!device) return "";
  DeviceInfo info = {};
  device->GetDeviceInfo(&info, nullptr);
  return info.mSerialNumber;
}

// USB cameras on a bus of the test's own; GigE finds nothing unless a test links a peer.
class CameraMgr : public ::testing::Test {
 protected:
  void SetUp() override { unsetenv(qz::net::kGigeAdaptersSetting); }
  qzsim::SimUsbBus bus;
  qz::usbdrv::ScopedBackend backend{bus};
  qzt::ScopedStandInMaker maker;
};

TEST_F(CameraMgr, UsbAndGigeCamerasInDisplayOrder) {
  qzt::GigePeer peer;
  peer.Link("qzd-a", "qzd-b", "192.0.2.1", {"192.0.2.2", "192.0.2.3"});
  peer.StartNetwork();
  peer.Add(qzt::PeerCamera("192.0.2.2", "G1", "zz"));
  peer.Add(qzt::PeerCamera("192.0.2.3", "G2", ""));  // no friendly name: first
  ASSERT_TRUE(peer.ok);
  bus.Attach(UsbCamera("U3"));
  bus.Attach(UsbCamera("U1"));
  bus.Attach(UsbCamera("U2", 9));
  ASSERT_TRUE(peer.Reachable("192.0.2.2") && peer.Reachable("192.0.2.3"));

  WQCameraMgr mgr;
  int count = 0;
  // The GigE cameras are there once a discovery pass has heard them.
  ASSERT_TRUE(WaitFor([&] { return mgr.CameraEnumerateDevice(&count) == 0 && count == 5; }));
  // Friendly name first ("QZ110-..." before "QZ9-..."), then the serial number.
  const char* expected[] = {"G2", "U1", "U3", "U2", "G1"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(SerialAt(mgr, i), expected[i]) << i;
  EXPECT_EQ(FriendlyAt(mgr, 0), "");
  EXPECT_EQ(FriendlyAt(mgr, 1), FriendlyAt(mgr, 2));
  EXPECT_LT(FriendlyAt(mgr, 2), FriendlyAt(mgr, 3));

  DeviceInfo info;
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(mgr.CameraGetDeviceInfo(i, &info), 0);
    EXPECT_EQ(info.mOpened, 0) << i;
  }
  EXPECT_EQ(mgr.CameraGetDeviceInfo(5, &info), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(mgr.CameraGetDeviceInfo(0, nullptr), CAMERA_STATUS_BAD_ARGUMENT);
  std::memset(&info, 0x5A, sizeof(info));
  EXPECT_EQ(mgr.CameraGetDeviceInfo(-1, &info), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(info.mSerialNumber[0], 0);  // a negative index leaves a zeroed record
  EXPECT_EQ(info.mOpened, 0);
}

TEST_F(CameraMgr, OpenByIndexAndByNameAndClose) {
  bus.Attach(UsbCamera("U3"));
  bus.Attach(UsbCamera("U1"));
  bus.Attach(UsbCamera("U2", 9));
  WQCameraMgr mgr;
  int count = 0;
  ASSERT_EQ(mgr.CameraEnumerateDevice(&count), 0);
  const std::string shared = FriendlyAt(mgr, 0);  // U1 and U3 share it
  const std::string single = FriendlyAt(mgr, 2);

  CameraObject* first = nullptr;
  ASSERT_EQ(mgr.CameraDevInit(&first, 2), 0);
  EXPECT_EQ(SerialOf(first), "U2");
  DeviceInfo info;
  ASSERT_EQ(mgr.CameraGetDeviceInfo(2, &info), 0);
  EXPECT_EQ(info.mOpened, 1);

  // A second open of the same camera creates no camera object.
  const int made = qzt::Script().made;
  CameraObject* again = nullptr;
  EXPECT_EQ(mgr.CameraDevInit(&again, 2), CAMERA_STATUS_ALREADY_OPEN);
  EXPECT_EQ(mgr.CameraDevInitByName(&again, single.c_str()), CAMERA_STATUS_ALREADY_OPEN);
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(qzt::Script().made, made);

  // By name: the first of two cameras with that name in display order.
  CameraObject* byName = nullptr;
  ASSERT_EQ(mgr.CameraDevInitByName(&byName, shared.c_str()), 0);
  EXPECT_EQ(SerialOf(byName), "U1");
  EXPECT_EQ(mgr.CameraDevInitByName(&again, "no such camera"), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(mgr.CameraDevInitByName(&again, shared.substr(0, 3).c_str()), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(mgr.CameraDevInit(&again, 3), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(mgr.CameraDevInit(&again, -1), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(mgr.OpenCameraCount(), 2u);

  EXPECT_EQ(mgr.CameraDevUnInit(first), 0);
  EXPECT_EQ(mgr.CameraDevUnInit(first), CAMERA_STATUS_BAD_ARGUMENT);  // no longer open here
  EXPECT_EQ(mgr.CameraDevUnInit(nullptr), CAMERA_STATUS_BAD_ARGUMENT);
  // Closed: the camera can be opened again.
  ASSERT_EQ(mgr.CameraDevInit(&first, 2), 0);
  EXPECT_EQ(mgr.CameraDevUnInit(first), 0);
  EXPECT_EQ(mgr.CameraDevUnInit(byName), 0);
  EXPECT_EQ(qzt::Script().uninits, 3);
  EXPECT_EQ(qzt::Script().destroyed, qzt::Script().made);
}

TEST_F(CameraMgr, InitOutcomesDecideWhetherTheCameraIsKept) {
  auto sim = bus.Attach(UsbCamera("U1"));
  WQCameraMgr mgr;
  int count = 0;
  ASSERT_EQ(mgr.CameraEnumerateDevice(&count), 0);
  struct Case {
    int result;
    bool kept;
  };
  const Case cases[] = {{0, true},
                        {CAMERA_STATUS_EEPROM_NOT_WRITTEN, true},
                        {CAMERA_STATUS_DEVICE_PARAMS_MISSING, true},
                        {CAMERA_STATUS_STREAM_OPEN_FAILED, false},
                        {CAMERA_STATUS_FAILED, false}};
  for (const Case& c : cases) {
    for (bool byName : {false, true}) {
      SCOPED_TRACE(std::to_string(c.result) + (byName ? " by name" : " by index"));
      qzt::Script().Reset();
      qzt::Script().initResult = c.result;
      CameraObject* sentinel = reinterpret_cast<CameraObject*>(0x1);
      CameraObject* camera = sentinel;
      const int status = byName ? mgr.CameraDevInitByName(&camera, FriendlyAt(mgr, 0).c_str())
                                : mgr.CameraDevInit(&camera, 0);
      EXPECT_EQ(status, c.result);
      EXPECT_EQ(qzt::Script().made, 1);
      if (c.kept) {
        ASSERT_NE(camera, sentinel);
        EXPECT_EQ(mgr.OpenCameraCount(), 1u);
        EXPECT_EQ(qzt::Script().destroyed, 0);
        EXPECT_EQ(mgr.CameraDevUnInit(camera), 0);
      } else {
        EXPECT_EQ(camera, sentinel);  // not written
        EXPECT_EQ(mgr.OpenCameraCount(), 0u);
      }
      EXPECT_EQ(qzt::Script().destroyed, 1);
      // Whatever the outcome, the camera object let go of the device.
      EXPECT_TRUE(sim->ControlOpen());  // the manager's list still holds it open
    }
  }
  // No camera object can be made without a maker installed.
  CameraObjectMaker previous = SetCameraObjectMaker(nullptr);
  CameraObject* camera = nullptr;
  EXPECT_EQ(mgr.CameraDevInit(&camera, 0), CAMERA_STATUS_NOT_INITIALIZED);
  SetCameraObjectMaker(previous);
}

TEST_F(CameraMgr, CameraHeldByAnotherClient) {
  auto held = bus.Attach(UsbCamera("U1"));
  auto other = bus.Attach(UsbCamera("U2", 9));
  WQCameraMgr mgr;
  int count = 0;
  // A client of this process holds U2's handle: it cannot be opened for the list,
  // so it is not listed.
  auto handle = qz::usbdrv::OpenFile(other->InterfacePath().c_str(), false);
  ASSERT_NE(handle, nullptr);
  ASSERT_EQ(mgr.CameraEnumerateDevice(&count), 0);
  EXPECT_EQ(count, 1);
  handle.reset();

  // Another process has U1: the driver reports it in its driver information.
  held->SetHeldByOtherProcess(true);
  ASSERT_EQ(mgr.CameraEnumerateDevice(&count), 0);
  ASSERT_EQ(count, 2);
  ASSERT_EQ(SerialAt(mgr, 0), "U1");
  DeviceInfo info;
  ASSERT_EQ(mgr.CameraGetDeviceInfo(0, &info), 0);
  EXPECT_EQ(info.mOpened, 1);
  ASSERT_EQ(mgr.CameraGetDeviceInfo(1, &info), 0);
  EXPECT_EQ(info.mOpened, 0);
  CameraObject* camera = nullptr;
  EXPECT_EQ(mgr.CameraDevInit(&camera, 0), CAMERA_STATUS_ALREADY_OPEN);
  ASSERT_EQ(mgr.CameraGetDeviceInfo(0, &info), 0);
  EXPECT_EQ(mgr.CameraDevInitByName(&camera, info.mFriendlyName), CAMERA_STATUS_ALREADY_OPEN);
  EXPECT_EQ(camera, nullptr);
  EXPECT_EQ(qzt::Script().made, 0);
}

TEST_F(CameraMgr, FewerDevicesAfterEnumerationAndNone) {
  bus.Attach(UsbCamera("U1"));
  bus.Attach(UsbCamera("U2"));
  WQCameraMgr mgr;
  int count = 0;
  ASSERT_EQ(mgr.CameraEnumerateDevice(&count), 0);
  ASSERT_EQ(count, 2);
  ASSERT_TRUE(bus.Detach("U2"));
  ASSERT_EQ(mgr.CameraEnumerateDevice(&count), 0);
  EXPECT_EQ(count, 1);
  DeviceInfo info;
  EXPECT_EQ(mgr.CameraGetDeviceInfo(1, &info), CAMERA_STATUS_BAD_ARGUMENT);
  ASSERT_TRUE(bus.Detach("U1"));
  count = 7;
  EXPECT_EQ(mgr.CameraEnumerateDevice(&count), CAMERA_STATUS_NO_CAMERA);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(mgr.CameraGetDeviceInfo(0, &info), CAMERA_STATUS_BAD_ARGUMENT);
}

TEST_F(CameraMgr, NetworkSettingsBySerial) {
  qzt::GigePeer peer;
  peer.Link("qzd-a", "qzd-b", "192.0.2.1", {"192.0.2.2", "192.0.2.50"});
  peer.StartNetwork();
  auto config = qzt::PeerCamera("192.0.2.2", "G1");
  config.seriesName = "QG200";
  config.versionA = 0x0102;
  qzsim::SimGigeCamera* gige = peer.Add(config);
  ASSERT_TRUE(peer.ok);
  bus.Attach(UsbCamera("U1"));
  setenv(qz::net::kGigeAdaptersSetting, "qzd-a", 1);
  ASSERT_TRUE(peer.Reachable("192.0.2.2"));

  WQCameraMgr mgr;
  int count = 0;
  ASSERT_TRUE(WaitFor([&] { return mgr.CameraEnumerateDevice(&count) == 0 && count == 2; }));
  GigeNetInfo net;
  EXPECT_EQ(mgr.CameraGetGigeNetConfig("U1", &net), CAMERA_STATUS_UNSUPPORTED);
  EXPECT_EQ(mgr.CameraGetGigeNetConfig("G9", &net), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(mgr.CameraGetGigeNetConfig(nullptr, &net), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(mgr.CameraSetGigeNetConfig("G9", &net), CAMERA_STATUS_BAD_ARGUMENT);
  // Index out of range: refused, never reported as done.
  EXPECT_EQ(mgr.GetNetworkConfig(2, &net), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(mgr.SetNetworkConfig(2, &net), CAMERA_STATUS_BAD_ARGUMENT);

  ASSERT_EQ(mgr.CameraGetGigeNetConfig("G1", &net), 0);
  EXPECT_STREQ(net.mCameraIp, "192.0.2.2");
  EXPECT_STREQ(net.mAdapterDescription, "qzd-a");
  EXPECT_EQ(net.mPersistentIp, 1u);

  // Automatic addressing is refused to an old camera of this series; nothing is sent.
  gige->ClearRequests();
  GigeNetInfo automatic = net;
  automatic.mPersistentIp = 0;
  EXPECT_EQ(mgr.CameraSetGigeNetConfig("G1", &automatic), CAMERA_STATUS_UNSUPPORTED);
  for (const auto& r : gige->Requests()) EXPECT_NE(r.command, gige::GVCP_FORCEIP_CMD);
  EXPECT_EQ(gige->CurrentIp(), inet_addr("192.0.2.2"));

  // A persistent address is never refused by that check.
  GigeNetInfo moved = net;
  std::strcpy(moved.mCameraIp, "192.0.2.50");
  EXPECT_EQ(mgr.CameraSetGigeNetConfig("G1", &moved), 0);
  EXPECT_EQ(gige->CurrentIp(), inet_addr("192.0.2.50"));
  unsetenv(qz::net::kGigeAdaptersSetting);
}

TEST(AutoAddressing, RefusedOnlyForOldCamerasOfTheListedSeries) {
  struct Case {
    const char* series;
    uint16_t version;
    bool refused;
  };
  const Case cases[] = {{"QG200", 0x0206, true}, {"QG100", 0x0001, true}, {"QG500", 0x0206, true},
                        {"QG300", 0x0207, false}, {"QG", 0x0100, false}, {"qg200", 0x0100, false},
                        {"", 0x0100, false}};
  for (const Case& c : cases) EXPECT_EQ(IsAutoAddressingRefused(c.series, c.version), c.refused) << c.series;
  EXPECT_FALSE(IsAutoAddressingRefused(nullptr, 0));
}

// Counts the keep-alive worker's stop hook.
class CountingCameraMgr : public WQCameraMgr {
 public:
  void OnMonitorStop() override {
    ++stops;
    WQCameraMgr::OnMonitorStop();
  }
  std::atomic<int> stops{0};
};

TEST_F(CameraMgr, UnpluggedUsbCameraIsOfferedBackAfterReplug) {
  bus.Attach(UsbCamera("U1"));
  CountingCameraMgr mgr;
  int count = 0;
  ASSERT_EQ(mgr.CameraEnumerateDevice(&count), 0);
  CameraObject* camera = nullptr;
  ASSERT_EQ(mgr.CameraDevInit(&camera, 0), 0);
  auto* standIn = static_cast<qzt::StandInCamera*>(camera);
  const std::shared_ptr<CWQDevice> lost = standIn->Device();

  ASSERT_TRUE(bus.Unplug("U1"));
  ASSERT_FALSE(lost->IsAlive());
  standIn->LoseDevice();
  // Passes while the camera is away offer nothing.
  ASSERT_TRUE(WaitFor([&] { return standIn->Passes().size() >= 1; }));
  EXPECT_EQ(standIn->Passes().front(), 0u);

  ASSERT_TRUE(bus.Replug("U1"));
  const size_t passesAtReplug = standIn->Passes().size();
  ASSERT_TRUE(WaitFor([&] { return standIn->Device() != nullptr; }));
  EXPECT_LE(standIn->Passes().size() - passesAtReplug, 2u);
  EXPECT_NE(standIn->Device(), lost);  // a fresh device object for the camera
  EXPECT_TRUE(standIn->Device()->IsAlive());

  // Reconnected and unregistered: the worker ends after that pass, stopping once.
  ASSERT_TRUE(WaitFor([&] { return mgr.LiveThreadCount() == 0; }));
  EXPECT_EQ(mgr.stops.load(), 1);
  EXPECT_EQ(mgr.RegisteredCount(), 0u);
  EXPECT_EQ(mgr.CameraDevUnInit(camera), 0);
}

}  // namespace
