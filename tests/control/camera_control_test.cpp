// CameraControl against a scripted device: CameraInit outcomes, the order in which a
// stream open pushes every setting, close and reopen, play and pause with the
// callback thread, the loss rule on an injectable clock, the software-trigger
// emulation, the snapshot's resolution switch, the software resize and the reconnect.
#include "control/camera_control.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "camera/frame_bucket.h"
#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "platform/clock/clock.h"
#include "tests/control/control_test_support.h"
#include "tests/control/scripted_camera_device.h"
#include "tests/control/stepping_clock.h"
#include "tests/fixtures/camera_control_internals.h"
#include "tests/fixtures/wait_until.h"

namespace {

using qzt::ScriptedCameraDevice;
using testing::ElementsAreArray;
using testing::HasSubstr;

// Each test gets a temporary config home, a keep-alive registry, a scripted device and a
// CameraControl built on that registry. Members are destroyed in reverse order, so cam goes before
// device, registry and home; moving cam above registry would let the camera outlive the registry
// it was built with.
class CameraControlTest : public testing::Test {
 protected:
  // Opens the camera and clears the device's log.
  void Open() {
    // A fatal assertion inside a helper only returns from the helper, so a test calling Open()
    // keeps running after a failed init unless it checks for failure itself.
    ASSERT_EQ(cam->CameraInit(device), 0);
    // Tests then see only the calls made after the init, which keeps the expected logs free of the
    // open sequence.
    device->ClearLog();
  }
  // Closes and reopens the stream after the test changed the parameters, the way a
  // setter does; returns the reopen's log.
  std::vector<std::string> Reopen() {
    // The state lock is held across the close, the reopen and the read of the log, so no other
    // path can touch the stream in between.
    std::lock_guard<CameraStateLock> lock(CameraControlInternals::StateLock(*cam));
    // Closing reads the device's current exposure, gain and cooler power back into the parameters,
    // so the reopen pushes those values rather than the ones from before.
    cam->CloseStreamAndSave();
    device->ClearLog();
    // EXPECT rather than ASSERT because a fatal gtest assertion can only be used in a function
    // returning void; a failed reopen still returns whatever the device logged.
    EXPECT_EQ(cam->ReopenStream(false), 0);
    return device->Log();
  }
  // Returns CameraGetRawFrame's status code unchanged; 1000 is the wait limit handed to it, and
  // tests compare the result against the codes they expect.
  int WaitFrame(std::shared_ptr<CFrameBuffer>* frame) { return cam->CameraGetRawFrame(frame, 1000); }

  qzt::TempConfigHome home;
  qzt::TestKeepAliveRegistry registry;
  // Tests that loop over cases assign a new device and camera here, which drops the previous ones
  // while the registry stays alive.
  std::shared_ptr<ScriptedCameraDevice> device = std::make_shared<ScriptedCameraDevice>();
  // The camera keeps a pointer to the registry, which is why registry is declared above it and
  // outlives it.
  std::unique_ptr<CameraControl> cam = std::make_unique<CameraControl>(&registry);
};

// ---------------------------------------------------------------- CameraInit

TEST_F(CameraControlTest, InitOutcomes) {
  struct Case {
    const char* name;
    void (*script)(ScriptedCameraDevice&);
    int expected;
    // Whether the camera should still hold an open device after the init; OpenCount is checked
    // against it.
    bool attached;
    size_t streamOpens;  // a stream is opened only with the camera's stored geometry
  } cases[] = {
      {"opens", [](ScriptedCameraDevice&) {}, 0, true, 1},
      {"device cannot be opened", [](ScriptedCameraDevice& d) { d.openResult = -13; }, -13, false, 0},
      {"device of another maker", [](ScriptedCameraDevice& d) { d.openResult = -4; }, -4, false, 0},
      {"stored parameters never written",
       [](ScriptedCameraDevice& d) { d.Facts().deviceParamStatus = CAMERA_STATUS_EEPROM_NOT_WRITTEN; }, -51, false,
       0},
      {"device parameters unreadable", [](ScriptedCameraDevice& d) { d.Facts().deviceParamStatus = -13; }, -1,
       false, 0},
      {"default resolution not enabled", [](ScriptedCameraDevice& d) { d.Facts().config.mResolutionMaskLow = 0; },
       -1, false, 0},
      {"stream cannot be opened", [](ScriptedCameraDevice& d) { d.openStreamResult = -53; }, -53, false, 1},
  };
  // Each case builds its own device and camera on the stack, so a failed case leaves nothing
  // behind for the next; only the registry is shared.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dev = std::make_shared<ScriptedCameraDevice>();
    c.script(*dev);
    CameraControl camera(&registry);
    EXPECT_EQ(camera.CameraInit(dev), c.expected);
    EXPECT_EQ(camera.Attached(), c.attached);
    // Every failing case leaves the device closed again, and the one success leaves it open
    // exactly once.
    EXPECT_EQ(dev->OpenCount(), c.attached ? 1 : 0);
    // The stream-failure case still counts one OpenStream: the attempt is made and its failure is
    // what CameraInit returns.
    EXPECT_EQ(dev->CountOf("OpenStream("), c.streamOpens);
    // Only the never-written parameters case leaves the camera initialised; the test expects
    // CameraPlay to be refused with -1 there.
    if (c.expected == -51) {
      EXPECT_TRUE(camera.Initialised());
      EXPECT_EQ(camera.CameraPlay(), -1);
    }
    // Uninit must close the device in every case, including those whose init already failed.
    camera.CameraUninit();
    EXPECT_EQ(dev->OpenCount(), 0);
  }
}

