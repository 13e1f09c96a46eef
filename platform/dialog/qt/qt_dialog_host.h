#pragma once
// The dialog host for people: every window of the in-memory host's records gets a
// Qt widget built from its control table (buttons, check boxes, radios, edits,
// drop-down lists, sliders, labels, frames, a tab strip, painted previews), kept in
// step with the records, and the user's input is turned into the same notifications
// the in-memory host's simulated user raises (EN_CHANGE per edit, CBN_SELCHANGE on
// a pick, TB_THUMBTRACK while dragging, TB_THUMBPOSITION + TB_ENDTRACK on release,
// EN_KILLFOCUS when the focus leaves an edit). Modal dialogs run a nested event
// loop; timers are QTimers; painting goes through a QPainter device context. A push
// button that paints itself (a subclassed one) is first filled with the brush its
// parent answers to WM_CTLCOLORBTN, as with the in-memory host; Qt draws the others
// in the desktop's style, which, like a themed desktop button, takes no brush.
//
// Lives on the GUI thread; RunOnHostThread and Post reach it from elsewhere.
//
//   qz::dialog::QtDialogHost host;          // after the QApplication
//   qz::dialog::SetCurrentDialogHost(&host);
//   // or: qz::dialog::InstallQtDialogHostMaker() — made on first use when a QApplication exists
#include <QImage>
#include <map>
#include <memory>

#include "platform/dialog/in_memory_dialog_host.h"
#include "platform/dialog/qt/qt_dialog_host_maker.h"

class QWidget;
class QTimer;
class QEventLoop;

namespace qz::dialog {

class QtDialogHost : public InMemoryDialogHost {
 public:
  QtDialogHost();
  ~QtDialogHost() override;

  bool EndDialog(Hwnd dialog, intptr_t result) override;
  Hwnd SetFocus(Hwnd window) override;
  bool UpdateWindow(Hwnd window) override;
  void Post(std::function<void()> task) override;
  void RunOnHostThread(const std::function<void()>& task) override;
  bool IsHostThread() const override;
  void RunBesideHost(const std::function<void()>& work) override;
  bool ChooseColor(Hwnd owner, COLORREF* color, COLORREF customColors[16]) override;
  bool GetFileName(Hwnd owner, bool open, const std::vector<FileFilter>& filters, std::string* path) override;

  // The widget of a window (null for none): screenshots and tests.
  QWidget* WidgetOf(Hwnd window) const;

  // --- what the widgets call with the user's input ---
  void UserClicked(Window* window);
  void UserEdited(Window* window, const std::string& text);
  void UserFocused(Window* window);
  void UserPicked(Window* combo, int index);
  void UserSlid(Window* trackbar, int position);
  void UserReleased(Window* trackbar);
  void UserStepped(Window* trackbar, uint16_t code, int position);
  void UserSelectedTab(Window* tab, int index);
  void UserClosed(Window* dialog);
  void UserKey(Window* dialog, bool escape);
  void UserMouse(Window* window, UINT message, WPARAM keys, int x, int y);
  void UserHoverTimeout(Window* window);
  // Paints a window's widget: the painted widgets call it from paintEvent.
  // False when the window painted nothing of its own (the widget draws itself).
  bool PaintInto(Window* window, QImage* image);
  bool Owns(Window* window) const;
  bool Custom(Window* window) const;
  // Held while a widget handles an event or a signal of the user: a widget destroyed
  // then is deleted once the event loop is back, otherwise at once.
  class InWidget {
   public:
    explicit InWidget(QtDialogHost& host) : host_(host) { ++host_.inWidget_; }
    ~InWidget() { --host_.inWidget_; }
    InWidget(const InWidget&) = delete;
    InWidget& operator=(const InWidget&) = delete;

   private:
    QtDialogHost& host_;
  };

 protected:
  void OnWindowCreated(Window* window) override;
  void OnWindowDestroyed(Window* window) override;
  void OnWindowChanged(Window* window) override;
  void RunModal(Window* dialog) override;
  void OnTimerChanged(Window* window, uintptr_t id, bool running, unsigned intervalMs) override;

 private:
  void Sync(Window* window, QWidget* widget);
  std::map<Window*, QWidget*> widgets_;
  std::map<std::pair<Window*, uintptr_t>, QTimer*> timers_;
  std::map<Window*, QEventLoop*> loops_;
  bool syncing_ = false;
  int inWidget_ = 0;
};

}  // namespace qz::dialog
