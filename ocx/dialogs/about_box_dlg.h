#pragma once
// The control's About dialog (dialog resource 1): the control's name and version
// and an OK button, in the interface language. OK ends it with IDOK, the close box
// with 0.
#include <cstdint>
#include <string>

#include "ocx/dialogs/base_dialog.h"
#include "ocx/dialogs/dialog_strings.h"

class CAboutBoxDlg : public CBaseDialog {
 public:
  static constexpr uint16_t kResourceId = 1;
  // Ids of its texts (the module's string table).
  static constexpr uint32_t kCaptionText = DialogText(kResourceId, 1);
  static constexpr uint32_t kNameAndVersionText = DialogText(kResourceId, 2);
  static constexpr uint32_t kOkText = DialogText(kResourceId, 3);
  static constexpr int kNameAndVersionId = 1010;

  CAboutBoxDlg();
  ~CAboutBoxDlg() override;
};

// Runs the dialog modally on the current dialog host's thread (whichever thread
// asks) and returns the button that ended it; -1 when there is no dialog host, as
// in a headless process.
int RunAboutBoxDialog();
