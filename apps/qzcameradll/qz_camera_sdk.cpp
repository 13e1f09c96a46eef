/*
 * Keeps a process-wide table of open cameras keyed by integer handle and turns each exported call
 * into a call on that camera's CameraControl or on the WQCameraMgr. Each per-handle call runs
 * through With, which looks the camera up under mLock, counts it as in use and drops the count
 * when the call returns; DevUnInit and the destructor wait on mIdle until the count is zero before
 * closing. Frames from GetRawFrame stay in the camera's lent list until ReleaseRawFrame, so every
 * frame pointer a program passes in is checked against that list. A recording writes BGR8 frames
 * of the size fixed at StartRecord to an AviWriter under its own lock.
 */
#include "apps/qzcameradll/qz_camera_sdk.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "apps/shared/file_name_text.h"
#include "camera/frame_bucket.h"
#include "camera/status_codes.h"
#include "camera/wq_camera_mgr.h"
#include "control/camera_control.h"
#include "control/camera_settings_access.h"
#include "control/config_dialog_provider.h"
#include "platform/avi/avi_writer.h"

#ifndef QZCAM_SDK_VERSION
// The text GetSdkVersion reports unless the build defines QZCAM_SDK_VERSION.
#define QZCAM_SDK_VERSION "1.0"
#endif

namespace {

// Serial numbers from the program and from device records are both cut to this field size before
// they are compared, so the two texts match byte for byte.
constexpr size_t kSerialBytes = sizeof(DeviceInfo::mSerialNumber);
constexpr size_t kFriendlyNameBytes = sizeof(DeviceInfo::mFriendlyName);
// Far more devices than a host can attach: the bound of a walk over the records.
constexpr int kMaxDeviceRecords = 4096;

// The program's text cut to what a serial number field holds.
std::string SerialText(const char* serialNumber) { return qz::app::DeviceFieldText(serialNumber, kSerialBytes); }

// At most capacity - 1 bytes of text and a terminator, never splitting a UTF-8 character.
void CopyText(const std::string& text, char* out, size_t capacity) {
  size_t length = std::min(text.size(), capacity - 1);
  // Only when the text was cut does the end move back over UTF-8 continuation bytes; for example
  // "abcdé" (six bytes, é taking two) with capacity 6 gives length 5, byte 5 is a continuation
  // byte, so "abcd" is copied.
  if (length < text.size()) {
    while (length > 0 && (static_cast<uint8_t>(text[length]) & 0xC0) == 0x80) --length;
  }
  std::memcpy(out, text.data(), length);
  out[length] = '\0';
}

// Threads per camera for the colour conversion: up to four, leaving a core to the
// rest of the program.
int32_t ConversionThreads() {
  // hardware_concurrency may report 0; that and 1 both give 1 thread, 2 cores give 1, 3 give 2 and
  // 8 give 7, which the clamp holds to 4.
  const unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int32_t>(std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 4u));
}

}  // namespace

// One open camera. object and control are the same object, control being object cast to
// CameraControl at open; users is read and changed only under the SDK's mLock.
struct QzCameraSdk::Camera {
  CameraObject* object = nullptr;
  CameraControl* control = nullptr;
  int users = 0;  // calls in progress; under the table lock

  // Guards lent and handedOut only; it is never held across a call into the control.
  std::mutex lock;  // what follows
  // Each frame handed to the program, kept here so its buffer stays alive while the program holds
  // the raw address and so that addresses it passes back can be checked.
  std::vector<std::shared_ptr<CFrameBuffer>> lent;
  // Counts every successful GetRawFrame since the open and is never reset while the camera stays
  // open.
  uint32_t handedOut = 0;

  // The recording, under a lock of its own: a frame's write may take long (a large
  // frame, a slow disk) and must not hold up the lending and giving back of frames.
  std::mutex recordLock;
  // Empty when no recording is running; recordWidth and recordHeight below are the size the open
  // writer was given.
  std::unique_ptr<qz::avi::AviWriter> record;
  int recordWidth = 0;
  int recordHeight = 0;
};

// Installs the control maker before the first camera is opened through this object.
QzCameraSdk::QzCameraSdk(WQCameraMgr* manager) : mManager(manager) { InstallCameraControlMaker(); }

