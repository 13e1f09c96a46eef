#pragma once
// Base of a dialog control taken over by an object (a colour swatch, the preview of
// the region dialogs): the control's procedure is replaced by SubclassProc, which
// turns mouse messages into the virtual OnMouse... calls and hands everything else
// to the object's message map, then to the control's own behaviour.
//
//   CColorButton swatch;
//   swatch.Subclass(GetDlgItem(dialog, 1015));  // before the control is used
//   // a test: host.MouseMove(swatchHwnd, 3, 3); host.MouseHover(swatchHwnd, 3, 3);
#include "ocx/dialogs/base_dialog.h"

class CBaseButton : public CBaseDialog {
 public:
  CBaseButton();
  // A control that outlives its object gets its own behaviour back.
  ~CBaseButton() override;

  LRESULT WindowProc(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam) override;
  const MessageMap* GetMessageMap() const override;
  static const MessageMap* GetThisMessageMap();

  // --- virtual slots 9 to 13 ---
  virtual void OnMouseMove(WPARAM keys, int x, int y);
  virtual void OnMouseLeave();
  virtual void OnMouseHover(WPARAM keys, int x, int y);
  virtual void OnLButtonDown(WPARAM keys, int x, int y);
  virtual void OnLButtonUp(WPARAM keys, int x, int y);

  // Takes over the control: previous procedure kept, object in the control's user
  // data, SS_NOTIFY added. -1 for a null control.
  int Subclass(Hwnd control);
  static LRESULT SubclassProc(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam);

  // --- fields added ---
  qz::dialog::WindowProc m_previousProc = nullptr;
  int m_mouseOutside = 1;
};
