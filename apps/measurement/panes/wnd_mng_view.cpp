/*
 * Keeps a dock pane that lists MDI child frames, one row per frame, with the frame's address
 * stored as the row's data. AddWindow, RenameWindow, RemoveWindow and SelectWindow find a row
 * through RowOf, which looks that key up with FindData. A handler on each frame's destroyed signal
 * drops the row of a frame that goes away. The context menu and a double click act on the frame of
 * the first selected row. An event filter on the inner body widget keeps the list inset by one
 * pixel and paints a border line around it.
 */
#include "apps/measurement/panes/wnd_mng_view.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>

#include "apps/measurement/panes/color_list_ctrl.h"
#include "apps/measurement/results/result_strings.h"

namespace quantora {
namespace {

// The frame's address is the row's key; it is compared in FindData, and SelectedFrame turns it
// back into a pointer.
quintptr Key(QMdiSubWindow* frame) { return reinterpret_cast<quintptr>(frame); }

// Shows the frame in the given state and makes it the active child.
void ActivateFrame(QMdiSubWindow* frame, Qt::WindowState state) {
  // A null frame does nothing; SelectedFrame gives null when no row is selected.
  if (frame == nullptr) return;
  if (state == Qt::WindowMaximized) {
    frame->showMaximized();
  } else if (state == Qt::WindowMinimized) {
    frame->showMinimized();
  } else {
    frame->showNormal();
  }
  // A frame outside any MDI area is still shown in the requested state, but nothing is made
  // active.
  if (QMdiArea* area = frame->mdiArea()) area->setActiveSubWindow(frame);
}

}  // namespace

// The list is a child of body_ rather than the dock's widget itself, so the body's event filter
// can place the list with a one-pixel margin and paint a border in that margin.
CWndMngView::CWndMngView(QWidget* parent) : QDockWidget(parent), body_(new QWidget(this)), list_(new CColorListCtrl(body_)) {
  setObjectName("windowListPane");
  setWidget(body_);
  list_->setObjectName("windowList");
  // With single selection, the first selected row that SelectedFrame reads is the only selected
  // row.
  list_->SetSingleSelection(true);
  list_->InsertColumn(0, ResultString(kIdsName), 100);
  list_->InsertColumn(1, ResultString(kIdsType), 100);
  // A double click on any cell of any column activates the selected row's frame.
  connect(list_, &QTableWidget::cellDoubleClicked, this, [this](int, int) { OnActivate(); });
  connect(list_, &QWidget::customContextMenuRequested, this, &CWndMngView::ShowMenu);
  setFocusProxy(list_);
  // Sizing of the list and painting of its border both happen in eventFilter.
  body_->installEventFilter(this);
}

bool CWndMngView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == body_) {
    if (event->type() == QEvent::Resize) {
      // The list is inset by one pixel on each side; e.g. a 200 x 100 body places the list at (1,
      // 1) with size 198 x 98.
      list_->setGeometry(body_->rect().adjusted(1, 1, -1, -1));
    } else if (event->type() == QEvent::Paint) {
      QPainter painter(body_);
      painter.setPen(body_->palette().color(QPalette::Dark));
      // Only the top-left corner is moved out by one pixel: a rectangle stroked with a one-pixel
      // pen is one pixel wider and taller than the rectangle itself, so the line falls in the
      // margin on all four sides.
      painter.drawRect(list_->geometry().adjusted(-1, -1, 0, 0));
    }
  }
  // No event is consumed here; the base handling runs for every event, including the resize and
  // paint events handled above.
  return QDockWidget::eventFilter(watched, event);
}

// Gives -1 for a null frame and for a frame that has no row.
int CWndMngView::RowOf(QMdiSubWindow* frame) const { return frame == nullptr ? -1 : list_->FindData(Key(frame)); }

void CWndMngView::AddWindow(const std::string& title, int type, QMdiSubWindow* frame) {
  // Null frames and frames that are already listed are ignored, so a frame never gets two rows or
  // two destroyed handlers.
  if (frame == nullptr || RowOf(frame) >= 0) return;
  const int row = list_->AppendItem(title);
  // Any nonzero type shows the camera text; zero shows the picture text.
  list_->SetItemText(row, 1, ResultString(type != 0 ? kIdsIndustrialCamera : kIdsPicture));
  list_->SetItemData(row, Key(frame));
  // A frame that goes without saying so must not leave a row pointing at it.
  connect(frame, &QObject::destroyed, this, [this, key = Key(frame)] {
    // The row is found again by its saved key instead of a saved row number, because rows above it
    // may have been deleted in the meantime.
    const int r = list_->FindData(key);
    if (r >= 0) list_->DeleteItem(r);
  });
}

void CWndMngView::RenameWindow(QMdiSubWindow* frame, const std::string& title) {
  const int row = RowOf(frame);
  if (row >= 0) list_->SetItemText(row, 0, title);
}

void CWndMngView::RemoveWindow(QMdiSubWindow* frame) {
  const int row = RowOf(frame);
  if (row < 0) return;
  list_->DeleteItem(row);
  // Disconnecting with a null slot drops every connection from this frame's destroyed signal to
  // this pane, so the handler goes away together with the row.
  disconnect(frame, &QObject::destroyed, this, nullptr);
}

void CWndMngView::SelectWindow(QMdiSubWindow* frame) {
  const int row = RowOf(frame);
  // The row is selected only when it is not selected already, so repeated calls for the same frame
  // leave the selection as it is.
  if (row >= 0 && !list_->IsSelected(row)) list_->SelectItem(row);
}

QMdiSubWindow* CWndMngView::SelectedFrame() const {
  const std::vector<int> rows = list_->SelectedRows();
  // The stored key is turned back into the frame pointer; rows of destroyed frames are removed by
  // their destroyed handler.
  return rows.empty() ? nullptr : reinterpret_cast<QMdiSubWindow*>(list_->ItemData(rows.front()));
}

void CWndMngView::OnActivate() { ActivateFrame(SelectedFrame(), Qt::WindowNoState); }

void CWndMngView::OnClose() {
  // close() lets the frame refuse to close; if the frame is then destroyed, its destroyed handler
  // removes its row.
  if (QMdiSubWindow* frame = SelectedFrame()) frame->close();
}

void CWndMngView::OnMaximize() { ActivateFrame(SelectedFrame(), Qt::WindowMaximized); }

void CWndMngView::OnMinimize() { ActivateFrame(SelectedFrame(), Qt::WindowMinimized); }

void CWndMngView::ShowMenu(const QPoint& at) {
  QMenu menu(this);
  // The actions are always built but are disabled when no row is selected, so the menu still opens
  // over empty space.
  const bool selected = SelectedFrame() != nullptr;
  menu.addAction(QString::fromStdString(Tr(ui::kActive)), this, &CWndMngView::OnActivate)->setEnabled(selected);
  menu.addAction(QString::fromStdString(Tr(ui::kClose)), this, &CWndMngView::OnClose)->setEnabled(selected);
  menu.addAction(QString::fromStdString(Tr(ui::kMaximize)), this, &CWndMngView::OnMaximize)->setEnabled(selected);
  menu.addAction(QString::fromStdString(Tr(ui::kMinimize)), this, &CWndMngView::OnMinimize)->setEnabled(selected);
  // The position of the request is in the list's viewport coordinates, so it is mapped from the
  // viewport to the screen.
  menu.exec(list_->viewport()->mapToGlobal(at));
}

}  // namespace quantora
