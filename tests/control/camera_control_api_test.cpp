// The camera API's setters and getters against a scripted device: clamps and
// refusals, which setters reopen the stream, the metering windows across mirroring,
// resolutions, IO lines, generic parameters, cross lines, the firmware text, the
// information record and the configuration dialog's provider.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "control/camera_control.h"
#include "control/config_dialog_provider.h"
#include "tests/control/control_test_support.h"
#include "tests/control/scripted_camera_device.h"
#include "tests/fixtures/camera_control_internals.h"

namespace {

using qzt::ScriptedCameraDevice;
using testing::ElementsAre;

// The standard camera with a sensor range of 50 us (5 lines of 10 us) to 2 s, and
// half and third decimation offered for the third mode.
qzt::ScriptedFacts ApiFacts() {
  // The sensor range comes from 200000 lines of 10 us, which is 2 s; these clamp limits are the
  // ones the sharpness, gamma and contrast tests below expect values to be pulled to.
  qzt::ScriptedFacts f = qzt::StandardFacts();
  f.sensor.mExposureLinesMin = 5;
  f.sensor.mExposureLinesMax = 200000;
  f.sensor.mDecimationModes = 0x3;
  f.capability.mSharpnessMin = 0;
  f.capability.mSharpnessMax = 10;
  f.capability.mGammaMin = 50;
  f.capability.mGammaMax = 300;
  f.capability.mLutContrastMin = 50;
  f.capability.mLutContrastMax = 200;
  f.config.mVersionWord = 0x1305;
  return f;
}

// Each test gets a freshly initialised camera on its own scripted device. The members are declared
// so that the camera is destroyed before the registry it was given and the device it holds.
class CameraApiTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(cam->CameraInit(device), 0);
    // The log is cleared after initialisation, so the device calls and stream reopens a test
    // counts are only the ones its own setters caused.
    device->ClearLog();
  }
  // Counts the logged OpenStream calls since the log was last cleared; a reopened stream shows up
  // as one such entry.
  size_t Reopens() { return device->CountOf("OpenStream("); }

  qzt::TempConfigHome home;
  qzt::TestKeepAliveRegistry registry;
  std::shared_ptr<ScriptedCameraDevice> device = std::make_shared<ScriptedCameraDevice>(ApiFacts());
  // Declared after `registry`, so the registry it points at outlives it.
  std::unique_ptr<CameraControl> cam = std::make_unique<CameraControl>(&registry);
};

// Before initialisation most setters report -5, but sharpness reports -1.
TEST_F(CameraApiTest, NotInitialisedOrWithoutDeviceParameters) {
  CameraControl fresh(&registry);
  EXPECT_EQ(fresh.CameraSetAeTarget(100), -5);
  EXPECT_EQ(fresh.CameraSetFrameSpeed(1), -5);
  EXPECT_EQ(fresh.CameraSetIspOutFormat(CAMERA_MEDIA_TYPE_RGB8), -5);
  EXPECT_EQ(fresh.CameraSetSharpness(3), -1);

  auto unwritten = std::make_shared<ScriptedCameraDevice>(ApiFacts());
  // A device whose parameter block reads as unwritten makes initialisation return -51, and later
  // setters that need those parameters report -1.
  unwritten->Facts().deviceParamStatus = CAMERA_STATUS_EEPROM_NOT_WRITTEN;
  CameraControl camera(&registry);
  ASSERT_EQ(camera.CameraInit(unwritten), -51);
  EXPECT_EQ(camera.CameraSetExposureTime(1000.0), -1);
  EXPECT_EQ(camera.CameraSetPacketSize(4000), -1);
  EXPECT_EQ(camera.CameraSetResolution(), -1);
}

// The rows run in order on one camera, and a refused row leaves whatever the last accepted row
// stored. When the requested maximum is above the sensor's 2 s, only the maximum is brought down
// and the minimum is kept, even below 50 us. Otherwise, a minimum below 50 us is raised there.
TEST_F(CameraApiTest, AeExposureRangeBringsTheMaximumDownElseTheMinimumUp) {
  ASSERT_EQ(cam->CameraSetAeState(1), 0);
  struct Case {
    double min, max;
    int status;
    double storedMin, storedMax;
  } cases[] = {
      {100, 10000000, 0, 100, 2000000},
      {1, 100, 0, 50, 100},
      {1, 10000000, 0, 1, 2000000},  // the maximum was brought down: the minimum stays
      {1, 10, -6, 1, 2000000},         // the maximum is below 50 us
      {3000000, 4000000, -6, 1, 2000000},  // the minimum is above 2 s
      {200, 100, -6, 1, 2000000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cam->CameraSetAeExposureRange(c.min, c.max), c.status) << c.min << ".." << c.max;
    double min = 0, max = 0;
    ASSERT_EQ(cam->CameraGetAeExposureRange(&min, &max), 0);
    EXPECT_DOUBLE_EQ(min, c.storedMin) << c.min << ".." << c.max;
    EXPECT_DOUBLE_EQ(max, c.storedMax) << c.min << ".." << c.max;
  }
  // The metering component is handed the clamped maximum, not the 10 s that was asked for.
  EXPECT_DOUBLE_EQ(cam->Exposure().PendingSettings().mRangeMax, 2000000);
  // With automatic exposure off the range is refused.
  ASSERT_EQ(cam->CameraSetAeState(0), 0);
  EXPECT_EQ(cam->CameraSetAeExposureRange(100, 200), -6);
  // The range flag reports one line to the frame period.
  CameraControlInternals::Parameters(*cam).mImage.mExposureRangeFlag = 1;
  double min = 0, max = 0;
  cam->CameraGetAeExposureRange(&min, &max);
  EXPECT_DOUBLE_EQ(min, 10.0);
  EXPECT_DOUBLE_EQ(max, 33333.0);
}

