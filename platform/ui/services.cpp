/*
 * Supplies the Qt implementations of the message box, file dialog, clock and shell services, and
 * keeps one Services set for the process that Ui() returns. The set starts from DefaultServices,
 * whose four implementations are function statics, so every call returns the same pointers.
 * ScopedServices swaps chosen entries for a scope and restores the whole set afterwards.
 */
#include "platform/ui/services.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include <chrono>

#include "platform/ui/message_box_fit.h"

namespace qz::ui {
namespace {

// fromStdString reads the text as UTF-8.
QString Q(const std::string& text) { return QString::fromStdString(text); }

class QtMessageBox : public MessageBoxService {
 public:
  int Show(QWidget* parent, const std::string& text, const std::string& caption, int style) override {
    QMessageBox box(parent);
    box.setText(Q(text));
    box.setWindowTitle(Q(caption));
    // The style keeps the icon in bits 4 to 7 and the buttons in bits 0 to 3; for example, MB_OK |
    // MB_ICONERROR gives a critical icon and a single OK button. An unmatched icon value shows no
    // icon, and an unmatched button value gives OK alone.
    switch (style & 0xF0) {
      case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
      case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
      case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
      case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
      default: break;
    }
    switch (style & 0xF) {
      case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
      case MB_YESNOCANCEL: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
      case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
      default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    FitCaption(box);  // once the icon and buttons are laid out
    // Any answer other than Yes, No or Cancel maps to IDOK.
    switch (box.exec()) {
      case QMessageBox::Yes: return IDYES;
      case QMessageBox::No: return IDNO;
      case QMessageBox::Cancel: return IDCANCEL;
      default: return IDOK;
    }
  }
};

class QtFileDialogs : public FileDialogService {
 public:
  bool OpenFile(QWidget* parent, const std::string& title, const std::string& filter, std::string* path) override {
    const QString chosen = QFileDialog::getOpenFileName(parent, Q(title), QString(), Q(filter));
    // An empty choice means cancelled, and the output string is left untouched.
    if (chosen.isEmpty()) return false;
    *path = chosen.toStdString();
    return true;
  }
  bool SaveFile(QWidget* parent, const std::string& title, const std::string& filter, const std::string& suggested,
                std::string* path) override {
    const QString chosen = QFileDialog::getSaveFileName(parent, Q(title), Q(suggested), Q(filter));
    if (chosen.isEmpty()) return false;
    *path = chosen.toStdString();
    return true;
  }
  bool PickFolder(QWidget* parent, const std::string& title, const std::string& start, std::string* folder) override {
    const QString chosen = QFileDialog::getExistingDirectory(parent, Q(title), Q(start));
    if (chosen.isEmpty()) return false;
    *folder = chosen.toStdString();
    return true;
  }
};

class SystemClock : public ClockService {
 public:
  uint64_t TickMs() override {
    // The steady clock never goes back when the wall clock changes; its epoch is unspecified, so
    // only differences between ticks mean anything.
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  }
  LocalTime Now() override {
    // Local wall time, split into fields down to the millisecond.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec()};
  }
};

class QtShell : public ShellService {
 public:
  bool Execute(const std::string& path, const std::string& verb, const std::vector<std::string>& arguments) override {
    const QString file = Q(path);
    QFileInfo info(file);
    // Only "open" or an empty verb does anything; any other verb returns false.
    if (verb == "open" || verb.empty()) {
      // An executable file is started detached with the arguments and is not waited for.
      if (info.isFile() && info.isExecutable()) {
        QStringList args;
        for (const std::string& a : arguments) args << Q(a);
        return QProcess::startDetached(file, args);
      }
      if (!info.exists()) return false;
      // Any other existing path goes to the desktop's handler for it, without the arguments.
      return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
    }
    return false;
  }
  std::string ModulePath() override { return QCoreApplication::applicationFilePath().toStdString(); }
};

Services& Current() {
  // Built from the defaults on first use.
  static Services services = DefaultServices();
  return services;
}

}  // namespace

Services DefaultServices() {
  static QtMessageBox box;
  static QtFileDialogs files;
  static SystemClock clock;
  static QtShell shell;
  return Services{&box, &files, &clock, &shell};
}

Services& Ui() { return Current(); }

ScopedServices::ScopedServices(MessageBoxService* box, FileDialogService* files, ClockService* clock,
                               ShellService* shell)
    : previous_(Current()) {
  // The whole previous set is copied first; null arguments keep the entries in force.
  Services& s = Current();
  if (box != nullptr) s.messageBox = box;
  if (files != nullptr) s.files = files;
  if (clock != nullptr) s.clock = clock;
  if (shell != nullptr) s.shell = shell;
}

// Restores all four entries at once, which also undoes any changes made to the set during the
// scope.
ScopedServices::~ScopedServices() { Current() = previous_; }

}  // namespace qz::ui
