#pragma once
// A dialog host without a screen: windows are records, painting goes into 32-bit
// pixel buffers, and the test plays the user. The Qt host builds on it (the same
// records and message rules; widgets mirror them), so both hosts notify alike.
//
// Driving a page in a test:
//
//   qz::dialog::InMemoryDialogHost host;            // installs itself as current host
//   MyPage page(...);  page.SetCamera(&camera);       // a CBasePage
//   Hwnd hwnd = host.CreateDialogParam(330, nullptr, BaseDialogProc, LPARAM(&page));
//   Hwnd edit = host.GetDlgItem(hwnd, 1073);
//   host.TypeText(edit, "42");                        // focus, text, EN_CHANGE
//   host.Click(host.GetDlgItem(hwnd, 1071));          // EN_KILLFOCUS of the edit, then BN_CLICKED
//   host.DragTrackbar(host.GetDlgItem(hwnd, 1076), 30);  // TB_THUMBTRACK
//   host.ReleaseTrackbar(host.GetDlgItem(hwnd, 1076));   // TB_THUMBPOSITION, TB_ENDTRACK
//   host.FireTimer(hwnd, 1);                          // WM_TIMER 1
//   EXPECT_EQ(host.GetWindowText(edit), "42");
//
// Posted tasks run when the outermost user action returns (or with RunPosted).
//
// Modal dialogs run the next queued script instead of waiting for a person:
//
//   host.QueueModalScript([](InMemoryDialogHost& h, Hwnd dlg) { h.Click(h.GetDlgItem(dlg, IDOK)); });
//   intptr_t result = host.DialogBoxParam(336, pageHwnd, BaseDialogProc, LPARAM(&areaDialog));
//
// A modal dialog with no script left is closed with the close box (result 0 unless
// the dialog ends otherwise). Colour and file choosers answer from queues too
// (QueueColorAnswer, QueueFileAnswer); with nothing queued they are cancelled.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/dialog/dialog_host.h"
#include "platform/dialog/dialog_template.h"
#include "platform/gdi/raster_dc.h"

namespace qz::dialog {

struct ComboItem {
  std::string text;
  intptr_t data = 0;
};

// One window of a host: a dialog, a page or a control.
struct Window {
  DialogHost* host = nullptr;
  Window* parent = nullptr;
  std::vector<Window*> children;  // owned by the host
  bool isDialog = false;
  const DialogTemplate* dialogTemplate = nullptr;  // dialogs
  ControlKind kind = ControlKind::Static;           // controls
  int id = 0;
  int group = 0;
  std::string text;
  Rect rect{};  // in the parent's client pixels (top-level: screen)
  uint32_t style = 0;
  uint32_t exStyle = 0;
  bool enabled = true;
  bool visible = false;
  bool alive = true;
  bool invalid = true;

  // dialog slots
  DialogProc dialogProc = nullptr;
  LPARAM dialogUserData = 0;
  LRESULT messageResult = 0;
  bool modal = false;
  bool ended = false;
  intptr_t endResult = 0;

  // control slots
  WindowProc windowProc = nullptr;  // a subclass in front of the built-in behaviour
  LPARAM windowUserData = 0;
  int check = 0;
  int trackMin = 0, trackMax = 100, trackPos = 0;
  bool trackDragging = false;
  std::vector<ComboItem> comboItems;
  int curSel = -1;
  std::vector<std::string> tabItems;
  int tabItemWidth = 40, tabItemHeight = 20;
  uint32_t ipAddress = 0;
  CursorShape cursor = CursorShape::Arrow;
  uint32_t trackMouseFlags = 0;

  std::map<uintptr_t, unsigned> timers;  // id -> interval

  // painting
  std::vector<uint32_t> pixels;  // client area, 32-bit, width x height
  std::unique_ptr<gdi::Dc> paintDc;
  bool painting = false;
  bool paintTaken = false;  // BeginPaint was called during this paint

  void* view = nullptr;  // the widget of a host that shows windows
};

class InMemoryDialogHost : public DialogHost {
 public:
  // Installs itself as the current host when there is none (install false: never).
  explicit InMemoryDialogHost(bool install = true);
  ~InMemoryDialogHost() override;
  InMemoryDialogHost(const InMemoryDialogHost&) = delete;
  InMemoryDialogHost& operator=(const InMemoryDialogHost&) = delete;

