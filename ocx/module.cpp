// The module QZCamOCX: its static objects, made when the module is loaded, in this
// order: the control's class factory, the application object, the property page's
// class factory, the locks that guard the first creation of the camera stack's two
// singletons; then the application starts. And the module's four exports.
#include "camera/startup_locks.h"
#include "ocx/camera_stack.h"
#include "ocx/qzcam_ctrl_factory.h"
#include "ocx/qzcam_ocx_app.h"
#include "ocx/qzcam_ocx_typelib.h"
#include "ocx/qzcam_prop_page.h"
#include "platform/com/class_factory.h"
#include "platform/com/module_lock.h"
#include "platform/com/registration.h"
#include "platform/registry/registry_hive.h"

#define QZCAM_EXPORT extern "C" __attribute__((visibility("default")))

using namespace qz::com;

namespace {

CQZCamCtrlFactory gCtrlFactory;
CQZCamOCXApp theApp;
CQZCamPropPageFactory gPropPageFactory;

// The start-up locks exist before any camera call can need them.
struct StartupLocks {
  StartupLocks() {
    CameraMgrStartupLock();
    TimerStartupLock();
  }
} gStartupLocks;

// Last of the module's objects: starts the application once the rest exist, and
// ends it when the module goes.
struct ModuleLifetime {
  ModuleLifetime() { theApp.InitInstance(); }
  ~ModuleLifetime() { theApp.ExitInstance(); }
} gModuleLifetime;

}  // namespace

CQZCamOCXApp& TheApp() { return theApp; }

QZCAM_EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  return GetModuleClassObject(clsid, iid, out);
}

// S_OK only when no object or server lock is left and the camera stack is not
// running: its threads run this module's code until it is ended.
QZCAM_EXPORT HRESULT DllCanUnloadNow() {
  return ModuleLock::Count() == 0 && !qzocx::CameraStackStarted() ? S_OK : S_FALSE;
}

QZCAM_EXPORT HRESULT DllRegisterServer() {
  const std::string path = TheApp().ModulePath();
  if (path.empty() || RegisterTypeLib(qzocx::kQZCamOCXLib, path) != qz::registry::ERROR_SUCCESS) {
    return SELFREG_E_TYPELIB;
  }
  if (!UpdateModuleRegistry(true)) return SELFREG_E_CLASS;
  return S_OK;
}

QZCAM_EXPORT HRESULT DllUnregisterServer() {
  if (UnregisterTypeLib(qzocx::kQZCamOCXLib.libid, qzocx::kQZCamOCXLib.majorVersion,
                        qzocx::kQZCamOCXLib.minorVersion) != qz::registry::ERROR_SUCCESS) {
    return SELFREG_E_TYPELIB;
  }
  if (!UpdateModuleRegistry(false)) return SELFREG_E_CLASS;
  return S_OK;
}
