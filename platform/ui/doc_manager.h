#pragma once
// DocTemplate and DocManager: documents opened by path, the kind chosen by the
// path's extension, each shown in a child frame of the main window's MDI area.
//
// Usage (an application's start):
//   auto* t = docs.AddTemplate(std::make_unique<qz::ui::DocTemplate>(
//       "\nQZCameraApp\nQZCameraApp\nQZCamera Device(*.dev)\n.dev\nQZCameraApp.Document\nQZCameraApp.Document",
//       [] { return std::make_unique<CMyDoc>(); },
//       [](qz::ui::Document*) { return new CMyView; },
//       [] { return new CMyChildFrame; }));      // optional; plain ChildFrame else
//   docs.SetMdiArea(mainFrame->MdiArea());
//   qz::ui::Document* d = docs.OpenDocumentFile("SIM0001.dev");  // null: failed
// Paths are made absolute against the current folder without resolving links or
// ".." (lexically), so "<cwd>/<serial>.dev" stays exactly that text; a path that
// is open already activates its frame instead of opening again.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/command_target.h"
#include "platform/ui/document.h"

namespace qz::ui {

// The frame around one view: closes with its view, titled after the document.
class ChildFrame : public QMdiSubWindow, public CommandTarget {
 public:
  explicit ChildFrame(QWidget* parent = nullptr);
  ~ChildFrame() override;
  View* ActiveView() const { return view_; }
  void SetView(View* view);

 private:
  View* view_ = nullptr;
};

class DocTemplate {
 public:
  using DocFactory = std::function<std::unique_ptr<Document>()>;
  using ViewFactory = std::function<View*(Document* doc)>;
  using FrameFactory = std::function<ChildFrame*()>;

  // docString: the class library's "\n"-separated fields; the fourth is the filter
  // name ("QZCamera Device(*.dev)"), the fifth the extension (".dev").
  DocTemplate(std::string docString, DocFactory doc, ViewFactory view, FrameFactory frame = {});

  const std::string& Extension() const { return extension_; }
  const std::string& FilterName() const { return filterName_; }
  std::string Field(int index) const;
  // The extension matches (ASCII case does not matter).
  bool Matches(const std::string& path) const;

 private:
  friend class DocManager;
  std::string docString_;
  std::string extension_;
  std::string filterName_;
  DocFactory makeDoc_;
  ViewFactory makeView_;
  FrameFactory makeFrame_;
};

class DocManager {
 public:
  DocManager() = default;
  ~DocManager();
  DocManager(const DocManager&) = delete;
  DocManager& operator=(const DocManager&) = delete;

  void SetMdiArea(QMdiArea* area) { area_ = area; }
  QMdiArea* MdiArea() const { return area_; }
  DocTemplate* AddTemplate(std::unique_ptr<DocTemplate> docTemplate);
  const std::vector<std::unique_ptr<DocTemplate>>& Templates() const { return templates_; }

  // Null when no template takes the extension, when OnOpenDocument fails or when
  // there is no MDI area; else the document, shown in a new, active child frame.
  Document* OpenDocumentFile(const std::string& path);
  // A new document of the template (OnNewDocument), shown like an opened one.
  Document* NewDocument(DocTemplate* docTemplate);
  // The open document with this path (made absolute first), or null.
  Document* FindDocument(const std::string& path) const;
  std::vector<Document*> Documents() const;
  // Closes the document's frames (its views, then the document itself).
  void CloseDocument(Document* doc);
  void CloseAllDocuments();

  // path made absolute against the current folder, "." and ".." taken lexically,
  // links not followed.
  static std::string FullPath(const std::string& path);

 private:
  friend class Document;
  Document* Show(DocTemplate* t, std::unique_ptr<Document> doc);
  void Forget(Document* doc);  // the document deletes itself after

  QPointer<QMdiArea> area_;
  std::vector<std::unique_ptr<DocTemplate>> templates_;
  std::vector<Document*> documents_;  // owned: each deletes itself with its last view
};

}  // namespace qz::ui
