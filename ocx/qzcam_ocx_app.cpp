#include "ocx/qzcam_ocx_app.h"

#include "ocx/about_dialog.h"
#include "ocx/camera_stack.h"
#include "ocx/dialogs/camera_config_dialog_provider.h"
#include "ocx/dialogs/gige_ip_config_dlg.h"
#include "platform/com/registration.h"
#include "platform/dialog/qt/qt_dialog_host_maker.h"

bool CQZCamOCXApp::InitInstance() {
  // Any function of this module names its binary.
  modulePath_ = qz::com::ModulePathOf(reinterpret_cast<const void*>(&TheApp));
  // The camera stack shows its configuration dialogs, and the control its About
  // dialog, through this module, on Qt widgets once the host program runs a Qt
  // application.
  InstallCameraConfigDialogs();
  qzocx::InstallAboutDialogPresenter();
  InstallAddressRepairPrompt();
  qz::dialog::InstallQtDialogHostMaker();
  return !modulePath_.empty();
}

int CQZCamOCXApp::ExitInstance() {
  // Usually ended already: the stack ends itself first when the module goes.
  qzocx::EndCameraStack();
  return 0;
}
