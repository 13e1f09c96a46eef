/*
 * Makes a QTableWidget behave as a report-style list. A delegate paints each cell with its own
 * background, frame and text, or with a check box in column 0. The list turns item changes and
 * selection changes into row-level checkChanged and rowSelectionChanged signals. Check state lives
 * in each row's column-0 item, and the kLastCheckRole copy lets the itemChanged handler tell a box
 * toggle from a text edit. Items are not user-checkable for Qt, so the box changes only through
 * mousePressEvent hitting CheckRect or through SetCheck. AppendItem creates items only for the
 * columns present when it runs.
 */
#include "apps/measurement/panes/color_list_ctrl.h"

#include <QHeaderView>
#include <QItemSelection>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>

namespace quantora {
namespace {

// The per-row value set by SetItemData, stored on the column-0 item.
constexpr int kDataRole = Qt::UserRole + 1;
constexpr int kLastCheckRole = Qt::UserRole + 2;  // the check state last reported

// Draws each cell as the list's own owner-draw does: the background of the
// row's state, a frame in the button-face colour, the text at left + 3, and in
// column 0 of a list with check boxes the check box instead of text.
class ColorCellDelegate : public QStyledItemDelegate {
 public:
  explicit ColorCellDelegate(CColorListCtrl* list) : QStyledItemDelegate(list), list_(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const QPalette& pal = option.palette;
    const QColor background = selected ? pal.color(QPalette::Active, QPalette::Highlight) : pal.color(QPalette::Base);
    const QColor text = selected ? pal.color(QPalette::Active, QPalette::HighlightedText) : pal.color(QPalette::Text);
    // Grows the cell one pixel up and left so that neighbouring frames overlap into single grid
    // lines.
    const QRect cell = option.rect.adjusted(-1, -1, 0, 0);
    painter->save();
    painter->fillRect(cell, background);
    painter->setPen(pal.color(QPalette::Button));
    painter->drawRect(cell.adjusted(0, 0, -1, -1));
    const bool checkColumn = list_->CheckBoxes() && index.column() == 0;
    if (!checkColumn) {
      painter->setPen(text);
      painter->drawText(option.rect.adjusted(3, 0, 0, -2), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                        index.data(Qt::DisplayRole).toString());
    } else {
      QStyleOptionButton box;
      const int h = option.rect.height();
      // The same square as CheckRect; both must change together, since clicks are hit-tested
      // against CheckRect.
      box.rect = QRect(option.rect.left() + 2, option.rect.top() + 2, h - 4, h - 4);
      box.state = QStyle::State_Enabled |
                  (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
      list_->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, list_);
    }
    painter->restore();
  }

 private:
  CColorListCtrl* list_;
};

}  // namespace

CColorListCtrl::CColorListCtrl(QWidget* parent) : QTableWidget(parent) {
  setItemDelegate(new ColorCellDelegate(this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(false);  // the cells draw their own frames
  verticalHeader()->hide();
  // Rows are the font height plus 6 pixels.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (!checkBoxes_ || item->column() != 0) return;
    const bool checked = item->checkState() == Qt::Checked;
    if (item->data(kLastCheckRole).toBool() == checked) return;  // a text change, not the box
    // Signals stay blocked while the stored state changes, so setData does not raise itemChanged
    // again.
    const bool blocked = blockSignals(true);
    item->setData(kLastCheckRole, checked);
    blockSignals(blocked);
    emit checkChanged(item->row(), checked);
  });
}

void CColorListCtrl::SetCheckBoxes(bool on) { checkBoxes_ = on; }

void CColorListCtrl::SetSingleSelection(bool single) {
  setSelectionMode(single ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
}

void CColorListCtrl::InsertColumn(int column, const std::string& header, int width) {
  insertColumn(column);
  setHorizontalHeaderItem(column, new QTableWidgetItem(QString::fromStdString(header)));
  // At least as wide as the resource makes it, and wide enough for its title
  // (titles are longer in some languages and fonts than the widths were made for).
  setColumnWidth(column, std::max(width, horizontalHeader()->sectionSizeHint(column)));
  // Selection changes are reported once the model exists.
  if (column == 0) {
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& on, const QItemSelection& off) {
              // Selection is reported per cell, so rows are de-duplicated, and lost rows are
              // reported first: moving from row 2 to row 5 emits (2, false), then (5, true).
              QList<int> offRows;
              for (const QModelIndex& i : off.indexes()) {
                if (!offRows.contains(i.row())) offRows.append(i.row());
              }
              QList<int> onRows;
              for (const QModelIndex& i : on.indexes()) {
                if (!onRows.contains(i.row())) onRows.append(i.row());
              }
              for (int r : offRows) emit rowSelectionChanged(r, false);
              for (int r : onRows) emit rowSelectionChanged(r, true);
            });
  }
}

