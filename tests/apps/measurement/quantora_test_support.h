#pragma once
// Support for the measurement program's shell tests: a private home (settings
// file, registry) set before the settings are first read, the Qt application, and
// scripted answers in place of the program's dialogs, which record what they were
// asked.
#include <QDialog>
#include <QImage>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "apps/measurement/shell/app_services.h"
#include "apps/measurement/shell/quantora_strings.h"
#include "platform/strings/string_table.h"
#include "tests/apps/shared/app_test_support.h"
#include "tests/fixtures/qt_app.h"

namespace qzt {

struct ShownMessage {
  std::string text;
  std::string caption;
  quantora::MessageIcon icon;
};

class ScriptedServices {
 public:
  ScriptedServices() {
    quantora::RegisterQuantoraStrings();
    qz::strings::SetLanguage(qz::strings::Language::English);
    auto& s = quantora::Services();
    s.messageBox = [this](QWidget*, const std::string& text, const std::string& caption, quantora::MessageIcon icon,
                          quantora::MessageButtons) {
      messages.push_back({text, caption, icon});
      if (!answers.empty()) {
        const int next = answers.front();
        answers.pop_front();
        return next;
      }
      return answer;
    };
    s.pickColor = [this](QWidget*, uint32_t) -> std::optional<uint32_t> {
      if (colors.empty()) return std::nullopt;
      uint32_t c = colors.front();
      colors.pop_front();
      return c;
    };
    s.openFile = [this](QWidget*, const std::string&) { return openPath; };
    s.saveFile = [this](QWidget*, const std::string& filter, const std::string& proposed,
                        const std::string& extension) {
      saveFilter = filter;
      proposedName = proposed;
      defaultExtension = extension;
      return savePath;
    };
    s.runDialog = [this](QDialog& dialog) {
      ++dialogsRun;
      if (onDialog) return onDialog(dialog);
      return static_cast<int>(QDialog::Rejected);
    };
    s.shellOpen = [this](const std::string& path) {
      shellOpened.push_back(path);
      return shellResult;
    };
    s.startProgram = [this](const std::string& path) {
      started.push_back(path);
      if (onStart) onStart();
      return true;
    };
  }
  ~ScriptedServices() { quantora::ResetServices(); }
  ScriptedServices(const ScriptedServices&) = delete;
  ScriptedServices& operator=(const ScriptedServices&) = delete;

  std::vector<ShownMessage> messages;
  int answer = quantora::kIdOk;
  std::deque<int> answers;  // taken first, one per message, before `answer`
  std::deque<uint32_t> colors;
  std::optional<std::string> openPath;
  std::optional<std::string> savePath;
  std::string saveFilter, proposedName, defaultExtension;
  std::function<int(QDialog&)> onDialog;
  int dialogsRun = 0;
  std::vector<std::string> shellOpened;
  bool shellResult = true;
  std::vector<std::string> started;
  std::function<void()> onStart;
};

// A private home with the registry file inside it.
class QuantoraHome {
 public:
  QuantoraHome() : registry_("QZCAM_REGISTRY", home_.Path() + "/registry") { qz::testing::TestApplication(); }
  const std::string& Path() const { return home_.Path(); }
  std::string File(const std::string& name) const { return home_.Path() + "/" + name; }

 private:
  TempHome home_;
  ScopedEnv registry_;
};

// A picture with a pattern that has no black pixel.
inline QImage PatternPicture(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.setPixel(x, y, qRgb(40 + x % 200, 60 + y % 150, 90));
  }
  return picture;
}

}  // namespace qzt
