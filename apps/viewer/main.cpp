// qzcameraapp: the camera viewer.
//   qzcameraapp [FILE.dev]...                 the program; each camera path opened
//   qzcameraapp --wait-cameras N [FILE.dev]... opening tried again for N seconds
//   qzcameraapp --run N [--output DIR] ...    takes a snapshot and an N-second recording
//                                             on each camera, prints what each delivered
//                                             and ends (0 when every camera delivered)
//   --screenshot FILE.png                     with --run: a picture of the window at the end
//   --help                                    the usage (also without a display)
#include <QApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "apps/shared/window_system.h"
#include "apps/viewer/main_job.h"
#include "apps/viewer/qzcameraapp_app.h"
#include "apps/viewer/shared_classes_hookup.h"
#include "apps/viewer/viewer_api.h"

namespace {

constexpr const char* kUsage =
    "usage: qzcameraapp [--wait-cameras N] [--run N [--output DIR] [--screenshot FILE]] [FILE.dev]...\n";

int Usage(const char* message) {
  std::fprintf(stderr, "qzcameraapp: %s\n", message);
  std::fputs(kUsage, stderr);
  return 2;
}

bool Number(const char* text, int* out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < 0 || v > 3600) return false;
  *out = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Before any window system is needed: the usage, and a clear word when there is none.
  if (const int answered = qz::app::AnswerBeforeTheWindowSystem(argc, argv, "qzcameraapp", kUsage); answered >= 0) {
    return answered;
  }
  QApplication application(argc, argv);
  qzcameraapp::MainJobOptions options;
  bool job = false;
  const QStringList args = QApplication::arguments();
  for (int i = 1; i < args.size(); ++i) {
    const std::string a = args[i].toStdString();
    if (a == "--wait-cameras" || a == "--run" || a == "--output" || a == "--screenshot") {
      if (i + 1 >= args.size()) return Usage(("missing value after " + a).c_str());
      const std::string value = args[++i].toStdString();
      if (a == "--screenshot") {
        options.screenshot = value;
      } else if (a == "--output") {
        if (value.empty() || value[0] != '/') return Usage("--output needs an absolute folder");
        options.output = value;
      } else if (!Number(value.c_str(), a == "--run" ? &options.runSeconds : &options.waitSeconds)) {
        return Usage(("bad number after " + a).c_str());
      }
      job = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage(("unknown option " + a).c_str());
    } else {
      options.paths << args[i];
    }
  }

  std::string message;
  if (!qzcameraapp::LoadApi(&message)) {
    std::fprintf(stderr, "qzcameraapp: %s\n", message.c_str());
    return 1;
  }
  qzcameraapp::CQZCameraAppApp app;
  app.SetCommandLine(args.mid(1));
  if (!app.InitInstance(job ? QStringList() : options.paths)) return 1;
  qzcameraapp::InstallSharedClasses(app, !job);
  qzcameraapp::MainJob mainJob(&app, options);
  if (job) mainJob.Start();
  const int code = application.exec();
  app.ExitInstance();
  // A language switch: the same program again, cameras and all (the windows and
  // cameras of this run are closed by now).
  if (app.RestartRequested() && !qzcameraapp::RestartProgram(app.RestartCommand())) return 1;
  return code;
}
