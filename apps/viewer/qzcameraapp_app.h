#pragma once
// CQZCameraAppApp: the viewer's application object: the interface language (the
// registry stand-in's "Software\QZCamera\QZCameraApp" value "Language": nonzero
// English, 0 Simplified Chinese; without it QZCAM_LANGUAGE, else the system
// locale), the document template of "*.dev" camera documents, the main frame,
// the About box, File New / Open, and the language switch that restarts the
// program in the other language.
//
// Usage (main): the camera library bound first (viewer_api.h), a QApplication made;
//   CQZCameraAppApp app;
//   if (!app.InitInstance({"SIM0001.dev"})) return 1;   // opens each camera path
//   int code = qApp->exec();  app.ExitInstance();
//   if (app.RestartRequested()) RestartProgram(app.RestartCommand());   // a language switch
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/command_target.h"
#include "platform/ui/doc_manager.h"

namespace qzcameraapp {

class CMainFrame;

constexpr const char* kLanguageKey = "HKEY_CURRENT_USER\\Software\\QZCamera\\QZCameraApp";
constexpr const char* kLanguageValue = "Language";
constexpr const char* kAppUserModelId = "QZCameraApp.AppID.NoVersion";
constexpr const char* kDocString =
    "\nQZCameraApp\nQZCameraApp\nQZCamera Device(*.dev)\n.dev\nQZCameraApp.Document\nQZCameraApp.Document";

class CQZCameraAppApp : public qz::ui::CommandTarget {
 public:
  CQZCameraAppApp();
  ~CQZCameraAppApp() override;

  // The language flag from the registry, else the setting, else the system locale.
  static int ReadLanguageFlag();
  // Start: language, template, main frame (shown), then each path of files opened
  // as a document. False when one cannot be opened (the program then ends).
  bool InitInstance(const QStringList& files);
  // Closes every document (views first, so their grab threads end before the cameras close).
  int ExitInstance();

  // The language switch (32813: 0, 32814: 1): the choice is stored, the main
  // window closes and the program is to start again, in the same process, with
  // the command line it was started with (so the cameras it had open open again,
  // and a script waiting for it keeps waiting). Refused while a modal dialog is
  // open; the windows left open (a camera's settings) close with the main window.
  void SwitchLanguage(int language);
  // The program's arguments (without the program's name), for the restart.
  void SetCommandLine(const QStringList& arguments) { arguments_ = arguments; }
  bool RestartRequested() const { return restart_; }
  // The program's executable followed by its arguments.
  std::vector<std::string> RestartCommand() const;
  int Language() const { return language_; }

  qz::ui::DocManager& Docs() { return docs_; }
  qz::ui::DocTemplate* VideoTemplate() const { return template_; }
  CMainFrame* MainFrame() const { return frame_.get(); }

  // The camera search dialog (32771); unset: the command is disabled.
  std::function<void(CMainFrame*)> showCameraSearch;

  static CQZCameraAppApp* Instance();

 private:
  int language_ = 0;
  QStringList arguments_;
  bool restart_ = false;
  qz::ui::DocManager docs_;
  qz::ui::DocTemplate* template_ = nullptr;
  std::unique_ptr<CMainFrame> frame_;
};

// The registry stand-in's language value: true and *language (0 or 1) when set.
bool ReadRegistryLanguage(int* language);
// Writes it; false when it could not be written.
bool WriteRegistryLanguage(int language);

// Replaces the running program by command[0] with the arguments that follow and
// the same environment; descriptors other than the standard three are not
// passed on. Returns only when that failed: the program is then started beside,
// as a new process (false when that failed too).
bool RestartProgram(const std::vector<std::string>& command);

}  // namespace qzcameraapp
