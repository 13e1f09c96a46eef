/*
 * Opens and closes the two camera documents. The SDK camera document finds its camera through the
 * library set with SetCameraApi. It keeps the open status and the failed path so that
 * OpenFailureText can explain a refusal, and it closes the handle when it is destroyed. The video
 * device document holds the device it bound. Each destructor first runs the before-close callback
 * a view may have set, so the view's capture stops before the device is released.
 */
#include "apps/measurement/video/quantora_video_doc.h"

#include <atomic>

#include "apps/shared/pseudo_path.h"
#include "apps/measurement/shell/quantora_strings.h"
#include "apps/measurement/video/video_document_open.h"

namespace quantora {

namespace {
// Atomic so the pointer set at start can be loaded from any thread without a lock; it stays null
// until SetCameraApi runs.
std::atomic<const qz::app::QzCameraApi*> g_api{nullptr};
constexpr int kNoCameraLibrary = 1;  // never a status of the library (0 or negative)
}  // namespace

const qz::app::QzCameraApi* CameraApi() { return g_api.load(); }
void SetCameraApi(const qz::app::QzCameraApi* api) { g_api = api; }

CQuantoraVideoDoc::~CQuantoraVideoDoc() {
  // Both the shared pointer and the function it holds are checked, because a view destroyed first
  // clears the function; a document that outlives its view then skips the call.
  if (mBeforeClose && *mBeforeClose) (*mBeforeClose)();
  // A failed or skipped open leaves the handle at -1, which CloseSdkCamera ignores, so such a
  // document closes nothing.
  if (const qz::app::QzCameraApi* api = CameraApi()) CloseSdkCamera(*api, mHandle);
}

bool CQuantoraVideoDoc::OnOpenDocument(const std::string& path) {
  // The path is stored before anything can fail so each failure below can be reported; only
  // success clears it.
  mFailedPath = path;
  const qz::app::QzCameraApi* api = CameraApi();
  if (api == nullptr) {
    mOpenStatus = kNoCameraLibrary;
    return false;
  }
  mOpenStatus = OpenSdkCameraByPath(*api, path, &mHandle, &mRecord);
  if (mOpenStatus != 0) {
    // Reset so the view's OnInitialUpdate sees a negative handle and starts nothing.
    mHandle = -1;
    return false;
  }
  // An empty failed path is what makes OpenFailureText return an empty string.
  mFailedPath.clear();
  return CQuantoraDoc::OnOpenDocument(path);
}

std::string CQuantoraVideoDoc::OpenFailureText() const {
  if (mFailedPath.empty()) return std::string();
  if (mOpenStatus == kNoCameraLibrary) return Text(IDS_NO_CAMERA_LIBRARY);
  // serial starts out as the whole path, and ParsePseudoPath is given it to fill with the path's
  // serial part.
  std::string serial = mFailedPath, extension;
  qz::app::ParsePseudoPath(mFailedPath, &serial, &extension);
  if (mOpenStatus == kNoCameraStatus) return FillIn(Text(IDS_NO_SUCH_CAMERA), {serial});
  return FillIn(Text(IDS_CAMERA_OPEN_FAILED), {serial, std::to_string(mOpenStatus)});
}

CQuantoraDSVideoDoc::~CQuantoraDSVideoDoc() {
  // The view lets go of the device (its stream stopped) before the device goes.
  if (mBeforeClose && *mBeforeClose) (*mBeforeClose)();
  // Released here, after the callback has stopped the view's stream, rather than left to member
  // destruction.
  mFilter.reset();
}

bool CQuantoraDSVideoDoc::OnOpenDocument(const std::string& path) {
  std::string name;
  std::unique_ptr<qz::capture::CaptureDevice> filter = BindCaptureDeviceByPath(path, &name);
  if (!filter) {
    mFailedPath = path;
    return false;
  }
  mFailedPath.clear();
  mFilter = std::move(filter);
  mFriendlyName = name;
  return CQuantoraDoc::OnOpenDocument(path);
}

std::string CQuantoraDSVideoDoc::OpenFailureText() const {
  if (mFailedPath.empty()) return std::string();
  std::string name = mFailedPath, extension;
  qz::app::ParsePseudoPath(mFailedPath, &name, &extension);
  return FillIn(Text(IDS_NO_SUCH_VIDEO_DEVICE), {name});
}

}  // namespace quantora
