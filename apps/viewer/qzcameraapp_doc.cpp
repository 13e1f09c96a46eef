#include "apps/viewer/qzcameraapp_doc.h"

#include <QMdiSubWindow>
#include <QMetaObject>
#include <QWidget>

#include "apps/viewer/viewer_commands.h"

namespace qzcameraapp {

CQZCameraAppDoc::CQZCameraAppDoc() {
  OnCommand(kCmdFileClose, [this] {
    // The frames close later: this command runs inside one of their handlers.
    for (qz::ui::View* view : Views()) {
      QWidget* widget = view->Widget();
      QWidget* frame = widget != nullptr ? widget->parentWidget() : nullptr;
      if (frame != nullptr) QMetaObject::invokeMethod(frame, "close", Qt::QueuedConnection);
    }
  });
}

CChildFrame::CChildFrame() {
  setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
}

}  // namespace qzcameraapp
