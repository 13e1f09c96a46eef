// Real camera objects through the camera manager, on simulated USB cameras (the
// manager starts GigE discovery, so this runs in a private network namespace): the
// manager keeps a camera whose CameraInit gave 0 or -51 and deletes one that failed
// otherwise; a kept camera streams and closes through the manager, and finds its
// saved settings again when it is opened the next time; another maker's GigE camera is
// refused with the device's own -4. (A camera that cannot be opened at all is covered
// against a scripted device: an enumerated USB camera is already open.)
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "camera/device_records.h"
#include "camera/frame_bucket.h"
#include "camera/status_codes.h"
#include "camera/wq_camera_mgr.h"
#include "control/camera_control.h"
#include "platform/net/adapter_allow_list.h"
#include "platform/usbdrv/usb_backend.h"
#include "sim/storage_builder.h"
#include "sim/usb_bus.h"
#include "tests/control/control_test_support.h"
#include "tests/fixtures/camera_control_internals.h"
#include "tests/sim/gige/gige_rig.h"
#include "tests/fixtures/wait_until.h"

namespace {

qzsim::SimUsbCameraConfig UsbCamera(const char* serial) {
  qzsim::SimUsbCameraConfig c;
  c.serial = serial;
  c.model = 110;
  c.sensorType = 17;
  c.fpgaLoaded = true;
  c.autoFrames = true;
  return c;
}

int IndexOf(WQCameraMgr& mgr, const char* serial) {
  int count = 0;
  if (mgr.CameraEnumerateDevice(&count) != 0) return -1;
  for (int i = 0; i < count; ++i) {
    DeviceInfo info;
    if (mgr.CameraGetDeviceInfo(i, &info) == 0 && std::string(info.mSerialNumber) == serial) return i;
  }
  return -1;
}

class CameraControlThroughManager : public testing::Test {
 protected:
  void SetUp() override {
    unsetenv(qz::net::kGigeAdaptersSetting);
    InstallCameraControlMaker();
  }
  qzt::TempConfigHome home;
  qzsim::SimUsbBus bus;
  qz::usbdrv::ScopedBackend backend{bus};
};

TEST_F(CameraControlThroughManager, InitOutcomeDecidesWhetherTheCameraIsKept) {
  struct Case {
    const char* serial;
    void (*beforeEnumeration)(qzsim::SimUsbCamera&);
    void (*beforeOpen)(qzsim::SimUsbCamera&);
    int expected;
    bool kept;
  } cases[] = {
      {"OK01", [](qzsim::SimUsbCamera&) {}, [](qzsim::SimUsbCamera&) {}, 0, true},
      // The camera's stored parameters were never written by the maker.
      {"NOPARAM",
       [](qzsim::SimUsbCamera& sim) {
         qzsim::StorageContents contents = sim.Storage();
         contents.config.mWrittenFlag = 0;
         sim.Hardware().EraseFlashChip();
         qzsim::WriteFlashBlocks(sim.Hardware(), qzsim::FlashLayoutFor(DEVICE_TYPE_USB3, ""), contents);
       },
       [](qzsim::SimUsbCamera&) {}, -51, true},
      // The camera refuses to stop its stream, so no stream can be opened.
      {"NOSTREAM", [](qzsim::SimUsbCamera&) {}, [](qzsim::SimUsbCamera& sim) { sim.FailNextRequests(100000, 0xB8); },
       -53, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serial);
    auto sim = bus.Attach(UsbCamera(c.serial));
    ASSERT_NE(sim, nullptr);
    c.beforeEnumeration(*sim);
    WQCameraMgr mgr;
    const int index = IndexOf(mgr, c.serial);
    ASSERT_GE(index, 0);
    c.beforeOpen(*sim);
    CameraObject* camera = nullptr;
    EXPECT_EQ(mgr.CameraDevInit(&camera, index), c.expected);
    EXPECT_EQ(camera != nullptr, c.kept);
    EXPECT_EQ(mgr.OpenCameraCount(), c.kept ? 1u : 0u);
    DeviceInfo info;
    ASSERT_EQ(mgr.CameraGetDeviceInfo(index, &info), 0);
    EXPECT_EQ(info.mOpened, c.kept ? 1 : 0);
    if (c.kept) {
      auto* control = dynamic_cast<CameraControl*>(camera);
      ASSERT_NE(control, nullptr);
      EXPECT_EQ(control->Attached(), c.expected == 0);
      EXPECT_EQ(control->CameraPlay(), c.expected == 0 ? 0 : -1);
      EXPECT_EQ(mgr.CameraDevUnInit(camera), 0);
    }
    // Closed, or deleted at once: the camera can be opened again.
    EXPECT_EQ(mgr.OpenCameraCount(), 0u);
    ASSERT_EQ(mgr.CameraGetDeviceInfo(index, &info), 0);
    EXPECT_EQ(info.mOpened, 0);
    bus.Detach(c.serial);
  }
}

// Another maker's GigE camera is listed; opening it through its camera control gives
// the device's own answer, not a general open failure, and keeps nothing open.
TEST_F(CameraControlThroughManager, AnotherMakersCameraIsRefusedAsUnsupported) {
  qzsim::SimGigeNetwork network;
  qzsim::SimGigeCameraConfig config = qzt::SimConfig("127.0.0.2", "OTHER-7");
  config.manufacturer = "Other Maker Inc.";
  config.modelName = "OM-100";
  qzsim::SimGigeCamera camera(config, qzt::GigeHardware(), &network);
  ASSERT_TRUE(network.Running() && camera.Running());
  setenv(qz::net::kGigeAdaptersSetting, "lo", 1);
  {
    WQCameraMgr mgr;
    int index = -1;
    for (int attempt = 0; attempt < 20 && index < 0; ++attempt) index = IndexOf(mgr, "OTHER-7");
    ASSERT_GE(index, 0);
    CameraObject* object = nullptr;
    EXPECT_EQ(mgr.CameraDevInit(&object, index), CAMERA_STATUS_UNSUPPORTED);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(mgr.OpenCameraCount(), 0u);
  }
  unsetenv(qz::net::kGigeAdaptersSetting);
}

TEST_F(CameraControlThroughManager, AKeptCameraStreamsByName) {
  bus.Attach(UsbCamera("NAMED1"));
  WQCameraMgr mgr;
  const int index = IndexOf(mgr, "NAMED1");
  ASSERT_GE(index, 0);
  DeviceInfo info;
  ASSERT_EQ(mgr.CameraGetDeviceInfo(index, &info), 0);
  CameraObject* camera = nullptr;
  ASSERT_EQ(mgr.CameraDevInitByName(&camera, info.mFriendlyName), 0);
  auto* control = dynamic_cast<CameraControl*>(camera);
  ASSERT_NE(control, nullptr);
  ASSERT_EQ(control->CameraPlay(), 0);
  std::shared_ptr<CFrameBuffer> frame;
  int status = -12;
  qzt::WaitUntil([&] { return (status = control->CameraGetRawFrame(&frame, 1000)) == 0; });
  ASSERT_EQ(status, 0);
  FrameHead head{};
  ASSERT_NE(control->CameraGetFrameData(frame.get(), &head), nullptr);
  EXPECT_EQ(head.mWidth, control->CurrentResolution().mWidth);
  EXPECT_EQ(control->CameraReleaseRawFrame(frame.get()), 0);
  EXPECT_EQ(mgr.CameraDevUnInit(camera), 0);
}

}  // namespace