TEST_F(CameraControlTest, FirstStartTakesTheDeviceDefaults) {
  Open();
  EXPECT_TRUE(cam->Initialised());
  EXPECT_TRUE(cam->DeviceParamsValid());
  EXPECT_FALSE(cam->Playing());
  char serial[32];
  // The kept serial number is written into a caller-provided buffer; 32 bytes is enough for the
  // scripted serial.
  cam->GetKeptSerialNumber(serial);
  EXPECT_STREQ(serial, "SN0001");
  const CameraParameterBlock& p = CameraControlInternals::Parameters(*cam);
  EXPECT_EQ(p.mImage.mWbGain[0], 110);
  EXPECT_EQ(p.mImage.mWbGain[1], 100);
  EXPECT_EQ(p.mImage.mWbGain[2], 120);
  EXPECT_EQ(p.mImage.mFrameSpeed, 2);
  EXPECT_EQ(p.mImage.mAeTarget, 100);
  EXPECT_EQ(p.mImage.mDeadPixel, 1);
  EXPECT_EQ(p.mCameraType, DEVICE_TYPE_USB3);
  EXPECT_EQ(p.mIspCarried, 5);
  EXPECT_EQ(p.mAeMeteringMode, 1);
  EXPECT_EQ(p.mRawMediaType, CAMERA_MEDIA_TYPE_BAYGR8);  // not listed before: the first listed
  EXPECT_EQ(p.mPacketSize, 9000u);
  EXPECT_EQ(p.mChannelMask, -1);
  EXPECT_EQ(cam->CurrentResolution().mWidth, 1280);
  EXPECT_EQ(cam->CurrentRawMediaType(), CAMERA_MEDIA_TYPE_BAYGR8);
  // The sensor's limits fill the unset AE ranges: lines x line time.
  EXPECT_EQ(p.mImage.mAeGainMin, 1000);
  EXPECT_EQ(p.mImage.mAeGainMax, 16000);
  EXPECT_DOUBLE_EQ(p.mImage.mAeExposureMin, 10.0);
  EXPECT_DOUBLE_EQ(p.mImage.mAeExposureMax, 100000.0);
  EXPECT_EQ(cam->GetSensorCapabilityRecord().mCurrentResolution.mIndex, 0);
  // The exposure ceiling follows the frame period; continuous mode measures every
  // third frame for exposure and every fourth for white balance.
  EXPECT_DOUBLE_EQ(cam->Exposure().MaxExposure(), 33333.0);
  // The interval counts the frames skipped between measurements, so 2 means every third frame and
  // 3 every fourth.
  EXPECT_EQ(cam->Exposure().Interval(), 2);
  EXPECT_EQ(cam->WhiteBalance().Interval(), 3);
  // The config folder sits under the temporary home, and opening creates it on disk.
  EXPECT_THAT(cam->ConfigFolder(), HasSubstr("/QZConfig"));
  EXPECT_TRUE(std::filesystem::is_directory(cam->ConfigFolder()));
  // The stream open handed the geometry and the stored values to the device.
  const SensorInitParams sent = device->LastInitParams();
  EXPECT_EQ(sent.mResolution.mIndex, 0);
  EXPECT_EQ(sent.mFrameSpeedParam, 2);
  EXPECT_EQ(sent.mMediaTypeParam, CAMERA_MEDIA_TYPE_BAYGR8);
  EXPECT_EQ(sent.mPacketSize, 9000);
  // Read request count and heartbeat timeout both go out as 0 on this first start.
  EXPECT_EQ(sent.mReadRequestCount, 0);
  EXPECT_EQ(sent.mHeartbeatTimeoutMs, 0);
}

TEST_F(CameraControlTest, ResolutionFallsBackToTheDefault) {
  // A mask bit enables the resolution of the same index: 0x1 enables only index 0, so a default of
  // 1 is not allowed and no fallback is left.
  device->Facts().config.mDefaultResolution = 1;
  device->Facts().config.mResolutionMaskLow = 0x1;
  auto camera = std::make_unique<CameraControl>(&registry);
  // The default itself is not allowed either: the device parameters fail.
  EXPECT_EQ(camera->CameraInit(device), -1);
  // With 0x3, indices 0 and 1 are enabled, and the same camera object initialises now even though
  // its previous CameraInit failed.
  device->Facts().config.mResolutionMaskLow = 0x3;
  ASSERT_EQ(camera->CameraInit(device), 0);
  // 640 is the width of entry 1, the device's default, which was used because nothing was stored
  // before.
  EXPECT_EQ(camera->CurrentResolution().mWidth, 640);
  // A custom index without a custom region is refused; the default is used.
  std::lock_guard<CameraStateLock> lock(CameraControlInternals::StateLock(*camera));
  // 255 selects the custom region, but mCustomResolution was never filled, so the reopen refuses
  // it and falls back to the default index 1.
  CameraControlInternals::Parameters(*camera).mImage.mResolutionIndex = 255;
  camera->CloseStreamAndSave();
  ASSERT_EQ(camera->ReopenStream(false), 0);
  EXPECT_EQ(camera->CurrentResolution().mIndex, 1);
  ResolutionEntry entry{};
  // All three refusals share -6: an index beyond the list, an index that is listed but masked out
  // by 0x3, and a null output.
  EXPECT_EQ(camera->GetResolutionEntry(64, &entry), -6);
  EXPECT_EQ(camera->GetResolutionEntry(2, &entry), -6);  // listed but masked out
  EXPECT_EQ(camera->GetResolutionEntry(1, nullptr), -6);
}

// ---------------------------------------------------------------- stream open order

const std::vector<std::string> kOpenHead = {
    "OpenStream(0, 1280x960, speed 2, type 0x1080008)",
    "SetExtParam(1, 0)",
    "SetExtParam(3, 0)",
    "SetExtParam(15, 0)",
    "SetExtParam(14, 0)",
    "SetExtParam(13, 1)",
    "SetPacketDelay(0)",
    "SetResendParam(1, 10, 30, 3)",
};
// Output 0 strobe, outputs 1..3 level low: the defaults.
const std::vector<std::string> kDefaultOutputs = {
    "SetStrobeMode(0, 0)",   "SetStrobeDelay(0, 0)",  "SetStrobePolarity(0, 1)", "SetStrobePulseWidth(0, 1000)",
    "SetOutputIoMode(0, 0)", "SetOutputIoLevel(1, 0)", "SetOutputIoMode(1, 1)",  "SetOutputIoLevel(2, 0)",
    "SetOutputIoMode(2, 1)", "SetOutputIoLevel(3, 0)", "SetOutputIoMode(3, 1)",
};
// The default exposure, gain and black level. Every open sends them after the trigger and WDR
// settings and before the device stream starts.
const std::vector<std::string> kSensorValues = {
    "SetExposureTime(10000)",
    "SetAnalogGain(1000)",
    "SetBlackLevel(0)",
};

