/*
 * Opens camera documents in two ways. One opens a camera through the camera library set with
 * SetCameraApi and keeps the opened handle and its record. The other binds a capture device from
 * its path and keeps the device and its name. Each destructor first runs its before-close callback
 * when one is set, and then lets go of its device.
 */
#include "apps/measurement/quantora_video_doc.h"

#include <atomic>

#include "apps/measurement/video_document_open.h"

namespace quantora {

namespace {
// Atomic, so the library can be set and read from different threads without a data race.
std::atomic<const qz::app::QzCameraApi*> g_api{nullptr};
}  // namespace

const qz::app::QzCameraApi* CameraApi() { return g_api.load(); }
void SetCameraApi(const qz::app::QzCameraApi* api) { g_api = api; }

CQuantoraVideoDoc::~CQuantoraVideoDoc() {
  if (mBeforeClose && *mBeforeClose) (*mBeforeClose)();
  if (const qz::app::QzCameraApi* api = CameraApi()) CloseSdkCamera(*api, mHandle);
}

bool CQuantoraVideoDoc::OnOpenDocument(const std::string& path) {
  const qz::app::QzCameraApi* api = CameraApi();
  if (api == nullptr) return false;
  if (OpenSdkCameraByPath(*api, path, &mHandle, &mRecord) != 0) {
    mHandle = -1;
    return false;
  }
  // The base document open runs only after the camera has opened.
  return CQuantoraDoc::OnOpenDocument(path);
}

CQuantoraDSVideoDoc::~CQuantoraDSVideoDoc() {
  // The view lets go of the device (its stream stopped) before the device goes.
  if (mBeforeClose && *mBeforeClose) (*mBeforeClose)();
  mFilter.reset();
}

bool CQuantoraDSVideoDoc::OnOpenDocument(const std::string& path) {
  std::string name;
  std::unique_ptr<qz::capture::CaptureDevice> filter = BindCaptureDeviceByPath(path, &name);
  if (!filter) return false;
  mFilter = std::move(filter);
  mFriendlyName = name;
  // The device and its name are kept only after binding succeeded, so a failed open leaves both as
  // they were.
  return CQuantoraDoc::OnOpenDocument(path);
}

}  // namespace quantora
