#pragma once
// CColorListCtrl: the report list of the result pane and the window list: one
// row per item, columns with headers, grid cells drawn by the list itself (cell
// background, a one-pixel frame in the button-face colour, text at 3 pixels from
// the left) and, with check boxes on, a check box of its own in column 0 that a
// click in its square toggles. Each row carries one item-data value.
#include <QTableWidget>
#include <QtGlobal>

#include <string>
#include <vector>

namespace quantora {

class CColorListCtrl : public QTableWidget {
  Q_OBJECT

 public:
  explicit CColorListCtrl(QWidget* parent = nullptr);

  void SetCheckBoxes(bool on);
  bool CheckBoxes() const { return checkBoxes_; }
  void SetSingleSelection(bool single);

  void InsertColumn(int column, const std::string& header, int width);
  // Appends a row with the text in column 0; its index.
  int AppendItem(const std::string& text);
  void SetItemText(int row, int column, const std::string& text);
  std::string ItemText(int row, int column) const;
  void SetItemData(int row, quintptr data);
  quintptr ItemData(int row) const;
  // The row whose item data is data, or -1.
  int FindData(quintptr data) const;
  bool GetCheck(int row) const;
  // Sets the check state; a change raises checkChanged.
  void SetCheck(int row, bool checked);
  void DeleteItem(int row);
  void DeleteAllItems();
  int ItemCount() const { return rowCount(); }
  std::vector<int> SelectedRows() const;
  bool IsSelected(int row) const;
  // Selects and focuses the row and makes it the selection mark.
  void SelectItem(int row);

  // The check square of a row in viewport coordinates (x from 2 to row height - 2,
  // top + 2 to bottom - 2 of the row).
  QRect CheckRect(int row) const;

 signals:
  void checkChanged(int row, bool checked);
  // A row that became selected or lost the selection.
  void rowSelectionChanged(int row, bool selected);

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  bool checkBoxes_ = false;
};

}  // namespace quantora
