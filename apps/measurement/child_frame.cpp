/*
 * Provides an MDI child frame that copies its title onto the view's result pane. It joins the
 * shell's window list on its first titled update, renames its entry on later ones, and leaves the
 * list when destroyed.
 */
#include "apps/measurement/child_frame.h"

#include "apps/measurement/quantora_view.h"
#include "apps/measurement/view_slots.h"

namespace quantora {

CChildFrame::CChildFrame(QWidget* parent) : QMdiSubWindow(parent) {
  // Closing deletes the frame, so the destructor's window-list removal runs.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
}

CChildFrame::~CChildFrame() {
  if (listed_ && Slots().removeWindow) Slots().removeWindow(this);
}

void CChildFrame::UpdateTitle(const QString& title) {
  setWindowTitle(title);
  // The view's result pane carries the frame's text.
  if (auto* view = dynamic_cast<CQuantoraView*>(widget());
      view != nullptr && view->ResultPane() != nullptr && !title.isEmpty()) {
    view->ResultPane()->setWindowTitle(title);
  }
  // A negative window type keeps the frame out of the window list.
  if (WindowType() < 0) return;
  if (!listed_) {
    listed_ = true;
    if (Slots().addWindow) Slots().addWindow(title.toStdString(), WindowType(), this);
  } else if (Slots().renameWindow) {
    Slots().renameWindow(title.toStdString(), this);
  }
}

}  // namespace quantora
