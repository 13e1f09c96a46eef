#pragma once
// The window system the control's dialogs run on. Dialogs and pages are plain C++
// objects driven by messages (see ocx/dialogs/base_dialog.h); a host creates their
// windows from registered control tables (dialog_template.h), keeps each control's
// state and delivers the messages a desktop dialog would get, with its timing:
//
//   - setting an edit's text from code raises EN_CHANGE (as typing does);
//   - setting a check, a combo selection or a trackbar position from code raises
//     nothing; only the user's click / pick / drag notifies;
//   - a trackbar drag sends WM_HSCROLL TB_THUMBTRACK per move, the release
//     TB_THUMBPOSITION then TB_ENDTRACK;
//   - focus moving away from an edit raises its EN_KILLFOCUS before the control
//     that took the focus notifies (a click on a button: EN_KILLFOCUS, BN_CLICKED).
//
// Two hosts implement it: InMemoryDialogHost (tests; it also simulates the user)
// and QtDialogHost (people; Qt widgets built from the same tables, in the GUI
// library). The process has one current host, which the camera control's dialogs
// use; with none installed no dialog window can be made.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog/dialog_types.h"

namespace qz::dialog {

struct FileFilter {
  std::string description;  // "Camera config files (*.*)"
  std::string pattern;      // "*.bin"
};

class DialogHost {
 public:
  virtual ~DialogHost() = default;

  // --- creation and end ---
  // A modeless dialog (or a page, when its template is a child template and parent
  // is given): created, WM_INITDIALOG (lParam = param) sent to proc; null when the
  // resource id has no template.
  virtual Hwnd CreateDialogParam(int resourceId, Hwnd parent, DialogProc proc, LPARAM param) = 0;
  // A modal dialog: created, initialised, shown and run until EndDialog; the window
  // is destroyed before this returns the EndDialog result (-1 when it cannot be made).
  virtual intptr_t DialogBoxParam(int resourceId, Hwnd parent, DialogProc proc, LPARAM param) = 0;
  virtual bool EndDialog(Hwnd dialog, intptr_t result) = 0;
  // WM_DESTROY to the window then its children, WM_NCDESTROY to the children then the window.
  virtual bool DestroyWindow(Hwnd window) = 0;
  virtual bool IsWindow(Hwnd window) const = 0;

  // --- tree ---
  virtual Hwnd GetDlgItem(Hwnd dialog, int id) const = 0;
  virtual int GetDlgCtrlID(Hwnd window) const = 0;
  virtual Hwnd GetParent(Hwnd window) const = 0;

