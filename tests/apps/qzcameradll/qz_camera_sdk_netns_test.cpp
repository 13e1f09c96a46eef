// The camera SDK library over simulated USB cameras (the camera manager starts
// GigE discovery, so this runs in a private network namespace): every ordinal
// binds, handles start at 1, frames lent are released exactly once, the getters
// and the dialog steps answer as the programs expect, 161 refuses an open camera,
// and a recording asks for a new file when a frame does not fit.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "apps/shared/qz_camera_api.h"
#include "apps/qzcameradll/qz_camera_sdk.h"
#include "camera/frame_bucket.h"
#include "camera/status_codes.h"
#include "camera/wq_camera_mgr.h"
#include "control/camera_control.h"
#include "control/config_dialog_provider.h"
#include "platform/avi/avi_writer.h"
#include "platform/net/adapter_allow_list.h"
#include "platform/usbdrv/usb_backend.h"
#include "sim/storage_builder.h"
#include "sim/usb_bus.h"
#include "tests/camera/gige_peer_rig.h"
#include "tests/control/control_test_support.h"
#include "tests/fixtures/camera_control_internals.h"
#include "tests/fixtures/wait_until.h"

namespace {

using qz::app::QzCameraApi;

// Every simulated camera here differs only by serial; autoFrames is set because the frame tests
// read frames after Play without feeding any themselves.
qzsim::SimUsbCameraConfig UsbCamera(const char* serial) {
  qzsim::SimUsbCameraConfig c;
  c.serial = serial;
  c.model = 110;
  c.sensorType = 17;
  c.fpgaLoaded = true;
  c.autoFrames = true;
  return c;
}

// The full set of exported ordinals: each must bind and every other value in the scanned range
// must not, so a new export needs an entry here or the first test fails.
const int kOrdinals[] = {1,  2,  5,  6,  7,   16,  20,  21,  22,  23,  27,  28,  32,  33,  59,  80,  86, 90,
                         92, 93, 101, 102, 114, 116, 121, 122, 123, 124, 160, 161, 162, 169, 170, 171, 175, 176};

TEST(QzCameraLibrary, EveryOrdinalBindsAndNoOtherExists) {
  for (int ordinal : kOrdinals) EXPECT_NE(QZCameraGetProc(ordinal), nullptr) << ordinal;
  std::set<int> known(std::begin(kOrdinals), std::end(kOrdinals));
  // The scan covers negatives and zero as well, so the lookup must refuse those and not only the
  // gaps between exports.
  for (int ordinal = -2; ordinal < 300; ++ordinal) {
    if (known.count(ordinal) == 0) {
      EXPECT_EQ(QZCameraGetProc(ordinal), nullptr) << ordinal;
    }
  }
  QzCameraApi api;
  std::string message;
  // The bind fills the whole table through the lookup; the two checks show that table slots line
  // up with ordinals 169 and 176.
  ASSERT_TRUE(qz::app::BindQzCameraApi(&QZCameraGetProc, &api, &message)) << message;
  EXPECT_EQ(reinterpret_cast<void*>(api.CameraStartRecord), QZCameraGetProc(169));
  EXPECT_EQ(reinterpret_cast<void*>(api.CameraSetParameter), QZCameraGetProc(176));
}

// A lookup that hides ordinal 170 and nothing else, so the bind must fail on exactly that ordinal
// and name it.
void* WithoutRecordFrame(int ordinal) { return ordinal == 170 ? nullptr : QZCameraGetProc(ordinal); }

TEST(QzCameraLibrary, AMissingOrdinalFailsTheBindWithItsName) {
  QzCameraApi api;
  std::string message;
  EXPECT_FALSE(qz::app::BindQzCameraApi(&WithoutRecordFrame, &api, &message));
  EXPECT_EQ(message, "The camera library has no function 170 (CameraRecordFrame)");
  EXPECT_EQ(api.CameraEnumerateDevice, nullptr);  // nothing half-bound
  // A library path that cannot exist makes the load fail before any binding, with a message
  // containing "cannot be loaded".
  EXPECT_FALSE(qz::app::LoadQzCameraApi(&api, &message, "/nonexistent/libQZCameraDLL.so"));
  EXPECT_NE(message.find("cannot be loaded"), std::string::npos);
}

// Member order matters: backend refers to bus and sdk holds the address of manager, so both are
// built after what they use and destroyed before it.
class QzCameraSdkTest : public testing::Test {
 protected:
  void SetUp() override {
    // Clears any adapter setting left in the environment (the GigE test sets one), so this
    // manager's discovery never depends on test order.
    unsetenv(qz::net::kGigeAdaptersSetting);
    bus.Attach(UsbCamera("SDK01"));
    bus.Attach(UsbCamera("SDK02"));
  }

