#pragma once
// CFileView: the file browser pane. A toolbar with a refresh button, the folder
// tree (CFileShellTreeCtrl) listing folders and the pictures and projects the
// program opens, and under it the preview of the selected file. A double click
// opens the file as a document.
#include <QDockWidget>
#include <QSortFilterProxyModel>
#include <QTreeView>

#include <functional>
#include <string>
#include <vector>

class QFileSystemModel;
class QToolBar;

namespace quantora {

class CImagePreviewWnd;

// The tree's filter over the file system (AcceptTreeEntry on each display name).
class CFileShellTreeFilter : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit CFileShellTreeFilter(QObject* parent = nullptr);
  const std::vector<std::string>& Extensions() const { return extensions_; }

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  std::vector<std::string> extensions_;
};

class CFileShellTreeCtrl : public QTreeView {
  Q_OBJECT

 public:
  explicit CFileShellTreeCtrl(QWidget* parent = nullptr);
  QFileSystemModel* FileModel() const { return model_; }
  CFileShellTreeFilter* Filter() const { return filter_; }
  // Shows the folder's tree (the file system's root by default).
  void SetRootFolder(const std::string& folder);
  // The index of a path in the tree, invalid when it is not listed (yet).
  QModelIndex IndexOf(const std::string& path) const;
  std::string PathOf(const QModelIndex& index) const;
  bool IsFolder(const QModelIndex& index) const;
  void Refresh();

 private:
  QFileSystemModel* model_;
  CFileShellTreeFilter* filter_;
  std::string root_;
};

class CFileView : public QDockWidget {
  Q_OBJECT

 public:
  explicit CFileView(QWidget* parent = nullptr);

  // Opens a path as a document; false when the opening failed. Set by the main
  // frame (the application's document opening).
  using DocumentOpener = std::function<bool(const std::string& path)>;
  void SetDocumentOpener(DocumentOpener opener) { opener_ = std::move(opener); }

  CFileShellTreeCtrl* Tree() const { return tree_; }
  CImagePreviewWnd* Preview() const { return preview_; }
  QToolBar* ToolBar() const { return toolbar_; }

  // The tree's selection and double click (also run by tests).
  void OnTreeSelection(const QModelIndex& index);
  // True when the file was handed to the opener.
  bool OnTreeDoubleClick(const QModelIndex& index);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Layout();
  QWidget* body_;
  QToolBar* toolbar_;
  CFileShellTreeCtrl* tree_;
  CImagePreviewWnd* preview_;
  DocumentOpener opener_;
};

// What a double click may open: an accepted extension, and a regular file whose
// attributes can be read (the stand-in for the archive attribute).
bool OpenableFromBrowser(const std::string& path);

}  // namespace quantora