// The object Instance makes is never deleted, so this runs only for instances made otherwise. It
// waits until no call holds any camera, empties the table under mLock and then closes each camera
// outside the lock.
QzCameraSdk::~QzCameraSdk() {
  std::map<int, std::shared_ptr<Camera>> cameras;
  {
    std::unique_lock<std::mutex> lock(mLock);
    mIdle.wait(lock, [&] {
      for (const auto& entry : mCameras) {
        if (entry.second->users != 0) return false;
      }
      return true;
    });
    // With the table empty, every later Enter finds nothing, so no new call reaches a camera being
    // closed.
    cameras.swap(mCameras);
  }
  for (auto& entry : cameras) Close(*entry.second);
}

QzCameraSdk& QzCameraSdk::Instance() {
  // Built on the first call, with initialisation guarded by the language, and never deleted, so
  // calls made while the process exits still find it.
  static QzCameraSdk* const sdk = new QzCameraSdk(WQCameraMgr::GetCameraMgr());
  return *sdk;
}

// The lookup and the increment of users happen under one lock, so DevUnInit cannot erase and close
// the camera between them; the returned shared_ptr keeps the Camera alive even after it leaves the
// table.
std::shared_ptr<QzCameraSdk::Camera> QzCameraSdk::Enter(int handle) {
  std::lock_guard<std::mutex> lock(mLock);
  const auto it = mCameras.find(handle);
  if (it == mCameras.end()) return nullptr;
  ++it->second->users;
  return it->second;
}

// Notifies every waiter, since DevUnInit waits for one camera's count and the destructor for all
// of them.
void QzCameraSdk::Leave() { mIdle.notify_all(); }

template <typename Result, typename Call>
Result QzCameraSdk::With(int handle, Result missing, Call&& call) {
  const std::shared_ptr<Camera> camera = Enter(handle);
  if (camera == nullptr) return missing;
  // The count is dropped in a destructor so that it falls back even when call leaves by an
  // exception; the notification follows once mLock is released.
  struct Held {
    QzCameraSdk* sdk;
    Camera* camera;
    ~Held() {
      {
        std::lock_guard<std::mutex> lock(sdk->mLock);
        --camera->users;
      }
      sdk->Leave();
    }
  } held{this, camera.get()};
  return call(*camera);
}

// Caller holds mLock. Takes the next number, stepping from INT_MAX back to 1, and skips any handle
// still open: with mNextHandle at INT_MAX and handles INT_MAX and 1 open, it returns 2.
int QzCameraSdk::NextHandleLocked() {
  for (;;) {
    const int handle = mNextHandle;
    mNextHandle = handle == INT_MAX ? 1 : handle + 1;
    if (mCameras.find(handle) == mCameras.end()) return handle;
  }
}

// ---- devices and opening ----

int QzCameraSdk::EnumerateDevice(int* count) {
  int n = 0;
  // The count is written even when the manager fails, as whatever it left in n, which starts at 0.
  const int status = mManager->CameraEnumerateDevice(&n);
  if (count != nullptr) *count = n;
  return status;
}

int QzCameraSdk::GetDeviceInfo(int index, DeviceInfo* info) {
  if (info == nullptr || index < 0) return CAMERA_STATUS_BAD_ARGUMENT;
  return mManager->CameraGetDeviceInfo(index, info);
}

// Caller holds mOpenLock. The opened object has to be a CameraControl as well; the handle is made
// and stored only once the camera is fully set up, and mLock is taken just for the insertion.
int QzCameraSdk::OpenIndex(int* handle, int index) {
  CameraObject* object = nullptr;
  const int status = mManager->CameraDevInit(&object, index);
  auto* control = dynamic_cast<CameraControl*>(object);
  if (status != CAMERA_STATUS_SUCCESS || control == nullptr) {
    // A camera kept without its stored parameters is of no use to a program
    // that was told the open failed; it would stay open for good.
    if (object != nullptr) mManager->CameraDevUnInit(object);
    // A manager that reports success with an object that is not a CameraControl still yields a
    // failure status, never success.
    return status != CAMERA_STATUS_SUCCESS ? status : CAMERA_STATUS_FAILED;
  }
  // The programs convert each frame on their grab thread: the colour conversion of
  // a large frame is split into bands on the ISP's helper threads, so the frame
  // rate of a large sensor is not held to what one core converts.
  control->Isp().SetConversionThreads(ConversionThreads());
  auto camera = std::make_shared<Camera>();
  camera->object = object;
  camera->control = control;
  std::lock_guard<std::mutex> lock(mLock);
  *handle = NextHandleLocked();
  mCameras.emplace(*handle, std::move(camera));
  return CAMERA_STATUS_SUCCESS;
}

