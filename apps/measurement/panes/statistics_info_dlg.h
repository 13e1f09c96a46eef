#pragma once
// CStatisticsInfoDlg: the statistics pane's content, one for the whole program.
// The record list (left) holds copies of the records the user sent from any
// measure list; the statistics list (right) shows per feature the minimum,
// maximum, average and spread of their valid values, rebuilt after every change.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "apps/measurement/results/owned_measure_out.h"

namespace quantora {

class CColorListCtrl;

class CStatisticsInfoDlg : public QWidget {
  Q_OBJECT

 public:
  explicit CStatisticsInfoDlg(QWidget* parent = nullptr);
  ~CStatisticsInfoDlg() override;

  // The program's statistics pane while its dialog exists, else null.
  static CStatisticsInfoDlg* Current();

  // Appends a row for a copy of the record and recomputes; read during the call only.
  void AddRecord(const tMeasureOut* record);

  // Menu commands.
  void OnDelete();
  void OnClear();
  // Writes both lists to a workbook (the path asked through the export command's chooser).
  void OnExport();

  CColorListCtrl* RecordList() const { return records_; }
  CColorListCtrl* StatisticsList() const { return statistics_; }
  const std::vector<OwnedMeasureOut>& Records() const { return copies_; }

 protected:
  // Dialog 320: 656 x 126 dialog units.
  QSize sizeHint() const override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Recompute();
  void ShowMenu(const QPoint& at);

  CColorListCtrl* records_ = nullptr;
  CColorListCtrl* statistics_ = nullptr;
  // In list order: copies_[i] belongs to row i.
  std::vector<OwnedMeasureOut> copies_;
};

}  // namespace quantora
