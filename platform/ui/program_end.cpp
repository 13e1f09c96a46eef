#include "platform/ui/program_end.h"

#include <QApplication>
#include <QPointer>
#include <QThread>

#include <vector>

namespace qz::ui {

void CloseOtherWindows(const QWidget* mainWindow) {
  // Collected first: a closing window may close or delete others.
  std::vector<QPointer<QWidget>> others;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w != mainWindow && w->isVisible() && w->isWindow()) others.emplace_back(w);
  }
  for (const QPointer<QWidget>& w : others) {
    if (w != nullptr && w->isVisible()) w->close();
  }
}

void EndEventLoop() {
  if (QCoreApplication::instance() == nullptr) return;
  // Only a running loop: an exit asked with none would end the next one at once.
  if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
}

bool ModalDialogOpen() { return QApplication::activeModalWidget() != nullptr; }

}  // namespace qz::ui
