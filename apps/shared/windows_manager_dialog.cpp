/*
 * Builds and drives the Windows dialog over one QMdiArea. FillWindowList snapshots the area's
 * children into the list, each item carrying its QMdiSubWindow pointer, and records which children
 * cannot close and whether all of them have a system menu. UpdateButtons enables the buttons from
 * the current selection and those records. Each command acts on the windows behind the selected
 * items: closing and minimising rebuild the list afterwards, activating accepts the dialog, and
 * cascading and tiling leave it open.
 */
#include "apps/shared/windows_manager_dialog.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

#include "apps/shared/shared_controls.h"
#include "platform/strings/string_table.h"

namespace qz::app {

namespace {

QString Q(const char* english, const char* chinese) { return DialogQText(DialogText{english, chinese}); }

// Item data role that holds the child window pointer as void*, which WindowOf reads back.
constexpr int kWindowRole = Qt::UserRole + 1;

bool HasSystemMenu(const QMdiSubWindow* w) { return (w->windowFlags() & Qt::WindowSystemMenuHint) != 0; }
// A child counts as closable only when it has both the system menu and the close button flags.
bool CanClose(const QMdiSubWindow* w) {
  return HasSystemMenu(w) && (w->windowFlags() & Qt::WindowCloseButtonHint) != 0;
}

}  // namespace

CWindowsManagerDialog::CWindowsManagerDialog(const SharedResources& resources, QMdiArea* mdi, QWidget* parent)
    : QDialog(parent), mMdi(mdi) {
  setObjectName(QString::number(resources.windows.dialog));
  setWindowTitle(Q("Windows", "窗口"));
  if (parent != nullptr && parent->layoutDirection() == Qt::RightToLeft) setLayoutDirection(Qt::RightToLeft);
  auto* grid = new QGridLayout(this);
  auto* label = new QLabel(Q("Select windows(&W):", "选择窗口(&W):"), this);
  grid->addWidget(label, 0, 0);
  mList = WithId(new QListWidget(this), kIdWindowList);
  label->setBuddy(mList);
  mList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  mList->setSortingEnabled(false);
  // The list spans rows 1 to 8 of column 0, beside the seven buttons placed in rows 1 to 7 of
  // column 1 below.
  grid->addWidget(mList, 1, 0, 8, 1);
  const bool english = qz::strings::CurrentLanguage() == qz::strings::Language::English;
  const struct {
    int id;
    DialogText text;
  } buttons[] = {{kIdActivate, {"Activate(&A)", "激活(&A)"}},
                 {english ? kIdSaveWindows : kIdOkWindows, {"Save(&S)", "确定(&O)"}},
                 {kIdCloseWindows, {"Close(&C)", "关闭窗口(&C)"}},
                 {kIdCascade, {"Cascad(&D)", "层叠(&D)"}},
                 {kIdTileHorizontally, {"Tile horizontally(&Z)", "水平平铺(&Z)"}},
                 {kIdTileVertically, {"Tile vertically(&V)", "垂直平铺(&V)"}},
                 {kIdMinimize, {"Minimize(&M)", "最小化(&M)"}}};
  int row = 1;
  for (const auto& b : buttons) {
    auto* button = WithId(new QPushButton(DialogQText(b.text), this), b.id);
    button->setAutoDefault(false);
    grid->addWidget(button, row++, 1);
  }
  connect(Button(kIdActivate), &QPushButton::clicked, this, [this] { OnActivate(); });
  // Button returns null for the OK id in English, so the accept connection is made only in the
  // Chinese dialog.
  if (QPushButton* ok = Button(kIdOkWindows)) connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button(kIdCloseWindows), &QPushButton::clicked, this, [this] { OnClose(); });
  connect(Button(kIdCascade), &QPushButton::clicked, this, [this] { OnCascade(); });
  connect(Button(kIdTileHorizontally), &QPushButton::clicked, this, [this] { OnTile(true); });
  connect(Button(kIdTileVertically), &QPushButton::clicked, this, [this] { OnTile(false); });
  connect(Button(kIdMinimize), &QPushButton::clicked, this, [this] { OnMinimize(); });
  connect(mList, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  connect(mList, &QListWidget::itemDoubleClicked, this, [this] { OnActivate(); });

  FillWindowList();
  // FillWindowList must run first, since it sets the flag. The arrangement buttons are hidden only
  // here, so later refills do not hide or show them again.
  if (!mAllHaveSystemMenu) {
    for (int id : {kIdTileHorizontally, kIdTileVertically, kIdCascade, kIdMinimize}) Button(id)->hide();
  }
  SelectActiveChild();
  UpdateButtons();
}

QPushButton* CWindowsManagerDialog::Button(int id) const { return FindControl<QPushButton>(this, id); }

QMdiSubWindow* CWindowsManagerDialog::WindowOf(QListWidgetItem* item) const {
  return static_cast<QMdiSubWindow*>(item->data(kWindowRole).value<void*>());
}

void CWindowsManagerDialog::FillWindowList() {
  mList->clear();
  mCannotClose.clear();
  mAllHaveSystemMenu = true;
  std::vector<QMdiSubWindow*> windows;
  for (QMdiSubWindow* w : mMdi->subWindowList()) windows.push_back(w);
  // stable_sort keeps children with equal titles in the area's list order.
  std::stable_sort(windows.begin(), windows.end(), [](QMdiSubWindow* a, QMdiSubWindow* b) {
    return a->windowTitle().localeAwareCompare(b->windowTitle()) < 0;
  });
  int widest = 0;
  const QFontMetrics metrics(mList->font());
  for (QMdiSubWindow* w : windows) {
    const QString title = w->windowTitle().left(256);
    auto* item = new QListWidgetItem(title, mList);
    item->setData(kWindowRole, QVariant::fromValue(static_cast<void*>(w)));
    widest = std::max(widest, metrics.horizontalAdvance(title));
    if (!HasSystemMenu(w)) mAllHaveSystemMenu = false;
    if (!CanClose(w)) mCannotClose.push_back(w);
  }
  const int scrollWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // The width fits the widest title plus the scroll bar and 30 pixels, capped at 600: a 200-pixel
  // title with a 16-pixel scroll bar gives 246.
  mList->setMinimumWidth(std::min(600, widest + scrollWidth + 30));
}

void CWindowsManagerDialog::SelectActiveChild() {
  mList->clearSelection();
  QMdiSubWindow* active = mMdi->activeSubWindow();
  for (int i = 0; i < mList->count(); ++i) {
    if (WindowOf(mList->item(i)) == active) mList->item(i)->setSelected(true);
  }
}

std::vector<QMdiSubWindow*> CWindowsManagerDialog::Selected() const {
  std::vector<QMdiSubWindow*> out;
  for (int i = 0; i < mList->count(); ++i) {
    if (mList->item(i)->isSelected()) out.push_back(WindowOf(mList->item(i)));
  }
  return out;
}

void CWindowsManagerDialog::UpdateButtons() {
  const std::vector<QMdiSubWindow*> selected = Selected();
  const size_t n = selected.size();
  bool closable = n > 0;
  for (QMdiSubWindow* w : selected) {
    // One selected window found in mCannotClose disables Close for the whole selection.
    if (std::find(mCannotClose.begin(), mCannotClose.end(), w) != mCannotClose.end()) closable = false;
  }
  Button(kIdCloseWindows)->setEnabled(closable);
  // Tiling and cascading need at least two selected windows, minimising at least one, and
  // activating exactly one.
  Button(kIdTileHorizontally)->setEnabled(mAllHaveSystemMenu && n > 1);
  Button(kIdTileVertically)->setEnabled(mAllHaveSystemMenu && n > 1);
  Button(kIdCascade)->setEnabled(mAllHaveSystemMenu && n > 1);
  Button(kIdMinimize)->setEnabled(mAllHaveSystemMenu && n > 0);
  Button(kIdActivate)->setEnabled(n == 1);
}

void CWindowsManagerDialog::OnActivate() {
  const std::vector<QMdiSubWindow*> selected = Selected();
  if (selected.size() != 1) return;
  QMdiSubWindow* w = selected.front();
  // Updates are off while the child is restored and activated, so the area repaints once
  // afterwards.
  mMdi->setUpdatesEnabled(false);
  if (w->isMinimized()) w->showNormal();
  mMdi->setActiveSubWindow(w);
  mMdi->setUpdatesEnabled(true);
  mMdi->update();
  accept();
}

void CWindowsManagerDialog::OnClose() {
  const std::vector<QMdiSubWindow*> selected = Selected();
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    // A window that refused to close stays a child: stop there.
    if (!(*it)->close()) break;
  }
  // The list is rebuilt because closed children are gone and their pointers must leave the items.
  FillWindowList();
  SelectActiveChild();
  UpdateButtons();
}

