#pragma once
// The control's way to the camera stack. The first use creates the camera manager,
// whose threads (completion workers, discovery, and later keep-alive and timers)
// run this module's code until the stack is ended: when the module goes (at its
// unload or the process's exit), or by EndCameraStack.
class WQCameraMgr;

namespace qzocx {

WQCameraMgr* CameraManager();
// True once this module has started the camera stack, until it is ended.
bool CameraStackStarted();
// Closes the cameras still open and stops and joins every thread of the stack.
void EndCameraStack();

}  // namespace qzocx
