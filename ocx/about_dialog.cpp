#include "ocx/about_dialog.h"

#include <atomic>

#include "ocx/dialogs/about_box_dlg.h"
#include "platform/strings/string_table.h"

namespace qzocx {

namespace {

std::atomic<AboutDialogPresenter> gPresenter{nullptr};

// The dialog host builds the window from the dialog's own template and texts,
// which are the texts the content carries.
int PresentOnDialogHost(const AboutDialogContent&) { return RunAboutBoxDialog(); }

}  // namespace

AboutDialogContent AboutDialog() {
  using qz::strings::LoadString;
  return {IDD_ABOUTBOX_QZCAMOCX, LoadString(CAboutBoxDlg::kCaptionText), LoadString(CAboutBoxDlg::kNameAndVersionText),
          LoadString(CAboutBoxDlg::kOkText)};
}

AboutDialogPresenter SetAboutDialogPresenter(AboutDialogPresenter presenter) { return gPresenter.exchange(presenter); }

void InstallAboutDialogPresenter() { SetAboutDialogPresenter(&PresentOnDialogHost); }

int ShowAboutDialog() {
  const AboutDialogPresenter presenter = gPresenter.load();
  return presenter != nullptr ? presenter(AboutDialog()) : -1;
}

}  // namespace qzocx
