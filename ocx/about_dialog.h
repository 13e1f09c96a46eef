#pragma once
// The control's About dialog (dialog resource 1): the control's name and version
// and an OK button, in the interface language. It is modal and shown by a dialog
// presenter; the module installs one that shows it on the dialog host once the
// host program runs a Qt application (InstallAboutDialogPresenter). A headless
// process has no dialog host: then nothing is shown and the call returns at once.
#include <cstdint>
#include <string>

namespace qzocx {

constexpr uint32_t IDD_ABOUTBOX_QZCAMOCX = 1;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

struct AboutDialogContent {
  uint32_t dialogId = 0;
  std::string caption;
  std::string nameAndVersion;
  std::string okButton;
};

// The dialog's texts in the current interface language.
AboutDialogContent AboutDialog();

// Shows the dialog modally and returns the button that closed it (-1 when it
// cannot be shown).
using AboutDialogPresenter = int (*)(const AboutDialogContent& content);
// Installs the presenter (null removes it); returns the previous one.
AboutDialogPresenter SetAboutDialogPresenter(AboutDialogPresenter presenter);
// The presenter that runs the module's dialog on the current dialog host.
void InstallAboutDialogPresenter();
// The closing button, or -1 when no presenter can show it.
int ShowAboutDialog();

}  // namespace qzocx