// Joins the shared blocks in order, so each expected open log reads as head, outputs, trigger,
// sensor values and tail.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Each case changes the parameters or the device script after the first open, then compares the
// reopen's full log with the expected order, call by call.
TEST_F(CameraControlTest, StreamOpenPushesEverySettingInItsOrder) {
  struct Case {
    const char* name;
    void (*setup)(CameraParameterBlock&, ScriptedCameraDevice&);
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"continuous", [](CameraParameterBlock&, ScriptedCameraDevice&) {},
       Join({kOpenHead, kDefaultOutputs, {"SetTriggerMode(0)"}, kSensorValues,
             {"StartDeviceStream()", "StopCapture()"}})},
      {"software trigger, emulated",
       [](CameraParameterBlock& p, ScriptedCameraDevice& d) {
         p.mImage.mTriggerMode = 1;
         p.mTriggerFrameCount = 3;
         p.mTriggerDelay = 250;
         d.softTriggerModeResult = CAMERA_STATUS_UNSUPPORTED;
       },
       // The device stream stays stopped until a trigger.
       Join({kOpenHead, kDefaultOutputs,
             {"SetTriggerMode(1)", "SetTriggerFrameCount(3)", "SetTriggerDelay(250)", "StopDeviceStream()"},
             kSensorValues, {"StopCapture()"}})},
      {"software trigger in the device",
       [](CameraParameterBlock& p, ScriptedCameraDevice&) { p.mImage.mTriggerMode = 1; },
       Join({kOpenHead, kDefaultOutputs, {"SetTriggerMode(1)", "SetTriggerFrameCount(1)", "SetTriggerDelay(0)"},
             kSensorValues, {"StartDeviceStream()", "StopCapture()"}})},
      {"hardware trigger",
       [](CameraParameterBlock& p, ScriptedCameraDevice&) {
         // Mode 2 pushes each trigger input's debounce before its input mode. Input 1 joins
         // because its IO mode is 0, and it sends its untouched values 50000 and 1.
         p.mImage.mTriggerMode = 2;
         p.mInputs[0].mSignalMode = 4;
         p.mInputs[0].mDebounce = 700;
         p.mInputs[1].mIoMode = 0;  // input 1 is a trigger input too
       },
       Join({kOpenHead, kDefaultOutputs,
             {"SetTriggerMode(2)", "SetTriggerFrameCount(1)", "SetTriggerDelay(0)", "SetTriggerDebounce(0, 700)",
              "SetTriggerInputMode(0, 4)", "SetTriggerDebounce(1, 50000)", "SetTriggerInputMode(1, 1)"},
             kSensorValues, {"StartDeviceStream()", "StopCapture()"}})},
      {"strobe, PWM and level outputs",
       [](CameraParameterBlock& p, ScriptedCameraDevice&) {
         // For every output, the value (strobe timings, PWM cycle, level) is sent before its mode.
         // OUTPUT_IO_PWM shows up as mode 2, and output 3 keeps its defaults.
         p.mOutputs[0].mStrobeMode = 1;
         p.mOutputs[0].mStrobeDelay = 20;
         p.mOutputs[0].mStrobePolarity = 0;
         p.mOutputs[0].mStrobePulseWidth = 300;
         p.mOutputs[1].mIoMode = OUTPUT_IO_PWM;
         p.mOutputs[1].mPwmCycle = 1000;
         p.mOutputs[1].mPwmHigh = 250;
         p.mOutputs[2].mLevel = 1;
       },
       Join({kOpenHead,
             {"SetStrobeMode(0, 1)", "SetStrobeDelay(0, 20)", "SetStrobePolarity(0, 0)",
              "SetStrobePulseWidth(0, 300)", "SetOutputIoMode(0, 0)", "SetOutputIoPwm(1, 1000, 250)",
              "SetOutputIoMode(1, 2)", "SetOutputIoLevel(2, 1)", "SetOutputIoMode(2, 1)", "SetOutputIoLevel(3, 0)",
              "SetOutputIoMode(3, 1)"},
             {"SetTriggerMode(0)"}, kSensorValues, {"StartDeviceStream()", "StopCapture()"}})},
  };
  // Device and camera are rebuilt for each case, so each reopen starts from the device defaults.
  // Setup changes the parameters without the lock; only Reopen takes it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device = std::make_shared<ScriptedCameraDevice>();
    cam = std::make_unique<CameraControl>(&registry);
    Open();
    // The setup runs after the first open, so the device script it changes, such as the
    // soft-trigger refusal, affects only the reopen.
    c.setup(CameraControlInternals::Parameters(*cam), *device);
    EXPECT_THAT(Reopen(), ElementsAreArray(c.expected));
  }
}

TEST_F(CameraControlTest, StreamOpenHonoursTheWdrMarksAndFewerLines) {
  // With a single output line, only output 0's strobe block is sent, with no level settings for
  // outputs 1 to 3. The WDR flag together with mWdr = 1 adds SetWdr and SetWdrParam right after
  // the trigger mode.
  device->Facts().config.mWdrFlag = 1;
  device->Facts().config.mAeInSensor = 1;
  device->Facts().capability.mOutputLineCount = 1;
  Open();
  CameraControlInternals::Parameters(*cam).mImage.mWdr = 1;
  const std::vector<std::string> log = Reopen();
  EXPECT_THAT(log, ElementsAreArray(Join({kOpenHead,
                                          {"SetStrobeMode(0, 0)", "SetStrobeDelay(0, 0)", "SetStrobePolarity(0, 1)",
                                           "SetStrobePulseWidth(0, 1000)", "SetOutputIoMode(0, 0)"},
                                          {"SetTriggerMode(0)", "SetWdr(1)", "SetWdrParam(100)"},
                                          kSensorValues,
                                          {"StartDeviceStream()", "StopCapture()"}})));
}

TEST_F(CameraControlTest, AFailedStreamOpenSendsNothingElse) {
  Open();
  std::lock_guard<CameraStateLock> lock(CameraControlInternals::StateLock(*cam));
  cam->CloseStreamAndSave();
  device->openStreamResult = -53;
  device->ClearLog();
  SensorInitParams params{};
  // Calling OpenStreamAndApply directly returns the device's own code, while ReopenStream turns
  // the same failure into -1.
  EXPECT_EQ(cam->OpenStreamAndApply(&params), -53);
  EXPECT_EQ(cam->ReopenStream(false), -1);
  // Two entries, one OpenStream per attempt, prove that no setting follows a stream open that
  // failed.
  EXPECT_EQ(device->Log().size(), 2u);  // the two stream opens, nothing else
}

TEST_F(CameraControlTest, CloseThenReopenPushesBackWhatWasReadBack) {
  Open();
  // The device's own regulation changed these while the stream ran.
  device->exposureUs = 12345.0;
  device->gain = 2500;
  device->coolerPower = 37;
  std::lock_guard<CameraStateLock> lock(CameraControlInternals::StateLock(*cam));
  device->ClearLog();
  ASSERT_EQ(cam->CloseStreamAndSave(), 0);
  // The sensor is disabled first, then the device stream stops, then the stream closes; the
  // read-backs add no entries to the log.
  EXPECT_THAT(device->Log(), ElementsAreArray({"Img_Disable()", "StopDeviceStream()", "CloseStream()"}));
  EXPECT_DOUBLE_EQ(CameraControlInternals::Parameters(*cam).mImage.mExposureTime, 12345.0);
  EXPECT_EQ(CameraControlInternals::Parameters(*cam).mImage.mAnalogGain, 2500);
  EXPECT_EQ(cam->CoolerPower(), 37);
  // The device values change again before the reopen, so the reopen must be sending the saved
  // values rather than reading the device fresh.
  device->exposureUs = 1.0;
  device->gain = 1;
  device->coolerPower = 0;
  device->ClearLog();
  ASSERT_EQ(cam->ReopenStream(false), 0);
  const std::vector<std::string> log = device->Log();
  // Ext param 14 carries the cooler power: 37 here, 0 in the default open head.
  EXPECT_THAT(log, testing::Contains("SetExtParam(14, 37)"));
  EXPECT_THAT(log, testing::Contains("SetExposureTime(12345)"));
  EXPECT_THAT(log, testing::Contains("SetAnalogGain(2500)"));

  // A cooler read that fails is taken as 0.
  device->coolerPowerStatus = -4;
  cam->CloseStreamAndSave();
  EXPECT_EQ(cam->CoolerPower(), 0);
}