void CWindowsManagerDialog::ShowOnlySelected() {
  const std::vector<QMdiSubWindow*> selected = Selected();
  // Every listed window is either restored or minimised, so afterwards only the selected ones are
  // shown normal.
  for (int i = mList->count() - 1; i >= 0; --i) {
    QMdiSubWindow* w = WindowOf(mList->item(i));
    if (std::find(selected.begin(), selected.end(), w) != selected.end()) {
      w->showNormal();
    } else {
      w->showMinimized();
    }
  }
}

void CWindowsManagerDialog::OnCascade() {
  mMdi->setUpdatesEnabled(false);
  ShowOnlySelected();
  mMdi->cascadeSubWindows();
  mMdi->setUpdatesEnabled(true);
}

void CWindowsManagerDialog::OnTile(bool horizontally) {
  mMdi->setUpdatesEnabled(false);
  ShowOnlySelected();
  // The order comes from the list, which is title order, so it sets the top-to-bottom or
  // left-to-right placement.
  const std::vector<QMdiSubWindow*> shown = Selected();
  const QRect area = mMdi->viewport()->rect();
  const int n = static_cast<int>(shown.size());
  // Horizontally: the windows one above the other, each the area's full width;
  // vertically: side by side, each its full height.
  for (int i = 0; i < n; ++i) {
    // Edges are computed as size*i/n so the pieces meet exactly: a height of 100 with three
    // windows gives tops 0, 33 and 66 and heights 33, 33 and 34.
    QRect r = horizontally ? QRect(0, area.height() * i / n, area.width(), area.height() * (i + 1) / n - area.height() * i / n)
                           : QRect(area.width() * i / n, 0, area.width() * (i + 1) / n - area.width() * i / n, area.height());
    shown[static_cast<size_t>(i)]->setGeometry(r);
  }
  mMdi->setUpdatesEnabled(true);
}

void CWindowsManagerDialog::OnMinimize() {
  for (QMdiSubWindow* w : Selected()) w->showMinimized();
  // As after closing, the selection then goes back to the active child alone rather than the
  // minimised set.
  FillWindowList();
  SelectActiveChild();
  UpdateButtons();
}

}  // namespace qz::app