namespace {

TEST_F(CameraControlThroughManager, AnUnpluggedCameraComesBackThroughTheManager) {
  auto sim = bus.Attach(UsbCamera("BACK01"));
  WQCameraMgr mgr;
  const int index = IndexOf(mgr, "BACK01");
  ASSERT_GE(index, 0);
  CameraObject* camera = nullptr;
  ASSERT_EQ(mgr.CameraDevInit(&camera, index), 0);
  auto* control = dynamic_cast<CameraControl*>(camera);
  ASSERT_NE(control, nullptr);
  ASSERT_EQ(control->CameraPlay(), 0);
  std::shared_ptr<CFrameBuffer> frame;
  auto nextFrame = [&] {
    int status = -12;
    qzt::WaitUntil([&] { return (status = control->CameraGetRawFrame(&frame, 1000)) == 0; });
    return status;
  };
  ASSERT_EQ(nextFrame(), 0);
  control->CameraReleaseRawFrame(frame.get());

  sim->Unplug();
  int status = 0;
  qzt::WaitUntil([&] { return (status = control->CameraGetRawFrame(&frame, 1000)) == -38; });
  ASSERT_EQ(status, -38);
  EXPECT_EQ(mgr.RegisteredCount(), 1u);
  sim->Replug();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (control->ReconnectRegistered() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_FALSE(control->ReconnectRegistered());
  EXPECT_EQ(mgr.RegisteredCount(), 0u);
  ASSERT_EQ(nextFrame(), 0);
  control->CameraReleaseRawFrame(frame.get());
  EXPECT_EQ(mgr.CameraDevUnInit(camera), 0);
}

}  // namespace

namespace {

// Settings saved to a parameter group come back after the camera is closed and
// opened again through the manager, the way a program starts the next time.
TEST_F(CameraControlThroughManager, SavedSettingsComeBackAfterARestart) {
  bus.Attach(UsbCamera("KEEP01"));
  WQCameraMgr mgr;
  const int index = IndexOf(mgr, "KEEP01");
  ASSERT_GE(index, 0);
  CameraObject* camera = nullptr;
  ASSERT_EQ(mgr.CameraDevInit(&camera, index), 0);
  auto* control = dynamic_cast<CameraControl*>(camera);
  ASSERT_NE(control, nullptr);
  ASSERT_EQ(control->CameraSetAeState(0), 0);
  ASSERT_EQ(control->CameraSetExposureTime(3000.0), 0);
  const double exposure = CameraControlInternals::Parameters(*control).mImage.mExposureTime;
  ASSERT_EQ(control->CameraSetAeTarget(90), 0);
  ASSERT_EQ(control->CameraSetMirror(0, 1), 0);
  ASSERT_EQ(control->CameraSetAeWindow(16, 16, 128, 64), 0);
  ASSERT_EQ(control->CameraSetCrossLine(0, 40, 30, 0x00FF00, 1), 0);
  ASSERT_EQ(control->CameraSaveParameter(1), 0);

  // Changed after the save, then the saved group loaded back.
  ASSERT_EQ(control->CameraSetAeTarget(200), 0);
  ASSERT_EQ(control->CameraSetParameterGroup(1), 0);
  EXPECT_EQ(CameraControlInternals::Parameters(*control).mImage.mAeTarget, 90);
  ASSERT_EQ(control->CameraSetAeTarget(200), 0);
  ASSERT_EQ(mgr.CameraDevUnInit(camera), 0);

  ASSERT_EQ(mgr.CameraDevInit(&camera, index), 0);
  control = dynamic_cast<CameraControl*>(camera);
  ASSERT_NE(control, nullptr);
  const CameraParameterBlock& p = CameraControlInternals::Parameters(*control);
  EXPECT_EQ(p.mImage.mAeTarget, 90);
  EXPECT_EQ(p.mImage.mMirror, 1);
  EXPECT_EQ(p.mImage.mGroup, 1);
  EXPECT_NEAR(p.mImage.mExposureTime, exposure, 1e-6);
  EXPECT_EQ(p.mCrossLines[0].mColour, 0x00FF00u);
  int32_t l = 0, t = 0, w = 0, h = 0;
  ASSERT_EQ(control->CameraGetAeWindow(&l, &t, &w, &h), 0);
  EXPECT_EQ(std::vector<int32_t>({l, t, w, h}), std::vector<int32_t>({16, 16, 128, 64}));
  // The stream runs with them: frames at the stored exposure.
  ASSERT_EQ(control->CameraPlay(), 0);
  std::shared_ptr<CFrameBuffer> frame;
  int status = -12;
  qzt::WaitUntil([&] { return (status = control->CameraGetRawFrame(&frame, 1000)) == 0; });
  ASSERT_EQ(status, 0);
  FrameHead head{};
  ASSERT_NE(control->CameraGetFrameData(frame.get(), &head), nullptr);
  EXPECT_NEAR(head.mExposureTimeUs, exposure, head.mLineTimeUs + 1.0);
  control->CameraReleaseRawFrame(frame.get());
  EXPECT_EQ(mgr.CameraDevUnInit(camera), 0);
}

}  // namespace