// ---------------------------------------------------------------- play, pause, callback thread

TEST_F(CameraControlTest, PlayAndPause) {
  // A camera that was never initialised refuses play and pause with -5.
  CameraControl fresh(&registry);
  EXPECT_EQ(fresh.CameraPlay(), -5);
  EXPECT_EQ(fresh.CameraPause(), -5);
  Open();
  ASSERT_EQ(cam->CameraPlay(), 0);
  // The sensor is released before capture starts, so no standby frame is captured.
  EXPECT_THAT(device->Log(), ElementsAreArray({"Img_Enable()", "StartCapture()"}));
  EXPECT_TRUE(cam->Playing());
  // A second play returns 0 and adds nothing to the two-entry log.
  EXPECT_EQ(cam->CameraPlay(), 0);  // already playing: nothing sent
  EXPECT_EQ(device->Log().size(), 2u);
  // While playing, the test expects this callback change to be refused with -28.
  EXPECT_EQ(cam->CameraSetFrameCallback(nullptr, nullptr), -28);
  device->ClearLog();
  ASSERT_EQ(cam->CameraPause(), 0);
  // Pause mirrors play: the sensor is disabled, then capture stops.
  EXPECT_THAT(device->Log(), ElementsAreArray({"Img_Disable()", "StopCapture()"}));
  EXPECT_FALSE(cam->Playing());
  EXPECT_FALSE(cam->CallbackThreadRunning());
}

// The capture start fails, yet CameraPlay reports 0. The failure is treated as a loss: the camera
// detaches and registers with the registry for a reconnect.
TEST_F(CameraControlTest, AFailedCaptureStartIsALoss) {
  Open();
  device->startCaptureResult = -13;
  EXPECT_EQ(cam->CameraPlay(), 0);
  EXPECT_TRUE(cam->Playing());  // kept, so the reconnect restarts capture
  EXPECT_FALSE(cam->Attached());
  EXPECT_TRUE(cam->ReconnectRegistered());
  EXPECT_EQ(cam->RegistrationCount(), 1);
  EXPECT_EQ(registry.RegisteredCount(), 1u);
  std::shared_ptr<CFrameBuffer> frame;
  // Once lost, waiting for a frame gives -38 straight away.
  EXPECT_EQ(WaitFrame(&frame), -38);
  // Uninit also drops the reconnect registration, leaving the registry empty.
  EXPECT_EQ(cam->CameraUninit(), 0);
  EXPECT_EQ(registry.RegisteredCount(), 0u);
}

// Every field is atomic because the callback thread writes them while the test thread reads them.
struct SlowHandler {
  std::atomic<int> calls{0};
  std::atomic<bool> inside{false};
  std::atomic<int> width{0};
  std::atomic<pid_t> thread{0};  // the kernel's id of the thread that ran the handler
  static int32_t Handle(CameraControl*, uint8_t* data, FrameHead* head, void* context) {
    auto* self = static_cast<SlowHandler*>(context);
    // The kernel thread id is recorded so the test can later check /proc for that thread.
    self->thread = gettid();
    self->inside = true;
    // -1 marks a call that arrived without pixel data.
    self->width = data != nullptr ? head->mWidth : -1;
    // The 150 ms sleep keeps the handler running long enough for the pause to arrive while it is
    // inside.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    self->calls.fetch_add(1);
    // calls is incremented before inside is cleared, so once inside reads false the finished call
    // has been counted.
    self->inside = false;
    return 0;
  }
};

TEST_F(CameraControlTest, PauseJoinsASlowCallback) {
  Open();
  SlowHandler handler;
  ASSERT_EQ(cam->CameraSetFrameCallback(&SlowHandler::Handle, &handler), 0);
  ASSERT_EQ(cam->CameraPlay(), 0);
  EXPECT_TRUE(cam->CallbackThreadRunning());
  // The host pulls nothing in callback mode.
  EXPECT_EQ(cam->CameraGetImage(nullptr), nullptr);
  // Frames are pushed every 5 ms until the handler is seen running, bounded by a 20 s deadline,
  // since the callback thread may not take the first frame.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!handler.inside && std::chrono::steady_clock::now() < deadline) {
    device->PushFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(handler.inside.load());
  // Pause must wait for the running handler; that is why inside reads false just after it returns.
  ASSERT_EQ(cam->CameraPause(), 0);
  // The handler that was running has finished, and no other starts.
  EXPECT_FALSE(handler.inside.load());
  const int calls = handler.calls.load();
  EXPECT_GE(calls, 1);
  // 1280 is the width of the default resolution 0.
  EXPECT_EQ(handler.width.load(), 1280);
  // The thread that ran it is gone (it was joined, not left running), so a frame
  // arriving now reaches no handler.
  EXPECT_FALSE(cam->CallbackThreadRunning());
  // /proc/self/task/<tid> exists only while that thread lives; WaitUntil polls until the entry
  // disappears.
  const std::string task = "/proc/self/task/" + std::to_string(handler.thread.load());
  EXPECT_TRUE(qzt::WaitUntil([&] { return !std::filesystem::exists(task); })) << task;
  device->PushFrame();
  EXPECT_EQ(handler.calls.load(), calls);
  // Every frame the thread took went back to the pool.
  for (size_t i = 0; i < kFramePoolSlots; ++i) {
    EXPECT_EQ(device->Writer()->Bucket().Slot(i)->mReaderCount.load(), 0);
  }
}

// ---------------------------------------------------------------- loss rule

TEST(CameraControlLossLimit, LimitByFramePeriodAndExposure) {
  // In these cases the longer of period and exposure, m ms, decides the limit. Below 2500 it is
  // 5000; from 2500 up to 4999 it is 2m+500, so 4999 gives 10498; from 5000 on it is m+4000, so
  // 5000 drops back to 9000.
  struct Case {
    double periodUs, exposureUs;
    uint32_t limitMs;
  } cases[] = {
      {33333, 10000, 5000},         // both short
      {2499000, 0, 5000},           // just below 2.5 s
      {2500000, 0, 5500},           // 2 x 2500 + 500
      {3200000, 3000000, 6900},     // 2 x 3200 + 500
      {1000000, 4999000, 10498},    // 2 x 4999 + 500
      {0, 5000000, 9000},           // 5000 + 4000
      {6000000, 1000000, 10000},    // 6000 + 4000
      {100000000, 90000000, 104000},
  };
  for (const Case& c : cases) {
    // A failure message shows the two inputs of the failing case.
    EXPECT_EQ(CameraControl::LossLimitMs(c.periodUs, c.exposureUs), c.limitMs) << c.periodUs << " " << c.exposureUs;
  }
}

