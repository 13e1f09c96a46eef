#pragma once
// The control's About dialog (dialog resource 1): the control's name and version
// and an OK button. The module carries it in Simplified Chinese only, so it shows
// in Chinese whatever the interface language. It is modal and shown by a dialog
// presenter of the window system; a headless module has none, and then the dialog
// is not shown and the call returns at once.
#include <cstdint>

namespace qzocx {

constexpr uint32_t IDD_ABOUTBOX_QZCAMOCX = 1;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

struct AboutDialogContent {
  uint32_t dialogId;
  const char* caption;
  const char* nameAndVersion;
  const char* okButton;
};

const AboutDialogContent& AboutDialog();

// Shows the dialog modally and returns the button that closed it.
using AboutDialogPresenter = int (*)(const AboutDialogContent& content);
// Installs the presenter (null removes it); returns the previous one.
AboutDialogPresenter SetAboutDialogPresenter(AboutDialogPresenter presenter);
// The closing button, or -1 when no presenter can show it.
int ShowAboutDialog();

}  // namespace qzocx
