#pragma once
// For code that must not see Qt: makes the Qt dialog host the process's host once a
// QApplication exists (a process-long QtDialogHost, made on first use on the GUI
// thread). Implemented in the GUI library (qt_dialog_host.cpp).
namespace qz::dialog {

void InstallQtDialogHostMaker();

}  // namespace qz::dialog