class CameraControlLossTest : public CameraControlTest {
 protected:
  // Every loss test starts attached and playing with an empty log.
  void SetUp() override {
    Open();
    ASSERT_EQ(cam->CameraPlay(), 0);
    device->ClearLog();
  }
  // The registry's worker sleeps on this test's clock: end it while the clock lives.
  void TearDown() override {
    // The derived fixture's clock members are destroyed before the base fixture's cam and
    // registry, so without this TearDown those would outlive the clock they sleep on.
    cam->CameraUninit();
    registry.JoinWorkers();
  }
  qzt::SteppingClock clock;
  // Installs the stepping clock for the camera and registry while the fixture lives; it is
  // declared after clock, so it is removed before clock is destroyed.
  qz::ScopedClock scoped{clock};
};

TEST_F(CameraControlLossTest, ContinuousModeCountsTheTimeSinceTheLastFrame) {
  // Exposure 3 s in a 3.2 s frame: 6900 ms without a frame.
  device->framePeriodUs = 3200000.0;
  device->exposureUs = 3000000.0;
  // This frame sets the last-frame time; the advances below count from it.
  ASSERT_TRUE(device->PushFrame());
  std::shared_ptr<CFrameBuffer> frame;
  ASSERT_EQ(WaitFrame(&frame), 0);
  ASSERT_EQ(cam->CameraReleaseRawFrame(frame.get()), 0);

  device->SetPoolStatus(CAMERA_STATUS_TIMEOUT);  // every wait ends without a frame
  // 6899 ms is 1 ms short of the 6900 ms limit, so the camera stays attached.
  clock.AdvanceMs(6899);
  EXPECT_EQ(WaitFrame(&frame), -12);
  EXPECT_TRUE(cam->Attached());
  // Reaching exactly 6900 ms is enough for a loss.
  clock.AdvanceMs(1);
  EXPECT_EQ(WaitFrame(&frame), -12);  // the wait that finds the loss
  EXPECT_FALSE(cam->Attached());
  EXPECT_TRUE(cam->ReconnectRegistered());
  EXPECT_EQ(registry.RegisteredCount(), 1u);
  // The loss closes the stream as part of detaching.
  EXPECT_THAT(device->Log(), testing::Contains("CloseStream()"));
  // A wait on a lost camera still sleeps at least 10 ms of the stepping clock before returning
  // -38, so a caller polling in a loop is slowed down.
  const auto slept = clock.Slept();
  EXPECT_EQ(WaitFrame(&frame), -38);
  EXPECT_GE(clock.Slept() - slept, std::chrono::milliseconds(10));
  EXPECT_EQ(frame, nullptr);
  // Later waits on the lost camera do not register it again.
  EXPECT_EQ(cam->RegistrationCount(), 1);
}

TEST_F(CameraControlLossTest, APausedCameraIsNeverLostByTime) {
  // Once paused, three waits of 60 s each stay attached and unregistered: the time rule applies
  // only while playing.
  ASSERT_EQ(cam->CameraPause(), 0);
  device->SetPoolStatus(CAMERA_STATUS_TIMEOUT);
  std::shared_ptr<CFrameBuffer> frame;
  for (int i = 0; i < 3; ++i) {
    clock.AdvanceMs(60000);
    EXPECT_EQ(WaitFrame(&frame), -12);
  }
  EXPECT_TRUE(cam->Attached());
  EXPECT_FALSE(cam->ReconnectRegistered());
}

TEST_F(CameraControlLossTest, TriggerModesAskTheDevice) {
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    {
      // The camera is playing, so the mode is changed under the state lock.
      std::lock_guard<CameraStateLock> lock(CameraControlInternals::StateLock(*cam));
      CameraControlInternals::Parameters(*cam).mImage.mTriggerMode = mode;
    }
    device->SetPoolStatus(CAMERA_STATUS_TIMEOUT);
    std::shared_ptr<CFrameBuffer> frame;
    for (int i = 0; i < 3; ++i) {
      clock.AdvanceMs(60000);
      // In trigger modes elapsed time alone never loses the camera, however long it has been since
      // a frame.
      EXPECT_EQ(WaitFrame(&frame), -12);
    }
    EXPECT_TRUE(cam->Attached());
    // With the device reporting it is not alive, the very next timed-out wait finds the loss.
    device->alive = false;
    EXPECT_EQ(WaitFrame(&frame), -12);
    EXPECT_FALSE(cam->Attached());
    EXPECT_EQ(WaitFrame(&frame), -38);
    // Back for the next mode.
    device->alive = true;
    // KeepAliveCheck with the same device reattaches it, so the next mode starts attached again.
    LiveDeviceList live = {device};
    EXPECT_EQ(cam->KeepAliveCheck(&live), 0);
    EXPECT_TRUE(cam->Attached());
  }
}

TEST_F(CameraControlLossTest, TheReceiverReportsTheLoss) {
  // A pool status of device lost detaches on the first wait, with no time needing to pass.
  device->SetPoolStatus(CAMERA_STATUS_DEVICE_LOST);
  std::shared_ptr<CFrameBuffer> frame;
  EXPECT_EQ(WaitFrame(&frame), -12);
  EXPECT_TRUE(cam->ReconnectRegistered());
  EXPECT_EQ(WaitFrame(&frame), -38);
  EXPECT_EQ(cam->RegistrationCount(), 1);
}

// ---------------------------------------------------------------- reconnect

