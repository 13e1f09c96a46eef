#pragma once
// CWndMngView: the child-window list pane. One row per MDI child frame (its
// title and whether it shows a camera or a picture); the child frames add,
// rename and remove their rows, the active view selects its row, and the menu
// or a double click activates, closes, maximises or minimises a frame.
#include <QDockWidget>

#include <string>

class QMdiSubWindow;

namespace quantora {

class CColorListCtrl;

class CWndMngView : public QDockWidget {
  Q_OBJECT

 public:
  explicit CWndMngView(QWidget* parent = nullptr);

  // type nonzero: a camera window ("Industrial camera"), zero: a picture or
  // project window ("Picture"). A frame destroyed without RemoveWindow leaves
  // the list by itself.
  void AddWindow(const std::string& title, int type, QMdiSubWindow* frame);
  void RenameWindow(QMdiSubWindow* frame, const std::string& title);
  void RemoveWindow(QMdiSubWindow* frame);
  void SelectWindow(QMdiSubWindow* frame);

  // Menu commands on the selected row's frame.
  void OnActivate();
  void OnClose();
  void OnMaximize();
  void OnMinimize();

  CColorListCtrl* List() const { return list_; }
  int RowOf(QMdiSubWindow* frame) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QMdiSubWindow* SelectedFrame() const;
  void ShowMenu(const QPoint& at);
  QWidget* body_;
  CColorListCtrl* list_;
};

}  // namespace quantora