// The handle is set to -1 before any other check, so every failed open leaves it at -1.
int QzCameraSdk::DevInit(int* handle, int index) {
  if (handle == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  *handle = kNoCameraHandle;
  if (index < 0) return CAMERA_STATUS_BAD_ARGUMENT;
  // Opens are serialised, so the already-open check and the open by serial number below cannot
  // interleave with another open.
  std::lock_guard<std::mutex> open(mOpenLock);
  return OpenIndex(handle, index);
}

int QzCameraSdk::DevInitBySn(int* handle, const char* serialNumber) {
  if (handle == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  *handle = kNoCameraHandle;
  if (serialNumber == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  const std::string wanted = SerialText(serialNumber);
  // A serial number that is empty after cutting matches nothing and is refused before enumerating.
  if (wanted.empty()) return CAMERA_STATUS_BAD_ARGUMENT;
  std::lock_guard<std::mutex> open(mOpenLock);
  // A camera open here is no longer listed by a new enumeration (its device is
  // held): it is found among the open cameras instead.
  if (OpenHere(wanted)) return CAMERA_STATUS_ALREADY_OPEN;
  int count = 0;
  // Enumerating refreshes the device records read below; if it fails, no index is tried.
  if (mManager->CameraEnumerateDevice(&count) != CAMERA_STATUS_SUCCESS) return CAMERA_STATUS_NO_CAMERA;
  for (int i = 0; i < count; ++i) {
    DeviceInfo info{};
    if (mManager->CameraGetDeviceInfo(i, &info) != CAMERA_STATUS_SUCCESS) continue;
    // The first record whose serial number matches is opened; a record that cannot be read is
    // skipped.
    if (SerialText(info.mSerialNumber) == wanted) return OpenIndex(handle, i);
  }
  return CAMERA_STATUS_NO_CAMERA;
}

// Takes the lent frames and the writer out under their own locks, then releases the frames, closes
// the writer and uninitialises the object outside them. Frames go back to the control before
// DevUnInit, since the control is that object.
void QzCameraSdk::Close(Camera& camera) {
  std::vector<std::shared_ptr<CFrameBuffer>> lent;
  std::unique_ptr<qz::avi::AviWriter> record;
  {
    std::lock_guard<std::mutex> lock(camera.lock);
    lent.swap(camera.lent);
  }
  {
    std::lock_guard<std::mutex> lock(camera.recordLock);
    record = std::move(camera.record);
  }
  for (const auto& frame : lent) camera.control->CameraReleaseRawFrame(frame.get());
  lent.clear();
  if (record) record->Close();
  mManager->CameraDevUnInit(camera.object);
}

// An unknown handle, including one closed already, gives a bad-argument status until that number
// is handed out again.
int QzCameraSdk::DevUnInit(int handle) {
  std::shared_ptr<Camera> camera;
  {
    std::unique_lock<std::mutex> lock(mLock);
    const auto it = mCameras.find(handle);
    if (it == mCameras.end()) return CAMERA_STATUS_BAD_ARGUMENT;
    camera = it->second;
    mCameras.erase(it);  // no new call reaches it from here on
    // Erasing first and waiting second means calls already inside finish on the camera while no
    // new call can reach it.
    mIdle.wait(lock, [&] { return camera->users == 0; });
  }
  Close(*camera);
  return CAMERA_STATUS_SUCCESS;
}

// ---- frames ----

int QzCameraSdk::GetRawFrame(int handle, void** frame, int waitMs) {
  if (frame == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  *frame = nullptr;
  return With(handle, static_cast<int>(CAMERA_STATUS_BAD_ARGUMENT), [&](Camera& camera) {
    std::shared_ptr<CFrameBuffer> buffer;
    // A negative wait becomes 0.
    const int status = camera.control->CameraGetRawFrame(&buffer, waitMs < 0 ? 0 : waitMs);
    // A success with no buffer is reported as a failure, so the program never receives a null
    // frame together with status 0.
    if (status != CAMERA_STATUS_SUCCESS || buffer == nullptr) return status != 0 ? status : CAMERA_STATUS_FAILED;
    std::lock_guard<std::mutex> lock(camera.lock);
    *frame = buffer.get();
    camera.lent.push_back(std::move(buffer));
    ++camera.handedOut;
    return static_cast<int>(CAMERA_STATUS_SUCCESS);
  });
}

uint8_t* QzCameraSdk::GetFrameData(int handle, void* frame, FrameHead* head) {
  if (frame == nullptr || head == nullptr) return nullptr;
  return With(handle, static_cast<uint8_t*>(nullptr), [&](Camera& camera) -> uint8_t* {
    {
      std::lock_guard<std::mutex> lock(camera.lock);
      bool lent = false;
      // Only a frame still lent to this camera is read; any other address, including one given
      // back already, yields null.
      for (const auto& buffer : camera.lent) lent = lent || buffer.get() == frame;
      if (!lent) return nullptr;
    }
    return camera.control->CameraGetFrameData(static_cast<CFrameBuffer*>(frame), head);
  });
}

// The frame is removed from lent before the control releases it, so giving it back a second time
// finds nothing and returns a bad-argument status, unless the same buffer has been lent again in
// the meantime.
int QzCameraSdk::ReleaseRawFrame(int handle, void* frame) {
  if (frame == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  return With(handle, static_cast<int>(CAMERA_STATUS_BAD_ARGUMENT), [&](Camera& camera) {
    std::shared_ptr<CFrameBuffer> buffer;
    {
      std::lock_guard<std::mutex> lock(camera.lock);
      for (auto it = camera.lent.begin(); it != camera.lent.end(); ++it) {
        if (it->get() == frame) {
          buffer = std::move(*it);
          camera.lent.erase(it);
          break;
        }
      }
    }
    if (buffer == nullptr) return static_cast<int>(CAMERA_STATUS_BAD_ARGUMENT);  // never lent, or given back already
    return camera.control->CameraReleaseRawFrame(buffer.get());
  });
}

int QzCameraSdk::ProcessFrame(int handle, FrameHead* head, uint8_t* pixels, uint8_t* out) {
  if (head == nullptr || pixels == nullptr || out == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  if (head->mWidth <= 0 || head->mHeight <= 0) return CAMERA_STATUS_BAD_ARGUMENT;
  // The programs size the output for four bytes per pixel of the frame.
  const uint64_t capacity = static_cast<uint64_t>(head->mWidth) * static_cast<uint64_t>(head->mHeight) * 4;
  // Where size_t is 32 bits, a product above its range is refused rather than cut.
  if (capacity > SIZE_MAX) return CAMERA_STATUS_BAD_ARGUMENT;
  return With(handle, static_cast<int>(CAMERA_STATUS_BAD_ARGUMENT), [&](Camera& camera) {
    return camera.control->CameraProcessFrame(head, pixels, out, static_cast<size_t>(capacity));
  });
}

int QzCameraSdk::DrawOverlay(int handle, uint8_t* image, FrameHead* head) {
  if (image == nullptr || head == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  return With(handle, static_cast<int>(CAMERA_STATUS_BAD_ARGUMENT),
              [&](Camera& camera) { return camera.control->CameraDrawOverlay(image, head); });
}

int QzCameraSdk::GetFrameStatistic(int handle, CameraFrameStatistic* statistic) {
  if (statistic == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  return With(handle, static_cast<int>(CAMERA_STATUS_BAD_ARGUMENT), [&](Camera& camera) {
    CameraFrameStatistic counts{};
    {
      std::lock_guard<std::mutex> lock(camera.lock);
      counts.mHandedOut = camera.handedOut;
    }
    // mHandedOut is this layer's count, while captured and lost come from the camera's frame pool,
    // so the three are read at different moments.
    CameraSettingsAccess::FramePoolCounts(*camera.control, &counts.mCaptured, &counts.mLost);
    *statistic = counts;
    return static_cast<int>(CAMERA_STATUS_SUCCESS);
  });
}

// ---- streaming and settings ----

int QzCameraSdk::Pause(int handle) {
  return With(handle, static_cast<int>(CAMERA_STATUS_BAD_ARGUMENT),
              [](Camera& camera) { return camera.control->CameraPause(); });
}

int QzCameraSdk::Play(int handle) {
  return With(handle, static_cast<int>(CAMERA_STATUS_BAD_ARGUMENT),
              [](Camera& camera) { return camera.control->CameraPlay(); });
}

int QzCameraSdk::SetAeState(int handle, int on) {
  return With(handle, static_cast<int>(CAMERA_STATUS_BAD_ARGUMENT),
              [&](Camera& camera) { return camera.control->CameraSetAeState(on != 0 ? 1 : 0); });
}

namespace {

// One value of the current image settings, read under the camera's state lock.
template <typename Field>
int ReadSetting(CameraControl& control, int* out, Field&& field) {
  if (out == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  // Reads a snapshot of the settings; if the camera has not initialised them, the status is
  // NOT_INITIALIZED and *out is left as it was.
  const CameraSettingsSnapshot settings = CameraSettingsAccess::Settings(control);
  if (!settings.mInitialised) return CAMERA_STATUS_NOT_INITIALIZED;
  *out = field(settings.mParameters);
  return CAMERA_STATUS_SUCCESS;
}

}  // namespace

int QzCameraSdk::GetAeState(int handle, int* on) {
  return With(handle, static_cast<int>(CAMERA_STATUS_BAD_ARGUMENT), [&](Camera& camera) {
    return ReadSetting(*camera.control, on, [](const CameraParameterBlock& p) { return p.mImage.mAeOn; });
  });
}

int QzCameraSdk::GetFrameSpeed(int handle, int* speed) {
  return With(handle, static_cast<int>(CAMERA_STATUS_BAD_ARGUMENT), [&](Camera& camera) {
    return ReadSetting(*camera.control, speed, [](const CameraParameterBlock& p) { return p.mImage.mFrameSpeed; });
  });
}

int QzCameraSdk::GetTriggerMode(int handle, int* mode) {
  return With(handle, static_cast<int>(CAMERA_STATUS_BAD_ARGUMENT), [&](Camera& camera) {
    return ReadSetting(*camera.control, mode, [](const CameraParameterBlock& p) { return p.mImage.mTriggerMode; });
  });
}

int QzCameraSdk::GetPacketSize(int handle, int* bytes) {
  // A null pointer is refused before the handle is looked up, so it gives a bad-argument status
  // for an open or a closed camera alike.
  if (bytes == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  return With(handle, static_cast<int>(CAMERA_STATUS_BAD_ARGUMENT), [&](Camera& camera) {
    const CameraSettingsSnapshot settings = CameraSettingsAccess::Settings(*camera.control);
    if (!settings.mInitialised) return static_cast<int>(CAMERA_STATUS_NOT_INITIALIZED);
    // Only a GigE camera streams in packets.
    if (settings.mDevice.mCameraType != DEVICE_TYPE_GIGE) {
      // Any camera type other than GigE reports UNSUPPORTED and leaves *bytes as it was.
      return static_cast<int>(CAMERA_STATUS_UNSUPPORTED);
    }
    *bytes = static_cast<int>(settings.mParameters.mPacketSize);
    return static_cast<int>(CAMERA_STATUS_SUCCESS);
  });
}

namespace {

// The size of the images the camera hands out: the frame geometry of the sensor,
// or the software resize of the resolution where the frame path applies it
// (8-bit frames, even sizes of at least 2, within the sensor's limits).
int ImageSize(CameraControl& control, int* width, int* height) {
  const CameraFrameGeometry geometry = CameraSettingsAccess::FrameGeometry(control);
  if (geometry.mStatus != CAMERA_STATUS_SUCCESS) return geometry.mStatus;
  FrameHead head = geometry.mHead;
  const ResolutionEntry& resolution = geometry.mResolution;
  // Clearing the low bit rounds down to an even size: 1023 becomes 1022, and 1 becomes 0, which
  // the size checks below then refuse.
  const int32_t resizeWidth = resolution.mResizeWidth & ~1;
  const int32_t resizeHeight = resolution.mResizeHeight & ~1;
  // The resize applies only when all of these hold; otherwise the sensor's frame size from the
  // geometry is reported unchanged.
  if (resolution.mResizeWidth > 0 && resolution.mResizeHeight > 0 && geometry.mResizeFits &&
      MediaTypeBitsPerPixel(head.mMediaType) == 8 &&
      resizeWidth >= 2 && resizeHeight >= 2 && head.mWidth >= 2 && head.mHeight >= 2) {
    head.mWidth = resizeWidth;
    head.mHeight = resizeHeight;
  }
  // A geometry of zero or negative size is a failure, and the outputs are left as they were.
  if (head.mWidth <= 0 || head.mHeight <= 0) return CAMERA_STATUS_FAILED;
  *width = head.mWidth;
  *height = head.mHeight;
  return CAMERA_STATUS_SUCCESS;
}

}  // namespace

int QzCameraSdk::GetImageSize(int handle, int* width, int* height) {
  if (width == nullptr || height == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  return With(handle, static_cast<int>(CAMERA_STATUS_BAD_ARGUMENT),
              [&](Camera& camera) { return ImageSize(*camera.control, width, height); });
}

int QzCameraSdk::SetIspOutFormat(int handle, uint32_t mediaType) {
  return With(handle, static_cast<int>(CAMERA_STATUS_BAD_ARGUMENT),
              [&](Camera& camera) { return camera.control->CameraSetIspOutFormat(mediaType); });
}

int QzCameraSdk::OneShotWb(int handle) {
  return With(handle, static_cast<int>(CAMERA_STATUS_BAD_ARGUMENT),
              [](Camera& camera) { return camera.control->CameraOneShotWb(); });
}

int QzCameraSdk::SoftTrigger(int handle) {
  return With(handle, static_cast<int>(CAMERA_STATUS_BAD_ARGUMENT),
              [](Camera& camera) { return camera.control->CameraSoftTrigger(); });
}

int QzCameraSdk::SaveImage(int handle, const char* path, uint8_t* image, FrameHead* head, int fileType, int quality) {
  if (path == nullptr || image == nullptr || head == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  return With(handle, static_cast<int>(CAMERA_STATUS_BAD_ARGUMENT), [&](Camera& camera) {
    // path has no extension, and fileType and quality go to the control unchanged.
    return camera.control->CameraSaveImage(path, image, head, fileType, quality);
  });
}

int QzCameraSdk::GetParameter(int handle, int id, int* value) {
  if (value == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  return With(handle, static_cast<int>(CAMERA_STATUS_BAD_ARGUMENT), [&](Camera& camera) {
    // The value is passed in as well as out, so a parameter that reads its input sees the caller's
    // value; *value is written back even when the status is a failure.
    int32_t v = *value;
    const int status = camera.control->CameraGetParameter(id, &v);
    *value = v;
    return status;
  });
}

int QzCameraSdk::SetParameter(int handle, int id, int value) {
  return With(handle, static_cast<int>(CAMERA_STATUS_BAD_ARGUMENT),
              [&](Camera& camera) { return camera.control->CameraSetParameter(id, value); });
}

// ---- texts and records ----

int QzCameraSdk::GetFriendlyName(int handle, char* text) {
  if (text == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  return With(handle, static_cast<int>(CAMERA_STATUS_BAD_ARGUMENT), [&](Camera& camera) {
    std::string name;
    {
      const CameraSettingsSnapshot settings = CameraSettingsAccess::Settings(*camera.control);
      // The snapshot is copied into name before the buffer is written.
      name = qz::app::DeviceFieldText(settings.mDevice.mFriendlyName, kFriendlyNameBytes);
    }
    // The caller's buffer receives at most 64 bytes, terminator included, whatever the record's
    // field holds.
    CopyText(name, text, kFriendlyNameTextBytes);
    return static_cast<int>(CAMERA_STATUS_SUCCESS);
  });
}

int QzCameraSdk::GetSdkVersion(char* text) {
  if (text == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  CopyText(QZCAM_SDK_VERSION, text, kSdkVersionTextBytes);
  return CAMERA_STATUS_SUCCESS;
}

int QzCameraSdk::GetCameraInfo(int handle, CameraInfo* info) {
  if (info == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  return With(handle, static_cast<int>(CAMERA_STATUS_BAD_ARGUMENT),
              [&](Camera& camera) { return camera.control->CameraGetCameraInfo(info); });
}

// ---- configuration dialog ----

int QzCameraSdk::SetConfigPages(int handle, int pageMask, int firstPage) {
  return With(handle, static_cast<int>(CAMERA_STATUS_BAD_ARGUMENT), [&](Camera& camera) {
    // Without a dialog provider, UNSUPPORTED comes before the check of firstPage; pageMask is
    // passed on unchecked.
    if (GetConfigDialogProvider() == nullptr) return static_cast<int>(CAMERA_STATUS_UNSUPPORTED);
    if (firstPage < 0) return static_cast<int>(CAMERA_STATUS_BAD_ARGUMENT);
    camera.control->SetConfigPages(pageMask, firstPage);
    return static_cast<int>(CAMERA_STATUS_SUCCESS);
  });
}

int QzCameraSdk::CreateConfigDialog(int handle) {
  // The dialog's window is made when it is first shown; here only whether a
  // dialog can be shown at all.
  return With(handle, static_cast<int>(CAMERA_STATUS_BAD_ARGUMENT), [](Camera&) {
    // The status depends only on whether a dialog provider is installed, so a closed handle gives
    // a bad-argument status while an open one gives success or UNSUPPORTED.
    return static_cast<int>(GetConfigDialogProvider() != nullptr ? CAMERA_STATUS_SUCCESS : CAMERA_STATUS_UNSUPPORTED);
  });
}

int QzCameraSdk::ShowConfigDialog(int handle, int show) {
  return With(handle, static_cast<int>(CAMERA_STATUS_BAD_ARGUMENT),
              [&](Camera& camera) { return camera.control->CameraShowConfigDialog(show != 0 ? 1 : 0); });
}

// ---- GigE network settings ----

bool QzCameraSdk::OpenHere(const std::string& serialNumber) {
  // Handles are copied under mLock and each is then checked through With, so the settings are read
  // without mLock held; a camera closed in between counts as no match.
  std::vector<int> handles;
  {
    std::lock_guard<std::mutex> lock(mLock);
    for (const auto& entry : mCameras) handles.push_back(entry.first);
  }
  for (int handle : handles) {
    const bool match = With(handle, false, [&](Camera& camera) {
      const CameraSettingsSnapshot settings = CameraSettingsAccess::Settings(*camera.control);
      return SerialText(settings.mDevice.mSerialNumber) == serialNumber;
    });
    if (match) return true;
  }
  return false;
}

bool QzCameraSdk::SerialOpen(const char* serialNumber) {
  const std::string wanted = SerialText(serialNumber);
  if (OpenHere(wanted)) return true;
  // Open in another process (or by another client of the manager here).
  for (int i = 0; i < kMaxDeviceRecords; ++i) {
    DeviceInfo info{};
    if (mManager->CameraGetDeviceInfo(i, &info) != CAMERA_STATUS_SUCCESS) break;
    // A record counts only when its opened flag is set and its serial number, cut to the field
    // size, matches.
    if (info.mOpened != 0 && SerialText(info.mSerialNumber) == wanted) return true;
  }
  return false;
}

int QzCameraSdk::GetGigeNetConfig(const char* serialNumber, GigeNetInfo* info) {
  if (serialNumber == nullptr || info == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  // Reading the network settings does not require the camera to be closed.
  return mManager->CameraGetGigeNetConfig(SerialText(serialNumber).c_str(), info);
}

int QzCameraSdk::SetGigeNetConfig(const char* serialNumber, GigeNetInfo* info) {
  if (serialNumber == nullptr || info == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  // Moving an open camera's address would cut it off from its own program.
  if (SerialOpen(serialNumber)) return CAMERA_STATUS_ALREADY_OPEN;
  // The serial number is cut to the field size here as well, so the manager sees the same text
  // that was checked.
  return mManager->CameraSetGigeNetConfig(SerialText(serialNumber).c_str(), info);
}

// ---- recording ----

int QzCameraSdk::StartRecord(int handle, const char* path, int format, int quality, int fps) {
  (void)format;
  (void)quality;
  // format and quality are not used; a non-positive rate or an empty path is refused before the
  // handle is looked up.
  if (fps <= 0 || path == nullptr || path[0] == '\0') return CAMERA_STATUS_BAD_ARGUMENT;
  return With(handle, static_cast<int>(CAMERA_STATUS_BAD_ARGUMENT), [&](Camera& camera) {
    int width = 0;
    int height = 0;
    // The frame size is the one GetImageSize reports, so frames a program sizes by that call pass
    // the check in RecordFrame.
    const int status = ImageSize(*camera.control, &width, &height);
    if (status != CAMERA_STATUS_SUCCESS) return status;
    std::lock_guard<std::mutex> lock(camera.recordLock);
    // A recording already running on this camera is closed before the new one opens, so a failed
    // open below leaves no recording.
    if (camera.record) camera.record->Close();
    camera.record.reset();
    auto writer = std::make_unique<qz::avi::AviWriter>();
    // The rate asked for is the capture rate measured before recording; frames
    // the caller cannot write in time are missing, so the file's own rate is
    // settled at close from the frames written and the time that passed.
    writer->SetRateFromElapsedTime(true);
    // The file limit is read when the file opens; a writer that cannot open gives
    // FILE_CREATE_FAILED and record stays empty.
    if (writer->Open(path, width, height, fps, mRecordLimit.load()) != 0) {
      return static_cast<int>(CAMERA_STATUS_FILE_CREATE_FAILED);
    }
    camera.record = std::move(writer);
    camera.recordWidth = width;
    camera.recordHeight = height;
    return static_cast<int>(CAMERA_STATUS_SUCCESS);
  });
}

int QzCameraSdk::RecordFrame(int handle, uint8_t* image, FrameHead* head) {
  if (image == nullptr || head == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  return With(handle, static_cast<int>(CAMERA_STATUS_BAD_ARGUMENT), [&](Camera& camera) {
    std::lock_guard<std::mutex> lock(camera.recordLock);
    if (!camera.record) return static_cast<int>(CAMERA_STATUS_FAILED);
    // Only BGR8 frames of exactly the recorded size are taken; a frame of another type or size
    // gives a bad-argument status and nothing is written.
    if (head->mMediaType != CAMERA_MEDIA_TYPE_BGR8 || head->mWidth != camera.recordWidth ||
        head->mHeight != camera.recordHeight) {
      return static_cast<int>(CAMERA_STATUS_BAD_ARGUMENT);
    }
    const uint64_t bytes = static_cast<uint64_t>(head->mWidth) * static_cast<uint64_t>(head->mHeight) * 3;
    // The frame must hold at least width x height x 3 bytes, e.g. 921,600 for 640 x 480.
    if (head->mDataBytes < 0 || static_cast<uint64_t>(head->mDataBytes) < bytes) {
      return static_cast<int>(CAMERA_STATUS_BAD_ARGUMENT);
    }
    // The writer refuses a frame that would take the file past its limit before
    // writing anything.
    const int status = camera.record->AddFrame(image, static_cast<size_t>(head->mWidth) * 3);
    // Any refusal by the writer, including one at the file limit, comes back as FAILED, leaving
    // the recording open.
    return status == 0 ? static_cast<int>(CAMERA_STATUS_SUCCESS) : static_cast<int>(CAMERA_STATUS_FAILED);
  });
}

int QzCameraSdk::StopRecord(int handle) {
  return With(handle, static_cast<int>(CAMERA_STATUS_BAD_ARGUMENT), [&](Camera& camera) {
    std::unique_ptr<qz::avi::AviWriter> record;
    {
      std::lock_guard<std::mutex> lock(camera.recordLock);
      // The writer is moved out under the lock and closed outside it, so a RecordFrame arriving
      // meanwhile finds no recording and returns FAILED.
      record = std::move(camera.record);
    }
    // Stopping when nothing is recording is a failure, as is a close that fails.
    if (!record) return static_cast<int>(CAMERA_STATUS_FAILED);
    return record->Close() == 0 ? static_cast<int>(CAMERA_STATUS_SUCCESS) : static_cast<int>(CAMERA_STATUS_FAILED);
  });
}

// ---- for tests ----

CameraControl* QzCameraSdk::ControlOf(int handle) {
  // The pointer is returned without counting the camera as in use, so it is valid only while
  // nothing closes that handle.
  std::lock_guard<std::mutex> lock(mLock);
  const auto it = mCameras.find(handle);
  return it == mCameras.end() ? nullptr : it->second->control;
}

size_t QzCameraSdk::LentFrames(int handle) {
  // A handle that is not open reports 0 lent frames.
  return With(handle, static_cast<size_t>(0), [](Camera& camera) {
    std::lock_guard<std::mutex> lock(camera.lock);
    return camera.lent.size();
  });
}

size_t QzCameraSdk::OpenCount() {
  std::lock_guard<std::mutex> lock(mLock);
  return mCameras.size();
}
