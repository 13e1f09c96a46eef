/*
 * Builds the browser dock: a refresh toolbar, a QFileSystemModel seen through CFileShellTreeFilter
 * in a tree, and a CImagePreviewWnd below it. Selecting a file feeds its path to the preview.
 * Double-clicking passes it to the opener the main frame installs. The body widget's event filter
 * lays out the three children and paints the frame around the tree.
 */
#include "apps/measurement/panes/file_view.h"

#include <sys/stat.h>

#include <QDir>
#include <QEvent>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QToolBar>

#include "apps/measurement/panes/file_tree_filter.h"
#include "apps/measurement/panes/image_preview_wnd.h"
#include "apps/measurement/panes/message_service.h"
#include "apps/measurement/results/result_strings.h"

namespace quantora {

constexpr int kPreviewHeight = 150;

CFileShellTreeFilter::CFileShellTreeFilter(QObject* parent)
    : QSortFilterProxyModel(parent), extensions_(BrowserExtensions()) {
  // Each row is judged by its own name. A folder is not kept just because something inside it
  // would pass.
  setRecursiveFilteringEnabled(false);
}

bool CFileShellTreeFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  const auto* fs = qobject_cast<const QFileSystemModel*>(sourceModel());
  // With any other source model, every row passes unfiltered.
  if (fs == nullptr) return true;
  const QModelIndex index = fs->index(sourceRow, 0, sourceParent);
  return AcceptTreeEntry(fs->fileName(index).toStdString(), fs->isDir(index), extensions_);
}

CFileShellTreeCtrl::CFileShellTreeCtrl(QWidget* parent)
    : QTreeView(parent), model_(new QFileSystemModel(this)), filter_(new CFileShellTreeFilter(this)) {
  setObjectName("fileTree");
  model_->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
  model_->setResolveSymlinks(true);
  filter_->setSourceModel(model_);
  setModel(filter_);
  // Only the name column stays visible.
  for (int c = 1; c < model_->columnCount(); ++c) hideColumn(c);
  header()->hide();
  setRootIsDecorated(true);
  SetRootFolder(QDir::rootPath().toStdString());
}

void CFileShellTreeCtrl::SetRootFolder(const std::string& folder) {
  root_ = folder;
  // setRootPath returns a source index, so it must be mapped through the filter before the view
  // can use it as its root.
  const QModelIndex source = model_->setRootPath(QString::fromStdString(folder));
  setRootIndex(filter_->mapFromSource(source));
}

QModelIndex CFileShellTreeCtrl::IndexOf(const std::string& path) const {
  // Gives an invalid index when the path has been filtered out or has not been loaded yet.
  return filter_->mapFromSource(model_->index(QString::fromStdString(path)));
}

std::string CFileShellTreeCtrl::PathOf(const QModelIndex& index) const {
  return model_->filePath(filter_->mapToSource(index)).toStdString();
}

bool CFileShellTreeCtrl::IsFolder(const QModelIndex& index) const {
  return model_->isDir(filter_->mapToSource(index));
}

void CFileShellTreeCtrl::Refresh() {
  // A new root path makes the model read the folders again.
  model_->setRootPath(QString());
  SetRootFolder(root_);
}

bool OpenableFromBrowser(const std::string& path) {
  if (!ExtensionAccepted(path, BrowserExtensions())) return false;
  struct stat st {};
  // stat follows symbolic links. S_ISREG then turns away folders, pipes and devices, and a failed
  // stat refuses the path.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

CFileView::CFileView(QWidget* parent)
    : QDockWidget(parent),
      body_(new QWidget(this)),
      toolbar_(new QToolBar(body_)),
      tree_(new CFileShellTreeCtrl(body_)),
      preview_(new CImagePreviewWnd(body_)) {
  setObjectName("fileView");
  setWidget(body_);
  toolbar_->setMovable(false);
  toolbar_->setFloatable(false);
  QAction* refresh =
      toolbar_->addAction(style()->standardIcon(QStyle::SP_BrowserReload), QString::fromStdString(Tr(ui::kRefresh)));
  refresh->setToolTip(QString::fromStdString(Tr(ui::kRefresh)));
  connect(refresh, &QAction::triggered, tree_, &CFileShellTreeCtrl::Refresh);
  tree_->setFrameShape(QFrame::NoFrame);
  // currentChanged fires for keyboard moves as well as clicks, so the preview follows either.
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { OnTreeSelection(current); });
  connect(tree_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) { OnTreeDoubleClick(index); });
  setFocusProxy(tree_);
  // The body has no layout; its resize and paint events are caught here.
  body_->installEventFilter(this);
  Layout();
}

void CFileView::Layout() {
  const QRect r = body_->rect();
  const int t = toolbar_->sizeHint().height();
  toolbar_->setGeometry(r.left(), r.top(), r.width(), t);
  // The tree leaves one pixel at each side and room for the preview below. For a 200x500 body with
  // a 30-pixel toolbar, the tree is 198x318 at (1,31), ending at 349. The preview sits at y=350
  // with a height of 150.
  tree_->setGeometry(r.left() + 1, r.top() + t + 1, std::max(0, r.width() - 2), std::max(0, r.height() - t - 152));
  preview_->setGeometry(r.left() + 1, r.bottom() + 1 - kPreviewHeight, std::max(0, r.width() - 2), kPreviewHeight);
}

bool CFileView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == body_) {
    if (event->type() == QEvent::Resize) {
      Layout();
    } else if (event->type() == QEvent::Paint) {
      // A one-pixel frame in the button-shadow colour around the tree.
      QPainter painter(body_);
      painter.setPen(body_->palette().color(QPalette::Dark));
      // The rectangle is grown one pixel up and left so the line falls just outside the tree's
      // geometry.
      painter.drawRect(tree_->geometry().adjusted(-1, -1, 0, 0));
    }
  }
  // Events are never consumed here; the body still handles its own resize and paint.
  return QDockWidget::eventFilter(watched, event);
}

void CFileView::OnTreeSelection(const QModelIndex& index) {
  // Folders and invalid indexes leave the preview showing the previous file.
  if (!index.isValid() || tree_->IsFolder(index)) return;
  const std::string path = tree_->PathOf(index);
  if (!ExtensionAccepted(path, tree_->Filter()->Extensions())) return;
  preview_->SetFile(path);
  // repaint draws at once instead of waiting for the queued update.
  preview_->repaint();
}

bool CFileView::OnTreeDoubleClick(const QModelIndex& index) {
  if (!index.isValid() || tree_->IsFolder(index)) return false;
  const std::string path = tree_->PathOf(index);
  // Without an opener, or when the path fails OpenableFromBrowser, nothing happens and the result
  // is false.
  if (!OpenableFromBrowser(path) || !opener_) return false;
  if (!opener_(path)) {
    // A failed open shows an error box but still returns true, because the file did reach the
    // opener.
    ShowMessage(this, ResultString(kIdsOpenFileFailed), ResultString(kIdsError), MessageKind::kError);
  }
  return true;
}

}  // namespace quantora
