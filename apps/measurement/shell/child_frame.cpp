/*
 * Handles closing and titling of the program's MDI child frames. On close, it finds the document
 * through the hosted view and asks about unsaved measurements, then gives the view its own veto.
 * On each title update, it keeps the window list in step. The first update that lists a frame sets
 * listed_, and the destructor depends on that flag to remove the entry again.
 */
#include "apps/measurement/shell/child_frame.h"

#include <QCloseEvent>

#include "apps/measurement/shell/app_services.h"
#include "apps/measurement/shell/quantora_doc.h"
#include "apps/measurement/shell/quantora_strings.h"
#include "apps/measurement/shell/quantora_view.h"
#include "apps/measurement/shell/view_slots.h"

namespace quantora {

CChildFrame::CChildFrame(QWidget* parent) : QMdiSubWindow(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
}

CChildFrame::~CChildFrame() {
  if (listed_ && Slots().removeWindow) Slots().removeWindow(this);
}

void CChildFrame::closeEvent(QCloseEvent* event) {
  auto* view = dynamic_cast<CQuantoraView*>(widget());
  CQuantoraDoc* doc = view != nullptr ? view->Document() : nullptr;
  if (doc != nullptr && doc->IsModified()) {
    const int answer = MessageBox(this, FillIn(Text(IDS_ASK_TO_SAVE), {doc->Title()}), Text(IDS_APP_FRAME_TITLE),
                                  MessageIcon::Question, MessageButtons::YesNoCancel);
    // Only No, or Yes followed by a successful SaveBeforeClose, lets the close go on. Cancel, or a
    // save that did not happen, ignores the event and the frame stays.
    const bool close = answer == kIdNo || (answer == kIdYes && view->SaveBeforeClose());
    if (!close) {
      event->ignore();
      return;
    }
  }
  // The view's own check runs even when no document was modified, so it can still keep the frame
  // open.
  if (view != nullptr && !view->ConfirmClose()) {
    event->ignore();
    return;
  }
  QMdiSubWindow::closeEvent(event);
}

void CChildFrame::UpdateTitle(const QString& title) {
  setWindowTitle(title);
  // The view's result pane carries the frame's text.
  if (auto* view = dynamic_cast<CQuantoraView*>(widget());
      view != nullptr && view->ResultPane() != nullptr && !title.isEmpty()) {
    view->ResultPane()->setWindowTitle(title);
  }
  // A negative WindowType, as the base class returns, means the frame never enters the window
  // list, so listed_ stays false.
  if (WindowType() < 0) return;
  if (!listed_) {
    listed_ = true;
    if (Slots().addWindow) Slots().addWindow(title.toStdString(), WindowType(), this);
  } else if (Slots().renameWindow) {
    Slots().renameWindow(title.toStdString(), this);
  }
}

}  // namespace quantora