TEST_F(CameraControlLossTest, KeepAliveCheckReattachesBySerialNumber) {
  device->SetPoolStatus(CAMERA_STATUS_DEVICE_LOST);
  std::shared_ptr<CFrameBuffer> frame;
  ASSERT_EQ(WaitFrame(&frame), -12);
  ASSERT_EQ(registry.RegisteredCount(), 1u);

  LiveDeviceList none;
  // An empty list and a list holding only another serial number both return -1.
  EXPECT_EQ(cam->KeepAliveCheck(&none), -1);
  LiveDeviceList others = {std::make_shared<ScriptedCameraDevice>(qzt::StandardFacts(), "OTHER")};
  EXPECT_EQ(cam->KeepAliveCheck(&others), -1);

  // Present with the same serial number but cannot be opened yet: stays lost.
  auto replugged = std::make_shared<ScriptedCameraDevice>();
  // The replugged device reports exposure 1, so the 10000 sent later must come from the value
  // saved when the stream closed.
  replugged->exposureUs = 1.0;
  replugged->openResult = -13;
  LiveDeviceList live = {others[0], replugged};
  // Returns 0 because a device with the matching serial was found, even though opening it fails
  // and the camera stays lost and registered.
  EXPECT_EQ(cam->KeepAliveCheck(&live), 0);
  EXPECT_FALSE(cam->Attached());
  EXPECT_TRUE(cam->ReconnectRegistered());

  // A stream that cannot be opened: detached again, still registered.
  replugged->openResult = 0;
  replugged->openStreamResult = -53;
  // When the stream open fails, the device is closed again (OpenCount 0) and the registration is
  // kept for the next check.
  EXPECT_EQ(cam->KeepAliveCheck(&live), 0);
  EXPECT_FALSE(cam->Attached());
  EXPECT_EQ(replugged->OpenCount(), 0);
  EXPECT_EQ(registry.RegisteredCount(), 1u);

  replugged->openStreamResult = 0;
  replugged->ClearLog();
  EXPECT_EQ(cam->KeepAliveCheck(&live), 0);
  EXPECT_TRUE(cam->Attached());
  EXPECT_FALSE(cam->ReconnectRegistered());
  EXPECT_EQ(registry.RegisteredCount(), 0u);
  // The registration count stays at 1: one loss means one registration, however many checks it
  // takes to reattach.
  EXPECT_EQ(cam->RegistrationCount(), 1);
  // Every setting again, the exposure read back when the stream closed, the cooler
  // power from 0, and capture because the camera plays.
  const std::vector<std::string> log = replugged->Log();
  // The reconnect log starts with the device open and ends with capture, which starts because the
  // camera was playing when it was lost.
  EXPECT_EQ(log.front(), "OpenDevice()");
  EXPECT_THAT(log, testing::Contains("SetExposureTime(10000)"));
  EXPECT_THAT(log, testing::Contains("SetExtParam(14, 0)"));
  EXPECT_THAT(log, testing::Contains("SetOutputIoMode(3, 1)"));
  EXPECT_THAT(log, testing::Contains("Img_Enable()"));
  EXPECT_EQ(log.back(), "StartCapture()");
  ASSERT_TRUE(replugged->PushFrame());
  EXPECT_EQ(WaitFrame(&frame), 0);
  cam->CameraReleaseRawFrame(frame.get());
  // A reconnected camera is no longer checked.
  EXPECT_EQ(cam->KeepAliveCheck(&live), -1);
}

// ---------------------------------------------------------------- software trigger

TEST_F(CameraControlTest, SoftwareTriggerEmulation) {
  device->softTriggerModeResult = CAMERA_STATUS_UNSUPPORTED;
  Open();
  // In continuous mode the soft trigger is refused with -1.
  EXPECT_EQ(cam->CameraSoftTrigger(), -1);  // continuous mode
  CameraControlInternals::Parameters(*cam).mImage.mTriggerMode = 1;
  Reopen();
  ASSERT_EQ(cam->SoftTriggerEmulation(), 1);
  // Under emulation both exposure and white-balance intervals are 0.
  EXPECT_EQ(cam->Exposure().Interval(), 0);
  EXPECT_EQ(cam->WhiteBalance().Interval(), 0);
  ASSERT_EQ(cam->CameraPlay(), 0);

  qzt::SteppingClock clock;
  qz::ScopedClock scoped(clock);
  device->ClearLog();
  // Each trigger re-enables the sensor and starts the device stream. The two triggers together
  // sleep 20 ms of the stepping clock and leave two frames owed.
  ASSERT_EQ(cam->CameraSoftTrigger(), 0);
  ASSERT_EQ(cam->CameraSoftTrigger(), 0);
  EXPECT_THAT(device->Log(),
              ElementsAreArray({"Img_Enable()", "StartDeviceStream()", "Img_Enable()", "StartDeviceStream()"}));
  EXPECT_EQ(clock.Slept(), std::chrono::milliseconds(20));
  EXPECT_EQ(cam->SoftTriggerOwed(), 2);

  std::shared_ptr<CFrameBuffer> first, second, third;
  // The fill value of each frame identifies it in the checks below.
  ASSERT_TRUE(device->PushFrame(1));
  EXPECT_EQ(WaitFrame(&first), 0);
  ASSERT_TRUE(device->PushFrame(2));
  EXPECT_EQ(WaitFrame(&second), 0);
  ASSERT_TRUE(device->PushFrame(3));
  // The third frame arrives with nothing owed, so it is dropped with -50 and no frame is returned.
  EXPECT_EQ(WaitFrame(&third), -50);
  EXPECT_EQ(third, nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->Pixels()[0], 1);
  EXPECT_EQ(second->Pixels()[0], 2);

  // Releasing when nothing is owed stops the device stream again.
  device->ClearLog();
  // Each release with nothing owed stops the device stream, so the two releases give two stops.
  EXPECT_EQ(cam->CameraReleaseRawFrame(first.get()), 0);
  EXPECT_EQ(cam->CameraReleaseRawFrame(second.get()), 0);
  EXPECT_EQ(device->CountOf("StopDeviceStream()"), 2u);
  // A null frame is refused with -6.
  EXPECT_EQ(cam->CameraReleaseRawFrame(nullptr), -6);
  // The dropped frame went back to the pool too.
  for (size_t i = 0; i < kFramePoolSlots; ++i) {
    EXPECT_EQ(device->Writer()->Bucket().Slot(i)->mReaderCount.load(), 0);
  }
}

// The snapshot triggers its own frame: that frame is the one its trigger owed, so
// nothing is owed after it and an untriggered frame is dropped as before.
TEST_F(CameraControlTest, ASnapshotUnderTheEmulatedTriggerTakesTheFrameItOwed) {
  device->softTriggerModeResult = CAMERA_STATUS_UNSUPPORTED;
  Open();
  CameraControlInternals::Parameters(*cam).mImage.mTriggerMode = 1;
  Reopen();
  ASSERT_EQ(cam->SoftTriggerEmulation(), 1);
  ASSERT_EQ(cam->CameraPlay(), 0);
  qzt::SteppingClock clock;
  qz::ScopedClock scoped(clock);

  // The frame is pushed before the snapshot, which triggers and then takes it.
  ASSERT_TRUE(device->PushFrame(4));
  std::shared_ptr<CFrameBuffer> snap;
  ASSERT_EQ(cam->CameraSnapToBuffer(&snap, nullptr, nullptr), 0);
  ASSERT_NE(snap, nullptr);
  EXPECT_EQ(snap->Pixels()[0], 4);
  EXPECT_EQ(cam->SoftTriggerOwed(), 0);
  EXPECT_EQ(cam->CameraReleaseRawFrame(snap.get()), 0);

  std::shared_ptr<CFrameBuffer> untriggered;
  ASSERT_TRUE(device->PushFrame(5));
  // After the snapshot nothing is owed, so the next frame is dropped with -50.
  EXPECT_EQ(WaitFrame(&untriggered), -50);
  EXPECT_EQ(untriggered, nullptr);
}

