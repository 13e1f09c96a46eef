#include "ocx/camera_stack.h"

#include <atomic>

#include "camera/wq_camera_mgr.h"

namespace qzocx {

namespace {
std::atomic<bool> gStarted{false};
}  // namespace

WQCameraMgr* CameraManager() {
  // Marked before the manager exists: DllCanUnloadNow must not answer S_OK while
  // the manager is being made and its threads start.
  gStarted.store(true, std::memory_order_release);
  return WQCameraMgr::GetCameraMgr();
}

bool CameraStackStarted() { return gStarted.load(std::memory_order_acquire); }

void EndCameraStack() {
  if (!CameraStackStarted()) return;
  ShutdownCameraStack();
  gStarted.store(false, std::memory_order_release);
}

}  // namespace qzocx
