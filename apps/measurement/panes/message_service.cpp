/*
 * Routes pane messages either to a sink installed by SetMessageSink or, when none is set, to a
 * modal QMessageBox.
 */
#include "apps/measurement/panes/message_service.h"

#include <QMessageBox>

#include "platform/ui/message_box_fit.h"

namespace quantora {
namespace {

MessageSink& Sink() {
  // Empty until a sink is set, so the message box is used by default.
  static MessageSink sink;
  return sink;
}

}  // namespace

void ShowMessage(QWidget* parent, const std::string& text, const std::string& caption, MessageKind kind) {
  if (Sink()) {
    Sink()(text, caption, kind);
    return;
  }
  QMessageBox box(kind == MessageKind::kError ? QMessageBox::Critical : QMessageBox::Information,
                  QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok, parent);
  qz::ui::FitCaption(box);
  box.exec();
}

MessageSink SetMessageSink(MessageSink sink) {
  // Moving the previous sink out lets the caller restore it later.
  MessageSink old = std::move(Sink());
  Sink() = std::move(sink);
  return old;
}

}  // namespace quantora
