// What the windows, the SDK library and the tools read and change of a camera through the
// settings access: snapshots, typed changes that store a value only when the
// component or device took it, and the calls that must stay one hold of the lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "control/camera_control.h"
#include "control/camera_parameter_builder.h"
#include "control/camera_settings_access.h"
#include "tests/control/control_test_support.h"
#include "tests/control/scripted_camera_device.h"
#include "tests/fixtures/camera_control_internals.h"

namespace {

using qzt::ScriptedCameraDevice;

// The gamma range 50..300 and the LUT contrast range 50..200 hold the gamma of 220 and contrast of
// 150 used in the typed-change test.
qzt::ScriptedFacts AccessFacts() {
  qzt::ScriptedFacts f = qzt::StandardFacts();
  f.capability.mGammaMin = 50;
  f.capability.mGammaMax = 300;
  f.capability.mLutContrastMin = 50;
  f.capability.mLutContrastMax = 200;
  return f;
}

// Each test starts from a camera initialised on a scripted device. The device log is cleared after
// that, so call counts cover only the test body.
class CameraSettingsAccessTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(cam->CameraInit(device), 0);
    device->ClearLog();
  }
  // Reads the camera's stored block through the test internals, not through the settings access
  // being tested.
  const CameraParameterBlock& Stored() { return CameraControlInternals::Parameters(*cam); }

  qzt::TempConfigHome home;
  qzt::TestKeepAliveRegistry registry;
  std::shared_ptr<ScriptedCameraDevice> device = std::make_shared<ScriptedCameraDevice>(AccessFacts());
  // Declared after the registry and the device, so it is destroyed before either of them.
  std::unique_ptr<CameraControl> cam = std::make_unique<CameraControl>(&registry);
};

// The plain snapshot copies the stored block byte for byte, along with the device record, sensor
// and trigger mask. Only SettingsWithCapability also fills the resolution list. An uninitialised
// camera reports mInitialised false.
TEST_F(CameraSettingsAccessTest, SnapshotHoldsTheStoredSettingsAndRecords) {
  CameraControlInternals::Parameters(*cam).mPacketDelay = 321;
  CameraControlInternals::Parameters(*cam).mImage.mFrameSpeed = 1;
  const CameraSettingsSnapshot s = CameraSettingsAccess::Settings(*cam);
  EXPECT_TRUE(s.mInitialised);
  EXPECT_EQ(s.mParameters.mPacketDelay, 321u);
  EXPECT_EQ(s.mParameters.mImage.mFrameSpeed, 1);
  EXPECT_EQ(std::memcmp(&s.mParameters, &CameraControlInternals::Parameters(*cam), sizeof(CameraParameterBlock)), 0);
  EXPECT_EQ(s.mCurrentResolution.mWidth, cam->CurrentResolution().mWidth);
  EXPECT_STREQ(s.mDevice.mSerialNumber, "SN0001");
  EXPECT_EQ(s.mSensor.mGainMax, 16000);
  EXPECT_EQ(s.mTriggerModeMask, 0x7u);
  EXPECT_TRUE(s.mCapability.mResolutions.empty()) << "the plain snapshot leaves the lists out";

  const CameraSettingsSnapshot full = CameraSettingsAccess::SettingsWithCapability(*cam);
  ASSERT_EQ(full.mCapability.mResolutions.size(), 3u);
  EXPECT_STREQ(full.mCapability.mResolutions[1].mName, "640X480");
  EXPECT_EQ(full.mCapability.mGammaMax, 300);

  CameraControl fresh(&registry);
  EXPECT_FALSE(CameraSettingsAccess::Settings(fresh).mInitialised);
}

// The sensor is re-read before the snapshot is taken. A stored AE gain maximum of 50000 comes back
// as the sensor's 8000, and the stored minimum of 10 comes back as 1000.
TEST_F(CameraSettingsAccessTest, SensorRereadBringsTheStoredGainRangeInBeforeTheSnapshot) {
  CameraControlInternals::Parameters(*cam).mImage.mAeGainMax = 50000;
  CameraControlInternals::Parameters(*cam).mImage.mAeGainMin = 10;
  device->Facts().sensor.mGainMax = 8000;
  const CameraSettingsSnapshot s = CameraSettingsAccess::RefreshSensorThenSettings(*cam);
  EXPECT_EQ(s.mSensor.mGainMax, 8000);
  EXPECT_EQ(s.mParameters.mImage.mAeGainMax, 8000);
  EXPECT_EQ(s.mParameters.mImage.mAeGainMin, 1000);

  CameraControlInternals::Parameters(*cam).mImage.mAeGainMax = 50000;
  // RefreshSensor alone applies the same correction to the stored block without building a
  // snapshot.
  EXPECT_EQ(CameraSettingsAccess::RefreshSensor(*cam), 0);
  EXPECT_EQ(Stored().mImage.mAeGainMax, 8000);
}

