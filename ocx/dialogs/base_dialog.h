#pragma once
// The control's dialogs: objects driven by a table of {message, notification,
// control id, handler kind, handler}, run by one dialog procedure (BaseDialogProc)
// on a dialog host (platform/dialog). A dialog is a CBaseDialog, a page of the
// configuration dialog a CBasePage (base_page.h).
//
// Declaring a class's message map (in the .cpp):
//
//   const MessageMap* CMyPage::GetMessageMap() const { return GetThisMessageMap(); }
//   const MessageMap* CMyPage::GetThisMessageMap() {
//     static const MessageMapEntry kEntries[] = {
//         MessageMapEntry::Command<CMyPage, &CMyPage::OnContrastChange>(1073, EN_CHANGE),  // kind 0
//         MessageMapEntry::Command<CMyPage, &CMyPage::OnContrastLeave>(1073, EN_KILLFOCUS),
//         MessageMapEntry::WpLp<CMyPage, &CMyPage::OnHScroll>(WM_HSCROLL),                 // kind 1
//         MessageMapEntry::Continue<CMyPage, &CMyPage::OnTimer>(WM_TIMER),                 // kind 4
//         MessageMapEntry::End()};
//     static const MessageMap kMap{&CBasePage::GetThisMessageMap, kEntries};
//     return &kMap;
//   }
//
// Handlers are member functions: kind 0 `void F()`, kind 1 `void F(WPARAM, LPARAM)`,
// kind 2 `int F(WPARAM, LPARAM)` (stored as the message result), kind 3
// `void F(WPARAM, int x, int y)`, kind 4 `void F(WPARAM)` (the search goes on).
// Control tables: see platform/dialog/dialog_template.h; texts: dialog_strings.h.
// Tests drive dialogs through qz::dialog::InMemoryDialogHost (in_memory_dialog_host.h).
//
// Helpers act on the dialog's window and return -1 when a control is missing.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dialog/dialog_host.h"
#include "platform/dialog/dialog_types.h"

class CameraControl;
class CBaseDialog;

using qz::dialog::COLORREF;
using qz::dialog::Hwnd;
using qz::dialog::LPARAM;
using qz::dialog::LRESULT;
using qz::dialog::UINT;
using qz::dialog::WPARAM;

// How a map entry's handler is called and what happens after it.
enum MessageHandlerKind : uint32_t {
  SigVoid = 0,        // handler(); handled
  SigWpLp = 1,        // handler(wParam, lParam); handled
  SigWpLpResult = 2,  // result = handler(wParam, lParam) kept as the message result; handled
  SigWpXY = 3,        // handler(wParam, LOWORD(lParam), HIWORD(lParam)); handled
  SigWpContinue = 4,  // handler(wParam); the search goes on
};

// One calling thunk per kind; the kind tells which arguments it uses.
using MessageHandler = intptr_t (*)(CBaseDialog& dialog, WPARAM wParam, LPARAM lParam);

struct MessageMapEntry {
  uint32_t message = 0;
  uint32_t code = 0;       // HIWORD(wParam); 0 matches any
  uint32_t id = 0;         // LOWORD(wParam); 0 matches any
  uint32_t lastId = 0;     // same as id
  uint32_t kind = SigVoid;
  uint32_t reserved = 0;
  MessageHandler handler = nullptr;  // null ends a table

  // WM_COMMAND from control `id` with notification `code` (kind 0).
  template <class T, auto F>
  static constexpr MessageMapEntry Command(uint32_t id, uint32_t code = 0) {
    return {qz::dialog::WM_COMMAND, code, id, id, SigVoid, 0, &CallVoid<T, F>};
  }
  template <class T, auto F>
  static constexpr MessageMapEntry Void(uint32_t message, uint32_t id = 0, uint32_t code = 0) {
    return {message, code, id, id, SigVoid, 0, &CallVoid<T, F>};
  }
  template <class T, auto F>
  static constexpr MessageMapEntry WpLp(uint32_t message, uint32_t id = 0, uint32_t code = 0) {
    return {message, code, id, id, SigWpLp, 0, &CallWpLp<T, F>};
  }
  template <class T, auto F>
  static constexpr MessageMapEntry WpLpResult(uint32_t message, uint32_t id = 0, uint32_t code = 0) {
    return {message, code, id, id, SigWpLpResult, 0, &CallWpLpResult<T, F>};
  }
  template <class T, auto F>
  static constexpr MessageMapEntry WpXY(uint32_t message, uint32_t id = 0, uint32_t code = 0) {
    return {message, code, id, id, SigWpXY, 0, &CallWpXY<T, F>};
  }
  template <class T, auto F>
  static constexpr MessageMapEntry Continue(uint32_t message, uint32_t id = 0, uint32_t code = 0) {
    return {message, code, id, id, SigWpContinue, 0, &CallContinue<T, F>};
  }
  static constexpr MessageMapEntry End() { return {}; }

