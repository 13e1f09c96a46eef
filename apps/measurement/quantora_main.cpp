// quantora: the measurement program.
#include <QApplication>

#include "apps/measurement/shell/app_services.h"
#include "apps/measurement/video/camera_windows.h"
#include "apps/measurement/shell/main_frame.h"
#include "apps/measurement/shell/quantora_app.h"
#include "apps/measurement/results/result_slots.h"
#include "apps/shared/shared_resources.h"
#include "apps/shared/shared_strings.h"
#include "apps/measurement/shell/view_slots.h"
#include "apps/shared/windows_manager_dialog.h"
#include "platform/debugout/qt/notice_box.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  qz::notice::InstallNoticeBox();
  quantora::InstallResultSlots();
  qz::app::RegisterMeasurementSharedStrings();
  quantora::Slots().windowsManagerDialog = [](QWidget* parent) {
    auto* frame = dynamic_cast<quantora::CMainFrame*>(parent);
    if (frame == nullptr) return;
    qz::app::CWindowsManagerDialog dialog(qz::app::kMeasurementResources, frame->MdiArea(), frame);
    quantora::Services().runDialog(dialog);
  };
  quantora::CQuantoraApp app;
  // Cameras and video devices: documents, views, the device pane and the Open
  // camera dialog, through the camera library beside the program.
  quantora::QuantoraUiHost host([&app](const std::string& path) { return app.OpenDocumentFile(path) != nullptr; },
                                [&app] { return app.MainFrame() != nullptr ? app.MainFrame()->MdiArea() : nullptr; });
  quantora::InstallCameraWindows(quantora::LoadProgramCameraApi(), &host);
  if (!app.InitInstance(argc, argv)) return 1;
  int result = QApplication::exec();
  app.ExitInstance();
  return result;
}
