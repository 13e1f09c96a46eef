#pragma once
// Replacements of the desktop services for tests: they record what was asked and
// answer as scripted, so no modal window ever waits for a person.
//
// Usage:
//   qz::ui::FakeMessageBox box;
//   box.answers = {qz::ui::IDYES};            // later calls answer IDOK (or IDNO for MB_YESNO)
//   qz::ui::FakeShell shell;
//   qz::ui::FakeClock clock;  clock.tick = 1000;  clock.local = {2024, 1, 2, 3, 4, 5, 6};
//   qz::ui::FakeFileDialogs files;  files.folder = "/tmp/x";
//   qz::ui::ScopedServices use(&box, &files, &clock, &shell);
//   ... EXPECT_EQ(box.calls.size(), 1u); EXPECT_EQ(shell.calls[0].path, ...);
#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/services.h"

namespace qz::ui {

class FakeMessageBox : public MessageBoxService {
 public:
  struct Call {
    std::string text;
    std::string caption;
    int style;
  };
  int Show(QWidget*, const std::string& text, const std::string& caption, int style) override {
    calls.push_back({text, caption, style});
    if (!answers.empty()) {
      const int a = answers.front();
      answers.pop_front();
      return a;
    }
    return (style & 0xF) == MB_YESNO ? IDNO : IDOK;
  }
  std::vector<Call> calls;
  std::deque<int> answers;
};

class FakeFileDialogs : public FileDialogService {
 public:
  bool OpenFile(QWidget*, const std::string& title, const std::string&, std::string* path) override {
    titles.push_back(title);
    if (openPath.empty()) return false;
    *path = openPath;
    return true;
  }
  bool SaveFile(QWidget*, const std::string& title, const std::string&, const std::string&,
                std::string* path) override {
    titles.push_back(title);
    if (savePath.empty()) return false;
    *path = savePath;
    return true;
  }
  bool PickFolder(QWidget*, const std::string& title, const std::string&, std::string* out) override {
    titles.push_back(title);
    if (folder.empty()) return false;
    *out = folder;
    return true;
  }
  std::string openPath, savePath, folder;  // empty: the dialog is cancelled
  std::vector<std::string> titles;
};

class FakeClock : public ClockService {
 public:
  uint64_t TickMs() override { return tick.load(); }
  LocalTime Now() override {
    std::lock_guard<std::mutex> lock(mutex);
    return local;
  }
  void SetLocal(const LocalTime& t) {
    std::lock_guard<std::mutex> lock(mutex);
    local = t;
  }
  std::atomic<uint64_t> tick{0};
  std::mutex mutex;
  LocalTime local{2024, 1, 2, 3, 4, 5, 6};
};

class FakeShell : public ShellService {
 public:
  struct Call {
    std::string path;
    std::string verb;
    std::vector<std::string> arguments;
  };
  bool Execute(const std::string& path, const std::string& verb, const std::vector<std::string>& arguments) override {
    calls.push_back({path, verb, arguments});
    return result;
  }
  std::string ModulePath() override { return modulePath; }
  std::vector<Call> calls;
  bool result = true;
  std::string modulePath = "/opt/qzcamera/bin/program";
};

}  // namespace qz::ui