// A change is stored only when the device or the image processing took it; a
// camera without a device refuses the device's changes (-1).
TEST_F(CameraSettingsAccessTest, TypedChangesStoreOnlyWhatWasTaken) {
  struct Case {
    const char* name;
    // apply makes the change and stored reads the field back, so each case can be checked on both
    // a camera with a device and one without.
    std::function<int(CameraControl&)> apply;
    std::function<int64_t(const CameraParameterBlock&)> stored;
    int64_t value;
    bool deviceChange;  // refused by a camera without a device
  } cases[] = {
      {"packet delay", [](CameraControl& c) { return CameraSettingsAccess::ApplyPacketDelay(c, 77); },
       [](const CameraParameterBlock& p) { return int64_t{p.mPacketDelay}; }, 77, true},
      {"trigger frames", [](CameraControl& c) { return CameraSettingsAccess::ApplyTriggerFrameCount(c, 5); },
       [](const CameraParameterBlock& p) { return int64_t{p.mTriggerFrameCount}; }, 5, true},
      {"trigger delay", [](CameraControl& c) { return CameraSettingsAccess::ApplyTriggerDelay(c, 1234); },
       [](const CameraParameterBlock& p) { return int64_t{p.mTriggerDelay}; }, 1234, true},
      {"LUT contrast", [](CameraControl& c) { return CameraSettingsAccess::ApplyLutContrast(c, 150); },
       [](const CameraParameterBlock& p) { return int64_t{p.mImage.mLutContrast}; }, 150, false},
      {"gamma", [](CameraControl& c) { return CameraSettingsAccess::ApplyGamma(c, 220); },
       [](const CameraParameterBlock& p) { return int64_t{p.mImage.mGamma}; }, 220, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.apply(*cam), 0) << c.name;
    EXPECT_EQ(c.stored(Stored()), c.value) << c.name;
    // A fresh camera has no device, so the change must fail with -1 and the stored field must keep
    // its earlier value.
    if (c.deviceChange) {
      CameraControl fresh(&registry);
      const CameraParameterBlock before = CameraControlInternals::Parameters(fresh);
      EXPECT_EQ(c.apply(fresh), -1) << c.name;
      EXPECT_EQ(c.stored(CameraControlInternals::Parameters(fresh)), c.stored(before))
          << c.name << " stored without a device";
    }
  }
  // Each device call happens exactly once: the initialised camera makes it, and the fresh cameras
  // never reach the scripted device.
  EXPECT_EQ(device->CountOf("SetPacketDelay"), 1u);
  EXPECT_EQ(device->CountOf("SetTriggerFrameCount"), 1u);
  EXPECT_EQ(device->CountOf("SetTriggerDelay"), 1u);
}

TEST_F(CameraSettingsAccessTest, LutChangesTheImageProcessingRefusesAreNotStored) {
  // Dynamic mode is active: a preset is refused, a mode outside 0..2 too.
  const int32_t preset = Stored().mImage.mLutPreset;
  // -6 is the refusal, and the stored preset has to stay where it was.
  EXPECT_EQ(CameraSettingsAccess::ApplyLutPreset(*cam, preset + 1), -6);
  EXPECT_EQ(Stored().mImage.mLutPreset, preset);
  EXPECT_EQ(CameraSettingsAccess::ApplyLutMode(*cam, 7), -6);
  EXPECT_EQ(Stored().mImage.mLutMode, 0);
  // Mode 1 lies within 0..2 and is taken, so it is stored.
  EXPECT_EQ(CameraSettingsAccess::ApplyLutMode(*cam, 1), 0);
  EXPECT_EQ(Stored().mImage.mLutMode, 1);

  // A camera that opens in preset mode refuses gamma and takes a preset.
  qzt::ScriptedFacts facts = AccessFacts();
  const int32_t presetMode = 1;
  // Writes a LUT mode of 1 into the device's stored config at the image-settings offset, so this
  // camera opens in preset mode.
  std::memcpy(reinterpret_cast<uint8_t*>(&facts.config) + kImageSettingBlockOffset + offsetof(ImageSettingBlock, mLutMode),
              &presetMode, sizeof(presetMode));
  auto presetDevice = std::make_shared<ScriptedCameraDevice>(facts, "SN0002");
  CameraControl presetCamera(&registry);
  ASSERT_EQ(presetCamera.CameraInit(presetDevice), 0);
  ASSERT_EQ(CameraControlInternals::Parameters(presetCamera).mImage.mLutMode, 1);
  const int32_t gamma = CameraControlInternals::Parameters(presetCamera).mImage.mGamma;
  // In preset mode both gamma and LUT contrast are refused with -6, and the stored gamma does not
  // move.
  EXPECT_EQ(CameraSettingsAccess::ApplyGamma(presetCamera, gamma + 10), -6);
  EXPECT_EQ(CameraControlInternals::Parameters(presetCamera).mImage.mGamma, gamma);
  EXPECT_EQ(CameraSettingsAccess::ApplyLutContrast(presetCamera, 120), -6);
  EXPECT_EQ(CameraSettingsAccess::ApplyLutPreset(presetCamera, 2), 0);
  EXPECT_EQ(CameraControlInternals::Parameters(presetCamera).mImage.mLutPreset, 2);
  presetCamera.CameraUninit();
}