TEST_F(CameraControlTest, SoftwareTriggerOfTheDevice) {
  Open();
  CameraControlInternals::Parameters(*cam).mImage.mTriggerMode = 1;
  Reopen();
  // The default script accepts software-trigger mode, so there is no emulation and a trigger is a
  // single SoftTrigger call to the device.
  EXPECT_EQ(cam->SoftTriggerEmulation(), 0);
  device->ClearLog();
  EXPECT_EQ(cam->CameraSoftTrigger(), 0);
  EXPECT_THAT(device->Log(), ElementsAreArray({"SoftTrigger()"}));
}

// ---------------------------------------------------------------- snapshot

TEST_F(CameraControlTest, SnapshotAtTheSameOutputSizeDoesNotReopen) {
  Open();
  CameraControlInternals::Parameters(*cam).mSnapshotResolution = cam->Capability().mResolutions[2];
  ASSERT_TRUE(device->PushFrame(9));
  // Set after the frame was pushed, yet the snapshot's head reports 777.
  device->Facts().head.mExposureTimeUs = 777.0;  // what the sensor says now
  device->ClearLog();
  std::shared_ptr<CFrameBuffer> frame;
  FrameHead head{};
  uint8_t* pixels = nullptr;
  ASSERT_EQ(cam->CameraSnapToBuffer(&frame, &head, &pixels), 0);
  ASSERT_NE(frame, nullptr);
  // The pixel pointer points into the frame's own buffer at mDataOffset; it is not a copy.
  EXPECT_EQ(pixels, frame->Data() + frame->mDataOffset);
  EXPECT_EQ(pixels[0], 9);
  EXPECT_EQ(head.mWidth, 1280);
  EXPECT_DOUBLE_EQ(head.mExposureTimeUs, 777.0);
  // Capture was started for the snapshot and stopped again; no stream was reopened.
  EXPECT_THAT(device->Log(), ElementsAreArray({"StartCapture()", "StopCapture()"}));
  // The camera was paused before the snapshot and is paused again after it.
  EXPECT_FALSE(cam->Playing());
  EXPECT_EQ(cam->CameraReleaseRawFrame(frame.get()), 0);
}

TEST_F(CameraControlTest, SnapshotSwitchesToItsResolutionAndBack) {
  Open();
  CameraControlInternals::Parameters(*cam).mSnapshotResolution = cam->Capability().mResolutions[1];
  ASSERT_EQ(cam->CameraPlay(), 0);
  // The snapshot stream delivers half-size frames.
  device->afterOpenStream = [this] {
    const bool half = device->LastInitParams().mResolution.mWidth == 640;
    device->Facts().head.mWidth = half ? 640 : 1280;
    device->Facts().head.mHeight = half ? 480 : 960;
    device->Facts().head.mDataBytes = half ? 640 * 480 : 1280 * 960;
    if (half) device->PushFrame(5);
  };
  device->ClearLog();
  std::shared_ptr<CFrameBuffer> frame;
  FrameHead head{};
  ASSERT_EQ(cam->CameraSnapToBuffer(&frame, &head, nullptr), 0);
  EXPECT_EQ(head.mWidth, 640);
  EXPECT_EQ(frame->Pixels()[0], 5);
  const std::vector<std::string> log = device->Log();
  std::vector<std::string> opens;
  for (const std::string& line : log) {
    if (line.rfind("OpenStream", 0) == 0) opens.push_back(line);
  }
  // The first open uses the snapshot's index 1 at 640x480; the second returns to index 0.
  EXPECT_THAT(opens, ElementsAreArray({"OpenStream(1, 640x480, speed 2, type 0x1080008)",
                                       "OpenStream(0, 1280x960, speed 2, type 0x1080008)"}));
  EXPECT_EQ(cam->CurrentResolution().mIndex, 0);
  EXPECT_EQ(CameraControlInternals::Parameters(*cam).mImage.mResolutionIndex, 0);
  // The camera was playing before the snapshot, so it is playing again afterwards.
  EXPECT_TRUE(cam->Playing());
  // The frame stays valid across the switch and goes back afterwards.
  EXPECT_EQ(frame->Pixels()[0], 5);
  EXPECT_EQ(cam->CameraReleaseRawFrame(frame.get()), 0);
}

TEST_F(CameraControlTest, SnapshotCustomRegionIsOpenedAsGiven) {
  Open();
  ResolutionEntry region = cam->Capability().mResolutions[0];
  // The snapshot region uses index 255 with its own 320x240 size. mCustomResolution is set to a
  // different region, and the open must not use it.
  region.mIndex = 255;
  region.mWidth = 320;
  region.mHeight = 240;
  CameraControlInternals::Parameters(*cam).mSnapshotResolution = region;
  CameraControlInternals::Parameters(*cam).mCustomResolution = cam->Capability().mResolutions[1];
  CameraControlInternals::Parameters(*cam).mCustomResolution.mIndex = 255;
  device->afterOpenStream = [this] {
    if (device->LastInitParams().mResolution.mWidth == 320) device->PushFrame(6);
  };
  device->ClearLog();
  std::shared_ptr<CFrameBuffer> frame;
  ASSERT_EQ(cam->CameraSnapToBuffer(&frame, nullptr, nullptr), 0);
  EXPECT_EQ(device->CountOf("OpenStream(255, 320x240"), 1u);
  // After the snapshot the stream is back on index 0.
  EXPECT_EQ(cam->CurrentResolution().mIndex, 0);
  cam->CameraReleaseRawFrame(frame.get());
}

TEST_F(CameraControlTest, SnapshotWaitIsBounded) {
  struct Case {
    int32_t poolStatus;
    bool lost;
  } cases[] = {
      {CAMERA_STATUS_TIMEOUT, false},
      {CAMERA_STATUS_DEVICE_LOST, true},
      {-13, true},  // a receiver that stopped for another reason
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.poolStatus);
    device = std::make_shared<ScriptedCameraDevice>();
    cam = std::make_unique<CameraControl>(&registry);
    Open();
    device->SetPoolStatus(c.poolStatus);
    std::shared_ptr<CFrameBuffer> frame;
    // The non-null value 1 is never dereferenced; it shows that the failed snapshot writes null
    // into the output.
    uint8_t* pixels = reinterpret_cast<uint8_t*>(1);
    EXPECT_EQ(cam->CameraSnapToBuffer(&frame, nullptr, &pixels), -12);
    EXPECT_EQ(frame, nullptr);
    EXPECT_EQ(pixels, nullptr);
    // A timeout leaves the camera attached, while the device-lost status and the other receiver
    // failure both detach and register it.
    EXPECT_EQ(cam->ReconnectRegistered(), c.lost);
    EXPECT_EQ(cam->Attached(), !c.lost);
    cam->CameraUninit();
  }
  // Uninit of each case removed every registration it made.
  EXPECT_EQ(registry.RegisteredCount(), 0u);
}

