#pragma once
// The control's way to the camera stack. The first use creates the camera manager,
// whose threads (completion workers, discovery, and later keep-alive and timers)
// run until the process ends; the module must not be unloaded from then on.
class WQCameraMgr;

namespace qzocx {

WQCameraMgr* CameraManager();
// True once this module has started the camera stack.
bool CameraStackStarted();

}  // namespace qzocx
