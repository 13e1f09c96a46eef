#include "camera/camera_object_seam.h"

#include <atomic>

namespace {

// Constant-initialised, so a maker installed from any static initialiser is kept.
std::atomic<CameraObjectMaker> gMaker{nullptr};

}  // namespace

CameraObjectMaker SetCameraObjectMaker(CameraObjectMaker maker) { return gMaker.exchange(maker); }

CameraObjectMaker GetCameraObjectMaker() { return gMaker.load(); }