  // --- messages ---
  // Runs the window's procedure now: a dialog's (its result is the message result it
  // stored with SetMessageResult when the procedure returned nonzero), a subclassed
  // control's, or the control's built-in behaviour.
  virtual LRESULT SendMessage(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
  // What a window does with a message nobody handled (nothing, 0).
  virtual LRESULT DefWindowProc(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam) = 0;

  // --- per-window slots ---
  virtual LPARAM GetDialogUserData(Hwnd dialog) const = 0;  // DWL_USER
  virtual void SetDialogUserData(Hwnd dialog, LPARAM value) = 0;
  virtual void SetMessageResult(Hwnd dialog, LRESULT value) = 0;  // DWL_MSGRESULT
  virtual LPARAM GetWindowUserData(Hwnd window) const = 0;  // GWL_USERDATA
  virtual void SetWindowUserData(Hwnd window, LPARAM value) = 0;
  // Installs a procedure in front of a control's built-in behaviour; returns the
  // previous one (null: the built-in behaviour, reached with CallWindowProc(null, ...)).
  virtual WindowProc SetWindowProc(Hwnd window, WindowProc proc) = 0;
  virtual LRESULT CallWindowProc(WindowProc previous, Hwnd window, UINT message, WPARAM wParam,
                                 LPARAM lParam) = 0;
  virtual uint32_t GetStyle(Hwnd window) const = 0;
  virtual void SetStyle(Hwnd window, uint32_t style) = 0;
  virtual uint32_t GetExStyle(Hwnd window) const = 0;
  // Sends WM_STYLECHANGING (GWL_EXSTYLE, STYLESTRUCT*) first; the window may change
  // the new style.
  virtual void SetExStyle(Hwnd window, uint32_t exStyle) = 0;

  // --- text (UTF-8) ---
  virtual bool SetWindowText(Hwnd window, std::string_view text) = 0;
  virtual std::string GetWindowText(Hwnd window) const = 0;

  // --- state ---
  virtual bool EnableWindow(Hwnd window, bool enable) = 0;
  virtual bool IsWindowEnabled(Hwnd window) const = 0;
  virtual bool ShowWindow(Hwnd window, int command) = 0;
  virtual bool IsWindowVisible(Hwnd window) const = 0;
  virtual bool SetForegroundWindow(Hwnd window) = 0;

  // --- geometry: windows are placed in their parent's client pixels; screen
  // coordinates add up the parents' places ---
  virtual bool GetWindowRect(Hwnd window, Rect* screenRect) const = 0;
  virtual bool GetClientRect(Hwnd window, Rect* rect) const = 0;
  virtual bool ScreenToClient(Hwnd window, Point* point) const = 0;
  virtual bool ClientToScreen(Hwnd window, Point* point) const = 0;
  virtual bool MoveWindow(Hwnd window, int x, int y, int width, int height, bool repaint) = 0;

  // --- painting ---
  virtual bool InvalidateRect(Hwnd window, const Rect* rect, bool erase) = 0;
  // Paints now what is invalid (WM_PAINT).
  virtual bool UpdateWindow(Hwnd window) = 0;
  // Inside WM_PAINT: the window's device context for this paint, null outside it.
  virtual gdi::Dc* BeginPaint(Hwnd window, PAINTSTRUCT* paint) = 0;
  virtual void EndPaint(Hwnd window, const PAINTSTRUCT* paint) = 0;
  // Draws 32-bit pixels (B, G, R, x per pixel, rows of strideBytes) scaled into dst
  // on a device context this host handed out, without smoothing.
  virtual void StretchPixels(gdi::Dc* dc, const Rect& dst, const uint32_t* pixels, int width, int height,
                             int strideBytes) = 0;

  // --- buttons (check boxes and radios) ---
  virtual int GetCheck(Hwnd button) const = 0;
  virtual void SetCheck(Hwnd button, int state) = 0;

  // --- trackbars ---
  virtual void SetTrackbarRange(Hwnd trackbar, int minimum, int maximum) = 0;
  virtual int GetTrackbarMin(Hwnd trackbar) const = 0;
  virtual int GetTrackbarMax(Hwnd trackbar) const = 0;
  virtual void SetTrackbarPos(Hwnd trackbar, int position) = 0;  // clamped into the range
  virtual int GetTrackbarPos(Hwnd trackbar) const = 0;

  // --- combo boxes (drop-down lists) ---
  virtual void ComboResetContent(Hwnd combo) = 0;
  virtual int ComboAddString(Hwnd combo, std::string_view text) = 0;  // index of the new item, -1 on failure
  virtual bool ComboSetItemData(Hwnd combo, int index, intptr_t data) = 0;
  virtual intptr_t ComboGetItemData(Hwnd combo, int index) const = 0;  // -1 for a bad index
  virtual int ComboSetCurSel(Hwnd combo, int index) = 0;  // -1 (and no selection) for a bad index
  virtual int ComboGetCurSel(Hwnd combo) const = 0;
  virtual int ComboGetCount(Hwnd combo) const = 0;
  virtual std::string ComboGetItemText(Hwnd combo, int index) const = 0;

  // --- tab strips ---
  virtual int TabInsertItem(Hwnd tab, int index, std::string_view text) = 0;
  virtual bool TabDeleteAllItems(Hwnd tab) = 0;
  virtual int TabGetItemCount(Hwnd tab) const = 0;
  virtual int TabSetCurSel(Hwnd tab, int index) = 0;  // previous selection; raises nothing
  virtual int TabGetCurSel(Hwnd tab) const = 0;
  // Items stacked from the top of the strip, each `height` high (a vertical strip
  // whose items are `width` wide).
  virtual void TabSetItemSize(Hwnd tab, int width, int height) = 0;
  virtual bool TabGetItemRect(Hwnd tab, int index, Rect* rect) const = 0;

  // --- address fields ---
  virtual void SetIpAddress(Hwnd field, uint32_t hostOrderAddress) = 0;
  virtual uint32_t GetIpAddress(Hwnd field) const = 0;

  // --- timers: WM_TIMER (wParam = id) to the window every intervalMs ---
  virtual bool SetTimer(Hwnd window, uintptr_t id, unsigned intervalMs) = 0;
  virtual bool KillTimer(Hwnd window, uintptr_t id) = 0;

  // --- focus and mouse ---
  virtual Hwnd SetFocus(Hwnd window) = 0;  // previous focus
  virtual Hwnd GetFocus() const = 0;
  virtual Hwnd SetCapture(Hwnd window) = 0;
  virtual bool ReleaseCapture() = 0;
  // Asks for one WM_MOUSEHOVER after hoverMs of rest and one WM_MOUSELEAVE (flags TME_*).
  virtual bool TrackMouseEvent(Hwnd window, uint32_t flags, unsigned hoverMs) = 0;
  virtual void SetCursor(Hwnd window, CursorShape shape) = 0;

  // --- the host's thread ---
  // Runs task on the host's thread after the message being handled returns to the
  // host's loop (for work that must not run under a handler's feet).
  virtual void Post(std::function<void()> task) = 0;
  // Runs task on the host's thread now and waits for it (directly when called there).
  virtual void RunOnHostThread(const std::function<void()>& task) = 0;
  // True on the host's thread.
  virtual bool IsHostThread() const = 0;
  // Runs work (a long wait that touches no window) and returns when it has finished.
  // Called on the host's thread of a host with a loop, the work runs on a thread of its
  // own while the host's windows go on painting and its timers and posted tasks go on
  // running (user input waits until the work is done), so the windows never freeze.
  // A host without a loop runs the work directly.
  virtual void RunBesideHost(const std::function<void()>& work) { work(); }

  // --- common dialogs ---
  // Colour chooser starting at *color; false when cancelled, else *color is the choice.
  virtual bool ChooseColor(Hwnd owner, COLORREF* color, COLORREF customColors[16]) = 0;
  // File chooser (open: an existing file; save: any name), starting with *path as
  // the proposed name; false when cancelled.
  virtual bool GetFileName(Hwnd owner, bool open, const std::vector<FileFilter>& filters, std::string* path) = 0;
};

// The host the control's dialogs use: the installed one, else the one the maker
// makes (a window system that has started), else null: no dialog can be shown.
DialogHost* CurrentDialogHost();
// Installs a host (null removes it) and returns the previous one; the caller keeps it alive.
DialogHost* SetCurrentDialogHost(DialogHost* host);
// A maker asked for a host while none is installed (null or a process-long host).
using DialogHostMaker = DialogHost* (*)();
void SetDialogHostMaker(DialogHostMaker maker);

}  // namespace qz::dialog
