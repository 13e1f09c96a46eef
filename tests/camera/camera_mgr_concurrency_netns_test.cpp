// The camera manager from several threads: opening by name while the device list
// is rebuilt and cameras come and go, and two opens of one camera at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "camera/device_records.h"
#include "camera/status_codes.h"
#include "camera/wq_camera_mgr.h"
#include "platform/net/adapter_allow_list.h"
#include "platform/usbdrv/usb_backend.h"
#include "sim/usb_bus.h"
#include "tests/camera/stand_in_camera.h"

namespace {

qzsim::SimUsbCameraConfig UsbCamera(const char* serial, DeviceModelCode model) {
  qzsim::SimUsbCameraConfig c;
  c.serial = serial;
  c.model = model;
  c.sensorType = 17;
  return c;
}

std::string SerialOf(CameraObject* camera) {
  auto device = static_cast<qzt::StandInCamera*>(camera)->Device();
  DeviceInfo info = {};
  if (device) device->GetDeviceInfo(&info, nullptr);
  return info.mSerialNumber;
}

class CameraMgrConcurrency : public ::testing::Test {
 protected:
  void SetUp() override { unsetenv(qz::net::kGigeAdaptersSetting); }
  qzsim::SimUsbBus bus;
  qz::usbdrv::ScopedBackend backend{bus};
  qzt::ScopedStandInMaker maker;
};

TEST_F(CameraMgrConcurrency, OpenByNameNeverOpensAnotherCamera) {
  bus.Attach(UsbCamera("U1", 110));
  bus.Attach(UsbCamera("U2", 9));
  WQCameraMgr mgr;
  int count = 0;
  ASSERT_EQ(mgr.CameraEnumerateDevice(&count), 0);
  DeviceInfo info;
  ASSERT_EQ(mgr.CameraGetDeviceInfo(0, &info), 0);
  ASSERT_STREQ(info.mSerialNumber, "U1");
  const std::string name = info.mFriendlyName;  // U1's; U2's name sorts after it

  // U1 comes and goes, so the list is [U1, U2] or [U2]: a name matched at index 0
  // of one list names another camera in the next.
  std::atomic<bool> stop{false};
  std::thread plugging([&] {
    while (!stop) {
      bus.Unplug("U1");
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      bus.Replug("U1");
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  std::thread enumerating([&] {
    int n = 0;
    while (!stop) mgr.CameraEnumerateDevice(&n);
  });
  int opened = 0;
  // Bounded by time rather than by tries: on a loaded machine most tries can land
  // while U1 is away, and the point is what an open that succeeds gets.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline && opened < 20) {
    CameraObject* camera = nullptr;
    const int status = mgr.CameraDevInitByName(&camera, name.c_str());
    if (status != CAMERA_STATUS_SUCCESS) continue;  // not listed just now, or gone
    ++opened;
    EXPECT_EQ(SerialOf(camera), "U1");
    EXPECT_EQ(mgr.CameraDevUnInit(camera), 0);
  }
  stop = true;
  plugging.join();
  enumerating.join();
  EXPECT_GT(opened, 0);
  EXPECT_EQ(qzt::Script().destroyed, qzt::Script().made);
}

TEST_F(CameraMgrConcurrency, TwoOpensOfOneCameraAtOnce) {
  bus.Attach(UsbCamera("U1", 110));
  WQCameraMgr mgr;
  int count = 0;
  ASSERT_EQ(mgr.CameraEnumerateDevice(&count), 0);
  DeviceInfo info;
  ASSERT_EQ(mgr.CameraGetDeviceInfo(0, &info), 0);
  const std::string name = info.mFriendlyName;
  for (int round = 0; round < 20; ++round) {
    CameraObject* a = nullptr;
    CameraObject* b = nullptr;
    int sa = 0, sb = 0;
    std::thread ta([&] { sa = mgr.CameraDevInit(&a, 0); });
    std::thread tb([&] { sb = mgr.CameraDevInitByName(&b, name.c_str()); });
    ta.join();
    tb.join();
    // Exactly one of them has the camera; the other was refused.
    EXPECT_EQ((sa == 0) + (sb == 0), 1) << sa << " " << sb;
    EXPECT_TRUE(sa == CAMERA_STATUS_ALREADY_OPEN || sb == CAMERA_STATUS_ALREADY_OPEN);
    if (a) {
      EXPECT_EQ(mgr.CameraDevUnInit(a), 0);
    }
    if (b) {
      EXPECT_EQ(mgr.CameraDevUnInit(b), 0);
    }
  }
  EXPECT_EQ(qzt::Script().made, 20);
}

}  // namespace
