#include "apps/shared/view_tree.h"

#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>

namespace qz::app {

CViewTree::CViewTree(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setColumnCount(1);
  setRootIsDecorated(true);  // lines and expand buttons at the root
  setExpandsOnDoubleClick(false);
}

void CViewTree::SetBold(QTreeWidgetItem* item, bool bold) {
  QFont font = item->font(0);
  font.setBold(bold);
  item->setFont(0, font);
}

bool CViewTree::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    // A tip for an item whose text does not fit shows the whole text on top.
    auto* help = static_cast<QHelpEvent*>(event);
    if (QTreeWidgetItem* item = itemAt(help->pos())) {
      QToolTip::showText(help->globalPos(), item->text(0), viewport());
      return true;
    }
  }
  return QTreeWidget::viewportEvent(event);
}

}  // namespace qz::app