// Like the exposure range, the rows share state. A refused row, whether it has min above max or
// automatic exposure off, keeps the previous row's 20000..16000. The control stores a minimum
// above the new maximum unchanged. The metering component raises a minimum below 1000 to 1000 even
// when the control kept it.
TEST_F(CameraApiTest, AeGainRangeBringsTheMaximumDownElseTheMinimumUp) {
  // Sensor gain 1000 to 16000. The metering component applies the same rule to what
  // it is handed, so a maximum brought down to the sensor's has its minimum raised there.
  struct Case {
    bool aeOn;
    int32_t min, max;
    int status;
    int32_t storedMin, storedMax, meteredMin;
  } cases[] = {
      {true, 2000, 4000, 0, 2000, 4000, 2000},
      {true, 500, 4000, 0, 1000, 4000, 1000},       // the minimum raised
      {true, 500, 20000, 0, 500, 16000, 1000},      // the maximum brought down, the minimum kept
      {true, 1, 1000000000, 0, 1, 16000, 1000},
      {true, 20000, 30000, 0, 20000, 16000, 20000},  // only the maximum is touched
      {true, 4000, 2000, -6, 20000, 16000, 20000},
      {false, 2000, 4000, -6, 20000, 16000, 20000},
  };
  for (const Case& c : cases) {
    // Automatic exposure is set for every row, because the gain range is refused with it off.
    cam->CameraSetAeState(c.aeOn ? 1 : 0);
    EXPECT_EQ(cam->CameraSetAeAnalogGainRange(c.min, c.max), c.status) << c.min << ".." << c.max;
    EXPECT_EQ(CameraControlInternals::Parameters(*cam).mImage.mAeGainMin, c.storedMin) << c.min << ".." << c.max;
    EXPECT_EQ(CameraControlInternals::Parameters(*cam).mImage.mAeGainMax, c.storedMax) << c.min << ".." << c.max;
    EXPECT_EQ(cam->Exposure().PendingSettings().mGainMin, c.meteredMin) << c.min << ".." << c.max;
    EXPECT_EQ(cam->Exposure().PendingSettings().mGainMax, c.storedMax) << c.min << ".." << c.max;
  }
}

// While automatic exposure is on, manual exposure and gain are refused before anything reaches the
// device. Once it is off they are stored, the gain clamped and a negative time refused, and none
// of this reopens the stream.
TEST_F(CameraApiTest, ManualExposureAndGainOnlyWithAutomaticExposureOff) {
  ASSERT_EQ(cam->CameraSetAeState(1), 0);
  EXPECT_EQ(cam->CameraSetExposureTime(5000.0), -6);
  EXPECT_EQ(cam->CameraSetAnalogGain(2000), -6);
  EXPECT_EQ(device->CountOf("SetExposureTime"), 0u);
  EXPECT_EQ(device->CountOf("SetAnalogGain"), 0u);

  ASSERT_EQ(cam->CameraSetAeState(0), 0);
  EXPECT_EQ(cam->CameraSetExposureTime(5000.0), 0);
  EXPECT_DOUBLE_EQ(CameraControlInternals::Parameters(*cam).mImage.mExposureTime, 5000.0);
  EXPECT_EQ(cam->CameraSetAnalogGain(99999), 0);  // clamped to the sensor's maximum
  EXPECT_EQ(CameraControlInternals::Parameters(*cam).mImage.mAnalogGain, 16000);
  EXPECT_EQ(cam->CameraSetExposureTime(-1.0), -6);
  EXPECT_EQ(Reopens(), 0u);
}

// A target above 255 is clamped. Without the in-sensor capability the target stays on the host and
// no SetWdrParam is sent.
TEST_F(CameraApiTest, AeTargetGoesToTheSensorWhenItTakesIt) {
  EXPECT_EQ(cam->CameraSetAeTarget(300), 0);  // clamped to 255
  EXPECT_EQ(CameraControlInternals::Parameters(*cam).mImage.mAeTarget, 255);
  EXPECT_EQ(cam->Exposure().PendingSettings().mAeTarget, 255);
  EXPECT_EQ(cam->CameraSetAeTarget(0x10000 + 80), 0);  // the low 16 bits count
  EXPECT_EQ(CameraControlInternals::Parameters(*cam).mImage.mAeTarget, 80);
  EXPECT_EQ(device->CountOf("SetWdrParam"), 0u);

  // A second camera with its own serial, whose sensor meters itself. There the target is sent as
  // SetWdrParam, and that is the only device call the setter makes.
  auto wdr = std::make_shared<ScriptedCameraDevice>(ApiFacts(), "SN0002");
  wdr->Facts().capability.mAeInSensor = 1;
  CameraControl camera(&registry);
  ASSERT_EQ(camera.CameraInit(wdr), 0);
  wdr->ClearLog();
  EXPECT_EQ(camera.CameraSetAeTarget(90), 0);
  EXPECT_THAT(wdr->Log(), ElementsAre("SetWdrParam(90)"));
}

