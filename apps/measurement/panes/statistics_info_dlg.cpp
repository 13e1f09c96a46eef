/*
 * Keeps the records added for statistics and their derived figures side by side. Each added record
 * is copied into copies_, where its index matches its row in the record list. Every change
 * rebuilds the statistics list from all the copies. gCurrent names the most recently constructed
 * dialog, which CMeasureInfoDlg reaches through Current().
 */
#include "apps/measurement/panes/statistics_info_dlg.h"

#include <QMenu>
#include <QResizeEvent>

#include "apps/measurement/panes/color_list_ctrl.h"
#include "apps/measurement/panes/excel_export_command.h"
#include "apps/measurement/results/measure_statistics.h"
#include "apps/measurement/results/record_text.h"
#include "apps/measurement/results/result_strings.h"

namespace quantora {
namespace {

// QPointer becomes null by itself when the dialog is destroyed.
QPointer<CStatisticsInfoDlg> gCurrent;

}  // namespace

CStatisticsInfoDlg::CStatisticsInfoDlg(QWidget* parent) : QWidget(parent) {
  gCurrent = this;
  records_ = new CColorListCtrl(this);
  records_->setObjectName("recordList");
  records_->SetSingleSelection(false);
  records_->InsertColumn(0, ResultString(kIdsMeasurementType), 100);
  for (size_t i = 0; i < kStatisticsFeatures; ++i) {
    records_->InsertColumn(static_cast<int>(i) + 1, FeatureName(i), 100);
  }
  statistics_ = new CColorListCtrl(this);
  statistics_->setObjectName("statisticsList");
  statistics_->setContextMenuPolicy(Qt::NoContextMenu);  // the menu belongs to the record list
  statistics_->InsertColumn(0, "", 100);
  const uint32_t headers[] = {kIdsMinimum, kIdsMaximum, kIdsAverage, kIdsVariance};
  for (int i = 0; i < 4; ++i) statistics_->InsertColumn(i + 1, ResultString(headers[i]), 100);
  connect(records_, &QWidget::customContextMenuRequested, this, &CStatisticsInfoDlg::ShowMenu);
}

CStatisticsInfoDlg::~CStatisticsInfoDlg() {
  // It is cleared only if no later dialog has taken its place.
  if (gCurrent == this) gCurrent = nullptr;
}

CStatisticsInfoDlg* CStatisticsInfoDlg::Current() { return gCurrent.data(); }

QSize CStatisticsInfoDlg::sizeHint() const {
  const QFontMetrics fm = fontMetrics();
  // This uses the same dialog-unit rule: 656x126 units at a width of 7 and a height of 16 give
  // 1148x252 pixels.
  return QSize(656 * std::max(1, fm.averageCharWidth()) / 4, 126 * std::max(1, fm.height()) / 8);
}

void CStatisticsInfoDlg::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = event->size().width();
  const int h = event->size().height();
  // With a width of 400, the records take 200 pixels and the statistics start at 205 with a width
  // of 195.
  records_->setGeometry(0, 0, w / 2, h);
  statistics_->setGeometry(w / 2 + 5, 0, std::max(0, w - (w / 2 + 5)), h);
}

void CStatisticsInfoDlg::AddRecord(const tMeasureOut* record) {
  if (record == nullptr) return;
  // The copy and the row are appended together, so the index in copies_ matches the row number.
  copies_.emplace_back(*record);
  const OwnedMeasureOut& copy = copies_.back();
  const int row = records_->AppendItem(RecordText(copy.Record().TypeName.Name));
  // Lines beyond the fourth have no column.
  for (size_t i = 0; i < copy.Lines().size() && i < kStatisticsFeatures; ++i) {
    const MeasureResultLine& line = copy.Lines()[i];
    records_->SetItemText(row, static_cast<int>(i) + 1, line.Valid != 0 ? RecordText(line.Text) : std::string());
  }
  Recompute();
}

void CStatisticsInfoDlg::Recompute() {
  // The statistics are rebuilt from scratch, one row per feature that ComputeStatistics returns.
  statistics_->DeleteAllItems();
  const std::vector<FeatureStatistics> stats = ComputeStatistics(copies_);
  for (size_t i = 0; i < stats.size(); ++i) {
    const int row = statistics_->AppendItem(FeatureName(i));
    const std::array<std::string, 4> cells = StatisticsCells(stats[i]);
    for (int c = 0; c < 4; ++c) statistics_->SetItemText(row, c + 1, cells[static_cast<size_t>(c)]);
  }
}

void CStatisticsInfoDlg::OnDelete() {
  const std::vector<int> rows = records_->SelectedRows();
  if (rows.empty()) return;
  // Only the first selected row, as the command always did.
  copies_.erase(copies_.begin() + rows.front());
  records_->DeleteItem(rows.front());
  Recompute();
}

void CStatisticsInfoDlg::OnClear() {
  copies_.clear();
  records_->DeleteAllItems();
  Recompute();
}

void CStatisticsInfoDlg::OnExport() {
  // With no records, the path dialog is never shown.
  if (copies_.empty()) return;
  RunExportToExcelCommand(this, [this](const std::string& path) { return ExportStatisticsToExcel(path, copies_); });
}

void CStatisticsInfoDlg::ShowMenu(const QPoint& at) {
  QMenu menu(this);
  const bool any = records_->ItemCount() > 0;
  // Delete needs a selection; Clear and Export need at least one record.
  menu.addAction(QString::fromStdString(Tr(ui::kDelete)), this, &CStatisticsInfoDlg::OnDelete)
      ->setEnabled(!records_->SelectedRows().empty());
  menu.addAction(QString::fromStdString(Tr(ui::kClear)), this, &CStatisticsInfoDlg::OnClear)->setEnabled(any);
  menu.addAction(QString::fromStdString(Tr(ui::kExport)), this, &CStatisticsInfoDlg::OnExport)->setEnabled(any);
  menu.exec(records_->viewport()->mapToGlobal(at));
}

}  // namespace quantora
