/*
 * Binds the camera library's functions by ordinal into a QzCameraApi through its QZCameraGetProc
 * entry. LoadQzCameraApi opens the library, looks up that entry and passes it to BindQzCameraApi.
 * BindQzCameraApi fills a local copy through Binder and writes it to *api only when every ordinal
 * resolved.
 */
#include "apps/shared/qz_camera_api.h"

#include <dlfcn.h>

namespace qz::app {
namespace {

// Remembers the first failure. After it, later calls do nothing, so getProc is not asked again and
// the message names only the first missing ordinal.
class Binder {
 public:
  Binder(QZCameraGetProcFn getProc, std::string* message) : getProc_(getProc), message_(message) {}

  template <typename Fn>
  void operator()(Fn* slot, int ordinal, const char* name) {
    if (!ok_) return;
    void* proc = getProc_(ordinal);
    if (proc == nullptr) {
      ok_ = false;
      if (message_ != nullptr) {
        *message_ = "The camera library has no function " + std::to_string(ordinal) + " (" + name + ")";
      }
      return;
    }
    *slot = reinterpret_cast<Fn>(proc);
  }
  bool Ok() const { return ok_; }

 private:
  QZCameraGetProcFn getProc_;
  std::string* message_;
  bool ok_ = true;
};

}  // namespace

bool BindQzCameraApi(QZCameraGetProcFn getProc, QzCameraApi* api, std::string* message) {
  if (getProc == nullptr || api == nullptr) {
    // A null getProc, as after a failed dlsym, gives this message, and so does a null api.
    if (message != nullptr) *message = "The camera library has no QZCameraGetProc";
    return false;
  }
  // Filled as a local copy, so a failed bind leaves *api as it was.
  QzCameraApi bound;
  Binder bind(getProc, message);
  bind(&bound.CameraEnumerateDevice, kOrdCameraEnumerateDevice, "CameraEnumerateDevice");
  bind(&bound.CameraDevInit, kOrdCameraDevInit, "CameraDevInit");
  bind(&bound.CameraDevInitBySn, kOrdCameraDevInitBySn, "CameraDevInitBySn");
  bind(&bound.CameraDevUnInit, kOrdCameraDevUnInit, "CameraDevUnInit");
  bind(&bound.CameraGetDeviceInfo, kOrdCameraGetDeviceInfo, "CameraGetDeviceInfo");
  bind(&bound.CameraDrawOverlay, kOrdCameraDrawOverlay, "CameraDrawOverlay");
  bind(&bound.CameraGetRawFrame, kOrdCameraGetRawFrame, "CameraGetRawFrame");
  bind(&bound.CameraGetFrameData, kOrdCameraGetFrameData, "CameraGetFrameData");
  bind(&bound.CameraReleaseRawFrame, kOrdCameraReleaseRawFrame, "CameraReleaseRawFrame");
  bind(&bound.CameraProcessFrame, kOrdCameraProcessFrame, "CameraProcessFrame");
  bind(&bound.CameraPause, kOrdCameraPause, "CameraPause");
  bind(&bound.CameraPlay, kOrdCameraPlay, "CameraPlay");
  bind(&bound.CameraSetAeState, kOrdCameraSetAeState, "CameraSetAeState");
  bind(&bound.CameraGetAeState, kOrdCameraGetAeState, "CameraGetAeState");
  bind(&bound.CameraOneShotWb, kOrdCameraOneShotWb, "CameraOneShotWb");
  bind(&bound.CameraGetFrameSpeed, kOrdCameraGetFrameSpeed, "CameraGetFrameSpeed");
  bind(&bound.CameraGetImageSize, kOrdCameraGetImageSize, "CameraGetImageSize");
  bind(&bound.CameraSetIspOutFormat, kOrdCameraSetIspOutFormat, "CameraSetIspOutFormat");
  bind(&bound.CameraGetFrameStatistic, kOrdCameraGetFrameStatistic, "CameraGetFrameStatistic");
  bind(&bound.CameraSaveImage, kOrdCameraSaveImage, "CameraSaveImage");
  bind(&bound.CameraGetTriggerMode, kOrdCameraGetTriggerMode, "CameraGetTriggerMode");
  bind(&bound.CameraSoftTrigger, kOrdCameraSoftTrigger, "CameraSoftTrigger");
  bind(&bound.CameraGetFriendlyName, kOrdCameraGetFriendlyName, "CameraGetFriendlyName");
  bind(&bound.CameraGetSdkVersion, kOrdCameraGetSdkVersion, "CameraGetSdkVersion");
  bind(&bound.CameraGetCameraInfo, kOrdCameraGetCameraInfo, "CameraGetCameraInfo");
  bind(&bound.CameraShowConfigDialog, kOrdCameraShowConfigDialog, "CameraShowConfigDialog");
  bind(&bound.CameraSetConfigPages, kOrdCameraSetConfigPages, "CameraSetConfigPages");
  bind(&bound.CameraCreateConfigDialog, kOrdCameraCreateConfigDialog, "CameraCreateConfigDialog");
  bind(&bound.CameraGetGigeNetConfig, kOrdCameraGetGigeNetConfig, "CameraGetGigeNetConfig");
  bind(&bound.CameraSetGigeNetConfig, kOrdCameraSetGigeNetConfig, "CameraSetGigeNetConfig");
  bind(&bound.CameraGetPacketSize, kOrdCameraGetPacketSize, "CameraGetPacketSize");
  bind(&bound.CameraStartRecord, kOrdCameraStartRecord, "CameraStartRecord");
  bind(&bound.CameraRecordFrame, kOrdCameraRecordFrame, "CameraRecordFrame");
  bind(&bound.CameraStopRecord, kOrdCameraStopRecord, "CameraStopRecord");
  bind(&bound.CameraGetParameter, kOrdCameraGetParameter, "CameraGetParameter");
  bind(&bound.CameraSetParameter, kOrdCameraSetParameter, "CameraSetParameter");
  if (!bind.Ok()) return false;
  *api = bound;
  return true;
}

bool LoadQzCameraApi(QzCameraApi* api, std::string* message, const char* library) {
  // RTLD_NOW resolves the library's symbols at load, so an unresolved one fails here rather than
  // at a later call; RTLD_LOCAL keeps its symbols from resolving libraries loaded later.
  void* module = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    if (message != nullptr) {
      // dlerror's text is used when there is one; otherwise the library name.
      const char* why = dlerror();
      *message = std::string("The camera library cannot be loaded: ") + (why != nullptr ? why : library);
    }
    return false;
  }
  // dlsym gives null when the entry is absent, which BindQzCameraApi reports as a missing
  // QZCameraGetProc.
  auto getProc = reinterpret_cast<QZCameraGetProcFn>(dlsym(module, "QZCameraGetProc"));
  if (!BindQzCameraApi(getProc, api, message)) {
    // The module is closed only on failure; on success its handle is dropped, which keeps the
    // library loaded for the life of the process.
    dlclose(module);
    return false;
  }
  return true;
}

}  // namespace qz::app
