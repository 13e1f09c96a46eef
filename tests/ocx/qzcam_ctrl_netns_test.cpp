// The control on simulated USB cameras in this process: opening by index and by
// name, the half-opened camera, playing and pausing, pulled and shown images at
// the depths a host asks for (grey widened to a real colour type), callback mode,
// saves with refused paths, the configuration dialog, the host's window, and the
// camera closed when the control goes. The camera manager starts GigE discovery,
// so this runs in a private network namespace.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "camera/device_records.h"
#include "camera/media_types.h"
#include "camera/wq_camera_mgr.h"
#include "control/camera_control.h"
#include "control/config_dialog_provider.h"
#include "ocx/qzcam_ctrl.h"
#include "platform/com/guids.h"
#include "platform/usbdrv/usb_backend.h"
#include "sim/storage_builder.h"
#include "sim/usb_bus.h"
#include "tests/control/control_test_support.h"
#include "tests/fixtures/wait_until.h"

// Called directly by the first test, which checks after CameraUnInit that the running camera stack
// keeps it answering S_FALSE.
extern "C" qz::com::HRESULT DllCanUnloadNow();

namespace {

using namespace qz::com;

// Every test attaches cameras made here. Model 110 and sensor 17 are taken as they stand. The
// tests that only play, and never hand in frames, rely on fpgaLoaded and autoFrames for frames to
// arrive.
qzsim::SimUsbCameraConfig UsbCamera(const char* serial, SensorTypeCode sensor = 17) {
  qzsim::SimUsbCameraConfig c;
  c.serial = serial;
  c.model = 110;
  c.sensorType = sensor;
  c.fpgaLoaded = true;
  c.autoFrames = true;
  return c;
}

// A control with its one reference, released when the test is done with it.
struct Control {
  // On success Create leaves c holding the control's single reference. EXPECT is used because a
  // constructor cannot stop the test; on failure c stays null, so Release does nothing.
  Control() { EXPECT_EQ(CQZCamCtrl::Create(reinterpret_cast<IUnknown**>(&c)), S_OK); }
  ~Control() { Release(); }
  // Resetting c to null after the release means a Release called earlier by hand is not repeated
  // by the destructor.
  void Release() {
    if (c != nullptr) static_cast<IDispatch*>(c)->Release();
    c = nullptr;
  }
  // Lets tests write control->Method(). The helpers that need the raw pointer take control.c
  // instead.
  CQZCamCtrl* operator->() const { return c; }
  CQZCamCtrl* c = nullptr;
};

// Members are built in declaration order and destroyed in reverse. The backend is built on the
// bus, so it is removed before the bus goes, and the temporary configuration home outlives both.
class ControlOnSimulatedCameras : public testing::Test {
 protected:
  qzt::TempConfigHome home;
  qzsim::SimUsbBus bus;
  qz::usbdrv::ScopedBackend backend{bus};