 private:
  template <class T, auto F>
  static intptr_t CallVoid(CBaseDialog& d, WPARAM, LPARAM) {
    (static_cast<T&>(d).*F)();
    return 0;
  }
  template <class T, auto F>
  static intptr_t CallWpLp(CBaseDialog& d, WPARAM wp, LPARAM lp) {
    (static_cast<T&>(d).*F)(wp, lp);
    return 0;
  }
  template <class T, auto F>
  static intptr_t CallWpLpResult(CBaseDialog& d, WPARAM wp, LPARAM lp) {
    return static_cast<intptr_t>((static_cast<T&>(d).*F)(wp, lp));
  }
  template <class T, auto F>
  static intptr_t CallWpXY(CBaseDialog& d, WPARAM wp, LPARAM lp) {
    (static_cast<T&>(d).*F)(wp, static_cast<int>(qz::dialog::LOWORD(static_cast<uintptr_t>(lp))),
                            static_cast<int>(qz::dialog::HIWORD(static_cast<uintptr_t>(lp))));
    return 0;
  }
  template <class T, auto F>
  static intptr_t CallContinue(CBaseDialog& d, WPARAM wp, LPARAM) {
    (static_cast<T&>(d).*F)(wp);
    return 0;
  }
};

struct MessageMap {
  const MessageMap* (*baseMap)();  // the base class's map; null for the root
  const MessageMapEntry* entries;  // ended by an entry with a null handler
};

// Cuts text at the first character that is neither a digit nor "." ("-" only
// first); null gives null. Returns text.
char* TrimNumberText(char* text);

class CBaseDialog {
 public:
  CBaseDialog(Hwnd parent, uint16_t resourceId);
  // A modeless dialog whose window still exists destroys it.
  virtual ~CBaseDialog();
  CBaseDialog(const CBaseDialog&) = delete;
  CBaseDialog& operator=(const CBaseDialog&) = delete;

  // --- virtual slots, in order ---
  virtual LRESULT WindowProc(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam);
  virtual int OnInitDialog(Hwnd window);
  virtual void OnDestroy() {}
  virtual void OnNcDestroy() {}
  virtual void RefreshFromCamera() {}
  // 0 when a map entry handled the message, -1 otherwise.
  virtual int DispatchMessageMap(UINT message, WPARAM wParam, LPARAM lParam);
  virtual const MessageMap* GetMessageMap() const;

  // The root map: IDOK -> OnOK.
  static const MessageMap* GetThisMessageMap();

  // --- helpers of the map and the pages ---
  // Modeless: destroys the window; modal: ends with IDOK / IDCANCEL.
  int OnOK();
  int OnCancel();
  int DisableItem(int id);
  int SetCheck(int id, int state);
  int GetTrackbarPos(int id);
  // minimum + (maximum - minimum) x position / steps (position -1 without the trackbar).
  double GetTrackbarValue(int id, double steps, double minimum, double maximum);
  int SetIntText(int id, int value);
  // The text's leading number; 0 when empty, saturated at the int range, -1 without the control.
  int GetIntText(int id);
  int SetDoubleText(int id, double value);
  // The text's leading number; -1.0 without the control.
  double GetDoubleText(int id);
  // Colour chooser starting at *color (0 without a pointer): -1 when cancelled, else 0
  // with *color set.
  int PickColor(COLORREF* color);

  // --- plumbing the pages use (what the desktop calls with a control id) ---
  qz::dialog::DialogHost* Host() const;
  Hwnd Item(int id) const;
  int SetItemText(int id, std::string_view text);
  std::string GetItemText(int id) const;
  int EnableItem(int id, bool enable);
  int IsChecked(int id) const;  // BST_CHECKED / BST_UNCHECKED, -1 without the control
  int SetTrackbarRange(int id, int minimum, int maximum);
  int SetTrackbarPos(int id, int position);

  // The camera is ready when it is initialised and its device parameters are valid.
  bool CameraReady() const;

  // --- fields, in order ---
  Hwnd m_hwnd = nullptr;           // set at WM_INITDIALOG, cleared at WM_NCDESTROY
  Hwnd m_parent = nullptr;
  uint16_t m_resourceId = 0;
  std::string m_title;             // replaces the window text at initialisation when not empty (UTF-8)
  CameraControl* m_camera = nullptr;
  int m_modeless = 0;              // 1 before CreateDialogParam, 0 before DialogBoxParam
};

// The procedure of every dialog and page; the object travels as the creation parameter.
intptr_t BaseDialogProc(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam);

// Status codes of the framework's calls.
constexpr int E_POINTER_CODE = static_cast<int>(0x80004003u);
constexpr int E_UNEXPECTED_CODE = static_cast<int>(0x8000FFFFu);
