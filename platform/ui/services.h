#pragma once
// Services: what the programs ask of the desktop, behind interfaces that tests
// replace: message boxes, file and folder dialogs, the clock (tick count and
// local time), the shell (start a program, open a document with the desktop,
// the program's own path) and a restart. Defaults use Qt; fake_services.h has
// recording replacements.
//
// Usage:
//   int answer = qz::ui::Ui().messageBox->Show(parent, text, caption,
//                                              qz::ui::MB_YESNO | qz::ui::MB_ICONQUESTION);
//   if (answer == qz::ui::IDYES) ...
//   std::string folder;
//   if (qz::ui::Ui().files->PickFolder(parent, title, start, &folder)) ...
//   uint64_t ms = qz::ui::Ui().clock->TickMs();
//   qz::ui::Ui().shell->Execute(path, "open");
// Tests:
//   qz::ui::FakeMessageBox box;                  // fake_services.h
//   qz::ui::ScopedServices use(&box);            // restores the defaults after
// The services are used from the user-interface thread, except the clock, which
// any thread may read.
#include <cstdint>
#include <string>
#include <vector>

class QWidget;

namespace qz::ui {

// Buttons, icons and answers as the message boxes of the programs name them.
constexpr int MB_OK = 0x0;
constexpr int MB_OKCANCEL = 0x1;
constexpr int MB_YESNOCANCEL = 0x3;
constexpr int MB_YESNO = 0x4;
constexpr int MB_ICONERROR = 0x10;
constexpr int MB_ICONQUESTION = 0x20;
constexpr int MB_ICONWARNING = 0x30;
constexpr int MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

class MessageBoxService {
 public:
  virtual ~MessageBoxService() = default;
  // Modal; returns the answer (IDOK, IDCANCEL, IDYES or IDNO).
  virtual int Show(QWidget* parent, const std::string& text, const std::string& caption, int style) = 0;
};

class FileDialogService {
 public:
  virtual ~FileDialogService() = default;
  // filter in Qt's form ("QZCamera Device (*.dev)"). False when cancelled.
  virtual bool OpenFile(QWidget* parent, const std::string& title, const std::string& filter,
                        std::string* path) = 0;
  virtual bool SaveFile(QWidget* parent, const std::string& title, const std::string& filter,
                        const std::string& suggested, std::string* path) = 0;
  virtual bool PickFolder(QWidget* parent, const std::string& title, const std::string& start,
                          std::string* folder) = 0;
};

struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

class ClockService {
 public:
  virtual ~ClockService() = default;
  // Milliseconds of a monotonic clock (the tick count).
  virtual uint64_t TickMs() = 0;
  virtual LocalTime Now() = 0;
};

class ShellService {
 public:
  virtual ~ShellService() = default;
  // Starts a program (verb "open" on an executable) or opens a document with the
  // desktop's program for it; the program's arguments come in arguments. False
  // when it could not be started.
  virtual bool Execute(const std::string& path, const std::string& verb,
                       const std::vector<std::string>& arguments = {}) = 0;
  // The running program's executable, full path.
  virtual std::string ModulePath() = 0;
};

struct Services {
  MessageBoxService* messageBox = nullptr;
  FileDialogService* files = nullptr;
  ClockService* clock = nullptr;
  ShellService* shell = nullptr;
};

// The services in force (never null members: the Qt defaults fill gaps).
Services& Ui();
// The Qt defaults.
Services DefaultServices();

// Installs the non-null services given for its lifetime.
class ScopedServices {
 public:
  explicit ScopedServices(MessageBoxService* box = nullptr, FileDialogService* files = nullptr,
                          ClockService* clock = nullptr, ShellService* shell = nullptr);
  ~ScopedServices();
  ScopedServices(const ScopedServices&) = delete;
  ScopedServices& operator=(const ScopedServices&) = delete;

 private:
  Services previous_;
};

}  // namespace qz::ui
