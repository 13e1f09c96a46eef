#include "ocx/qzcam_ocx_app.h"

#include "platform/com/registration.h"

bool CQZCamOCXApp::InitInstance() {
  // Any function of this module names its binary.
  modulePath_ = qz::com::ModulePathOf(reinterpret_cast<const void*>(&TheApp));
  return !modulePath_.empty();
}

int CQZCamOCXApp::ExitInstance() { return 0; }
