// The camera's device attachment: attach and detach, the kept serial number, and the
// forwarders that answer -1 while no device is attached.
#include "control/cwq_cam_object.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/control/control_test_support.h"
#include "tests/control/scripted_camera_device.h"

namespace {

using qzt::ScriptedCameraDevice;

// A null device gives -6. For a device that fails to open, the codes -13, -4 and -52 are returned
// as they are, while -51, -58 and the positive 7 become -52, and the object stays detached.
TEST(CWQCamObject, AttachKeepsTheDeviceAndItsSerialNumber) {
  CWQCamObject object(nullptr);
  EXPECT_EQ(object.AttachDevice(nullptr), -6);
  // A device that does not open: its own code, unless that code would say that a
  // camera was kept without its stored parameters, or is none.
  const struct {
    int openResult;
    int status;
  } failures[] = {{-13, -13}, {-4, -4}, {-52, -52}, {-51, -52}, {-58, -52}, {7, -52}};
  for (const auto& f : failures) {
    auto failing = std::make_shared<ScriptedCameraDevice>(qzt::StandardFacts(), "FAIL01");
    failing->openResult = f.openResult;
    EXPECT_EQ(object.AttachDevice(failing), f.status) << f.openResult;
    EXPECT_FALSE(object.Attached()) << f.openResult;
  }

  // A successful attach opens the device exactly once, and forwarders then reach it, as the
  // device's call log shows.
  auto device = std::make_shared<ScriptedCameraDevice>(qzt::StandardFacts(), "CAM042");
  ASSERT_EQ(object.AttachDevice(device), 0);
  EXPECT_TRUE(object.Attached());
  EXPECT_EQ(device->OpenCount(), 1);
  EXPECT_EQ(object.AttachedDevice(), device);
  EXPECT_TRUE(object.IsAlive());
  EXPECT_EQ(object.SetAnalogGain(2000), 0);
  EXPECT_EQ(device->Log().back(), "SetAnalogGain(2000)");

  // The second detach must neither close the device again nor fail: one CloseDevice() in total.
  object.DetachDevice();
  object.DetachDevice();  // harmless
  EXPECT_FALSE(object.Attached());
  EXPECT_EQ(device->OpenCount(), 0);
  EXPECT_EQ(device->CountOf("CloseDevice()"), 1u);
  // The serial number outlives the detach, so it can be read back with no device attached.
  char serial[32];
  object.GetKeptSerialNumber(serial);
  EXPECT_STREQ(serial, "CAM042");

  // Attaching another device lets go of the first.
  auto other = std::make_shared<ScriptedCameraDevice>(qzt::StandardFacts(), "CAM043");
  // Attaching over an attached device closes the first, its open count dropping to 0, before
  // opening the second.
  ASSERT_EQ(object.AttachDevice(device), 0);
  ASSERT_EQ(object.AttachDevice(other), 0);
  EXPECT_EQ(device->OpenCount(), 0);
  EXPECT_EQ(other->OpenCount(), 1);
}

// Each forwarder is called through one list so every call gets the same -1 check. Round 1 runs on
// an object never attached, round 2 after an attach and detach, so detaching must leave the object
// in the same state.
TEST(CWQCamObject, EveryForwarderFailsWhileDetached) {
  auto device = std::make_shared<ScriptedCameraDevice>();
  CWQCamObject object(nullptr);
  double d = 0;
  int i = 0;
  SensorCapability sensor{};
  FrameHead head{};
  CameraCapability capability;
  DeviceInfo info{};
  DevicePropertyConfig config{};
  DeviceVersionInfo version{};
  SensorInitParams params{};
  const std::vector<std::function<int()>> calls = {
      [&] { return object.SetExposureLines(1); },
      [&] { return object.SetExposureTime(1.0); },
      [&] { return object.GetExposureTime(&d); },
      [&] { return object.GetLineTime(&d); },
      [&] { return object.GetFramePeriod(&d); },
      [&] { return object.SetAnalogGain(1); },
      [&] { return object.GetAnalogGain(&i); },
      [&] { return object.SetWdr(1); },
      [&] { return object.Img_Enable(); },
      [&] { return object.Img_Disable(); },
      [&] { return object.SetTriggerMode(1); },
      [&] { return object.SoftTrigger(); },
      [&] { return object.GetSensorCapability(&sensor); },
      [&] { return object.GetFrameInfo(&head); },
      [&] { return object.SetRoiOffset(1, 1); },
      [&] { return object.SetWdrParam(1); },
      [&] { return object.GetDeviceParam(&capability, &info, &config, &version); },
      [&] { return object.SetFriendlyName("x"); },
      [&] { return object.SetTriggerFrameCount(1); },
      [&] { return object.SetTriggerDebounce(0, 1); },
      [&] { return object.SetTriggerDelay(1); },
      [&] { return object.SetTriggerInputMode(0, 1); },
      [&] { return object.SetStrobeMode(0, 1); },
      [&] { return object.SetStrobeDelay(0, 1); },
      [&] { return object.SetStrobePolarity(0, 1); },
      [&] { return object.SetStrobePulseWidth(0, 1); },
      [&] { return object.SetOutputIoMode(0, 1); },
      [&] { return object.SetOutputIoLevel(0, 1); },
      [&] { return object.SetOutputIoPwm(0, 2, 1); },
      [&] { return object.SetPacketDelay(1); },
      [&] { return object.SetResendParam(1, 10, 30, 3); },
      [&] { return object.SetExtParam(13, 1); },
      [&] { return object.GetExtParam(14, &i); },
      [&] { return object.StartDeviceStream(); },
      [&] { return object.StopDeviceStream(); },
      [&] { return object.StartCapture(); },
      [&] { return object.StopCapture(); },
      [&] { return object.OpenStream(nullptr, &params); },
      [&] { return object.CloseStream(); },
  };
  // Never attached, and attached then detached: the same.
  for (int round = 0; round < 2; ++round) {
    for (size_t n = 0; n < calls.size(); ++n) EXPECT_EQ(calls[n](), -1) << "call " << n << " round " << round;
    EXPECT_FALSE(object.IsAlive());
    ASSERT_EQ(object.AttachDevice(device), 0);
    object.DetachDevice();
    device->ClearLog();
  }
  EXPECT_TRUE(device->Log().empty());
}

// A second RegisterReconnect with the same object adds nothing: one registration counted and one
// in the registry. ClearReconnectRegistered reports true only once, and syncing with true then
// takes the entry out of the registry.
TEST(CWQCamObject, RegistrationFollowsTheFlag) {
  qzt::TestKeepAliveRegistry registry;
  CWQCamObject object(&registry);
  CDevKeepAliveObj keepAlive;
  object.RegisterReconnect(&keepAlive);
  object.RegisterReconnect(&keepAlive);  // already lost: nothing more
  EXPECT_TRUE(object.ReconnectRegistered());
  EXPECT_EQ(object.RegistrationCount(), 1);
  EXPECT_EQ(registry.RegisteredCount(), 1u);

  EXPECT_TRUE(object.ClearReconnectRegistered());
  EXPECT_FALSE(object.ClearReconnectRegistered());
  object.SyncKeepAliveRegistration(&keepAlive, true);
  EXPECT_EQ(registry.RegisteredCount(), 0u);

  // A closing camera is not registered again.
  object.SetRegistrationClosed(true);
  // Once registration is closed the attempt is still counted, now 2, but nothing reaches the
  // registry.
  object.RegisterReconnect(&keepAlive);
  EXPECT_EQ(object.RegistrationCount(), 2);
  EXPECT_EQ(registry.RegisteredCount(), 0u);
  // Stops the registry's worker and waits for it before the test's objects are destroyed.
  registry.JoinWorkers();
}

}  // namespace
