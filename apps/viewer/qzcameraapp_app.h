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
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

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

  // The language switch (32813: 0, 32814: 1).
  void SwitchLanguage(int language);
  int Language() const { return language_; }

  qz::ui::DocManager& Docs() { return docs_; }
  qz::ui::DocTemplate* VideoTemplate() const { return template_; }
  CMainFrame* MainFrame() const { return frame_.get(); }

  // The camera search dialog (32771); unset: the command is disabled.
  std::function<void(CMainFrame*)> showCameraSearch;

  static CQZCameraAppApp* Instance();

 private:
  int language_ = 0;
  qz::ui::DocManager docs_;
  qz::ui::DocTemplate* template_ = nullptr;
  std::unique_ptr<CMainFrame> frame_;
};

// The registry stand-in's language value: true and *language (0 or 1) when set.
bool ReadRegistryLanguage(int* language);
// Writes it; false when it could not be written.
bool WriteRegistryLanguage(int language);

}  // namespace qzcameraapp