// Either outcome from the device is allowed, but the stored friendly name must follow the status.
// It becomes the new name only when the status is 0.
TEST_F(CameraSettingsAccessTest, FriendlyNameIsKeptOnlyWhenTheDeviceTookIt) {
  const std::string before = cam->DeviceRecord().mFriendlyName;
  CameraControl fresh(&registry);
  EXPECT_EQ(CameraSettingsAccess::ApplyFriendlyName(fresh, "Renamed"), -1);
  EXPECT_STREQ(fresh.DeviceRecord().mFriendlyName, "");
  const int status = CameraSettingsAccess::ApplyFriendlyName(*cam, "Renamed");
  // On refusal the name read before the attempt must still be there.
  EXPECT_STREQ(cam->DeviceRecord().mFriendlyName, status == 0 ? "Renamed" : before.c_str());
}

TEST_F(CameraSettingsAccessTest, StoresThatGoTogether) {
  // The AE and white-balance window flags are stored separately; clearing one leaves the other
  // set.
  CameraSettingsAccess::SetAeWindowShown(*cam, true);
  CameraSettingsAccess::SetWbWindowShown(*cam, true);
  EXPECT_EQ(Stored().mAeWindowShown, 1);
  EXPECT_EQ(Stored().mWbWindowShown, 1);
  CameraSettingsAccess::SetAeWindowShown(*cam, false);
  EXPECT_EQ(Stored().mAeWindowShown, 0);
  EXPECT_EQ(Stored().mWbWindowShown, 1);

  CameraControlInternals::Parameters(*cam).mImage.mGroup = 2;
  // Stores the key mode and returns the stored group, which was set to 2 just before.
  EXPECT_EQ(CameraSettingsAccess::SetKeyModeAndReadGroup(*cam, 1), 2);
  EXPECT_EQ(Stored().mImage.mKeyMode, 1);

  int marker = 0;
  // The page mask, first page and parent pointer are stored as given and read back unchanged.
  CameraSettingsAccess::SetConfigDialog(*cam, 0x5, 2, &marker);
  EXPECT_EQ(cam->ConfigPageMask(), 0x5);
  EXPECT_EQ(cam->ConfigFirstPage(), 2);
  EXPECT_EQ(cam->ConfigDialogParent(), &marker);
}

// The exported file must read back as the stored block, and its tables must equal what the image
// processing exports.
TEST_F(CameraSettingsAccessTest, ExportWritesTheParametersWithTheTables) {
  CameraControlInternals::Parameters(*cam).mPacketDelay = 99;
  const std::string path = home.Path() + "/exported.bin";
  ASSERT_EQ(CameraSettingsAccess::ExportParameterFile(*cam, path), 0);
  CameraParameterBlock block{};
  std::vector<uint16_t> red(kParameterTableEntries), green(kParameterTableEntries), blue(kParameterTableEntries);
  ASSERT_EQ(CameraParameterBuilder().ReadParameterFile(path, &block, red.data(), green.data(), blue.data()), 0);
  EXPECT_EQ(block.mPacketDelay, 99u);
  EXPECT_EQ(std::memcmp(&block, &CameraControlInternals::Parameters(*cam), sizeof(block)), 0);
  std::vector<uint16_t> r(kParameterTableEntries), g(kParameterTableEntries), b(kParameterTableEntries);
  cam->Isp().ExportTables(r.data(), g.data(), b.data());
  EXPECT_EQ(red, r);
  EXPECT_EQ(green, g);
  EXPECT_EQ(blue, b);

  // A target folder that does not exist makes the export fail with -1.
  EXPECT_EQ(CameraSettingsAccess::ExportParameterFile(*cam, home.Path() + "/missing/folder/x.bin"), -1);
}