  // On failure the returned handle is whatever the SDK wrote (or 0), neither of which is ever
  // issued, so later calls on it are refused rather than reaching another camera.
  int Open(const char* serial) {
    int handle = 0;
    EXPECT_EQ(sdk.DevInitBySn(&handle, serial), 0);
    return handle;
  }

  // One frame through 20 and 21; the frame stays lent.
  void* NextFrame(int handle, FrameHead* head, uint8_t** pixels) {
    void* frame = nullptr;
    // Any nonzero start makes the loop run at least once; up to 20 tries of 1000 ms cover timeouts
    // while the stream starts.
    int status = -12;
    for (int tries = 0; tries < 20 && status != 0; ++tries) status = sdk.GetRawFrame(handle, &frame, 1000);
    EXPECT_EQ(status, 0);
    if (status != 0) return nullptr;
    *pixels = sdk.GetFrameData(handle, frame, head);
    EXPECT_NE(*pixels, nullptr);
    return frame;
  }

  qzt::TempConfigHome home;
  qzsim::SimUsbBus bus;
  qz::usbdrv::ScopedBackend backend{bus};
  WQCameraMgr manager;
  QzCameraSdk sdk{&manager};
};

TEST_F(QzCameraSdkTest, HandlesStartAtOneAndAreNeverZero) {
  int count = 0;
  ASSERT_EQ(sdk.EnumerateDevice(&count), 0);
  ASSERT_EQ(count, 2);
  std::set<std::string> serials;
  for (int i = 0; i < count; ++i) {
    DeviceInfo info{};
    ASSERT_EQ(sdk.GetDeviceInfo(i, &info), 0);
    serials.insert(info.mSerialNumber);
  }
  EXPECT_EQ(serials, (std::set<std::string>{"SDK01", "SDK02"}));

  int first = 0;
  // DevInit opens by index into the latest enumeration, here the first of the two listed cameras.
  ASSERT_EQ(sdk.DevInit(&first, 0), 0);
  EXPECT_EQ(first, 1);
  int second = 0;
  DeviceInfo info{};
  ASSERT_EQ(sdk.GetDeviceInfo(1, &info), 0);
  // The second camera is opened by the serial read from list index 1, so both open paths are
  // covered and the handle counter reaches 2.
  ASSERT_EQ(sdk.DevInitBySn(&second, info.mSerialNumber), 0);
  EXPECT_EQ(second, 2);
  // Refusals leave the handle at -1.
  int refused = 7;
  EXPECT_EQ(sdk.DevInitBySn(&refused, info.mSerialNumber), CAMERA_STATUS_ALREADY_OPEN);
  EXPECT_EQ(refused, -1);
  refused = 7;
  EXPECT_EQ(sdk.DevInitBySn(&refused, "NOSUCH"), CAMERA_STATUS_NO_CAMERA);
  EXPECT_EQ(refused, -1);
  refused = 7;
  // Index 5 is past the two listed cameras.
  EXPECT_EQ(sdk.DevInit(&refused, 5), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(refused, -1);

  EXPECT_EQ(sdk.DevUnInit(first), 0);
  // A handle already closed is refused like one never issued.
  EXPECT_EQ(sdk.DevUnInit(first), CAMERA_STATUS_BAD_ARGUMENT);
  for (int none : {0, -1}) EXPECT_EQ(sdk.DevUnInit(none), CAMERA_STATUS_BAD_ARGUMENT);
  // Handles are not reused: a stale handle never reaches another camera. (The
  // programs enumerate before they open by index; the camera still open is not
  // listed again.)
  ASSERT_EQ(sdk.EnumerateDevice(&count), 0);
  int again = 0;
  // With the second camera still open, index 0 of the new listing is the camera just freed; it
  // gets handle 3, not the freed 1.
  ASSERT_EQ(sdk.DevInit(&again, 0), 0);
  EXPECT_EQ(again, 3);
  EXPECT_EQ(sdk.DevUnInit(again), 0);
  EXPECT_EQ(sdk.DevUnInit(second), 0);
  // OpenCount is zero only once every issued handle has been closed.
  EXPECT_EQ(sdk.OpenCount(), 0u);
}

TEST_F(QzCameraSdkTest, ACameraWithoutStoredParametersIsClosedAgainAndCanBeOpenedLater) {
  // A third camera beside the fixture's two; only its stored parameters are changed.
  auto sim = bus.Attach(UsbCamera("NOPARAM"));
  ASSERT_NE(sim, nullptr);
  // The maker never wrote the camera's stored parameters.
  qzsim::StorageContents contents = sim->Storage();
  contents.config.mWrittenFlag = 0;
  sim->Hardware().EraseFlashChip();
  qzsim::WriteFlashBlocks(sim->Hardware(), qzsim::FlashLayoutFor(DEVICE_TYPE_USB3, ""), contents);

  int handle = 7;
  EXPECT_EQ(sdk.DevInitBySn(&handle, "NOPARAM"), CAMERA_STATUS_DEVICE_PARAMS_MISSING);
  EXPECT_EQ(handle, -1);
  // The program was told the open failed: nothing of the camera stays open.
  EXPECT_EQ(manager.OpenCameraCount(), 0u);
  EXPECT_EQ(sdk.OpenCount(), 0u);
  // Listed and free: a second attempt gets the same answer, not "already open".
  handle = 7;
  EXPECT_EQ(sdk.DevInitBySn(&handle, "NOPARAM"), CAMERA_STATUS_DEVICE_PARAMS_MISSING);
  EXPECT_EQ(manager.OpenCameraCount(), 0u);
}

TEST_F(QzCameraSdkTest, EveryLentFrameIsReleasedExactlyOnce) {
  const int handle = Open("SDK01");
  ASSERT_EQ(sdk.SetIspOutFormat(handle, CAMERA_MEDIA_TYPE_BGR8), 0);
  ASSERT_EQ(sdk.Play(handle), 0);
  std::shared_ptr<CFrameBucket> pool = sdk.ControlOf(handle)->FramePool();
  ASSERT_NE(pool, nullptr);
  int width = 0;
  int height = 0;
  ASSERT_EQ(sdk.GetImageSize(handle, &width, &height), 0);
  // Four bytes per pixel leaves room beyond the three that BGR8 output needs.
  std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4);
  const int kFrames = 5;
  for (int i = 0; i < kFrames; ++i) {
    FrameHead head{};
    uint8_t* pixels = nullptr;
    void* frame = NextFrame(handle, &head, &pixels);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(head.mWidth, width);
    EXPECT_EQ(head.mHeight, height);
    ASSERT_EQ(sdk.ProcessFrame(handle, &head, pixels, out.data()), 0);
    EXPECT_EQ(head.mMediaType, CAMERA_MEDIA_TYPE_BGR8);
    // Between GetRawFrame and ReleaseRawFrame exactly one frame is counted as lent.
    EXPECT_EQ(sdk.LentFrames(handle), 1u);
    EXPECT_EQ(sdk.ReleaseRawFrame(handle, frame), 0);
    // Given back already: refused, and the pool's count is not lowered twice.
    EXPECT_EQ(sdk.ReleaseRawFrame(handle, frame), CAMERA_STATUS_BAD_ARGUMENT);
    // A frame already given back yields no pixel data.
    EXPECT_EQ(sdk.GetFrameData(handle, frame, &head), nullptr);
  }
  int bogus = 0;
  // A pointer that was never lent (a stack int) is refused rather than taken for a frame.
  EXPECT_EQ(sdk.ReleaseRawFrame(handle, &bogus), CAMERA_STATUS_BAD_ARGUMENT);
  // Every slot's reader count back at zero shows the pool holds nothing for this reader.
  for (size_t i = 0; i < pool->SlotCount(); ++i) EXPECT_EQ(pool->Slot(i)->mReaderCount.load(), 0) << i;
  CameraFrameStatistic statistic{};
  ASSERT_EQ(sdk.GetFrameStatistic(handle, &statistic), 0);
  // mHandedOut counts exactly the frames lent; mCaptured may be higher because the camera keeps
  // producing frames the test never reads.
  EXPECT_EQ(statistic.mHandedOut, static_cast<uint32_t>(kFrames));
  EXPECT_GE(statistic.mCaptured, static_cast<uint32_t>(kFrames));
  // The lost frames are the pool's count, whole: more than 16 bits hold.
  pool->AddLostFrames(70000);
  CameraFrameStatistic later{};
  ASSERT_EQ(sdk.GetFrameStatistic(handle, &later), 0);
  // The difference is taken because frames may already have been lost before the call.
  EXPECT_EQ(later.mLost - statistic.mLost, 70000u);

  // A frame still lent when the camera closes is given back by the close.
  FrameHead head{};
  uint8_t* pixels = nullptr;
  ASSERT_NE(NextFrame(handle, &head, &pixels), nullptr);
  // The close must return the frame still lent, which the reader counts then confirm.
  EXPECT_EQ(sdk.DevUnInit(handle), 0);
  for (size_t i = 0; i < pool->SlotCount(); ++i) EXPECT_EQ(pool->Slot(i)->mReaderCount.load(), 0) << i;
}

TEST_F(QzCameraSdkTest, GettersAnswerForTheOpenCamera) {
  const int handle = Open("SDK02");
  int on = -1;
  ASSERT_EQ(sdk.SetAeState(handle, 1), 0);
  ASSERT_EQ(sdk.GetAeState(handle, &on), 0);
  EXPECT_EQ(on, 1);
  ASSERT_EQ(sdk.SetAeState(handle, 0), 0);
  ASSERT_EQ(sdk.GetAeState(handle, &on), 0);
  EXPECT_EQ(on, 0);
  int speed = -1;
  ASSERT_EQ(sdk.GetFrameSpeed(handle, &speed), 0);
  // The answer must equal the frame speed stored in the control's parameters, read through the
  // test accessor.
  EXPECT_EQ(speed, CameraControlInternals::Parameters(*sdk.ControlOf(handle)).mImage.mFrameSpeed);
  int mode = -1;
  ASSERT_EQ(sdk.GetTriggerMode(handle, &mode), 0);
  EXPECT_EQ(mode, 0);
  int bytes = 0;
  EXPECT_EQ(sdk.GetPacketSize(handle, &bytes), CAMERA_STATUS_UNSUPPORTED);  // a USB camera has no packets

  CameraInfo info{};
  ASSERT_EQ(sdk.GetCameraInfo(handle, &info), 0);
  DeviceInfo device{};
  // mDevice carries the bytes of a DeviceInfo; copying them out makes its fields readable.
  std::memcpy(&device, info.mDevice, sizeof(info.mDevice));
  EXPECT_STREQ(device.mSerialNumber, "SDK02");
  EXPECT_EQ(info.mOpened, 1);

  // 114 writes at most 64 bytes and 116 at most 32, terminator included.
  char name[80];
  // The 0x5A fill shows how far the call wrote: byte 64 left untouched proves at most 64 bytes
  // including the terminator.
  std::memset(name, 0x5A, sizeof(name));
  ASSERT_EQ(sdk.GetFriendlyName(handle, name), 0);
  EXPECT_STREQ(name, device.mFriendlyName);
  EXPECT_EQ(name[64], 0x5A);
  char version[40];
  std::memset(version, 0x5A, sizeof(version));
  ASSERT_EQ(QzCameraSdk::GetSdkVersion(version), 0);
  EXPECT_GT(std::strlen(version), 0u);
  EXPECT_LT(std::strlen(version), 32u);
  // Same check for the version: byte 32 untouched means at most 32 bytes were written.
  EXPECT_EQ(version[32], 0x5A);

  int channels = 0;
  // GetParameter must give the same status as asking the control directly with the same index.
  EXPECT_EQ(sdk.GetParameter(handle, 8, &channels), sdk.ControlOf(handle)->CameraGetParameter(8, &channels));

  // A handle that is not open: every call refuses it.
  for (int stale : {0, -1, handle + 100}) {
    EXPECT_EQ(sdk.GetAeState(stale, &on), CAMERA_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(sdk.Play(stale), CAMERA_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(sdk.GetFriendlyName(stale, name), CAMERA_STATUS_BAD_ARGUMENT);
  }
  EXPECT_EQ(sdk.DevUnInit(handle), 0);
}

TEST_F(QzCameraSdkTest, AFriendlyNameFillingItsFieldIsCutToSixtyThreeBytes) {
  const int handle = Open("SDK01");
  CameraControl* control = sdk.ControlOf(handle);
  ASSERT_NE(control, nullptr);
  // The record's field holds 64 bytes with no terminator of its own.
  auto& record = const_cast<DeviceInfo&>(control->DeviceRecord());
  std::memset(record.mFriendlyName, 'N', sizeof(record.mFriendlyName));
  char name[80];
  std::memset(name, 0x5A, sizeof(name));
  ASSERT_EQ(sdk.GetFriendlyName(handle, name), 0);
  EXPECT_EQ(std::string(name), std::string(63, 'N'));
  // Byte 64 untouched shows the terminator went at index 63, within the 64-byte limit.
  EXPECT_EQ(name[64], 0x5A);
  EXPECT_EQ(sdk.DevUnInit(handle), 0);
}

TEST_F(QzCameraSdkTest, SnapshotsAndOverlaysOfAProcessedImage) {
  const int handle = Open("SDK01");
  ASSERT_EQ(sdk.SetIspOutFormat(handle, CAMERA_MEDIA_TYPE_BGR8), 0);
  ASSERT_EQ(sdk.Play(handle), 0);
  FrameHead head{};
  uint8_t* pixels = nullptr;
  void* frame = NextFrame(handle, &head, &pixels);
  ASSERT_NE(frame, nullptr);
  // Four bytes per pixel is room enough for the BGR8 output.
  std::vector<uint8_t> image(static_cast<size_t>(head.mWidth) * head.mHeight * 4);
  ASSERT_EQ(sdk.ProcessFrame(handle, &head, pixels, image.data()), 0);
  ASSERT_EQ(sdk.ReleaseRawFrame(handle, frame), 0);
  ASSERT_EQ(head.mMediaType, CAMERA_MEDIA_TYPE_BGR8);
  EXPECT_EQ(sdk.DrawOverlay(handle, image.data(), &head), 0);
  // The library appends the extension of the file type.
  const std::string base = home.Path() + "/SDK01_20240102030405006";
  ASSERT_EQ(sdk.SaveImage(handle, base.c_str(), image.data(), &head, CAMERA_FILE_BMP, 100), 0);
  // BMP rows are padded to a multiple of 4 bytes: width 641 gives 1923 bytes, +3 is 1926, masked
  // down to 1924.
  const uint64_t rowBytes = (static_cast<uint64_t>(head.mWidth) * 3 + 3) & ~3ull;
  // 54 is the BMP file header plus the info header; the pixel rows follow with no palette.
  EXPECT_EQ(std::filesystem::file_size(base + ".bmp"), 54 + rowBytes * head.mHeight);
  // A file type value the library does not accept is refused, as are a null image and a null
  // overlay target.
  EXPECT_EQ(sdk.SaveImage(handle, base.c_str(), image.data(), &head, 3, 100), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(sdk.SaveImage(handle, base.c_str(), nullptr, &head, CAMERA_FILE_BMP, 100), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(sdk.DrawOverlay(handle, nullptr, &head), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(sdk.DevUnInit(handle), 0);
}

// Records each show request and answers success, so the test can see which SDK calls reach the
// provider.
class RecordingProvider : public ConfigDialogProvider {
 public:
  int ShowConfigDialog(CameraControl&, bool show, int32_t pageMask, int32_t firstPage, void*) override {
    shows.push_back({show, pageMask, firstPage});
    return 0;
  }
  struct Show {
    bool show;
    int32_t mask, first;
  };
  std::vector<Show> shows;
};

TEST_F(QzCameraSdkTest, TheDialogStepsNeedAProvider) {
  const int handle = Open("SDK01");
  // No provider is set at the start, so every dialog step answers UNSUPPORTED instead of failing
  // later.
  ASSERT_EQ(GetConfigDialogProvider(), nullptr);
  EXPECT_EQ(sdk.SetConfigPages(handle, 0xFFFFFF, 5), CAMERA_STATUS_UNSUPPORTED);
  EXPECT_EQ(sdk.CreateConfigDialog(handle), CAMERA_STATUS_UNSUPPORTED);
  EXPECT_EQ(sdk.ShowConfigDialog(handle, 1), CAMERA_STATUS_UNSUPPORTED);

  RecordingProvider provider;
  SetConfigDialogProvider(&provider);
  EXPECT_EQ(sdk.SetConfigPages(handle, 0xFFFFFF, 5), 0);
  EXPECT_EQ(sdk.CreateConfigDialog(handle), 0);
  // Only ShowConfigDialog reaches the provider, once, carrying the mask and first page given to
  // SetConfigPages.
  EXPECT_EQ(sdk.ShowConfigDialog(handle, 1), 0);
  // A negative first page and handle 0 are refused.
  EXPECT_EQ(sdk.SetConfigPages(handle, 0xFFFFFF, -1), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(sdk.SetConfigPages(0, 0xFFFFFF, 1), CAMERA_STATUS_BAD_ARGUMENT);
  // Resetting the global provider keeps it from reaching later tests, and the provider itself goes
  // out of scope at the end of the test.
  SetConfigDialogProvider(nullptr);
  ASSERT_EQ(provider.shows.size(), 1u);
  EXPECT_TRUE(provider.shows[0].show);
  EXPECT_EQ(provider.shows[0].mask, 0xFFFFFF);
  EXPECT_EQ(provider.shows[0].first, 5);
  EXPECT_EQ(sdk.DevUnInit(handle), 0);
}

TEST_F(QzCameraSdkTest, NetworkSettingsOfAnOpenCameraAreRefused) {
  const int handle = Open("SDK01");
  GigeNetInfo net{};
  net.mPersistentIp = 1;
  // Any valid-looking addresses will do; the request is refused before they are used.
  std::strcpy(net.mCameraIp, "192.168.7.10");
  std::strcpy(net.mCameraMask, "255.255.255.0");
  std::strcpy(net.mCameraGateway, "0.0.0.0");
  EXPECT_EQ(sdk.SetGigeNetConfig("SDK01", &net), CAMERA_STATUS_ALREADY_OPEN);
  // Also after an enumeration that no longer lists the camera this process holds.
  int count = 0;
  // The open camera is missing from this listing, yet the refusal still holds, so it does not rest
  // on the listing.
  sdk.EnumerateDevice(&count);
  EXPECT_EQ(sdk.SetGigeNetConfig("SDK01", &net), CAMERA_STATUS_ALREADY_OPEN);
  EXPECT_EQ(sdk.DevUnInit(handle), 0);
  // Closed, it goes on to the device, which as a USB camera has no network settings.
  const int closed = sdk.SetGigeNetConfig("SDK01", &net);
  EXPECT_NE(closed, CAMERA_STATUS_ALREADY_OPEN);
  EXPECT_NE(closed, 0);
  EXPECT_NE(sdk.GetGigeNetConfig("SDK01", &net), 0);
  EXPECT_EQ(sdk.SetGigeNetConfig(nullptr, &net), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(sdk.GetGigeNetConfig("SDK01", nullptr), CAMERA_STATUS_BAD_ARGUMENT);
}

TEST_F(QzCameraSdkTest, RecordFrameAsksForANewFileWhenTheFrameDoesNotFit) {
  const int handle = Open("SDK01");
  ASSERT_EQ(sdk.SetIspOutFormat(handle, CAMERA_MEDIA_TYPE_BGR8), 0);
  const std::string path = home.Path() + "/clip.avi";
  // A frame rate of zero or below is refused before any file is made.
  for (int fps : {0, -5}) EXPECT_EQ(sdk.StartRecord(handle, path.c_str(), 0, 1000000, fps), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_FALSE(std::filesystem::exists(path));
  // A folder that does not exist gives FILE_CREATE_FAILED.
  EXPECT_EQ(sdk.StartRecord(handle, (home.Path() + "/missing/clip.avi").c_str(), 0, 1000000, 10),
            CAMERA_STATUS_FILE_CREATE_FAILED);
  int width = 0;
  int height = 0;
  ASSERT_EQ(sdk.GetImageSize(handle, &width, &height), 0);
  std::vector<uint8_t> image(static_cast<size_t>(width) * height * 3, 0x40);
  FrameHead head{};
  head.mWidth = width;
  head.mHeight = height;
  // For BGR8 the frame bytes are exactly width × height × 3.
  head.mDataBytes = width * height * 3;
  head.mMediaType = CAMERA_MEDIA_TYPE_BGR8;
  // With no recording started, both RecordFrame and StopRecord fail.
  EXPECT_NE(sdk.RecordFrame(handle, image.data(), &head), 0);  // no file open
  EXPECT_NE(sdk.StopRecord(handle), 0);

  ASSERT_EQ(sdk.StartRecord(handle, path.c_str(), 0, 1000000, 10), 0);
  EXPECT_EQ(sdk.RecordFrame(handle, image.data(), &head), 0);
  // Each case changes one field of a frame that was accepted; every one of them must be refused
  // while the file stays open.
  struct Case {
    const char* what;
    void (*change)(FrameHead&);
  } cases[] = {
      {"other width", [](FrameHead& h) { h.mWidth -= 2; }},
      {"other height", [](FrameHead& h) { h.mHeight += 2; }},
      {"short data", [](FrameHead& h) { h.mDataBytes -= 1; }},
      {"not BGR8", [](FrameHead& h) { h.mMediaType = CAMERA_MEDIA_TYPE_RGB8; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameHead changed = head;
    c.change(changed);
    EXPECT_NE(sdk.RecordFrame(handle, image.data(), &changed), 0);
  }
  ASSERT_EQ(sdk.StopRecord(handle), 0);
  // A second stop fails because no recording remains open.
  EXPECT_NE(sdk.StopRecord(handle), 0);
  EXPECT_EQ(sdk.DevUnInit(handle), 0);
}

TEST_F(QzCameraSdkTest, RecordFrameRefusesAFrameThatWouldPassTheSizeLimit) {
  const int handle = Open("SDK01");
  int width = 0;
  int height = 0;
  ASSERT_EQ(sdk.GetImageSize(handle, &width, &height), 0);
  // Each frame chunk is a row padded to 4 bytes, times the height, plus the 8-byte chunk header;
  // width 641 gives 1924 bytes a row.
  const uint64_t frameBytes = static_cast<uint64_t>((width * 3 + 3) & ~3) * height + 8;
  // Room for the header, two frames and the index, not for a third frame.
  sdk.SetRecordFileLimitForTest(qz::avi::kHeaderBytes + 2 * frameBytes + 3 * 16 + 8 + 16);
  const std::string path = home.Path() + "/limit.avi";
  ASSERT_EQ(sdk.StartRecord(handle, path.c_str(), 0, 1000000, 5), 0);
  std::vector<uint8_t> image(static_cast<size_t>(width) * height * 3, 0x10);
  FrameHead head{};
  head.mWidth = width;
  head.mHeight = height;
  head.mDataBytes = width * height * 3;
  head.mMediaType = CAMERA_MEDIA_TYPE_BGR8;
  EXPECT_EQ(sdk.RecordFrame(handle, image.data(), &head), 0);
  EXPECT_EQ(sdk.RecordFrame(handle, image.data(), &head), 0);
  const auto before = std::filesystem::file_size(path);
  EXPECT_NE(sdk.RecordFrame(handle, image.data(), &head), 0);
  EXPECT_EQ(std::filesystem::file_size(path), before);  // checked before anything was written
  ASSERT_EQ(sdk.StopRecord(handle), 0);
  EXPECT_EQ(sdk.DevUnInit(handle), 0);
}


// A GigE camera on a peer host (a veth link in this namespace): 160 reads its
// network record by serial number and 161 moves it while it is not open.
TEST(QzCameraSdkGige, NetworkSettingsBySerialNumber) {
  qzt::GigePeer peer;
  peer.Link("qzs-a", "qzs-b", "192.0.2.1", {"192.0.2.2", "192.0.2.60"});
  peer.StartNetwork();
  qzsim::SimGigeCamera* gige = peer.Add(qzt::PeerCamera("192.0.2.2", "GSDK1"));
  ASSERT_TRUE(peer.ok);
  ASSERT_TRUE(peer.Reachable("192.0.2.2"));
  // Names the link's local end as the adapter, which the network record later reports as
  // mAdapterDescription.
  setenv(qz::net::kGigeAdaptersSetting, "qzs-a", 1);
  qzsim::SimUsbBus bus;
  qz::usbdrv::ScopedBackend backend{bus};
  WQCameraMgr manager;
  QzCameraSdk sdk(&manager);
  int count = 0;
  // Discovery runs in the background, so enumeration is polled until the single GigE camera
  // appears; the USB bus is empty.
  ASSERT_TRUE(qzt::WaitUntil([&] { return sdk.EnumerateDevice(&count) == 0 && count == 1; })) << count;
  GigeNetInfo net{};
  ASSERT_EQ(sdk.GetGigeNetConfig("GSDK1", &net), 0);
  EXPECT_STREQ(net.mCameraIp, "192.0.2.2");
  EXPECT_STREQ(net.mAdapterDescription, "qzs-a");
  GigeNetInfo moved = net;
  std::strcpy(moved.mCameraIp, "192.0.2.60");
  moved.mPersistentIp = 1;
  EXPECT_EQ(sdk.SetGigeNetConfig("GSDK1", &moved), 0);
  // The moved address is compared in the network byte order that inet_addr returns.
  EXPECT_EQ(gige->CurrentIp(), inet_addr("192.0.2.60"));
  EXPECT_NE(sdk.GetGigeNetConfig("NOSUCH", &net), 0);
  // The adapter setting is cleared so later tests in the process start without it.
  unsetenv(qz::net::kGigeAdaptersSetting);
}

}  // namespace