int CColorListCtrl::AppendItem(const std::string& text) {
  const int row = rowCount();
  // Blocked so that building the row raises no itemChanged, and no checkChanged fires for a new
  // row.
  const bool blocked = blockSignals(true);
  insertRow(row);
  for (int c = 0; c < columnCount(); ++c) {
    auto* item = new QTableWidgetItem();
    // Without ItemIsUserCheckable, Qt never toggles the box itself.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    setItem(row, c, item);
  }
  if (checkBoxes_) {
    item(row, 0)->setCheckState(Qt::Unchecked);
    // Matches the unchecked state, so the first toggle is reported.
    item(row, 0)->setData(kLastCheckRole, false);
  }
  if (columnCount() > 0) item(row, 0)->setText(QString::fromStdString(text));
  blockSignals(blocked);
  return row;
}

void CColorListCtrl::SetItemText(int row, int column, const std::string& text) {
  if (QTableWidgetItem* it = item(row, column)) it->setText(QString::fromStdString(text));
}

std::string CColorListCtrl::ItemText(int row, int column) const {
  const QTableWidgetItem* it = item(row, column);
  return it != nullptr ? it->text().toStdString() : std::string();
}

void CColorListCtrl::SetItemData(int row, quintptr data) {
  if (QTableWidgetItem* it = item(row, 0)) it->setData(kDataRole, QVariant::fromValue<quintptr>(data));
}

quintptr CColorListCtrl::ItemData(int row) const {
  const QTableWidgetItem* it = item(row, 0);
  // A missing row answers 0.
  return it != nullptr ? it->data(kDataRole).value<quintptr>() : 0;
}

int CColorListCtrl::FindData(quintptr data) const {
  for (int r = 0; r < rowCount(); ++r) {
    // Linear search; the first matching row wins.
    if (ItemData(r) == data) return r;
  }
  return -1;
}

bool CColorListCtrl::GetCheck(int row) const {
  const QTableWidgetItem* it = item(row, 0);
  return it != nullptr && it->checkState() == Qt::Checked;
}

void CColorListCtrl::SetCheck(int row, bool checked) {
  QTableWidgetItem* it = item(row, 0);
  if (it == nullptr || !checkBoxes_) return;
  // A real change reaches checkChanged through the itemChanged handler; setting the same state
  // emits nothing.
  it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void CColorListCtrl::DeleteItem(int row) {
  // Out-of-range rows are ignored.
  if (row >= 0 && row < rowCount()) removeRow(row);
}

void CColorListCtrl::DeleteAllItems() { setRowCount(0); }

std::vector<int> CColorListCtrl::SelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& i : selectionModel()->selectedRows()) rows.push_back(i.row());
  // Sorted ascending whatever order the selection was made in.
  std::sort(rows.begin(), rows.end());
  return rows;
}

bool CColorListCtrl::IsSelected(int row) const {
  return row >= 0 && row < rowCount() && selectionModel()->isRowSelected(row, QModelIndex());
}

void CColorListCtrl::SelectItem(int row) {
  if (row < 0 || row >= rowCount()) return;
  // ClearAndSelect drops any other selected rows, even in extended mode, and makes this row
  // current.
  selectionModel()->setCurrentIndex(model()->index(row, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollToItem(item(row, 0));
}

QRect CColorListCtrl::CheckRect(int row) const {
  const QRect r = visualRect(model()->index(row, 0));
  // A square of row height minus 4, inset 2 pixels from the cell's top-left corner.
  return QRect(r.left() + 2, r.top() + 2, r.height() - 4, r.height() - 4);
}

void CColorListCtrl::mousePressEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  if (checkBoxes_ && index.isValid() && index.column() == 0 && event->button() == Qt::LeftButton &&
      CheckRect(index.row()).contains(event->position().toPoint())) {
    // Toggled before the base handler, which still selects the row under the click.
    SetCheck(index.row(), !GetCheck(index.row()));
  }
  QTableWidget::mousePressEvent(event);
}

}  // namespace quantora
