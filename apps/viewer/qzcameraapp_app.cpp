/*
 * Runs the viewer program from start to end. The constructor binds the application commands.
 * InitInstance sets the interface language from the registry value, the QZCAM_LANGUAGE setting or
 * the system locale, registers the camera document template, shows the main frame and opens each
 * given path. A language switch stores the new choice, sets restart_ and closes the main window.
 * main then builds the command line with RestartCommand and passes it to RestartProgram, which
 * replaces the process image. gApp holds the instance that Instance() returns.
 */
#include "apps/viewer/qzcameraapp_app.h"

#include <QApplication>
#include <QLocale>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "apps/viewer/about_dlg.h"
#include "apps/viewer/main_frame.h"
#include "apps/viewer/qzcameraapp_doc.h"
#include "apps/viewer/video_doc.h"
#include "apps/viewer/video_view.h"
#include "apps/viewer/viewer_commands.h"
#include "apps/viewer/viewer_strings.h"
#include "platform/registry/registry_store.h"
#include "platform/strings/string_table.h"
#include "platform/ui/printing.h"
#include "platform/ui/program_end.h"
#include "platform/ui/qt_translations.h"
#include "platform/ui/services.h"
#include "platform/ui/ui_text.h"

namespace qzcameraapp {
namespace {
// Set by the constructor and cleared by the destructor only while it still points at that object,
// so Instance() is null before construction and after destruction.
CQZCameraAppApp* gApp = nullptr;
}

bool ReadRegistryLanguage(int* language) {
  qz::registry::Hive hive;
  if (qz::registry::ReadRegistry(&hive) != qz::registry::ERROR_SUCCESS) return false;
  const qz::registry::Value* value = hive.GetValue(kLanguageKey, kLanguageValue);
  if (value == nullptr || value->type != qz::registry::ValueType::Dword) return false;
  *language = value->number != 0 ? 1 : 0;
  return true;
}

bool WriteRegistryLanguage(int language) {
  // The edit reports ERROR_ACCESS_DENIED when SetDword fails, so any result other than
  // ERROR_SUCCESS comes back as false.
  return qz::registry::UpdateRegistry([language](qz::registry::Hive& hive) {
           return hive.SetDword(kLanguageKey, kLanguageValue, static_cast<uint32_t>(language))
                      ? qz::registry::ERROR_SUCCESS
                      : qz::registry::ERROR_ACCESS_DENIED;
         }) == qz::registry::ERROR_SUCCESS;
}

CQZCameraAppApp::CQZCameraAppApp() {
  gApp = this;
  // The handlers capture this and read frame_ only when they run, so binding them here, before
  // InitInstance creates the frame, is fine.
  OnCommand(kCmdAppAbout, [this] {
    CAboutDlg about(frame_.get());
    about.exec();
  });
  OnCommand(kCmdFileNew, [this] { docs_.NewDocument(template_); });
  OnCommand(kCmdFileOpen, [this] {
    std::string path;
    if (qz::ui::Ui().files->OpenFile(frame_.get(), "", "QZCamera Device (*.dev)", &path)) {
      docs_.OpenDocumentFile(path);
    }
  });
  OnCommand(kCmdFilePrintSetup, [this] { qz::ui::PrintSetup(frame_.get()); });
  OnCommand(kCmdOpenCamera, [this] {
    if (showCameraSearch) showCameraSearch(frame_.get());
  });
  OnUpdate(kCmdOpenCamera, [this](qz::ui::CmdUI& ui) { ui.Enable(static_cast<bool>(showCameraSearch)); });
  OnCommand(kCmdSimplifiedChinese, [this] { SwitchLanguage(0); });
  OnCommand(kCmdEnglish, [this] { SwitchLanguage(1); });
  OnUpdate(kCmdSimplifiedChinese, [this](qz::ui::CmdUI& ui) { ui.SetCheck(language_ == 0); });
  OnUpdate(kCmdEnglish, [this](qz::ui::CmdUI& ui) { ui.SetCheck(language_ == 1); });
  OnCommand(kCmdAppExit, [this] {
    // Queued, so the window closes after this command handler has returned rather than inside it.
    if (frame_) QMetaObject::invokeMethod(frame_.get(), "close", Qt::QueuedConnection);
  });
}

CQZCameraAppApp::~CQZCameraAppApp() {
  // Documents close before frame_ is released, because their child windows sit in the frame's MDI
  // area.
  ExitInstance();
  frame_.reset();
  if (gApp == this) gApp = nullptr;
}

CQZCameraAppApp* CQZCameraAppApp::Instance() { return gApp; }

int CQZCameraAppApp::ReadLanguageFlag() {
  int language = 0;
  if (ReadRegistryLanguage(&language)) return language;
  // The project's language setting, when given, stands for the system's language.
  if (const char* setting = std::getenv("QZCAM_LANGUAGE"); setting != nullptr && *setting != '\0') {
    qz::strings::ResetLanguage();  // the setting itself, not a choice made earlier in the process
    return qz::strings::CurrentLanguage() == qz::strings::Language::English ? 1 : 0;
  }
  // With neither the registry value nor the setting, only a Chinese system locale gives 0; every
  // other locale gives 1 (English).
  return QLocale::system().language() == QLocale::Chinese ? 0 : 1;
}

bool CQZCameraAppApp::InitInstance(const QStringList& files) {
  RegisterViewerStrings();
  language_ = ReadLanguageFlag();
  // The language is fixed before the template and the frame are created.
  qz::strings::SetLanguage(language_ == 1 ? qz::strings::Language::English : qz::strings::Language::SimplifiedChinese);
  qz::ui::UseQtTranslations(language_ == 0);
  QApplication::setApplicationName("QZCameraApp");
  QApplication::setDesktopFileName(kAppUserModelId);

  template_ = docs_.AddTemplate(std::make_unique<qz::ui::DocTemplate>(
      kDocString, [] { return std::make_unique<CQZCameraAppVideoDoc>(); },
      [](qz::ui::Document*) { return new CQZCameraAppVideoView; }, [] { return new CChildFrame; }));
  frame_ = std::make_unique<CMainFrame>(this);
  // Handed over before any path is opened, so each opened document's child window goes into this
  // frame's MDI area.
  docs_.SetMdiArea(frame_->MdiArea());
  frame_->show();
  // A camera that does not open (not found, or on another subnet with its address
  // left as it was) is named; the program goes on without it.
  for (const QString& file : files) {
    // A null document means the open failed. The path is shown in a warning and the loop goes on,
    // so InitInstance returns true in every case.
    if (docs_.OpenDocumentFile(file.toStdString()) == nullptr) {
      qz::ui::Ui().messageBox->Show(frame_.get(), (qz::ui::Text(kIdsOpenCameraFailed) + "\n" + file).toStdString(),
                                    qz::ui::Text(kTextFrameTitle).toStdString(), qz::ui::MB_OK | qz::ui::MB_ICONWARNING);
    }
  }
  return true;
}

int CQZCameraAppApp::ExitInstance() {
  docs_.CloseAllDocuments();
  return 0;
}

void CQZCameraAppApp::SwitchLanguage(int language) {
  if (language == language_) return;
  // A modal dialog's caller waits for its answer: the program does not end under it.
  if (qz::ui::ModalDialogOpen()) return;
  language_ = language;
  WriteRegistryLanguage(language);  // a failure is silent: the restart comes up as before
  // main checks restart_ once the event loop has ended. It is set only after the choice has been
  // stored.
  restart_ = true;
  if (frame_) QMetaObject::invokeMethod(frame_.get(), "close", Qt::QueuedConnection);
}

std::vector<std::string> CQZCameraAppApp::RestartCommand() const {
  // Without SetCommandLine, arguments_ is empty and the command holds only the executable path.
  std::vector<std::string> command{qz::ui::Ui().shell->ModulePath()};
  for (const QString& a : arguments_) command.push_back(a.toStdString());
  return command;
}

bool RestartProgram(const std::vector<std::string>& command) {
  if (command.empty()) return false;
  // Sockets, the camera devices and the like stay with this process image.
  if (DIR* fds = ::opendir("/proc/self/fd")) {
    const int own = ::dirfd(fds);
    while (const dirent* entry = ::readdir(fds)) {
      // The entries "." and ".." parse as 0, so the fd > 2 test skips them.
      const int fd = std::atoi(entry->d_name);
      if (fd > 2 && fd != own) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    ::closedir(fds);
  }
  std::vector<char*> argv;
  for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  // Reached only when execv has failed. The same command is then started as a separate process,
  // and that result is returned.
  const std::vector<std::string> arguments(command.begin() + 1, command.end());
  return qz::ui::Ui().shell->Execute(command[0], "open", arguments);
}

}  // namespace qzcameraapp