TEST_F(CameraApiTest, WindowsAcrossMirroringAndNoWindow) {
  // No window: the whole output image.
  int32_t l = -1, t = -1, w = -1, h = -1;
  ASSERT_EQ(cam->CameraGetAeWindow(&l, &t, &w, &h), 0);
  EXPECT_EQ(std::vector<int32_t>({l, t, w, h}), std::vector<int32_t>({0, 0, 1280, 960}));
  EXPECT_EQ(cam->CameraGetWbWindow(nullptr, nullptr, &w, nullptr), 0);

  // Set while mirrored; read back after the mirror is switched off: the window stays
  // on the same sensor area, so it is reported at the mirrored position.
  ASSERT_EQ(cam->CameraSetMirror(0, 1), 0);
  // Mirrored, the metering component receives the window in raw-frame pixels, 1280 - 100 - 200 =
  // 980 from the left. The getter still reports the coordinates given.
  ASSERT_EQ(cam->CameraSetAeWindow(100, 50, 201, 80), 0);  // odd width loses 1
  EXPECT_EQ(CameraControlInternals::Parameters(*cam).mImage.mAeWindow.mWidth, 200);
  ExposureSettings pending = cam->Exposure().PendingSettings();
  EXPECT_EQ(std::vector<int32_t>(pending.mWindow, pending.mWindow + 4),
            std::vector<int32_t>({980, 50, 200, 80}));  // raw-frame pixels
  ASSERT_EQ(cam->CameraGetAeWindow(&l, &t, &w, &h), 0);
  EXPECT_EQ(std::vector<int32_t>({l, t, w, h}), std::vector<int32_t>({100, 50, 200, 80}));
  // After the mirror is switched off the window stays on the same sensor area, so the getter now
  // reports it at 980.
  ASSERT_EQ(cam->CameraSetMirror(0, 0), 0);
  ASSERT_EQ(cam->CameraGetAeWindow(&l, &t, &w, &h), 0);
  EXPECT_EQ(std::vector<int32_t>({l, t, w, h}), std::vector<int32_t>({980, 50, 200, 80}));

  // A size not above 0 means no window, everywhere.
  for (const auto& size : {std::pair{0, 10}, std::pair{10, -1}, std::pair{-4, -4}}) {
    // A width or height not above 0 turns the window off. The control stores width -1, the
    // white-balance component gets no window, and the getter falls back to the whole image.
    ASSERT_EQ(cam->CameraSetWbWindow(10, 10, size.first, size.second), 0);
    EXPECT_EQ(CameraControlInternals::Parameters(*cam).mImage.mWbWindow.mWidth, -1);
    EXPECT_EQ(cam->WhiteBalance().PendingSettings().mWindowOn, 0);
    cam->CameraGetWbWindow(&l, &t, &w, &h);
    EXPECT_EQ(std::vector<int32_t>({l, t, w, h}), std::vector<int32_t>({0, 0, 1280, 960}));
  }
}

// In automatic white-balance mode, manual gains are refused. In manual mode each gain is clamped
// to 50..400 on its own: 10 becomes 50 and 1000 becomes 400.
TEST_F(CameraApiTest, WhiteBalanceGains) {
  EXPECT_EQ(cam->CameraSetWbMode(1), 0);
  EXPECT_EQ(cam->CameraSetWbGain(120, 100, 90), -6);
  EXPECT_EQ(cam->CameraSetWbMode(0), 0);
  EXPECT_EQ(cam->CameraSetWbGain(10, 1000, 90), 0);  // clamped to 50..400
  uint16_t r = 0, g = 0, b = 0;
  // The getter is static and takes the camera pointer. A null camera gives -6, while a null output
  // pointer just skips that channel.
  EXPECT_EQ(CameraControl::CameraGetWbGain(cam.get(), &r, &g, &b), 0);
  EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({50, 400, 90}));
  // Each pointer is checked on its own.
  uint16_t blueOnly = 0;
  EXPECT_EQ(CameraControl::CameraGetWbGain(cam.get(), nullptr, nullptr, &blueOnly), 0);
  EXPECT_EQ(blueOnly, 90);
  EXPECT_EQ(CameraControl::CameraGetWbGain(nullptr, &r, &g, &b), -6);
}