  // Counts the cameras the process-wide manager holds open. Tests use it to see whether closing a
  // control actually freed the device.
  static size_t OpenCameras() { return WQCameraMgr::GetCameraMgr()->OpenCameraCount(); }
  // The next image at the depth asked for, trying for a while (the first frames
  // may still be on their way).
  static int64_t PullImage(CQZCamCtrl* control, int32_t bpp, int32_t* w, int32_t* h) {
    // The tries follow one another without a pause, so the time spent is whatever CameraGetImage
    // itself waits per call. The first non-zero address wins, and callers treat 0 as a failure.
    for (int tries = 0; tries < 20; ++tries) {
      if (const int64_t address = control->CameraGetImage(w, h, bpp); address != 0) return address;
    }
    return 0;
  }
};

// Index 5 with two cameras attached is out of range and opens nothing. A second CameraInit with a
// different index returns true but keeps the first camera object, so the manager still counts one
// open camera.
TEST_F(ControlOnSimulatedCameras, OpensByIndexOnlyAnAttachedCameraAndASecondOpenKeepsTheFirst) {
  {
    Control control;
    EXPECT_FALSE(control->CameraInit(0)) << "no camera attached";
    EXPECT_FALSE(control->Opened());
    EXPECT_EQ(control->DeviceCount(), 0);
  }
  bus.Attach(UsbCamera("IDX1"));
  bus.Attach(UsbCamera("IDX2"));
  Control control;
  EXPECT_FALSE(control->CameraInit(5));
  EXPECT_FALSE(control->Opened());
  EXPECT_EQ(control->DeviceCount(), 2);
  ASSERT_TRUE(control->CameraInit(1));
  CameraControl* first = control->Camera();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(control->CameraInit(0)) << "already open: success, nothing done";
  EXPECT_EQ(control->Camera(), first);
  EXPECT_EQ(OpenCameras(), 1u);
  // The signed format is masked to 32 bits, so it compares as the same unsigned code OutputFormat
  // reports.
  EXPECT_EQ(control->OutputFormat(), control->CameraGetImageFormat() & 0xFFFFFFFFu);
  // The display is bound to the control's own window, with the aspect kept.
  EXPECT_NE(first->GetDisplay(), nullptr);
  // Closing clears the camera pointer and the opened flag, and returns the device to the manager,
  // whose count drops to 0.
  control->CameraUnInit();
  EXPECT_EQ(control->Camera(), nullptr);
  EXPECT_FALSE(control->Opened());
  EXPECT_EQ(OpenCameras(), 0u);
  // The camera stack runs now: the module stays loaded.
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
}

// The friendly name is read from the manager's own device list for index 0. An unknown name and a
// null pointer are both refused without opening anything.
TEST_F(ControlOnSimulatedCameras, OpensByFriendlyName) {
  bus.Attach(UsbCamera("NAME1"));
  int count = 0;
  ASSERT_EQ(WQCameraMgr::GetCameraMgr()->CameraEnumerateDevice(&count), 0);
  DeviceInfo info{};
  ASSERT_EQ(WQCameraMgr::GetCameraMgr()->CameraGetDeviceInfo(0, &info), 0);
  Control control;
  EXPECT_FALSE(control->CameraInitEx2("no such camera"));
  EXPECT_FALSE(control->CameraInitEx2(nullptr));
  EXPECT_FALSE(control->Opened());
  ASSERT_TRUE(control->CameraInitEx2(info.mFriendlyName));
  EXPECT_TRUE(control->Opened());
}

// Erasing the flash and writing it back with mWrittenFlag 0 makes CameraInit fail. The manager
// still hands the camera to the control, and the control must keep it so that CameraUnInit can
// close it.
TEST_F(ControlOnSimulatedCameras, AHalfOpenedCameraIsHeldAndClosedNotLeaked) {
  auto sim = bus.Attach(UsbCamera("NOPARAM"));
  qzsim::StorageContents contents = sim->Storage();
  contents.config.mWrittenFlag = 0;
  sim->Hardware().EraseFlashChip();
  qzsim::WriteFlashBlocks(sim->Hardware(), qzsim::FlashLayoutFor(DEVICE_TYPE_USB3, ""), contents);
  Control control;
  EXPECT_FALSE(control->CameraInit(0));
  EXPECT_FALSE(control->Opened());
  ASSERT_NE(control->Camera(), nullptr) << "the manager hands out the camera";
  // Play on this half-opened camera leaves the control paused (1).
  control->CameraPlay();
  EXPECT_EQ(control->Paused(), 1);
  control->CameraUnInit();
  EXPECT_EQ(control->Camera(), nullptr);
  EXPECT_EQ(OpenCameras(), 0u) << "closed, so the device is free again";
}

TEST_F(ControlOnSimulatedCameras, PullsImagesAtTheDepthAskedForAndShowsThem) {
  bus.Attach(UsbCamera("PULL1"));
  Control control;
  ASSERT_TRUE(control->CameraInit(0));
  EXPECT_EQ(control->CameraGetImageFormat(), static_cast<int32_t>(CAMERA_MEDIA_TYPE_BGR8));
  // Nothing pulled yet: nothing to show.
  EXPECT_EQ(control->CameraDisplayImage(0x1000, 0, 0, 24), 0);
  // A second Play is harmless: the control reports not paused and the camera is playing.
  control->CameraPlay();
  control->CameraPlay();
  EXPECT_EQ(control->Paused(), 0);
  EXPECT_TRUE(control->Camera()->Playing());
  int32_t w = 0, h = 0;
  // At 24 bits the last head's byte count is w*h*3; a 640x480 frame, for example, gives 921600.
  const int64_t image24 = PullImage(control.c, 24, &w, &h);
  ASSERT_NE(image24, 0);
  int32_t sw = 0, sh = 0;
  // Either output pointer may be null; only the other one is filled.
  control->CameraGetImageSize(&sw, nullptr);
  control->CameraGetImageSize(nullptr, &sh);
  EXPECT_EQ(sw, w);
  EXPECT_EQ(sh, h);
  EXPECT_EQ(control->LastHead().mDataBytes, w * h * 3);

  // Asking for 32 bits switches the output to BGRA8, and the head follows: 640x480 gives 1228800
  // bytes.
  const int64_t image32 = PullImage(control.c, 32, &w, &h);
  ASSERT_NE(image32, 0);
  EXPECT_EQ(control->OutputFormat(), CAMERA_MEDIA_TYPE_BGRA8);
  EXPECT_EQ(control->LastHead().mMediaType, CAMERA_MEDIA_TYPE_BGRA8);
  EXPECT_EQ(control->LastHead().mDataBytes, w * h * 4);

  // Shown in the control's own window, at the depth the host names.
  const uint64_t before = control->OwnWindow().Presents();
  // Width and height are passed as 0, and the picture is still presented.
  EXPECT_EQ(control->CameraDisplayImage(image32, 0, 0, 32), 0);
  EXPECT_GT(control->OwnWindow().Presents(), before);

  // The output type follows the depth of each call, so 24 bits brings back BGR8.
  ASSERT_NE(PullImage(control.c, 24, &w, &h), 0);
  EXPECT_EQ(control->OutputFormat(), CAMERA_MEDIA_TYPE_BGR8);
  // Pausing twice is as harmless as playing twice.
  control->CameraPause();
  control->CameraPause();
  EXPECT_EQ(control->Paused(), 1);
  EXPECT_FALSE(control->Camera()->Playing());
}

// Setting the generic grey type stores MONO8. An 8-bit pull then gives w*h bytes, and 24 or 32
// bits widen it to BGR8 or BGRA8.
TEST_F(ControlOnSimulatedCameras, GreyWidensToBlueFirstColourTypesTheCameraAccepts) {
  bus.Attach(UsbCamera("MONO1", 21));  // IMX178M
  Control control;
  ASSERT_TRUE(control->CameraInit(0));
  ASSERT_EQ(control->CameraSetImageFormat(static_cast<int32_t>(CAMERA_MEDIA_TYPE_MONO)), 0);
  EXPECT_EQ(control->OutputFormat(), CAMERA_MEDIA_TYPE_MONO8) << "the grey type as the camera stores it";
  control->CameraPlay();
  int32_t w = 0, h = 0;
  ASSERT_NE(PullImage(control.c, 8, &w, &h), 0);
  EXPECT_EQ(control->LastHead().mDataBytes, w * h);
  ASSERT_NE(PullImage(control.c, 24, &w, &h), 0);
  EXPECT_EQ(control->OutputFormat(), CAMERA_MEDIA_TYPE_BGR8);
  EXPECT_EQ(control->LastHead().mMediaType, CAMERA_MEDIA_TYPE_BGR8);
  EXPECT_EQ(control->LastHead().mDataBytes, w * h * 3);
  ASSERT_NE(PullImage(control.c, 8, &w, &h), 0);
  // Going back to 8 bits changes the type on the camera too, as CameraGetImageFormat then reports
  // MONO8.
  EXPECT_EQ(control->OutputFormat(), CAMERA_MEDIA_TYPE_MONO8) << "8 bits reach the camera too";
  EXPECT_EQ(control->CameraGetImageFormat(), static_cast<int32_t>(CAMERA_MEDIA_TYPE_MONO8));
  ASSERT_NE(PullImage(control.c, 32, &w, &h), 0);
  EXPECT_EQ(control->OutputFormat(), CAMERA_MEDIA_TYPE_BGRA8);
  EXPECT_EQ(control->LastHead().mDataBytes, w * h * 4);
}

// Opened with CameraInitEx, the control presents frames itself from its callback and keeps a
// buffer of at least w*h*4 bytes for the last one. CameraGetImage then returns address 0 but still
// fills in the last frame's size.
TEST_F(ControlOnSimulatedCameras, CallbackModeShowsFramesItselfAndSavesTheLastOne) {
  bus.Attach(UsbCamera("CB1"));
  Control control;
  ASSERT_TRUE(control->CameraInitEx(0));
  control->CameraPlay();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (control->OwnWindow().Presents() < 3 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_GE(control->OwnWindow().Presents(), 3u);
  const FrameHead shown = control->LastHead();
  ASSERT_GT(shown.mWidth, 0);
  EXPECT_GE(control->CallbackBufferSize(), static_cast<size_t>(shown.mWidth) * shown.mHeight * 4);
  int32_t w = 0, h = 0;
  EXPECT_EQ(control->CameraGetImage(&w, &h, 24), 0) << "the frames go to the callback";
  EXPECT_EQ(w, shown.mWidth);
  EXPECT_EQ(h, shown.mHeight);

  const std::string dir = home.Path();
  // Type 2 appends ".bmp" to the name, and type 1 appends ".jpg", as the file checks show.
  EXPECT_EQ(control->SaveLastImage(u"" + std::u16string(dir.begin(), dir.end()) + u"/cb", 2), 0);
  EXPECT_TRUE(std::filesystem::exists(dir + "/cb.bmp"));
  // A path that is not text, or longer than the system takes, is refused whole.
  const std::u16string broken = std::u16string(dir.begin(), dir.end()) + u"/x" + char16_t(0xD800);
  // The trailing 0xD800 is an unpaired surrogate, so the path cannot be converted; -6 comes back
  // and no file is written.
  EXPECT_EQ(control->SaveLastImage(broken, 2), -6);
  // 252 characters plus ".jpg" make a 256-byte name, one more than NAME_MAX (255).
  const std::u16string longName = std::u16string(dir.begin(), dir.end()) + u"/" + std::u16string(252, u'n');
  EXPECT_EQ(control->SaveLastImage(longName, 1), -6);
  // A long name that fits is written whole (the writer's temporary name beside it
  // needs a few bytes more than the name itself).
  EXPECT_EQ(control->SaveLastImage(std::u16string(dir.begin(), dir.end()) + u"/" + std::u16string(240, u'n'), 1), 0);
  EXPECT_TRUE(std::filesystem::exists(dir + "/" + std::string(240, 'n') + ".jpg"));

  // UnInit frees the callback buffer (size 0) but keeps the last head. A second UnInit with no
  // camera open is allowed.
  control->CameraUnInit();
  EXPECT_EQ(control->CallbackBufferSize(), 0u);
  EXPECT_EQ(control->LastHead().mWidth, shown.mWidth) << "the size of the last frame stays known";
  control->CameraUnInit();  // without a camera: only the buffer is freed
}

// The control is opened but not playing, so only frames handed to OnFrame by hand arrive. A 64x48
// BAYGR8 frame of 3072 bytes, all set to 90, is processed and shown.
TEST_F(ControlOnSimulatedCameras, AFrameWhoseProcessingFailedIsNeitherShownNorKept) {
  bus.Attach(UsbCamera("CB2"));
  Control control;
  ASSERT_TRUE(control->CameraInitEx(0));  // not playing: only the frames handed in here arrive
  FrameHead raw{};
  raw.mWidth = 64;
  raw.mHeight = 48;
  raw.mMediaType = CAMERA_MEDIA_TYPE_BAYGR8;
  raw.mDataBytes = 64 * 48;
  raw.mLineTimeUs = 10.0;
  raw.mExposureTimeUs = 1000.0;
  raw.mAnalogGain = 1000;
  std::vector<uint8_t> pixels(static_cast<size_t>(raw.mDataBytes), 90);
  // A copy goes in, so raw stays as built and the second call can start again from it.
  FrameHead head = raw;
  ASSERT_EQ(control->OnFrame(pixels.data(), &head), 0);
  const uint64_t presents = control->OwnWindow().Presents();
  ASSERT_GE(presents, 1u);
  const FrameHead shown = control->LastHead();
  ASSERT_EQ(shown.mWidth, 64);
  ASSERT_NE(shown.mMediaType, raw.mMediaType) << "the shown head is the processed image's";

  // The same frame in a media type the processing does not take.
  head = raw;
  head.mMediaType = 0x01080099;
  // A failed OnFrame returns non-zero, presents nothing, and leaves the last head as the previous
  // processed image's.
  EXPECT_NE(control->OnFrame(pixels.data(), &head), 0);
  EXPECT_EQ(control->OwnWindow().Presents(), presents);
  EXPECT_EQ(control->LastHead().mMediaType, shown.mMediaType);
  EXPECT_EQ(control->LastHead().mWidth, shown.mWidth);
  control->CameraUnInit();
}

// The control is destroyed while frames are still being shown. The manager's count falls from 1 to
// 0, and a new control can then open index 0.
TEST_F(ControlOnSimulatedCameras, DestroyingTheControlClosesItsRunningCamera) {
  bus.Attach(UsbCamera("GONE1"));
  {
    Control control;
    ASSERT_TRUE(control->CameraInitEx(0));
    control->CameraPlay();
    // Destroyed while frames flow: the first ones have reached its window.
    ASSERT_TRUE(qzt::WaitUntil([&] { return control->OwnWindow().Presents() >= 2; }));
    EXPECT_EQ(OpenCameras(), 1u);
  }
  EXPECT_EQ(OpenCameras(), 0u);
  Control again;
  EXPECT_TRUE(again->CameraInit(0)) << "the device is free for the next control";
}

TEST_F(ControlOnSimulatedCameras, TriggerModeAndTheConfigurationDialog) {
  struct Provider : ConfigDialogProvider {
    // Records every call instead of showing a dialog and returns 0, so the test can check the
    // arguments the control passes.
    int ShowConfigDialog(CameraControl&, bool show, int32_t pageMask, int32_t firstPage, void* parent) override {
      shows.push_back({show, pageMask, firstPage, parent});
      return 0;
    }
    struct Call {
      bool show;
      int32_t mask, first;
      void* parent;
    };
    std::vector<Call> shows;
  } provider;
  ConfigDialogProvider* previous = SetConfigDialogProvider(&provider);
  bus.Attach(UsbCamera("TRIG1"));
  Control control;
  ASSERT_TRUE(control->CameraInit(0));
  EXPECT_EQ(control->CameraGetTriggerMode(), 0);
  EXPECT_EQ(control->CameraSetTriggerMode(1), 0);
  EXPECT_EQ(control->CameraGetTriggerMode(), 1);
  EXPECT_EQ(control->CameraSoftTrigger(), 0);
  control->CameraShowConfigPage();
  control->CameraHideConfigPage();
  // The previous provider is restored before the checks below, so a failing ASSERT cannot leave
  // the local provider installed after it goes out of scope.
  SetConfigDialogProvider(previous);
  ASSERT_EQ(provider.shows.size(), 2u);
  EXPECT_TRUE(provider.shows[0].show);
  // Show passes the page mask 0xFFFFFF, first page 0 and a null parent; hide passes show false.
  EXPECT_EQ(provider.shows[0].mask, 0xFFFFFF);
  EXPECT_EQ(provider.shows[0].first, 0);
  EXPECT_EQ(provider.shows[0].parent, nullptr);
  EXPECT_FALSE(provider.shows[1].show);
}

// The host window is set through IControlWindow before the camera opens. From then on frames go to
// it and not to the control's own window, and the picture takes the host window's bounds of
// 320x200.
TEST_F(ControlOnSimulatedCameras, AHostWindowTakesThePicturesFromTheNextOpen) {
  bus.Attach(UsbCamera("WIN1"));
  qz::ddraw::HeadlessTarget hostWindow(qz::gdi::Rect{0, 0, 320, 200});
  Control control;
  ComPtr<IControlWindow> window;
  ASSERT_EQ(control->QueryInterface(IID_IControlWindow, window.Out()), S_OK);
  ASSERT_EQ(window->SetWindow(&hostWindow), S_OK);
  void* current = nullptr;
  ASSERT_EQ(window->GetWindow(&current), S_OK);
  EXPECT_EQ(current, &hostWindow);
  ASSERT_TRUE(control->CameraInitEx(0));
  control->CameraPlay();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (hostWindow.Presents() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_GT(hostWindow.Presents(), 0u);
  EXPECT_EQ(control->OwnWindow().Presents(), 0u);
  const auto picture = hostWindow.LastPicture();
  EXPECT_EQ(picture.width, 320);
  EXPECT_EQ(picture.height, 200);
  control->CameraUnInit();  // before the host's window goes
  window.Reset();
}

}  // namespace
