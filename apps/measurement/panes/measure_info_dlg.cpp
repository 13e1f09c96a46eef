/*
 * Builds the result pane's content inside a scroll area and keeps the measure list in step with
 * the pen records. Each record reported to UpdateMeasureItem is copied into copies_ under its pen.
 * The row's item data holds that pen pointer, so rows, copies and the view's pens are linked by
 * pointer. Check boxes, selection and the context menu turn back into MeasureViewLink calls. The
 * updating_ flag keeps refreshes of a row from echoing back to the view.
 */
#include "apps/measurement/panes/measure_info_dlg.h"

#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "apps/measurement/panes/color_list_ctrl.h"
#include "apps/shared/hist_display_dlg.h"
#include "apps/shared/pic_navigation_dlg.h"
#include "apps/measurement/panes/measure_view_link.h"
#include "apps/measurement/results/record_text.h"
#include "apps/measurement/results/result_strings.h"
#include "apps/measurement/panes/statistics_info_dlg.h"

namespace quantora {
namespace {

// Dialog 313 is 188 x 318 dialog units, its tab control 174 x 126.
QSize DialogUnits(const QWidget* w, int x, int y) {
  const QFontMetrics fm = w->fontMetrics();
  const int baseX = std::max(1, fm.averageCharWidth());
  const int baseY = std::max(1, fm.height());
  // Four horizontal units make one average character width and eight vertical units one line
  // height. With a width of 7 and a height of 16, 174x126 units give 304x252 pixels. Both bases
  // are at least 1.
  return QSize(x * baseX / 4, y * baseY / 8);
}

}  // namespace

CMeasureInfoDlg::CMeasureInfoDlg(MeasureViewLink* view, QWidget* parent) : QScrollArea(parent), view_(view) {
  content_ = new QWidget;
  auto* layout = new QVBoxLayout(content_);
  layout->setContentsMargins(4, 4, 4, 4);
  tabs_ = new QTabWidget(content_);
  // Only the height is fixed; the tabs stretch to the content's width.
  tabs_->setFixedHeight(DialogUnits(this, 174, 126).height());
  // The program's navigation (dialog 315) and histogram (dialog 317) pages.
  tabs_->addTab(new qz::app::CPicNavigationDlg(qz::app::kMeasurementResources.navigation),
                QString::fromStdString(ResultString(kIdsNavigation)));
  tabs_->addTab(new qz::app::CHistDisplayDlg(qz::app::kMeasurementResources.histogram),
                QString::fromStdString(ResultString(kIdsHistogram)));
  tabs_->setCurrentIndex(0);
  caption_ = new QLabel(QString::fromStdString(Tr(ui::kMeasurementList)), content_);
  list_ = new CColorListCtrl(content_);
  list_->setObjectName("measureList");
  list_->SetCheckBoxes(true);
  list_->SetSingleSelection(true);
  list_->InsertColumn(0, ResultString(kIdsDisplay), 50);
  list_->InsertColumn(1, ResultString(kIdsType), 50);
  // Result columns 2 to 6 are headed by the feature string plus 1 to 5.
  for (int i = 0; i < kListFeatures; ++i) {
    list_->InsertColumn(i + 2, ResultString(kIdsFeature) + std::to_string(i + 1), 100);
  }
  layout->addWidget(tabs_);
  layout->addWidget(caption_);
  layout->addWidget(list_, 1);
  // Narrower or lower than its first size, the content scrolls instead of shrinking.
  const QSize initial = DialogUnits(this, 188, 318);
  // The minimum width is 20 pixels less than the initial width, leaving room for a vertical scroll
  // bar.
  content_->setMinimumSize(initial.width() - 20, initial.height());
  setWidget(content_);
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  verticalScrollBar()->setSingleStep(15);
  horizontalScrollBar()->setSingleStep(15);
  resize(initial);

  connect(list_, &CColorListCtrl::checkChanged, this, &CMeasureInfoDlg::OnCheckChanged);
  connect(list_, &CColorListCtrl::rowSelectionChanged, this, &CMeasureInfoDlg::OnRowSelection);
  connect(list_, &QWidget::customContextMenuRequested, this, &CMeasureInfoDlg::ShowMenu);
}

CMeasureInfoDlg::~CMeasureInfoDlg() = default;

void CMeasureInfoDlg::SetPages(QWidget* navigation, QWidget* histogram) {
  // Removing and inserting a tab can move the current index, so it is saved first and restored
  // afterwards.
  const int current = tabs_->currentIndex();
  QWidget* pages[2] = {navigation, histogram};
  for (int i = 0; i < 2; ++i) {
    // A null argument keeps that tab's current page.
    if (pages[i] == nullptr) continue;
    const QString title = tabs_->tabText(i);
    QWidget* old = tabs_->widget(i);
    tabs_->removeTab(i);
    tabs_->insertTab(i, pages[i], title);
    // The old page is deleted only after the new one has taken its place.
    delete old;
  }
  tabs_->setCurrentIndex(current);
}

void CMeasureInfoDlg::SelectTab(int index) { tabs_->setCurrentIndex(index); }

QWidget* CMeasureInfoDlg::NavigationPage() const { return tabs_->widget(0); }

QWidget* CMeasureInfoDlg::HistogramPage() const { return tabs_->widget(1); }

// The item data is the pen pointer stored as an integer by UpdateMeasureItem.
MeasurePen* CMeasureInfoDlg::PenOf(int row) const { return reinterpret_cast<MeasurePen*>(list_->ItemData(row)); }

const OwnedMeasureOut* CMeasureInfoDlg::Copy(int row) const {
  // An out-of-range row, or a row without a copy, gives null.
  if (row < 0 || row >= list_->ItemCount()) return nullptr;
  auto it = copies_.find(PenOf(row));
  return it == copies_.end() ? nullptr : &it->second;
}

void CMeasureInfoDlg::UpdateMeasureItem(const tMeasureOut* record) {
  if (record == nullptr) return;
  const quintptr key = reinterpret_cast<quintptr>(record->Pen);
  int row = list_->FindData(key);
  // An absent record removes both the row and the copy. An absent pen without a row is ignored.
  if (record->Present == 0) {
    if (row >= 0) {
      copies_.erase(record->Pen);
      list_->DeleteItem(row);
    }
    return;
  }
  // While set, the SetCheck below cannot come back through OnCheckChanged as a change made by the
  // user.
  updating_ = true;
  const bool isNew = row < 0;
  if (isNew) {
    // A new row starts with empty text; its item data ties it to the pen from now on.
    row = list_->AppendItem("");
    list_->SetItemData(row, key);
  }
  OwnedMeasureOut& copy = copies_[record->Pen];
  // Every report replaces the whole copy, so the row always reflects the latest record.
  copy = OwnedMeasureOut(*record);
  list_->SetCheck(row, copy.Record().Attr.Visible != 0);
  list_->SetItemText(row, 1, RecordText(copy.Record().TypeName.Name));
  for (int i = 0; i < kListFeatures; ++i) {
    // Missing or invalid lines leave empty cells, and lines past the fifth are dropped. Three
    // lines with the second invalid fill columns 2 and 4 only.
    const bool has = i < static_cast<int>(copy.Lines().size()) && copy.Lines()[static_cast<size_t>(i)].Valid != 0;
    list_->SetItemText(row, i + 2, has ? RecordText(copy.Lines()[static_cast<size_t>(i)].Text) : std::string());
  }
  updating_ = false;
  // Selecting the row highlights a visible pen in the view.
  if (!list_->IsSelected(row)) list_->SelectItem(row);
}

void CMeasureInfoDlg::OnCheckChanged(int row, bool checked) {
  if (updating_) return;
  auto it = copies_.find(PenOf(row));
  if (it == copies_.end()) return;
  // The copy's visibility is changed first, so the attribute handed to the view carries the new
  // state.
  it->second.Record().Attr.Visible = checked ? 1 : 0;
  if (view_ != nullptr) view_->UpdatePenAttribute(it->first, it->second.Record().Attr);
}

void CMeasureInfoDlg::OnRowSelection(int row, bool selected) {
  auto it = copies_.find(PenOf(row));
  // Hidden pens, and rows without a copy, are never highlighted.
  if (it == copies_.end() || it->second.Record().Attr.Visible == 0 || view_ == nullptr) return;
  view_->PostPenHighlight(it->first, selected);
}

void CMeasureInfoDlg::CancelRows(const std::vector<int>& rows) {
  // The pens first, then the cancels: each cancel reports the pen absent, which
  // removes its row while the loop runs.
  std::vector<MeasurePen*> pens;
  for (int r : rows) pens.push_back(PenOf(r));
  // Nothing is cancelled, and nothing redrawn, without rows or a view.
  if (pens.empty() || view_ == nullptr) return;
  for (MeasurePen* pen : pens) view_->CancelPen(pen);
  // The layer is redrawn once, after every pen has been cancelled.
  view_->RedrawMeasureLayer();
}

void CMeasureInfoDlg::OnAddToStatistics() {
  const std::vector<int> rows = list_->SelectedRows();
  CStatisticsInfoDlg* statistics = CStatisticsInfoDlg::Current();
  if (rows.empty() || statistics == nullptr) return;
  // Only the first selected row is added. Nothing happens while no statistics dialog exists.
  if (const OwnedMeasureOut* copy = Copy(rows.front())) statistics->AddRecord(&copy->Record());
}

void CMeasureInfoDlg::OnClear() {
  std::vector<int> rows;
  for (int r = 0; r < list_->ItemCount(); ++r) rows.push_back(r);
  CancelRows(rows);
}

void CMeasureInfoDlg::OnDelete() { CancelRows(list_->SelectedRows()); }

void CMeasureInfoDlg::ShowMenu(const QPoint& at) {
  QMenu menu(this);
  const bool selected = !list_->SelectedRows().empty();
  QAction* add = menu.addAction(QString::fromStdString(Tr(ui::kAddToStatistics)), this, &CMeasureInfoDlg::OnAddToStatistics);
  add->setEnabled(selected);
  QAction* clear = menu.addAction(QString::fromStdString(Tr(ui::kClear)), this, &CMeasureInfoDlg::OnClear);
  clear->setEnabled(list_->ItemCount() > 0);
  QAction* del = menu.addAction(QString::fromStdString(Tr(ui::kDelete)), this, &CMeasureInfoDlg::OnDelete);
  del->setEnabled(selected);
  // The request position is in viewport coordinates, so it is mapped from the viewport.
  menu.exec(list_->viewport()->mapToGlobal(at));
}

}  // namespace quantora
