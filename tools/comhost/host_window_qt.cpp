/*
 * Runs the calls inside a Qt window. It builds a top-level window filled edge to edge by a display
 * widget, hands that widget's target to the control, then starts the steps from a zero-delay timer
 * inside the application's event loop. This keeps the window painting during calls and waits. Once
 * the loop ends, it optionally grabs the window into a PNG and releases the control while the
 * window still exists.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "host_window.h"
#include "platform/com/control_interfaces.h"
#include "platform/com/guids.h"
#include "platform/ddraw/qt/display_widget.h"

namespace comhost {

namespace {

// Waits without blocking the window: presents keep being painted.
void WaitPainting(int64_t ms) {
  // A nested event loop keeps handling paint events until the single-shot timer quits it after
  // `ms` milliseconds.
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(ms), &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

RunResult RunInWindow(qz::com::ComPtr<qz::com::IDispatch>& object, const qz::com::TypeInfo& type,
                 const std::vector<Step>& steps, const char* title, int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QString::fromUtf8(title));
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* display = new qz::ddraw::DisplayWidget(&window);
  layout->addWidget(display);
  window.resize(800, 600);
  window.show();
  // Lets the window appear before the control is given a target to draw in.
  QApplication::processEvents();

  qz::com::ComPtr<qz::com::IControlWindow> controlWindow;
  if (qz::com::Failed(object->QueryInterface(qz::com::IID_IControlWindow, controlWindow.Out()))) {
    std::fprintf(stderr, "comhost: the control takes no window\n");
    return RunResult::kRefused;
  }
  controlWindow->SetWindow(display->DisplayTarget());
  controlWindow.Reset();

  RunResult ok = RunResult::kDone;
  // The steps start only once app.exec() is running. Without QZCAM_COMHOST_LINGER_MS nothing quits
  // the loop, so it ends when the window is closed; with it, e.g. 2000, the loop quits 2 s after
  // the last call.
  QTimer::singleShot(0, [&] {
    ok = RunSteps(object.Get(), type, steps, std::cout, std::cerr, &WaitPainting);
    if (const char* linger = std::getenv("QZCAM_COMHOST_LINGER_MS"); linger != nullptr) {
      QTimer::singleShot(std::atoi(linger), &app, &QApplication::quit);
    }
  });
  app.exec();
  if (const char* shot = std::getenv("QZCAM_COMHOST_SCREENSHOT"); shot != nullptr && shot[0] != '\0') {
    if (!window.grab().save(QString::fromUtf8(shot), "PNG")) std::fprintf(stderr, "comhost: %s not written\n", shot);
  }
  object.Reset();  // the control closes its camera before the window goes
  return ok;
}

}  // namespace comhost