// One-shot balance is refused in automatic mode and for a device without white-balance support
// (-4).
TEST_F(CameraApiTest, OneShotWaitsForItsRequestToBeServed) {
  ASSERT_EQ(cam->CameraSetWbMode(1), 0);
  EXPECT_EQ(cam->CameraOneShotWb(), -6);
  ASSERT_EQ(cam->CameraSetWbMode(0), 0);
  // Frames are processed on another thread; the call returns once its request was
  // taken up, not at the first frame that passes.
  std::atomic<bool> stop{false};
  // Feeds frames at about one per millisecond from a second thread. The one-shot call blocks until
  // a frame has served its request, so it needs someone else processing frames.
  std::thread frames([&] {
    // A flat raw frame of the standard head's size. The output has room for four bytes a pixel,
    // which covers any output format.
    std::vector<uint8_t> raw(1280 * 960, 0x40), out(1280 * 960 * 4);
    while (!stop.load()) {
      FrameHead head = ApiFacts().head;
      cam->CameraProcessFrame(&head, raw.data(), out.data(), out.size());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const uint32_t before = cam->WhiteBalance().OneShotServed();
  EXPECT_EQ(cam->CameraOneShotWb(), 0);
  // The served counter must already have moved when the call returns, not only at some later
  // frame.
  EXPECT_GT(cam->WhiteBalance().OneShotServed(), before);
  stop = true;
  // The thread is stopped and joined before the fixture's camera can be destroyed under it.
  frames.join();

  auto noOneShot = std::make_shared<ScriptedCameraDevice>(ApiFacts(), "SN0003");
  noOneShot->Facts().capability.mWbSupported = 0;
  CameraControl camera(&registry);
  ASSERT_EQ(camera.CameraInit(noOneShot), 0);
  EXPECT_EQ(camera.CameraOneShotWb(), -4);
}

// Each processing setter clamps to the capability limits from `ApiFacts`: sharpness 50 becomes 10,
// gamma 1000 becomes 300, and contrast 10 becomes 50. None of these reopens the stream.
TEST_F(CameraApiTest, ImageProcessingClampsAndRefusals) {
  EXPECT_EQ(cam->CameraSetSharpness(50), 0);
  EXPECT_EQ(CameraControlInternals::Parameters(*cam).mImage.mSharpness, 10);
  EXPECT_EQ(cam->Isp().PendingSettings().mSharpness, 10);
  EXPECT_EQ(CameraControl::CameraSetGamma(cam.get(), 1000), 0);
  EXPECT_EQ(CameraControlInternals::Parameters(*cam).mImage.mGamma, 300);
  EXPECT_EQ(CameraControl::CameraSetGamma(nullptr, 100), -6);
  EXPECT_EQ(CameraControl::CameraSetLutContrast(cam.get(), 10), 0);
  EXPECT_EQ(CameraControlInternals::Parameters(*cam).mImage.mLutContrast, 50);
  // The processed grey type is Mono8; a type no converter writes is refused.
  EXPECT_EQ(cam->CameraSetIspOutFormat(CAMERA_MEDIA_TYPE_MONO), 0);
  // The grey request is stored as Mono8. An unknown type is refused with -4 and leaves the stored
  // format as it was.
  EXPECT_EQ(CameraControlInternals::Parameters(*cam).mImage.mOutputFormat, CAMERA_MEDIA_TYPE_MONO8);
  EXPECT_EQ(cam->CameraSetIspOutFormat(0x12345678), -4);
  EXPECT_EQ(CameraControlInternals::Parameters(*cam).mImage.mOutputFormat, CAMERA_MEDIA_TYPE_MONO8);
  // A mirror direction of 2 is refused, while direction 1 sets the flip. Dead-pixel correction
  // stores any non-zero value as 1.
  EXPECT_EQ(cam->CameraSetMirror(2, 1), -6);
  EXPECT_EQ(cam->CameraSetMirror(1, 1), 0);
  EXPECT_EQ(CameraControlInternals::Parameters(*cam).mImage.mFlip, 1);
  EXPECT_EQ(cam->CameraSetDeadPixelCorrection(7), 0);
  EXPECT_EQ(CameraControlInternals::Parameters(*cam).mImage.mDeadPixel, 1);
  EXPECT_EQ(cam->CameraSetMonochrome(1), 0);
  EXPECT_EQ(cam->Isp().PendingSettings().mMonochrome, 1);
  EXPECT_EQ(Reopens(), 0u);
}

// The rows run in order on one camera, each with a cleared log. The stream is reopened only when
// the stored value really changes. The first row asks for the frame speed already in force (2),
// and 1501 is taken as 1500, the size the row before set. Refused values never reopen.
TEST_F(CameraApiTest, StreamSettersReopenOnlyOnAChange) {
  struct Case {
    const char* name;
    int (*set)(CameraControl&);
    int status;
    size_t reopens;
  } cases[] = {
      {"same frame speed", [](CameraControl& c) { return c.CameraSetFrameSpeed(2); }, 0, 0},
      {"new frame speed", [](CameraControl& c) { return c.CameraSetFrameSpeed(1); }, 0, 1},
      {"frame speed 3", [](CameraControl& c) { return c.CameraSetFrameSpeed(3); }, -6, 0},
      {"frame speed -1", [](CameraControl& c) { return c.CameraSetFrameSpeed(-1); }, -6, 0},
      {"packet size 1000 -> 1500", [](CameraControl& c) { return c.CameraSetPacketSize(1000); }, 0, 1},
      {"packet size 1500 again", [](CameraControl& c) { return c.CameraSetPacketSize(1501); }, 0, 0},
      {"packet size 9003 -> 9000", [](CameraControl& c) { return c.CameraSetPacketSize(9003); }, 0, 1},
      {"packet size 4002 -> 4000", [](CameraControl& c) { return c.CameraSetPacketSize(4002); }, 0, 1},
      {"trigger mode 2", [](CameraControl& c) { return c.CameraSetTriggerMode(2); }, 0, 1},
      {"trigger mode 5", [](CameraControl& c) { return c.CameraSetTriggerMode(5); }, -6, 0},
      {"trigger mode -1", [](CameraControl& c) { return c.CameraSetTriggerMode(-1); }, -6, 0},
      {"listed media type", [](CameraControl& c) { return c.CameraSetMediaType(CAMERA_MEDIA_TYPE_BAYGR12); }, 0, 1},
      {"unlisted media type", [](CameraControl& c) { return c.CameraSetMediaType(0x01080001); }, -4, 0},
      {"channel mask 0", [](CameraControl& c) { return c.CameraSetParameter(0, 0); }, -6, 0},
      {"channel mask 3", [](CameraControl& c) { return c.CameraSetParameter(0, 3); }, 0, 1},
  };
  for (const Case& c : cases) {
    device->ClearLog();
    EXPECT_EQ(c.set(*cam), c.status) << c.name;
    EXPECT_EQ(Reopens(), c.reopens) << c.name;
  }
  // The last accepted value of each setting is stored and is also what the device received in its
  // stream parameters.
  const CameraParameterBlock& p = CameraControlInternals::Parameters(*cam);
  EXPECT_EQ(p.mImage.mFrameSpeed, 1);
  EXPECT_EQ(p.mPacketSize, 4000u);
  EXPECT_EQ(p.mImage.mTriggerMode, 2);
  EXPECT_EQ(p.mRawMediaType, CAMERA_MEDIA_TYPE_BAYGR12);
  EXPECT_EQ(p.mChannelMask, 3);
  EXPECT_EQ(device->LastInitParams().mPacketSize, 4000);
  EXPECT_EQ(device->LastInitParams().mChannelMask, 3);
  // A trigger mode the camera does not allow.
  CameraControl camera(&registry);
  // With a trigger-mode mask of 0x1 this camera refuses trigger mode 1.
  auto noTrigger = std::make_shared<ScriptedCameraDevice>(ApiFacts(), "SN0004");
  noTrigger->Facts().config.mTriggerModeMask = 0x1;
  ASSERT_EQ(camera.CameraInit(noTrigger), 0);
  EXPECT_EQ(camera.CameraSetTriggerMode(1), -6);
}

// A failed reopen makes each stream setter return -1 after exactly one attempt, but the new value
// stays stored. The rows share state, so each stores a change against the row before.
TEST_F(CameraApiTest, AStreamThatDoesNotComeBackIsReportedAndTheSettingStaysStored) {
  // Saving group 1 first gives the parameter-group row a group to change to.
  ASSERT_EQ(cam->CameraSaveParameter(1), 0);  // a group file to change to
  struct Case {
    const char* name;
    int (*set)(CameraControl&);
    bool (*stored)(const CameraParameterBlock&);
  } cases[] = {
      {"custom resolution (the stream was at a preset)", [](CameraControl& c) {
         // A custom region equal to preset 1 but under index 255. Because the stream was at a
         // preset, this is a change that forces the reopen.
         ResolutionEntry& e = CameraControlInternals::Parameters(c).mCustomResolution;
         e = c.Capability().mResolutions[1];
         e.mIndex = 255;
         return c.CameraSetResolution();
       },
       [](const CameraParameterBlock& p) { return p.mImage.mResolutionIndex == 255; }},
      {"frame speed", [](CameraControl& c) { return c.CameraSetFrameSpeed(1); },
       [](const CameraParameterBlock& p) { return p.mImage.mFrameSpeed == 1; }},
      {"packet size", [](CameraControl& c) { return c.CameraSetPacketSize(4000); },
       [](const CameraParameterBlock& p) { return p.mPacketSize == 4000u; }},
      {"region", [](CameraControl& c) {
         ResolutionEntry e{};
         e.mIndex = 255;
         e.mSensorWidth = e.mWidth = 640;
         e.mSensorHeight = e.mHeight = 480;
         return c.CameraSetResolutionEx(&e);
       },
       [](const CameraParameterBlock& p) { return p.mCustomResolution.mWidth == 640 && p.mImage.mResolutionIndex == 255; }},
      {"media type", [](CameraControl& c) { return c.CameraSetMediaType(CAMERA_MEDIA_TYPE_BAYGR12); },
       [](const CameraParameterBlock& p) { return p.mRawMediaType == CAMERA_MEDIA_TYPE_BAYGR12; }},
      {"trigger mode", [](CameraControl& c) { return c.CameraSetTriggerMode(2); },
       [](const CameraParameterBlock& p) { return p.mImage.mTriggerMode == 2; }},
      {"channel mask", [](CameraControl& c) { return c.CameraSetParameter(0, 3); },
       [](const CameraParameterBlock& p) { return p.mChannelMask == 3; }},
      {"parameter group", [](CameraControl& c) { return c.CameraSetParameterGroup(1); },
       [](const CameraParameterBlock& p) { return p.mImage.mGroup == 1; }},
      {"factory defaults", [](CameraControl& c) { return c.CameraSetParameterGroup(255); },
       [](const CameraParameterBlock& p) { return p.mImage.mGroup == 1; }},
  };
  // Every OpenStream on the scripted device now fails.
  device->openStreamResult = -53;
  for (const Case& c : cases) {
    device->ClearLog();
    EXPECT_EQ(c.set(*cam), -1) << c.name;
    EXPECT_EQ(Reopens(), 1u) << c.name;
    // Going back to factory defaults (255) still leaves the group number at 1.
    EXPECT_TRUE(c.stored(CameraControlInternals::Parameters(*cam))) << c.name;
  }
  // Once the device opens again the stored settings are what it gets.
  device->openStreamResult = 0;
  // Once opening works again, the next reopen sends the stored settings together with the new
  // packet size.
  ASSERT_EQ(cam->CameraSetPacketSize(3000), 0);
  EXPECT_EQ(device->LastInitParams().mPacketSize, 3000);
}

// Builds a custom region entry from offsets, sensor size, output size and decimation.
ResolutionEntry Region(int32_t x, int32_t y, int32_t sensorW, int32_t sensorH, int32_t w, int32_t h,
                       int32_t decimation = 0) {
  ResolutionEntry e{};
  e.mIndex = 255;
  // The name is filled to its end without a terminator. The resolution tests check that the
  // control stores it terminated at byte 31.
  std::memset(e.mName, 'R', sizeof(e.mName));  // not terminated by the host
  e.mDecimation = decimation;
  e.mOffsetX = x;
  e.mOffsetY = y;
  e.mSensorWidth = sensorW;
  e.mSensorHeight = sensorH;
  e.mWidth = w;
  e.mHeight = h;
  return e;
}

// Rows run in order, and a refused row expects the stored width of the last accepted one. In row
// two the output width is made 1000 but no longer matches the 1002-wide sensor region, so it is
// refused. Half decimation needs output times 2 equal to the sensor region. Quarter decimation is
// refused because the mask 0x3 does not offer it. 400 + 1000 runs past the 1280-wide sensor.
TEST_F(CameraApiTest, ResolutionExAlignmentAndChecks) {
  struct Case {
    const char* name;
    ResolutionEntry entry;
    int status;
    int32_t storedWidth;
  } cases[] = {
      {"1000 wide, a multiple of 4", Region(0, 0, 1000, 600, 1000, 600), 0, 1000},
      {"1002 wide becomes 1000, sensor width still 1002", Region(0, 0, 1002, 600, 1002, 600), -6, 1000},
      {"1002 wide on a 1000-wide sensor region: made 1000", Region(0, 0, 1000, 600, 1002, 600), 0, 1000},
      {"half decimation: 640 x 2 = 1280", Region(0, 0, 1280, 960, 640, 480, 1), 0, 640},
      {"quarter decimation not offered", Region(0, 0, 1280, 960, 320, 240, 3), -6, 640},
      {"outside the sensor", Region(400, 0, 1000, 600, 1000, 600), -6, 640},
      {"negative offset", Region(-2, 0, 1000, 600, 1000, 600), -6, 640},
      {"too small", Region(0, 0, 8, 8, 8, 8), -6, 640},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cam->CameraSetResolutionEx(&c.entry), c.status) << c.name;
    EXPECT_EQ(CameraControlInternals::Parameters(*cam).mCustomResolution.mWidth, c.storedWidth) << c.name;
    EXPECT_EQ(CameraControlInternals::Parameters(*cam).mCustomResolution.mName[31], '\0') << c.name;
  }
  EXPECT_EQ(cam->CameraSetResolutionEx(nullptr), -6);
  EXPECT_EQ(cam->CurrentResolution().mWidth, 640);
  EXPECT_EQ(CameraControlInternals::Parameters(*cam).mImage.mResolutionIndex, 255);

  // A preset given by index with its own size stays the preset.
  ResolutionEntry preset = cam->Capability().mResolutions[1];
  // Passing a preset with its own index and size selects that preset, not a custom region.
  ASSERT_EQ(cam->CameraSetResolutionEx(&preset), 0);
  EXPECT_EQ(CameraControlInternals::Parameters(*cam).mImage.mResolutionIndex, 1);
  // The stored custom region again.
  ASSERT_EQ(cam->CameraSetResolution(), 0);
  // Called without an entry, it reselects the stored custom region, here the 640-wide one.
  EXPECT_EQ(CameraControlInternals::Parameters(*cam).mImage.mResolutionIndex, 255);
  EXPECT_EQ(cam->CurrentResolution().mWidth, 640);
}

// Changing only the offsets of the active custom region sends one SetRoiOffset and nothing else,
// so there is no reopen.
TEST_F(CameraApiTest, MovingACustomRegionNeedsNoRestart) {
  ResolutionEntry region = Region(0, 0, 640, 480, 640, 480);
  ASSERT_EQ(cam->CameraSetResolutionEx(&region), 0);
  device->ClearLog();
  region.mOffsetX = 100;
  region.mOffsetY = 60;
  ASSERT_EQ(cam->CameraSetResolutionEx(&region), 0);
  EXPECT_THAT(device->Log(), ElementsAre("SetRoiOffset(100, 60)"));
  EXPECT_EQ(CameraControlInternals::Parameters(*cam).mCustomResolution.mOffsetX, 100);
  EXPECT_EQ(cam->CurrentResolution().mOffsetY, 60);
  // While mirrored the offsets are given in displayed coordinates.
  ASSERT_EQ(cam->CameraSetMirror(0, 1), 0);
  device->ClearLog();
  region.mOffsetX = 0;
  ASSERT_EQ(cam->CameraSetResolutionEx(&region), 0);
  // With the horizontal mirror on, offset 0 in displayed coordinates is sent as 1280 - 0 - 640 =
  // 640.
  EXPECT_THAT(device->Log(), ElementsAre("SetRoiOffset(640, 60)"));
}

// None of the snapshot settings reopens the stream.
TEST_F(CameraApiTest, SnapshotResolution) {
  ResolutionEntry none{};
  // An all-zero entry means the preview's own preset, index 0 at 1280 wide.
  ASSERT_EQ(cam->CameraSetSnapshotResolution(&none), 0);
  EXPECT_EQ(CameraControlInternals::Parameters(*cam).mSnapshotResolution.mIndex, 0);  // the preview's preset
  EXPECT_EQ(CameraControlInternals::Parameters(*cam).mSnapshotResolution.mWidth, 1280);
  // Odd sizes are made even before the checks: a 1281 x 961 sensor region gives 1280 x 960, which
  // halves to the 640 x 480 output.
  ResolutionEntry half = Region(0, 0, 1281, 961, 642, 481, 1);  // made even: 1280 x 960, 640 x 480
  half.mResizeWidth = 100;
  ASSERT_EQ(cam->CameraSetSnapshotResolution(&half), 0);
  const ResolutionEntry& stored = CameraControlInternals::Parameters(*cam).mSnapshotResolution;
  EXPECT_EQ(stored.mIndex, 255);
  EXPECT_EQ(stored.mWidth, 640);
  // The resize width that was asked for is dropped when stored.
  EXPECT_EQ(stored.mResizeWidth, 0);
  // 700 + 640 is past the 1280-wide sensor, so this region is refused.
  ResolutionEntry outside = Region(700, 0, 640, 480, 640, 480);
  EXPECT_EQ(cam->CameraSetSnapshotResolution(&outside), -6);
  EXPECT_EQ(Reopens(), 0u);
}

TEST_F(CameraApiTest, IoLines) {
  // Trigger mode 2 is set first, and the log is cleared so the IO calls that follow are the only
  // ones checked.
  cam->CameraSetTriggerMode(2);
  device->ClearLog();
  EXPECT_EQ(cam->CameraSetTriggerDebounce(2, 100), -6);
  EXPECT_EQ(cam->CameraSetTriggerDebounce(0, 100), 0);
  EXPECT_EQ(cam->CameraSetTriggerInputMode(0, 3), 0);
  int32_t mode = -1;
  EXPECT_EQ(CameraControl::CameraGetTriggerInputMode(cam.get(), &mode), 0);
  EXPECT_EQ(mode, 3);
  EXPECT_EQ(cam->CameraSetInputIoMode(5, 0), -4);
  // Output 0 is a strobe: its values go to the device; output 1 is a level output.
  EXPECT_EQ(cam->CameraSetStrobeDelay(0, 20), 0);
  // Output 1 is in level mode, so its delay and PWM values are kept on the host and not sent. A
  // 100 cycle with a 200 high time is refused, while a 1000 cycle with the same high time is
  // accepted.
  EXPECT_EQ(cam->CameraSetStrobeDelay(1, 30), 0);  // stored only
  EXPECT_EQ(cam->CameraSetStrobeDelay(4, 30), -6);
  EXPECT_EQ(cam->CameraSetOutputIoPwm(1, 100, 200), -6);
  EXPECT_EQ(cam->CameraSetOutputIoPwm(1, 1000, 200), 0);  // stored only
  // Setting the mode an output already has sends nothing, which is why the log holds only three
  // calls.
  EXPECT_EQ(cam->CameraSetOutputIoMode(1, OUTPUT_IO_LEVEL), 0);  // the mode it has: nothing sent
  EXPECT_EQ(cam->CameraSetOutputIoMode(9, 0), -4);
  EXPECT_THAT(device->Log(), ElementsAre("SetTriggerDebounce(0, 100)", "SetTriggerInputMode(0, 3)",
                                         "SetStrobeDelay(0, 20)"));
  device->ClearLog();
  // Switching to PWM sends the stored PWM values first, then the mode (2).
  EXPECT_EQ(cam->CameraSetOutputIoMode(1, OUTPUT_IO_PWM), 0);
  EXPECT_THAT(device->Log(), ElementsAre("SetOutputIoPwm(1, 1000, 200)", "SetOutputIoMode(1, 2)"));
  int32_t cycle = 0, high = 0;
  EXPECT_EQ(CameraControl::CameraGetOutputIoPwm(cam.get(), 1, &cycle, &high), 0);
  EXPECT_EQ(cycle, 1000);
  EXPECT_EQ(high, 200);
  EXPECT_EQ(CameraControl::CameraGetOutputIoPwm(nullptr, 1, &cycle, &high), -6);
  // The PWM getter gives -6 for a null camera and -4 for an output it does not know.
  EXPECT_EQ(CameraControl::CameraGetOutputIoPwm(cam.get(), 4, &cycle, &high), -4);
  // The stored delay of output 1 is the one sent when it becomes a strobe.
  device->ClearLog();
  // Turning output 1 into a strobe sends its strobe mode, polarity, stored delay and pulse width
  // before the mode itself (0).
  EXPECT_EQ(cam->CameraSetOutputIoMode(1, OUTPUT_IO_STROBE), 0);
  EXPECT_THAT(device->Log(), ElementsAre("SetStrobeMode(1, 0)", "SetStrobePolarity(1, 1)", "SetStrobeDelay(1, 30)",
                                         "SetStrobePulseWidth(1, 1000)", "SetOutputIoMode(1, 0)"));
}

// The generic parameter calls depend on their order. The gets read back the values set at the top
// of the test.
TEST_F(CameraApiTest, GenericParameters) {
  EXPECT_EQ(cam->CameraSetParameter(13, 1), 0);
  // Turning the cooler on (13) first sends 0 to parameter 14, then the switch. Turning it off
  // sends only the switch.
  EXPECT_THAT(device->Log(), ElementsAre("SetExtParam(14, 0)", "SetExtParam(13, 1)"));
  EXPECT_EQ(CameraControlInternals::Parameters(*cam).mCoolerOn, 1);
  device->ClearLog();
  EXPECT_EQ(cam->CameraSetParameter(13, 0), 0);
  EXPECT_THAT(device->Log(), ElementsAre("SetExtParam(13, 0)"));
  // The cooler target is kept on the host in tenths of a degree.
  EXPECT_EQ(cam->CameraSetParameter(15, -150), 0);  // tenths of a degree
  EXPECT_EQ(CameraControlInternals::Parameters(*cam).mCoolerTarget, -150);
  EXPECT_EQ(cam->CameraSetParameter(1, 42), 0);
  EXPECT_EQ(cam->CameraSetParameter(2, 1), 0);
  int32_t value = 0;
  struct Case {
    int32_t id;
    int status;
    int32_t value;
  } cases[] = {
      {0, 0, -1},   // channel mask: all
      {1, 0, 42},   // the kept lens focus
      {2, 0, 1},    // WDR
      {15, -4, -150},  // the device cannot say: the stored target with its failure
      {16, -4, -150},  // the temperature: the device's (unsupported here), value untouched
  };
  // Parameter 0 reads -1 when the channel mask is untouched. Parameter 15 fails (-4) but still
  // writes the stored target. Parameter 16 fails and leaves `value` as the row before left it,
  // -150.
  for (const Case& c : cases) {
    EXPECT_EQ(cam->CameraGetParameter(c.id, &value), c.status) << c.id;
    EXPECT_EQ(value, c.value) << c.id;
  }
  // Parameter 14 is answered by the device, and a null output pointer gives -6.
  EXPECT_EQ(cam->CameraGetParameter(14, &value), 0);  // cooler power, as the device reports it
  EXPECT_EQ(cam->CameraGetParameter(1, nullptr), -6);
}

TEST_F(CameraApiTest, CrossLinesFirmwareAndInformation) {
  EXPECT_EQ(cam->CameraSetCrossLine(-1, 1, 1, 0, 1), -6);
  EXPECT_EQ(cam->CameraSetCrossLine(9, 1, 1, 0, 1), -6);
  EXPECT_EQ(cam->CameraSetCrossLine(8, 10, 20, 0x0000FF, 1), 0);
  // Hiding a line keeps its stored position and colour, so x still reads 10 afterwards.
  EXPECT_EQ(cam->CameraSetCrossLine(8, 99, 99, 0, 0), 0);  // hidden: only the flag changes
  int32_t x = 0, y = 0;
  uint32_t colour = 0;
  // Set to 9 so the check can see that the getter really wrote 0.
  uint8_t shown = 9;
  EXPECT_EQ(CameraControl::CameraGetCrossLine(cam.get(), 8, &x, &y, &colour, &shown), 0);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(colour, 0x0000FFu);
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(CameraControl::CameraGetCrossLine(cam.get(), -3, &x, &y, &colour, &shown), -6);
  EXPECT_EQ(CameraControl::CameraGetCrossLine(nullptr, 0, &x, &y, &colour, &shown), -6);

  char text[32];
  // Built from the version word 0x1305 in `ApiFacts`.
  EXPECT_EQ(CameraControl::CameraGetFirmwareVersion(cam.get(), text), 0);
  EXPECT_STREQ(text, "V1.3.0.5");
  EXPECT_EQ(CameraControl::CameraGetFirmwareVersion(nullptr, text), -6);

  cam->CameraSetAeState(1);
  cam->CameraSetAeWindow(10, 20, 100, 50);
  CameraInfo info;
  // Filled with 0xEE so that any field the call does not write would fail the checks. The record
  // must be exactly 840 bytes, with the serial text starting 356 bytes into its device part.
  std::memset(&info, 0xEE, sizeof(info));
  EXPECT_EQ(cam->CameraGetCameraInfo(&info), 0);
  EXPECT_EQ(sizeof(info), 840u);
  EXPECT_STREQ(reinterpret_cast<const char*>(info.mDevice) + 356, "SN0001");
  EXPECT_EQ(info.mOpened, 1);
  EXPECT_EQ(info.mImage.mAeWindow.mWidth, 100);
  // The white-balance window has none set, so it is reported as the whole image.
  EXPECT_EQ(info.mImage.mWbWindow.mWidth, 1280);  // no window: the whole image
  EXPECT_DOUBLE_EQ(info.mImage.mAeExposureMin, CameraControlInternals::Parameters(*cam).mImage.mAeExposureMin);
  EXPECT_EQ(info.mImage.mAeTarget, CameraControlInternals::Parameters(*cam).mImage.mAeTarget);
  // A null record is accepted and still returns 0.
  EXPECT_EQ(cam->CameraGetCameraInfo(nullptr), 0);
}

class RecordingDialogProvider : public ConfigDialogProvider {
 public:
  // Records each call as show/pageMask/firstPage. The bool prints as 1 or 0.
  int ShowConfigDialog(CameraControl&, bool show, int32_t pageMask, int32_t firstPage, void*) override {
    calls.push_back(std::to_string(show) + "/" + std::to_string(pageMask) + "/" + std::to_string(firstPage));
    return 0;
  }
  std::vector<std::string> calls;
};

TEST_F(CameraApiTest, ConfigDialogThroughItsProvider) {
  // With no provider installed the dialog call returns -4.
  ASSERT_EQ(GetConfigDialogProvider(), nullptr);
  EXPECT_EQ(cam->CameraShowConfigDialog(1), -4);
  RecordingDialogProvider provider;
  SetConfigDialogProvider(&provider);
  EXPECT_EQ(cam->CameraShowConfigDialog(1), 0);
  EXPECT_EQ(cam->CameraShowConfigDialog(0), 0);
  // Cleared before the local provider is destroyed, so the global does not keep pointing at it.
  // Both calls passed page mask 255 and first page 0.
  SetConfigDialogProvider(nullptr);
  EXPECT_THAT(provider.calls, ElementsAre("1/255/0", "0/255/0"));
}

}  // namespace
