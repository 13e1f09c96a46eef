/*
 * Opens and closes the camera behind a video document, keeping the library status of the latest
 * open for TakeLastOpenStatus to read and reset.
 */
#include "apps/viewer/video_doc.h"

#include <utility>

#include "apps/shared/pseudo_path.h"
#include "apps/viewer/main_frame.h"
#include "apps/viewer/viewer_api.h"
#include "camera/status_codes.h"

namespace qzcameraapp {
namespace {

int g_lastOpenStatus = CAMERA_STATUS_NO_CAMERA;  // the GUI thread's alone

}  // namespace

int CQZCameraAppVideoDoc::TakeLastOpenStatus() { return std::exchange(g_lastOpenStatus, CAMERA_STATUS_NO_CAMERA); }

CQZCameraAppVideoDoc::CQZCameraAppVideoDoc() = default;

CQZCameraAppVideoDoc::~CQZCameraAppVideoDoc() {
  // Both -1 and 0 count as no camera; after closing, the device tree is refreshed so it shows the
  // camera closed.
  if (handle_ != -1 && handle_ != 0) {
    Api().CameraDevUnInit(handle_);
    handle_ = -1;
    if (CMainFrame* frame = TheMainFrame(); frame != nullptr && frame->refreshDeviceTree) frame->refreshDeviceTree();
  }
}

bool CQZCameraAppVideoDoc::OnOpenDocument(const std::string& path) {
  std::string serial;
  std::string extension;
  if (!qz::app::ParsePseudoPath(path, &serial, &extension)) return false;
  // Stored before the check, so a failed open leaves its code. The handle then goes back to -1 so
  // the destructor closes nothing.
  g_lastOpenStatus = Api().CameraDevInitBySn(&handle_, serial.c_str());
  if (g_lastOpenStatus != 0) {
    handle_ = -1;
    return false;
  }
  return OnNewDocument();
}

}  // namespace qzcameraapp
