/*
 * Builds the form and the table, fills the combo, then the table from the settings' units, selects
 * a saved row by name and shows the unit passed in; the handlers are connected only after that.
 * rows_ runs parallel to the table: rows_[i] is the unit behind row i, and every insert or removal
 * changes both. Each value shown through Format4 is also kept in a double member, and the handlers
 * compute from those doubles. Typing a length therefore recomputes the PPU from the exact pixel
 * count. OK checks the length again before anything is written to the settings.
 */
#include "apps/measurement/shell/unit_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "apps/measurement/shell/app_services.h"
#include "apps/measurement/config.h"
#include "apps/measurement/shell/quantora_strings.h"

namespace quantora {

const char* const kUnitTexts[9] = {"Pixel", "nm", "um", "mm", "cm", "m", "inch", "foot", "mil"};

namespace {

constexpr int kMaxNameLength = 128;

struct Column {
  uint32_t header;
  int width;
};
// Name, PPU, unit, pixel count, length.
constexpr Column kColumns[] = {{IDS_COL_NAME, 70}, {IDS_COL_PPU, 100}, {IDS_COL_UNIT, 50},
                               {IDS_COL_PIXEL_COUNT, 70}, {IDS_COL_LENGTH, 70}};

// Reads the leading number of the trimmed text, ignoring what follows, so "25mm" reads as 25. An
// empty text, or one that does not start with a number, gives 0, which CheckLength then refuses.
double ParseNumber(const QString& text) {
  std::string s = text.trimmed().toStdString();
  if (s.empty()) return 0.0;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  return end == s.c_str() ? 0.0 : v;
}

QString Q(uint32_t id) { return QString::fromStdString(Text(id)); }

}  // namespace

// For example 0.000333 shows as "0.0003". The buffer is wide enough for the largest finite double
// in fixed notation.
QString Format4(double value) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%.4f", value);
  return QString::fromLatin1(buffer);
}

