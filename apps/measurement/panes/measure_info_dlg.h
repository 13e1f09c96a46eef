#pragma once
// CMeasureInfoDlg: the result pane's content. At the top a tab control with the
// view's navigation and histogram pages, below it the measure list: one row per
// live pen of the view, with a check box that shows or hides the pen, its type
// name and up to five result texts. Rows follow only the records the drawing
// library reports (UpdateMeasureItem); each row keeps its own copy of the last one.
#include <QPointer>
#include <QScrollArea>

#include <unordered_map>

#include "apps/measurement/results/owned_measure_out.h"

class QLabel;
class QTabWidget;

namespace quantora {

class CColorListCtrl;
class MeasureViewLink;

class CMeasureInfoDlg : public QScrollArea {
  Q_OBJECT

 public:
  // Result positions the list shows (Feature1 to Feature5).
  static constexpr int kListFeatures = 5;

  explicit CMeasureInfoDlg(MeasureViewLink* view, QWidget* parent = nullptr);
  ~CMeasureInfoDlg() override;

  // Every record the view's pen callback reports; read during the call only.
  void UpdateMeasureItem(const tMeasureOut* record);

  // The navigation (tab 0) and histogram (tab 1) pages, made with the dialog;
  // a view may give others (the dialog owns them).
  void SetPages(QWidget* navigation, QWidget* histogram);
  QWidget* NavigationPage() const;
  QWidget* HistogramPage() const;
  void SelectTab(int index);

  // Menu commands (also run by tests).
  void OnAddToStatistics();
  void OnClear();
  void OnDelete();

  CColorListCtrl* List() const { return list_; }
  QTabWidget* Tabs() const { return tabs_; }
  // The row's copy, or null.
  const OwnedMeasureOut* Copy(int row) const;

 private:
  void OnCheckChanged(int row, bool checked);
  void OnRowSelection(int row, bool selected);
  void ShowMenu(const QPoint& at);
  void CancelRows(const std::vector<int>& rows);
  MeasurePen* PenOf(int row) const;

  MeasureViewLink* view_;
  QWidget* content_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QLabel* caption_ = nullptr;
  CColorListCtrl* list_ = nullptr;
  std::unordered_map<MeasurePen*, OwnedMeasureOut> copies_;
  bool updating_ = false;
};

}  // namespace quantora
