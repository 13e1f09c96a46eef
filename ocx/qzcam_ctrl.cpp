#include "ocx/qzcam_ctrl.h"

#include <limits.h>

#include <limits>
#include <new>

#include "camera/device_records.h"
#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "camera/wq_camera_mgr.h"
#include "control/camera_control.h"
#include "control/camera_settings_access.h"
#include "control/snapshot_pixels.h"
#include "ocx/about_dialog.h"
#include "ocx/camera_stack.h"
#include "platform/com/bstr_text.h"
#include "platform/com/guids.h"

namespace qzocx {

int ImageDepth(uint32_t mediaType) {
  const uint32_t bits = MediaTypeBitsPerPixel(mediaType);
  if (bits == 0x18) return 24;
  if (bits == 0x20) return 32;
  if (mediaType == CAMERA_MEDIA_TYPE_MONO8) return 8;
  return 0;
}

uint32_t MediaTypeForDepth(uint32_t mediaType, int32_t bpp) {
  if (bpp == 8) return CAMERA_MEDIA_TYPE_MONO8;
  // Grey has no colour order to keep: widened, it takes the display's blue-first order.
  if (mediaType == CAMERA_MEDIA_TYPE_MONO8) return bpp == 24 ? CAMERA_MEDIA_TYPE_BGR8 : CAMERA_MEDIA_TYPE_BGRA8;
  const uint32_t bits = bpp == 24 ? 0x18u : 0x20u;
  return (mediaType & ~0x00FF0000u) | (bits << 16);
}

bool ImageBytes(int32_t width, int32_t height, uint32_t bytesPerPixel, uint64_t* out) {
  if (width <= 0 || height <= 0 || bytesPerPixel == 0) return false;
  // Each factor is below 2^31 and the bytes per pixel at most 4: the product fits
  // in 64 bits; it must also fit the memory the host and the camera address.
  const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * bytesPerPixel;
  if (bytes > std::numeric_limits<size_t>::max()) return false;
  *out = bytes;
  return true;
}

bool SnapshotPathFits(const std::string& path) {
  constexpr size_t kExtension = 4;  // ".bmp", ".jpg"
  if (path.empty() || path.size() + kExtension + 1 > PATH_MAX) return false;
  const size_t slash = path.rfind('/');
  const size_t last = slash == std::string::npos ? path.size() : path.size() - slash - 1;
  if (last + kExtension > NAME_MAX) return false;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end - start > NAME_MAX) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace qzocx

using namespace qz::com;
using qzocx::CameraManager;

HRESULT CQZCamCtrl::Create(IUnknown** out) {
  if (out == nullptr) return E_POINTER;
  auto* control = new (std::nothrow) CQZCamCtrl();
  *out = control != nullptr ? static_cast<IDispatch*>(control) : nullptr;
  return control != nullptr ? S_OK : E_OUTOFMEMORY;
}

CQZCamCtrl::CQZCamCtrl()
    : ownWindow_(qz::gdi::Rect{0, 0, qzocx::kDefaultWindowWidth, qzocx::kDefaultWindowHeight}) {}

CQZCamCtrl::~CQZCamCtrl() { CloseCamera(); }

HRESULT CQZCamCtrl::QueryInterface(const IID& iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID__DQZCamOCX) {
    *out = static_cast<IDispatch*>(this);
  } else if (iid == IID_IControlWindow) {
    *out = static_cast<IControlWindow*>(this);
  } else if (iid == IID_ISpecifyPropertyPages) {
    *out = static_cast<ISpecifyPropertyPages*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

HRESULT CQZCamCtrl::SetWindow(void* window) {
  hostWindow_ = static_cast<qz::ddraw::Target*>(window);
  return S_OK;
}

HRESULT CQZCamCtrl::GetWindow(void** window) {
  if (window == nullptr) return E_POINTER;
  *window = Window();
  return S_OK;
}

HRESULT CQZCamCtrl::GetPages(CLSID* pages, uint32_t capacity, uint32_t* count) {
  if (count == nullptr) return E_POINTER;
  *count = 1;
  if (pages != nullptr && capacity >= 1) pages[0] = CLSID_QZCamPropPage;
  return S_OK;
}

void CQZCamCtrl::OnDraw(qz::gdi::Dc* dc, const qz::gdi::Rect& bounds) {
  if (dc != nullptr) dc->FillRect(bounds, 0x00FFFFFF);
}

FrameHead CQZCamCtrl::LastHead() {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastHead_;
}

size_t CQZCamCtrl::CallbackBufferSize() {
  std::lock_guard<std::mutex> lock(mutex_);
  return callbackSize_;
}

// ---- opening and closing ----

bool CQZCamCtrl::OpenByIndex(int32_t index) { return Open(OpenKind::ByIndex, index, nullptr); }
bool CQZCamCtrl::OpenByIndexWithCallback(int32_t index) { return Open(OpenKind::ByIndexWithCallback, index, nullptr); }
bool CQZCamCtrl::OpenByName(const char* name) { return Open(OpenKind::ByName, 0, name); }

bool CQZCamCtrl::Open(OpenKind kind, int32_t index, const char* name) {
  if (opened_) return true;
  // A camera left half-open by an earlier attempt (its stored parameters are
  // missing) holds its device: it is closed before another open is tried.
  if (camera_ != nullptr) CloseCamera();
  WQCameraMgr* manager = CameraManager();
  int count = 0;
  int status = manager->CameraEnumerateDevice(&count);
  deviceCount_ = count;
  if (status != CAMERA_STATUS_SUCCESS || count < 1) return false;
  if (kind != OpenKind::ByName) {
    DeviceInfo info{};
    manager->CameraGetDeviceInfo(index, &info);
  }
  CameraObject* object = nullptr;
  status = kind == OpenKind::ByName ? manager->CameraDevInitByName(&object, name)
                                    : manager->CameraDevInit(&object, index);
  if (object != nullptr) {
    auto* camera = dynamic_cast<CameraControl*>(object);
    if (camera == nullptr) {
      manager->CameraDevUnInit(object);
      return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    camera_ = camera;
  }
  if (status != CAMERA_STATUS_SUCCESS) return false;

  const int r1 = camera_ != nullptr ? camera_->CameraSetDisplayWindow(Window()) : CAMERA_STATUS_BAD_ARGUMENT;
  // Keep-aspect display succeeds only on a camera whose display is ready.
  const int r2 = camera_ != nullptr ? camera_->CameraSetDisplayKeepAspect(true) : CAMERA_STATUS_BAD_ARGUMENT;
  if (kind == OpenKind::ByIndexWithCallback && camera_ != nullptr) {
    camera_->CameraSetFrameCallback(&CQZCamCtrl::FrameCallback, this);
  }
  if (camera_ != nullptr) {
    std::lock_guard<std::mutex> lock(mutex_);
    outputFormat_ = CameraSettingsAccess::Settings(*camera_).mParameters.mImage.mOutputFormat;
  }
  opened_ = true;
  return r1 == CAMERA_STATUS_SUCCESS && r2 == CAMERA_STATUS_SUCCESS;
}

void CQZCamCtrl::CloseCamera() {
  // Closing joins the camera's callback thread, which may be waiting for the
  // control mutex in OnFrame: the mutex is not held here.
  if (camera_ != nullptr) CameraManager()->CameraDevUnInit(camera_);
  std::lock_guard<std::mutex> lock(mutex_);
  camera_ = nullptr;
  paused_ = 1;
  opened_ = false;
  callbackBuffer_.reset();
  callbackSize_ = 0;
  lastPulled_ = nullptr;  // it lived in the camera
}

// ---- the dispatch methods ----

void CQZCamCtrl::AboutBox() { qzocx::ShowAboutDialog(); }

void CQZCamCtrl::CameraPlay() {
  if (!opened_ || paused_ == 0) return;
  camera_->CameraPlay();
  paused_ = 0;
}

bool CQZCamCtrl::CameraInit(int32_t deviceIndex) { return OpenByIndex(deviceIndex); }

void CQZCamCtrl::CameraPause() {
  if (!opened_ || paused_ != 0) return;
  camera_->CameraPause();
  paused_ = 1;
}

void CQZCamCtrl::CameraUnInit() { CloseCamera(); }

int32_t CQZCamCtrl::CameraSetImageFormat(int32_t format) {
  if (camera_ == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  std::lock_guard<std::mutex> lock(mutex_);
  const int status = camera_->CameraSetIspOutFormat(static_cast<uint32_t>(format));
  if (status == CAMERA_STATUS_SUCCESS) {
    // The format the camera stored (the processed grey type is stored as Mono8),
    // so the depth the control derives from it is the one the camera delivers.
    outputFormat_ = CameraSettingsAccess::Settings(*camera_).mParameters.mImage.mOutputFormat;
  }
  return status;
}

void CQZCamCtrl::CameraShowConfigPage() {
  if (camera_ == nullptr) return;
  CameraSettingsAccess::SetConfigDialog(*camera_, 0xFFFFFF, 0, nullptr);
  camera_->CameraShowConfigDialog(1);
}

void CQZCamCtrl::CameraHideConfigPage() {
  if (camera_ != nullptr) camera_->CameraShowConfigDialog(0);
}

bool CQZCamCtrl::CameraInitEx2(const char* friendlyName) { return OpenByName(friendlyName); }

int32_t CQZCamCtrl::CameraSetTriggerMode(int32_t mode) {
  if (camera_ != nullptr) camera_->CameraSetTriggerMode(mode);
  return 0;
}

int32_t CQZCamCtrl::CameraGetTriggerMode() {
  // The camera's own mode, so a host reads back what it set.
  if (camera_ == nullptr) return 0;
  return CameraSettingsAccess::Settings(*camera_).mParameters.mImage.mTriggerMode;
}

int32_t CQZCamCtrl::CameraGetImageSize(int32_t* width, int32_t* height) {
  if (camera_ == nullptr || (width == nullptr && height == nullptr)) return 0;
  FrameHead head{};
  camera_->GetFrameInfo(&head);
  if (width != nullptr) *width = head.mWidth;
  if (height != nullptr) *height = head.mHeight;
  return 0;
}

void CQZCamCtrl::CameraSaveBmp(std::u16string_view fileName) { SaveLastImage(fileName, CAMERA_FILE_BMP); }

void CQZCamCtrl::CameraSaveJpg(std::u16string_view fileName) { SaveLastImage(fileName, CAMERA_FILE_JPG); }

int64_t CQZCamCtrl::CameraGetImage(int32_t* width, int32_t* height, int32_t bpp) {
  std::lock_guard<std::mutex> lock(mutex_);
  const int depth = qzocx::ImageDepth(outputFormat_);
  if (depth == 0) return 0;
  bool haveDepth = true;
  if (bpp != depth) {
    // The control's format follows the camera only when the camera takes the new
    // one; otherwise no image is returned, as its depth would not be the one asked
    // for and the host would read past its end.
    const uint32_t wanted = qzocx::MediaTypeForDepth(outputFormat_, bpp);
    if (camera_ != nullptr && camera_->CameraSetIspOutFormat(wanted) == CAMERA_STATUS_SUCCESS) {
      outputFormat_ = wanted;
    } else {
      haveDepth = false;
    }
  }
  lastPulled_ = (camera_ != nullptr && haveDepth) ? camera_->CameraGetImage(&lastHead_) : nullptr;
  if (width != nullptr) *width = lastHead_.mWidth;
  if (height != nullptr) *height = lastHead_.mHeight;
  return static_cast<int64_t>(reinterpret_cast<uintptr_t>(lastPulled_));
}

int32_t CQZCamCtrl::CameraDisplayImage(int64_t bufferAddr, int32_t imageWidth, int32_t imageHeight, int32_t bpp) {
  (void)imageWidth;  // the size comes from the last head
  (void)imageHeight;
  std::lock_guard<std::mutex> lock(mutex_);
  const int depth = qzocx::ImageDepth(lastHead_.mMediaType);
  if (depth == 0) return 0;
  FrameHead head = lastHead_;
  if (bpp != depth) head.mMediaType = qzocx::MediaTypeForDepth(head.mMediaType, bpp);
  uint64_t bytes = 0;
  if (!qzocx::ImageBytes(head.mWidth, head.mHeight, static_cast<uint32_t>(qzocx::ImageDepth(head.mMediaType) / 8),
                         &bytes) ||
      bytes > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
    return CAMERA_STATUS_BAD_ARGUMENT;
  }
  head.mDataBytes = static_cast<int32_t>(bytes);
  if (camera_ == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  auto* buffer = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(bufferAddr));
  camera_->CameraDrawOverlay(buffer, &head);
  return camera_->CameraDisplayFrame(buffer, &head);
}

int32_t CQZCamCtrl::CameraGetImageFormat() {
  if (camera_ == nullptr) return 0;
  return static_cast<int32_t>(CameraSettingsAccess::Settings(*camera_).mParameters.mImage.mOutputFormat);
}

int32_t CQZCamCtrl::CameraSoftTrigger() {
  if (camera_ != nullptr) camera_->CameraSoftTrigger();
  return 0;
}

bool CQZCamCtrl::CameraInitEx(int32_t deviceIndex) { return OpenByIndexWithCallback(deviceIndex); }

// ---- frames and saving ----

int32_t CQZCamCtrl::FrameCallback(CameraControl* camera, uint8_t* data, FrameHead* head, void* context) {
  (void)camera;
  return static_cast<CQZCamCtrl*>(context)->OnFrame(data, head);
}

int CQZCamCtrl::OnFrame(uint8_t* raw, FrameHead* head) {
  if (head == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  std::lock_guard<std::mutex> lock(mutex_);
  FrameHead copy = *head;
  uint64_t required = 0;
  if (!qzocx::ImageBytes(copy.mWidth, copy.mHeight, 4, &required)) return CAMERA_STATUS_BAD_ARGUMENT;
  if (!callbackBuffer_ || callbackSize_ < required) {
    callbackBuffer_.reset();
    callbackSize_ = 0;
    callbackBuffer_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(required)]);
    if (!callbackBuffer_) return CAMERA_STATUS_FAILED;
    callbackSize_ = static_cast<size_t>(required);
  }
  if (camera_ == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  const int status = camera_->CameraProcessFrame(&copy, raw, callbackBuffer_.get(), callbackSize_);
  // A frame that was not processed is neither kept nor shown: the buffer would
  // hold a stale picture under the raw frame's head.
  if (status != CAMERA_STATUS_SUCCESS) return status;
  lastHead_ = copy;
  return camera_->CameraDisplayFrame(callbackBuffer_.get(), &lastHead_);
}

int CQZCamCtrl::SaveLastImage(std::u16string_view path, int32_t fileType) {
  // The path is taken whole or not at all: never cut to fit, never with
  // characters lost in conversion.
  std::string narrow;
  if (!qz::com::Utf16ToUtf8(path, &narrow) || !qzocx::SnapshotPathFits(narrow)) return CAMERA_STATUS_BAD_ARGUMENT;
  std::lock_guard<std::mutex> lock(mutex_);
  const uint8_t* image = callbackBuffer_ ? callbackBuffer_.get() : lastPulled_;
  if (camera_ == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  return camera_->CameraSaveImage(narrow.c_str(), image, &lastHead_, fileType, 0);
}