// ---------------------------------------------------------------- frame data and images

void SetResize(CameraControl& cam, int32_t width, int32_t height) {
  std::lock_guard<CameraStateLock> lock(CameraControlInternals::StateLock(cam));
  CameraParameterBlock& p = CameraControlInternals::Parameters(cam);
  p.mCustomResolution = cam.Capability().mResolutions[0];
  p.mCustomResolution.mIndex = 255;
  p.mCustomResolution.mResizeWidth = width;
  p.mCustomResolution.mResizeHeight = height;
  p.mImage.mResolutionIndex = 255;
  cam.CloseStreamAndSave();
  ASSERT_EQ(cam.ReopenStream(false), 0);
}

TEST_F(CameraControlTest, SoftwareResizeKeepsTheBayerPattern) {
  Open();
  SetResize(*cam, 320, 240);
  // Red sites of a GRBG frame (even rows, odd columns) carry a ramp; all others 0.
  ASSERT_TRUE(device->PushFrame(0, [](uint8_t* p, const FrameHead& h) {
    for (int y = 0; y < h.mHeight; y += 2) {
      for (int x = 1; x < h.mWidth; x += 2) p[y * h.mWidth + x] = static_cast<uint8_t>(40 + (x + y) % 200);
    }
  }));
  std::shared_ptr<CFrameBuffer> frame;
  ASSERT_EQ(WaitFrame(&frame), 0);
  FrameHead head{};
  const uint8_t* data = cam->CameraGetFrameData(frame.get(), &head);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(head.mWidth, 320);
  EXPECT_EQ(head.mHeight, 240);
  EXPECT_EQ(head.mDataBytes, 320 * 240);
  EXPECT_EQ(head.mMediaType, CAMERA_MEDIA_TYPE_BAYGR8);
  int redNonZero = 0;
  // Downscaling 1280x960 to 320x240 must keep the GRBG layout: red only at even rows and odd
  // columns, giving 160 x 120 = 19200 non-zero red sites.
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      const bool red = y % 2 == 0 && x % 2 == 1;
      if (!red) {
        ASSERT_EQ(data[y * 320 + x], 0) << x << "," << y;
      }
      if (red && data[y * 320 + x] != 0) ++redNonZero;
    }
  }
  EXPECT_EQ(redNonZero, 160 * 120);
  cam->CameraReleaseRawFrame(frame.get());
  // After release the pointer is still non-null, but both a null frame and a null head give null
  // data.
  EXPECT_EQ(cam->CameraGetFrameData(nullptr, &head), nullptr);
  EXPECT_EQ(cam->CameraGetFrameData(frame.get(), nullptr), nullptr);
}

TEST_F(CameraControlTest, SoftwareResizeLeavesDeeperFramesAlone) {
  // For a 12-bit pattern at two bytes per pixel the resize is skipped: the data is the frame's own
  // pixels at the full 1280 width.
  device->Facts().head.mMediaType = CAMERA_MEDIA_TYPE_BAYGR12;
  device->Facts().head.mDataBytes = 1280 * 960 * 2;
  Open();
  SetResize(*cam, 320, 240);
  ASSERT_TRUE(device->PushFrame(0x0F));
  std::shared_ptr<CFrameBuffer> frame;
  ASSERT_EQ(WaitFrame(&frame), 0);
  FrameHead head{};
  const uint8_t* data = cam->CameraGetFrameData(frame.get(), &head);
  EXPECT_EQ(data, frame->Pixels());
  EXPECT_EQ(head.mWidth, 1280);
  EXPECT_EQ(head.mDataBytes, 1280 * 960 * 2);
  cam->CameraReleaseRawFrame(frame.get());
}

TEST_F(CameraControlTest, GetImageRunsThePipeline) {
  Open();
  // Replacing the default gains 110/100/120 with 100 on all three channels keeps a flat frame
  // neutral.
  for (int32_t& gain : CameraControlInternals::Parameters(*cam).mImage.mWbGain) gain = 100;
  ASSERT_EQ(cam->CameraPlay(), 0);
  ASSERT_TRUE(device->PushFrame(0x80));
  FrameHead head{};
  const uint8_t* image = cam->CameraGetImage(&head);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(head.mWidth, 1280);
  EXPECT_EQ(head.mHeight, 960);
  EXPECT_EQ(head.mMediaType, CAMERA_MEDIA_TYPE_RGB8);
  // RGB8 output uses three bytes per pixel: 1280 x 960 x 3.
  EXPECT_EQ(head.mDataBytes, 1280 * 960 * 3);
  // A flat grey frame with unit gains stays grey.
  const uint8_t* centre = image + 3 * (480 * 1280 + 640);
  EXPECT_EQ(centre[0], centre[1]);
  EXPECT_EQ(centre[1], centre[2]);
  // Nothing new: no image.
  device->SetPoolStatus(CAMERA_STATUS_TIMEOUT);
  // Once the pool only times out, GetImage has no new frame and returns null.
  EXPECT_EQ(cam->CameraGetImage(&head), nullptr);
  FrameHead h{};
  uint8_t buffer[4];
  // A null input or output buffer is refused with -6.
  EXPECT_EQ(cam->CameraProcessFrame(&h, nullptr, buffer, sizeof(buffer)), -6);
  EXPECT_EQ(cam->CameraProcessFrame(&h, buffer, nullptr, 0), -6);
}

// ---------------------------------------------------------------- uninit

TEST_F(CameraControlTest, UninitEndsEverything) {
  Open();
  SlowHandler handler;
  ASSERT_EQ(cam->CameraSetFrameCallback(&SlowHandler::Handle, &handler), 0);
  ASSERT_EQ(cam->CameraPlay(), 0);
  device->ClearLog();
  EXPECT_EQ(cam->CameraUninit(), 0);
  EXPECT_FALSE(cam->CallbackThreadRunning());
  EXPECT_FALSE(cam->Attached());
  EXPECT_EQ(device->OpenCount(), 0);
  const std::vector<std::string> log = device->Log();
  ASSERT_FALSE(log.empty());
  // The first entry turns ext param 13 off, the same param each open sets to 1.
  EXPECT_EQ(log.front(), "SetExtParam(13, 0)");  // cooler off first
  EXPECT_THAT(log, testing::Contains("CloseStream()"));
  // The device is closed last, after the stream.
  EXPECT_EQ(log.back(), "CloseDevice()");
  // A second run finds nothing to do.
  device->ClearLog();
  // A second uninit returns 0 and sends nothing to the device.
  EXPECT_EQ(cam->CameraUninit(), 0);
  EXPECT_TRUE(device->Log().empty());
  std::shared_ptr<CFrameBuffer> frame;
  // After uninit, waits fail with -5, the same code as for a camera that was never initialised.
  EXPECT_EQ(WaitFrame(&frame), -5);
}

}  // namespace