CUnitDlg::CUnitDlg(const CUnit& unit, CConfig* config, QWidget* parent)
    : QDialog(parent), unit_(unit), config_(config) {
  setWindowTitle(Q(IDS_UNIT_DIALOG_CAPTION));
  setObjectName("324");
  auto* grid = new QGridLayout;
  pixelCount_ = new QLabel("100.0000");
  pixelCount_->setObjectName(QString::number(IDC_PIXEL_COUNT));
  name_ = new QLineEdit;
  name_->setObjectName(QString::number(IDC_NAME));
  name_->setMaxLength(kMaxNameLength);
  length_ = new QLineEdit;
  length_->setObjectName(QString::number(IDC_LENGTH));
  unitCombo_ = new QComboBox;
  unitCombo_->setObjectName(QString::number(IDC_UNIT));
  ppu_ = new QLabel("1.0000");
  ppu_->setObjectName(QString::number(IDC_PPU));
  grid->addWidget(new QLabel(Q(IDS_PIXEL_NUMBER_LABEL)), 0, 0);
  grid->addWidget(pixelCount_, 0, 1);
  grid->addWidget(new QLabel(Q(IDS_NAME_LABEL)), 1, 0);
  grid->addWidget(name_, 1, 1);
  grid->addWidget(new QLabel(Q(IDS_LENGTH_LABEL)), 2, 0);
  grid->addWidget(length_, 2, 1);
  grid->addWidget(unitCombo_, 2, 2);
  grid->addWidget(new QLabel(Q(IDS_PPU_LABEL)), 3, 0);
  grid->addWidget(ppu_, 3, 1);

  list_ = new QTableWidget(0, static_cast<int>(std::size(kColumns)));
  list_->setObjectName(QString::number(IDC_LIST));
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setShowGrid(true);
  list_->verticalHeader()->hide();
  add_ = new QPushButton(Q(IDS_ADD));
  add_->setObjectName(QString::number(IDC_ADD));
  delete_ = new QPushButton(Q(IDS_DELETE));
  delete_->setObjectName(QString::number(IDC_DELETE));
  auto* listButtons = new QVBoxLayout;
  listButtons->addWidget(add_);
  listButtons->addWidget(delete_);
  listButtons->addStretch();
  auto* listRow = new QHBoxLayout;
  listRow->addWidget(list_, 1);
  listRow->addLayout(listButtons);
  auto* buttons = new QDialogButtonBox;
  buttons->addButton(Q(IDS_OK), QDialogButtonBox::AcceptRole);
  buttons->addButton(Q(IDS_CANCEL), QDialogButtonBox::RejectRole);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(listRow, 1);
  layout->addWidget(buttons);
  resize(440, 340);

  // 1. the unit texts, "Pixel" selected.
  for (const char* text : kUnitTexts) unitCombo_->addItem(QString::fromLatin1(text));
  unitCombo_->setCurrentIndex(0);
  // 2. the columns, then one row per saved unit.
  QStringList headers;
  for (size_t i = 0; i < std::size(kColumns); ++i) headers << Q(kColumns[i].header);
  list_->setHorizontalHeaderLabels(headers);
  // A column is at least as wide as the resource makes it, and wide enough for
  // its title; the list is wide enough for all of them side by side.
  int columnsWidth = 0;
  for (size_t i = 0; i < std::size(kColumns); ++i) {
    const int c = static_cast<int>(i);
    list_->setColumnWidth(c, std::max(kColumns[i].width, list_->horizontalHeader()->sectionSizeHint(c)));
    columnsWidth += list_->columnWidth(c);
  }
  // The extra room covers the frame on both sides and a vertical scroll bar, so the columns still
  // fit when the list scrolls.
  list_->setMinimumWidth(columnsWidth + 2 * list_->frameWidth() +
                         list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2);
  if (config_ != nullptr) {
    for (const CUnit& saved : config_->mUnits) {
      int row = list_->rowCount();
      list_->insertRow(row);
      // Column 0 is set here and SetRow fills columns 1 to 4; pushing the unit at the same moment
      // keeps rows_ indexed like the table.
      list_->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(saved.mName)));
      rows_.push_back(saved);
      SetRow(row, saved);
    }
  }
  // 3. the row whose name begins with the unit's name.
  if (!unit_.mName.empty()) {
    QString prefix = QString::fromStdString(unit_.mName);
    for (int row = 0; row < list_->rowCount(); ++row) {
      // The match is a case-insensitive prefix, so a unit named "Scale" selects a saved "scale
      // 10x". Only the first match is selected, and the fields still show the passed unit, not
      // that row.
      if (QString::fromStdString(rows_[row].mName).startsWith(prefix, Qt::CaseInsensitive)) {
        list_->selectRow(row);
        list_->setCurrentCell(row, 0);
        list_->setFocus();
        break;
      }
    }
  }
  // 4.
  ShowUnit(unit_);

  // Only edits to the length field trigger a recomputation; changing the name or the combo leaves
  // the PPU as it is.
  connect(length_, &QLineEdit::textChanged, this, [this] { OnLengthChanged(); });
  connect(add_, &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(delete_, &QPushButton::clicked, this, [this] { OnDelete(); });
  connect(list_, &QTableWidget::cellClicked, this, [this](int row, int) { OnListClick(row); });
  connect(buttons, &QDialogButtonBox::accepted, this, &CUnitDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CUnitDlg::reject);
}

CUnitDlg::~CUnitDlg() = default;

void CUnitDlg::ShowUnit(const CUnit& unit) {
  pixelCountValue_ = unit.mPixelCount;
  pixelCount_->setText(Format4(unit.mPixelCount));
  name_->setText(QString::fromStdString(unit.mName));
  shownLength_ = unit.mLength;
  shownLengthText_ = Format4(unit.mLength);
  {
    // Without the blocker, setting the text would fire OnLengthChanged and replace the unit's
    // stored PPU with one computed from the rounded length text.
    QSignalBlocker block(length_);
    length_->setText(shownLengthText_);
  }
  // MatchFixedString compares case-insensitively; a unit text that is not in the combo leaves the
  // current selection unchanged.
  int index = unitCombo_->findText(QString::fromStdString(unit.mUnit), Qt::MatchFixedString);
  if (index >= 0) unitCombo_->setCurrentIndex(index);
  ppuValue_ = unit.mPixelsPerUnit;
  ppu_->setText(Format4(unit.mPixelsPerUnit));
}

double CUnitDlg::ReadLength() const {
  // An untouched "33.3333" still reads as the exact stored length; any other text is parsed.
  return length_->text() == shownLengthText_ ? shownLength_ : ParseNumber(length_->text());
}

