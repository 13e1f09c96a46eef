// quantora: the measurement program.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "apps/measurement/shell/app_services.h"
#include "apps/measurement/video/camera_windows.h"
#include "apps/measurement/shell/main_frame.h"
#include "apps/measurement/shell/quantora_app.h"
#include "apps/measurement/results/result_slots.h"
#include "apps/shared/shared_resources.h"
#include "apps/shared/shared_strings.h"
#include "apps/measurement/shell/view_slots.h"
#include "apps/shared/window_system.h"
#include "apps/shared/windows_manager_dialog.h"
#include "platform/debugout/qt/notice_box.h"

namespace {

// The usage text given to AnswerBeforeTheWindowSystem, which may answer before any QApplication
// exists.
constexpr const char* kUsage =
    "usage: quantora [FILE]\n"
    "  FILE  a picture (.bmp, .jpg, .png) or a measuring project (.mea) to open,\n"
    "        or a camera's <serial>.dev / a video device's <name>.dsv\n"
    "The interface language is the Language setting (Language in the program);\n"
    "cameras are those of the camera library beside the program (QZCAM_SIM for\n"
    "simulated ones).\n";

}  // namespace

int main(int argc, char** argv) {
  // Before any window system is needed: the usage, and a clear word when there is none.
  if (const int answered = qz::app::AnswerBeforeTheWindowSystem(argc, argv, "quantora", kUsage); answered >= 0) {
    return answered;
  }
  QApplication application(argc, argv);
  qz::notice::InstallNoticeBox();
  quantora::InstallResultSlots();
  qz::app::RegisterMeasurementSharedStrings();
  // The windows manager command opens its dialog only when the parent is the main frame, working
  // over that frame's MDI area; any other parent does nothing.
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
  // The camera windows are installed before InitInstance, which is then given the command line.
  quantora::InstallCameraWindows(quantora::LoadProgramCameraApi(), &host);
  // A failed start returns 1 without entering the event loop.
  if (!app.InitInstance(argc, argv)) return 1;
  int result = QApplication::exec();
  // ExitInstance runs after the event loop has ended, while the QApplication still exists until
  // main returns.
  app.ExitInstance();
  return result;
}
