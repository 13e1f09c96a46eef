// Built into libQZCameraDLL.so only: the programs' camera settings commands open
// the camera's configuration dialog through this library, and a GigE camera on
// another subnet asks before its address is repaired, and the stack's notices show
// in a message box. All appear on Qt widgets
// once the program runs a Qt application; without one they answer as a headless
// host would. (The static form of the library that tests link leaves the choice
// of provider to each test.)
#include "ocx/dialogs/camera_config_dialog_provider.h"
#include "ocx/dialogs/gige_ip_config_dlg.h"
#include "platform/debugout/qt/notice_box.h"
#include "platform/dialog/qt/qt_dialog_host_maker.h"

namespace {

struct InstallDialogsAtLoad {
  InstallDialogsAtLoad() {
    InstallCameraConfigDialogs();
    InstallAddressRepairPrompt();
    qz::dialog::InstallQtDialogHostMaker();
    // What the stack refused or cleared shows in the program's window too.
    qz::notice::InstallNoticeBox();
  }
};

const InstallDialogsAtLoad kInstallDialogsAtLoad;

}  // namespace