  // --- DialogHost ---
  Hwnd CreateDialogParam(int resourceId, Hwnd parent, DialogProc proc, LPARAM param) override;
  intptr_t DialogBoxParam(int resourceId, Hwnd parent, DialogProc proc, LPARAM param) override;
  bool EndDialog(Hwnd dialog, intptr_t result) override;
  bool DestroyWindow(Hwnd window) override;
  bool IsWindow(Hwnd window) const override;
  Hwnd GetDlgItem(Hwnd dialog, int id) const override;
  int GetDlgCtrlID(Hwnd window) const override;
  Hwnd GetParent(Hwnd window) const override;
  LRESULT SendMessage(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT DefWindowProc(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam) override;
  LPARAM GetDialogUserData(Hwnd dialog) const override;
  void SetDialogUserData(Hwnd dialog, LPARAM value) override;
  void SetMessageResult(Hwnd dialog, LRESULT value) override;
  LPARAM GetWindowUserData(Hwnd window) const override;
  void SetWindowUserData(Hwnd window, LPARAM value) override;
  WindowProc SetWindowProc(Hwnd window, WindowProc proc) override;
  LRESULT CallWindowProc(WindowProc previous, Hwnd window, UINT message, WPARAM wParam, LPARAM lParam) override;
  uint32_t GetStyle(Hwnd window) const override;
  void SetStyle(Hwnd window, uint32_t style) override;
  uint32_t GetExStyle(Hwnd window) const override;
  void SetExStyle(Hwnd window, uint32_t exStyle) override;
  bool SetWindowText(Hwnd window, std::string_view text) override;
  std::string GetWindowText(Hwnd window) const override;
  bool EnableWindow(Hwnd window, bool enable) override;
  bool IsWindowEnabled(Hwnd window) const override;
  bool ShowWindow(Hwnd window, int command) override;
  bool IsWindowVisible(Hwnd window) const override;
  bool SetForegroundWindow(Hwnd window) override;
  bool GetWindowRect(Hwnd window, Rect* screenRect) const override;
  bool GetClientRect(Hwnd window, Rect* rect) const override;
  bool ScreenToClient(Hwnd window, Point* point) const override;
  bool ClientToScreen(Hwnd window, Point* point) const override;
  bool MoveWindow(Hwnd window, int x, int y, int width, int height, bool repaint) override;
  bool InvalidateRect(Hwnd window, const Rect* rect, bool erase) override;
  bool UpdateWindow(Hwnd window) override;
  gdi::Dc* BeginPaint(Hwnd window, PAINTSTRUCT* paint) override;
  void EndPaint(Hwnd window, const PAINTSTRUCT* paint) override;
  void StretchPixels(gdi::Dc* dc, const Rect& dst, const uint32_t* pixels, int width, int height,
                     int strideBytes) override;
  int GetCheck(Hwnd button) const override;
  void SetCheck(Hwnd button, int state) override;
  void SetTrackbarRange(Hwnd trackbar, int minimum, int maximum) override;
  int GetTrackbarMin(Hwnd trackbar) const override;
  int GetTrackbarMax(Hwnd trackbar) const override;
  void SetTrackbarPos(Hwnd trackbar, int position) override;
  int GetTrackbarPos(Hwnd trackbar) const override;
  void ComboResetContent(Hwnd combo) override;
  int ComboAddString(Hwnd combo, std::string_view text) override;
  bool ComboSetItemData(Hwnd combo, int index, intptr_t data) override;
  intptr_t ComboGetItemData(Hwnd combo, int index) const override;
  int ComboSetCurSel(Hwnd combo, int index) override;
  int ComboGetCurSel(Hwnd combo) const override;
  int ComboGetCount(Hwnd combo) const override;
  std::string ComboGetItemText(Hwnd combo, int index) const override;
  int TabInsertItem(Hwnd tab, int index, std::string_view text) override;
  bool TabDeleteAllItems(Hwnd tab) override;
  int TabGetItemCount(Hwnd tab) const override;
  int TabSetCurSel(Hwnd tab, int index) override;
  int TabGetCurSel(Hwnd tab) const override;
  void TabSetItemSize(Hwnd tab, int width, int height) override;
  bool TabGetItemRect(Hwnd tab, int index, Rect* rect) const override;
  void SetIpAddress(Hwnd field, uint32_t hostOrderAddress) override;
  uint32_t GetIpAddress(Hwnd field) const override;
  bool SetTimer(Hwnd window, uintptr_t id, unsigned intervalMs) override;
  bool KillTimer(Hwnd window, uintptr_t id) override;
  Hwnd SetFocus(Hwnd window) override;
  Hwnd GetFocus() const override;
  Hwnd SetCapture(Hwnd window) override;
  bool ReleaseCapture() override;
  bool TrackMouseEvent(Hwnd window, uint32_t flags, unsigned hoverMs) override;
  void SetCursor(Hwnd window, CursorShape shape) override;
  void Post(std::function<void()> task) override;
  void RunOnHostThread(const std::function<void()>& task) override;
  // The thread that made the host; tasks from other threads run where they are asked.
  bool IsHostThread() const override;
  bool ChooseColor(Hwnd owner, COLORREF* color, COLORREF customColors[16]) override;
  bool GetFileName(Hwnd owner, bool open, const std::vector<FileFilter>& filters, std::string* path) override;

  // --- the user ---
  // A click on a button, check box or radio (takes the focus first).
  void Click(Hwnd control);
  // Focus into an edit, its text replaced (EN_CHANGE).
  void TypeText(Hwnd edit, std::string_view text);
  // The user moves the focus (EN_KILLFOCUS of an edit that had it).
  void Focus(Hwnd control);
  // Drags a trackbar's thumb (focus, TB_THUMBTRACK) and lets it go (TB_THUMBPOSITION, TB_ENDTRACK).
  void DragTrackbar(Hwnd trackbar, int position);
  void ReleaseTrackbar(Hwnd trackbar);
  // A key or click on the trackbar's channel: the step code, then TB_ENDTRACK.
  void StepTrackbar(Hwnd trackbar, uint16_t code, int newPosition);
  // Picks a combo item (CBN_SELCHANGE).
  void SelectComboItem(Hwnd combo, int index);
  // Picks a tab (TCN_SELCHANGING, which may refuse, then TCN_SELCHANGE).
  void SelectTab(Hwnd tab, int index);
  // Keys of a dialog: Enter presses IDOK, Escape sends IDCANCEL.
  void PressEnter(Hwnd dialog);
  void PressEscape(Hwnd dialog);
  // The title bar's close box (WM_CLOSE).
  void CloseBox(Hwnd dialog);
  // WM_TIMER of a running timer; false when the window has no such timer.
  bool FireTimer(Hwnd window, uintptr_t id);
  // Mouse over a window, in its client pixels.
  void MouseMove(Hwnd window, int x, int y, WPARAM keys = 0);
  void MouseDown(Hwnd window, int x, int y);
  void MouseUp(Hwnd window, int x, int y);
  void MouseHover(Hwnd window, int x, int y);
  void MouseLeave(Hwnd window);
  // Paints the window now (WM_PAINT; a tab strip also asks its parent to draw each item).
  void Paint(Hwnd window);
  // The window's pixels after its last paint (0x00RRGGBB), empty before.
  const std::vector<uint32_t>& Pixels(Hwnd window) const;

  // Runs the posted tasks (each user action above does so when it returns).
  void RunPosted();

  void QueueModalScript(std::function<void(InMemoryDialogHost&, Hwnd)> script);
  void QueueColorAnswer(std::optional<COLORREF> answer);
  void QueueFileAnswer(std::optional<std::string> answer);
  // What the last file chooser was asked (filters, proposed name, open or save).
  struct FileQuestion {
    bool open = false;
    std::vector<FileFilter> filters;
    std::string proposed;
  };
  const FileQuestion& LastFileQuestion() const { return lastFileQuestion_; }
  Hwnd Capture() const { return capture_; }
  // Top-level windows alive (dialogs without a parent).
  std::vector<Hwnd> TopLevelWindows() const;
  // The running timers of a window (id -> interval).
  const std::map<uintptr_t, unsigned>& Timers(Hwnd window) const;

 protected:
  // A window was made (after its children) / is about to go; hosts that show
  // windows build and drop their widgets here.
  virtual void OnWindowCreated(Window* window);
  virtual void OnWindowDestroyed(Window* window);
  // Something a widget shows changed.
  virtual void OnWindowChanged(Window* window);
  // Runs a modal dialog until it ended.
  virtual void RunModal(Window* dialog);
  virtual void OnTimerChanged(Window* window, uintptr_t id, bool running, unsigned intervalMs);
  // Paint of a window: the device context for BeginPaint while it runs.
  gdi::Dc* PaintingDc(Window* window);
  void NotifyParent(Window* control, uint16_t code);
  void SendHScroll(Window* trackbar, uint16_t code, int position);
  bool Alive(Hwnd window) const;
  // Sends WM_PAINT to a window whose paint device context the caller prepared.
  void DeliverPaint(Window* window, gdi::Dc* dc);
  // Asks the tab strip's parent to draw each item (WM_DRAWITEM) on dc.
  void DrawTabItems(Window* tab, gdi::Dc* dc);
  // Asks a push button's parent for its background (WM_CTLCOLORBTN) and fills the
  // button with the brush it answers.
  void EraseButton(Window* button, gdi::Dc* dc);

 private:
  class ActionScope;
  Window* MakeDialog(int resourceId, Window* parent, DialogProc proc);
  void DestroyTree(Window* window);
  void Release(Window* window);

  bool installed_ = false;
  std::thread::id owner_ = std::this_thread::get_id();
  std::vector<std::unique_ptr<Window>> windows_;  // alive and destroyed (kept until the host goes)
  std::unordered_set<Window*> live_;
  Window* focus_ = nullptr;
  Window* capture_ = nullptr;
  std::deque<std::function<void(InMemoryDialogHost&, Hwnd)>> modalScripts_;
  std::deque<std::function<void()>> posted_;
  int actionDepth_ = 0;
  std::deque<std::optional<COLORREF>> colorAnswers_;
  std::deque<std::optional<std::string>> fileAnswers_;
  FileQuestion lastFileQuestion_;
};

// The host a window belongs to (null for null or unknown).
DialogHost* HostOf(Hwnd window);

}  // namespace qz::dialog
