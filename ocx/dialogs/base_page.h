#pragma once
// A page of the configuration dialog: a child dialog shown in the dialog's tab strip.
//
//   class CMyPage : public CBasePage {
//    public:
//     CMyPage(Hwnd parent) : CBasePage(parent, 311 /* title string */, 330 /* template */) {}
//     int OnInitDialog(Hwnd window) override { CBasePage::OnInitDialog(window); RefreshFromCamera(); return 0; }
//     void RefreshFromCamera() override;            // re-read the camera into the controls
//     const MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }
//     static const MessageMap* GetThisMessageMap();  // chains to &CBasePage::GetThisMessageMap
//   };
//
// The page's control table is registered under its template id (dialog_template.h);
// its title is the control's string `titleId` (dialog_strings.h). The configuration
// dialog creates the page window with CreateDialogParam(template, dialog window,
// BaseDialogProc, page) and hands it to its CTabCtl.
#include "ocx/dialogs/base_dialog.h"

class CBasePage : public CBaseDialog {
 public:
  // The title (at most 63 characters) is read from the control's string table.
  CBasePage(Hwnd parent, uint32_t titleId, uint16_t resourceId);

  LRESULT WindowProc(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnInitDialog(Hwnd window) override;
  const MessageMap* GetMessageMap() const override;
  static const MessageMap* GetThisMessageMap();

  // --- virtual slots 9 and 10 ---
  virtual void OnPageEnter() {}
  virtual void OnPageLeave() {}

  std::string m_pageTitle;  // UTF-8
};
