#pragma once
// CViewTree: the tree control the device panes list cameras in. Its tool tips are
// brought to the top of the window order whenever one is shown (Qt's tool tips
// are top-level windows, raised when they appear), and a double click reports
// the item it landed on.
#include <QTreeWidget>

#include <functional>

namespace qz::app {

class CViewTree : public QTreeWidget {
 public:
  explicit CViewTree(QWidget* parent = nullptr);

  // Draws an item's text bold (the roots).
  static void SetBold(QTreeWidgetItem* item, bool bold);

 protected:
  bool viewportEvent(QEvent* event) override;
};

}  // namespace qz::app