void CUnitDlg::OnLengthChanged() {
  double length = ReadLength();
  // A zero length, which also results from an empty or unreadable text, would divide by zero.
  // DBL_MIN gives a huge PPU instead, and CheckLength still refuses the length itself. Example:
  // 100 pixels over a typed 25 gives 4.0000.
  if (length == 0) length = DBL_MIN;
  ppuValue_ = pixelCountValue_ / length;
  ppu_->setText(Format4(ppuValue_));
}

CUnit CUnitDlg::UnitFromControls() const {
  // The pixel count and PPU come from the doubles, not from the label texts, so the returned unit
  // keeps full precision.
  CUnit unit;
  unit.mName = name_->text().toStdString();
  unit.mUnit = unitCombo_->currentText().toStdString();
  unit.mLength = ReadLength();
  unit.mPixelCount = pixelCountValue_;
  unit.mPixelsPerUnit = ppuValue_;
  return unit;
}

bool CUnitDlg::CheckLength() {
  double length = ReadLength();
  // The library cannot measure with a scale of 0 or one that is not a number.
  bool ok = length > 0 && std::isfinite(length) && ppuValue_ > 0 && std::isfinite(ppuValue_);
  if (!ok) {
    MessageBox(this, Text(IDS_LENGTH_NOT_POSITIVE), Text(IDS_ERROR), MessageIcon::Error);
  }
  return ok;
}

void CUnitDlg::SetRow(int row, const CUnit& unit) {
  auto set = [&](int column, const QString& text) {
    if (list_->item(row, column) == nullptr) list_->setItem(row, column, new QTableWidgetItem);
    list_->item(row, column)->setText(text);
  };
  set(1, Format4(unit.mPixelsPerUnit));
  set(2, QString::fromStdString(unit.mUnit));
  set(3, Format4(unit.mPixelCount));
  set(4, Format4(unit.mLength));
}

void CUnitDlg::OnAdd() {
  if (!CheckLength()) return;
  QString name = name_->text();
  int row = -1;
  for (int r = 0; r < list_->rowCount(); ++r) {
    // Names are compared as whole strings, case-insensitively, so "Scale" finds a saved "scale".
    if (QString::fromStdString(rows_[r].mName).compare(name, Qt::CaseInsensitive) == 0) {
      row = r;
      break;
    }
  }
  if (row < 0) {
    row = list_->rowCount();
    list_->insertRow(row);
    list_->setItem(row, 0, new QTableWidgetItem(name));
    // The placeholder keeps rows_ as long as the table until the unit is assigned below.
    rows_.emplace_back();
  } else if (MessageBox(this, Text(IDS_UNIT_NAME_EXISTS), Text(IDS_UNIT_SETTING), MessageIcon::Question,
                        MessageButtons::YesNo) != kIdYes) {
    return;
  }
  CUnit unit = UnitFromControls();
  SetRow(row, unit);
  // The row's columns take the texts shown, the row's unit the values read from them.
  list_->item(row, 1)->setText(ppu_->text());
  list_->item(row, 3)->setText(pixelCount_->text());
  list_->item(row, 4)->setText(length_->text());
  rows_[row] = unit;
  list_->clearSelection();
  list_->selectRow(row);
  list_->setCurrentCell(row, 0);
  listChanged_ = true;
}

void CUnitDlg::OnDelete() {
  std::set<int> selected;
  // The set holds each row once, in ascending order.
  for (const QModelIndex& index : list_->selectionModel()->selectedRows()) selected.insert(index.row());
  // Removing from the highest row down keeps the lower indices valid in both the table and rows_.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    list_->removeRow(*it);
    rows_.erase(rows_.begin() + *it);
  }
  listChanged_ = true;
}

void CUnitDlg::OnListClick(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  ShowUnit(rows_[row]);
}

void CUnitDlg::accept() {
  // When the length is refused, the dialog stays open and nothing reaches the settings.
  if (!CheckLength()) return;
  unit_ = UnitFromControls();
  if (config_ != nullptr) {
    // If the list was not edited, the settings keep their own units; the current unit is written
    // either way.
    if (listChanged_) config_->mUnits = rows_;
    config_->mCurUnit = unit_;
    SaveConfig(config_);
  }
  QDialog::accept();
}

}  // namespace quantora