// A tool's stream settings: the stream is closed, the settings stored over what the
// close read back, and the stream reopened with them; a refused reopen is reported.
TEST_F(CameraSettingsAccessTest, StreamSettingsReopenTheStreamWithThem) {
  // These are the values the device reports at the close. The stored 2500 and 3000 checked
  // afterwards show that the tool's settings replaced them.
  device->exposureUs = 7000.0;  // read back at the close, then replaced
  device->gain = 1500;
  CameraStreamSettings settings;
  settings.mRawMediaType = CAMERA_MEDIA_TYPE_BAYGR12;
  settings.mFrameSpeed = 1;
  settings.mExposureTime = 2500.0;
  settings.mAnalogGain = 3000;
  settings.mUseRegion = true;
  settings.mRegion = cam->Capability().mResolutions[0];
  // The custom region index appears as 255 in the expected OpenStream log line.
  settings.mRegion.mIndex = kCustomResolutionIndex;
  settings.mRegion.mWidth = settings.mRegion.mSensorWidth = 640;
  settings.mRegion.mHeight = settings.mRegion.mSensorHeight = 480;
  settings.mRegion.mOffsetX = 320;
  settings.mRegion.mOffsetY = 240;
  ASSERT_EQ(CameraSettingsAccess::ApplyStreamSettings(*cam, settings), 0);

  char opened[160];
  std::snprintf(opened, sizeof(opened), "OpenStream(255, 640x480, speed 1, type 0x%x)", CAMERA_MEDIA_TYPE_BAYGR12);
  const std::vector<std::string> log = device->Log();
  const auto close = std::find(log.begin(), log.end(), "CloseStream()");
  const auto open = std::find(log.begin(), log.end(), opened);
  ASSERT_NE(close, log.end());
  ASSERT_NE(open, log.end()) << "no " << opened;
  // The close must come before the reopen in the device log.
  EXPECT_LT(close - log.begin(), open - log.begin());
  EXPECT_EQ(device->LastInitParams().mResolution.mOffsetX, 320);
  EXPECT_EQ(Stored().mRawMediaType, static_cast<uint32_t>(CAMERA_MEDIA_TYPE_BAYGR12));
  EXPECT_EQ(Stored().mImage.mFrameSpeed, 1);
  EXPECT_DOUBLE_EQ(Stored().mImage.mExposureTime, 2500.0);
  EXPECT_EQ(Stored().mImage.mAnalogGain, 3000);
  EXPECT_EQ(Stored().mImage.mResolutionIndex, kCustomResolutionIndex);
  EXPECT_EQ(Stored().mCustomResolution.mOffsetY, 240);
  EXPECT_EQ(cam->CurrentResolution().mWidth, 640);

  // Without a region the stream keeps the stored one; a refused open is the result.
  device->ClearLog();
  // The device now refuses to open the stream, and that refusal comes back as
  // CAMERA_STATUS_FAILED.
  device->openStreamResult = -1;
  settings.mUseRegion = false;
  settings.mRegion.mWidth = 1280;
  settings.mFrameSpeed = 2;
  EXPECT_EQ(CameraSettingsAccess::ApplyStreamSettings(*cam, settings), CAMERA_STATUS_FAILED);
  // mUseRegion is false, so the 1280 width is ignored and the reopen uses the stored 640x480
  // region at the new speed.
  EXPECT_EQ(device->CountOf("OpenStream(255, 640x480, speed 2"), 1u);
  EXPECT_EQ(Stored().mCustomResolution.mWidth, 640);
  // The frame speed is stored even though the open was refused.
  EXPECT_EQ(Stored().mImage.mFrameSpeed, 2);
}

// An initialised camera reports a 1280x960 frame head and zero captured and lost frames. An
// uninitialised one reports CAMERA_STATUS_NOT_INITIALIZED and leaves the counters it was given
// untouched.
TEST_F(CameraSettingsAccessTest, FrameGeometryAndPoolCounts) {
  const CameraFrameGeometry g = CameraSettingsAccess::FrameGeometry(*cam);
  EXPECT_EQ(g.mStatus, 0);
  EXPECT_EQ(g.mHead.mWidth, 1280);
  EXPECT_EQ(g.mHead.mHeight, 960);
  EXPECT_EQ(g.mResolution.mWidth, cam->CurrentResolution().mWidth);
  uint32_t captured = 99, lost = 99;
  EXPECT_TRUE(CameraSettingsAccess::FramePoolCounts(*cam, &captured, &lost));
  EXPECT_EQ(captured, 0u);
  EXPECT_EQ(lost, 0u);

  CameraControl fresh(&registry);
  EXPECT_EQ(CameraSettingsAccess::FrameGeometry(fresh).mStatus, CAMERA_STATUS_NOT_INITIALIZED);
  captured = lost = 7;
  EXPECT_FALSE(CameraSettingsAccess::FramePoolCounts(fresh, &captured, &lost));
  // The counters keep the 7 put in them, which shows a failed call writes nothing to them.
  EXPECT_EQ(captured, 7u);
  EXPECT_EQ(lost, 7u);
}

}  // namespace
