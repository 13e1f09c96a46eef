#pragma once
// CUnitDlg: the unit dialog (caption "Unit"). It calibrates a unit: a pixel count
// of the picture equals a length typed in a unit of length, and the pixels per
// unit follow live. The dialog shows the pixel count and the PPU with four
// decimals but keeps and returns them at full precision (a PPU of 0.000333 is
// not 0.0003). It keeps the settings' list of named units (add, replace
// after a question, delete) and lets the user pick one. OK writes the list (when
// it changed) and the current unit into the settings and saves them.
#include <QDialog>

#include <vector>

#include "apps/measurement/unit.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class QPushButton;

namespace quantora {

class CConfig;

// The unit texts of the combo, in their order.
extern const char* const kUnitTexts[9];

class CUnitDlg : public QDialog {
 public:
  // Control ids of the dialog, kept as the widgets' object names.
  enum Control : int {
    IDC_NAME = 1015,
    IDC_LENGTH = 1016,
    IDC_UNIT = 1017,
    IDC_LIST = 1019,
    IDC_PPU = 1020,
    IDC_PIXEL_COUNT = 1021,
    IDC_ADD = 1003,
    IDC_DELETE = 1004,
  };

  // config: the settings whose units are listed and written on OK.
  explicit CUnitDlg(const CUnit& unit, CConfig* config, QWidget* parent = nullptr);
  ~CUnitDlg() override;

  // The result (valid after OK).
  const CUnit& Unit() const { return unit_; }
  bool ListChanged() const { return listChanged_; }

  // The dialog's handlers, also called by tests.
  void OnLengthChanged();
  void OnAdd();
  void OnDelete();
  void OnListClick(int row);
  void accept() override;

  QLineEdit* NameEdit() const { return name_; }
  QLineEdit* LengthEdit() const { return length_; }
  QComboBox* UnitCombo() const { return unitCombo_; }
  QLabel* PixelCountLabel() const { return pixelCount_; }
  QLabel* PpuLabel() const { return ppu_; }
  QTableWidget* List() const { return list_; }
  QPushButton* AddButton() const { return add_; }
  QPushButton* DeleteButton() const { return delete_; }
  // The unit of each row, in row order.
  const std::vector<CUnit>& RowUnits() const { return rows_; }

 private:
  void ShowUnit(const CUnit& unit);
  // The length typed; while the field still shows the text ShowUnit put there,
  // the shown unit's length itself (the text has only four decimals).
  double ReadLength() const;
  // Refuses (message 45) a length that is not a positive finite number, or one
  // that leaves no positive PPU (a calibration of 0 pixels); false then.
  bool CheckLength();
  CUnit UnitFromControls() const;
  void SetRow(int row, const CUnit& unit);

  CUnit unit_;
  CConfig* config_;
  // The values behind the texts of 1021, 1020 and (until it is edited) 1016.
  double pixelCountValue_ = 100.0;
  double ppuValue_ = 1.0;
  double shownLength_ = 100.0;
  QString shownLengthText_;
  std::vector<CUnit> rows_;
  bool listChanged_ = false;
  QLabel* pixelCount_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLineEdit* length_ = nullptr;
  QComboBox* unitCombo_ = nullptr;
  QLabel* ppu_ = nullptr;
  QTableWidget* list_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* delete_ = nullptr;
};

// "%.4f"
QString Format4(double value);

}  // namespace quantora
