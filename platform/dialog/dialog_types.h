#pragma once
// Window handles, messages and notification codes of the control's dialogs.
//
// The dialogs are written against the message model of the desktop they came from:
// a dialog procedure receives (window, message, wParam, lParam), controls notify
// their parent with WM_COMMAND / WM_HSCROLL / WM_NOTIFY, and timers arrive as
// WM_TIMER. These are our own constants (same numbers, so traces read the same);
// a DialogHost (dialog_host.h) delivers them.
//
//   uint32_t wp = MAKEWPARAM(1073, EN_CHANGE);          // control id, code
//   LOWORD(wp) == 1073, HIWORD(wp) == EN_CHANGE
#include <cstdint>

#include "platform/gdi/dc.h"
#include "platform/gdi/gdi_types.h"

namespace qz::dialog {

// A window of a dialog host: a dialog, a page (child dialog) or a control.
struct Window;
using Hwnd = Window*;

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using UINT = uint32_t;

using gdi::COLORREF;
using gdi::Point;
using gdi::Rect;

// The procedure of a dialog (BaseDialogProc) and of a control (a subclass).
using DialogProc = intptr_t (*)(Hwnd, UINT, WPARAM, LPARAM);
using WindowProc = LRESULT (*)(Hwnd, UINT, WPARAM, LPARAM);

constexpr uint16_t LOWORD(uintptr_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
constexpr uint16_t HIWORD(uintptr_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFF); }
constexpr WPARAM MAKEWPARAM(uint32_t low, uint32_t high) {
  return static_cast<WPARAM>((low & 0xFFFF) | ((high & 0xFFFF) << 16));
}
constexpr LPARAM MAKELPARAM(int low, int high) {
  return static_cast<LPARAM>(static_cast<uint32_t>((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}
// Signed coordinates packed into an lParam (mouse messages).
constexpr int GET_X_LPARAM(LPARAM lp) { return static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lp))); }
constexpr int GET_Y_LPARAM(LPARAM lp) { return static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lp))); }

// --- messages ---
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_STYLECHANGING = 0x007C;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
// Sent to a push button's parent before the button is painted: wParam the button's
// gdi::Dc*, lParam the button. A dialog procedure answers with the brush itself as
// its result (a const gdi::Brush* the answerer keeps alive; null: the face colour);
// the host fills the button with it before the button paints.
constexpr UINT WM_CTLCOLORBTN = 0x0135;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_MOUSEHOVER = 0x02A1;
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr UINT WM_USER = 0x0400;

// --- dialog results and standard ids ---
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// --- WM_COMMAND notification codes (HIWORD of wParam) ---
constexpr uint16_t BN_CLICKED = 0;
constexpr uint16_t CBN_SELCHANGE = 1;
constexpr uint16_t EN_SETFOCUS = 0x0100;
constexpr uint16_t EN_KILLFOCUS = 0x0200;
constexpr uint16_t EN_CHANGE = 0x0300;

// --- trackbar scroll codes (LOWORD of a WM_HSCROLL wParam; HIWORD is the position
// for the two thumb codes) ---
constexpr uint16_t TB_LINEUP = 0;
constexpr uint16_t TB_LINEDOWN = 1;
constexpr uint16_t TB_PAGEUP = 2;
constexpr uint16_t TB_PAGEDOWN = 3;
constexpr uint16_t TB_THUMBPOSITION = 4;
constexpr uint16_t TB_THUMBTRACK = 5;
constexpr uint16_t TB_TOP = 6;
constexpr uint16_t TB_BOTTOM = 7;
constexpr uint16_t TB_ENDTRACK = 8;

// --- mouse key flags (wParam of mouse messages) ---
constexpr WPARAM MK_LBUTTON = 0x0001;

// --- ShowWindow commands ---
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;

// --- button check states ---
constexpr int BST_UNCHECKED = 0;
constexpr int BST_CHECKED = 1;

// --- window styles the dialogs look at ---
constexpr uint32_t SS_NOTIFY = 0x0100;             // a static control receives the mouse
constexpr uint32_t ES_NUMBER = 0x2000;             // an edit that takes digits only
constexpr uint32_t WS_EX_CONTROLPARENT = 0x10000;  // the tab key moves into the children
constexpr int GWL_EXSTYLE = -20;
constexpr int GWL_STYLE = -16;

struct STYLESTRUCT {
  uint32_t styleOld;
  uint32_t styleNew;
};

// --- WM_NOTIFY ---
struct NMHDR {
  Hwnd hwndFrom;
  uintptr_t idFrom;
  int code;
};
constexpr int TCN_SELCHANGE = -551;
constexpr int TCN_SELCHANGING = -552;

// --- WM_DRAWITEM ---
constexpr UINT ODT_TAB = 101;
constexpr UINT ODA_DRAWENTIRE = 1;
constexpr UINT ODS_SELECTED = 1;
struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  Hwnd hwndItem;
  gdi::Dc* hDC;
  Rect rcItem;
  COLORREF background;  // the colour the host fills the control with
};

// --- WM_PAINT ---
struct PAINTSTRUCT {
  gdi::Dc* hdc = nullptr;
  Rect rcPaint{};
};

// --- cursors a control may show ---
enum class CursorShape : int { Arrow = 0, SizeNS = 1, SizeWE = 2, SizeNWSE = 3, SizeNESW = 4, SizeAll = 5 };

// --- TrackMouseEvent flags ---
constexpr uint32_t TME_HOVER = 0x1;
constexpr uint32_t TME_LEAVE = 0x2;

}  // namespace qz::dialog
