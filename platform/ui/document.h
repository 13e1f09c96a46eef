#pragma once
// Document and View: the document/view pair of the programs. A document is plain
// C++ (no widget); a view is a widget that also derives from View. The
// DocManager (doc_manager.h) creates both through a DocTemplate.
//
// Usage:
//   class CMyDoc : public qz::ui::Document {
//     bool OnOpenDocument(const std::string& path) override;  // false: the open fails
//   };
//   class CMyView : public QAbstractScrollArea, public qz::ui::View {
//     QWidget* Widget() override { return this; }
//     void OnInitialUpdate() override;          // after the view is in its frame
//   };
// Lifetime: a view leaves its document when it is destroyed; a document whose last
// view went away is deleted at once (after the view's own destructor ran, so a
// view stops what uses the document first). Title changes reach the view's frame.
#include <string>
#include <vector>

#include "platform/ui/command_target.h"

class QWidget;

namespace qz::ui {

class DocManager;
class DocTemplate;
class View;

class Document : public CommandTarget {
 public:
  Document() = default;
  ~Document() override;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // A new, unnamed document: true.
  virtual bool OnNewDocument();
  // Opening path: false when it cannot be opened (the document is then dropped).
  virtual bool OnOpenDocument(const std::string& path);

  const std::string& PathName() const { return path_; }
  void SetPathName(const std::string& path) { path_ = path; }
  const std::string& Title() const { return title_; }
  // Also the window title of every frame that shows the document.
  void SetTitle(const std::string& title);

  const std::vector<View*>& Views() const { return views_; }
  DocTemplate* Template() const { return template_; }

 private:
  friend class View;
  friend class DocManager;
  void AddView(View* view);
  void RemoveView(View* view);

  std::string path_;
  std::string title_;
  std::vector<View*> views_;
  DocTemplate* template_ = nullptr;
  DocManager* manager_ = nullptr;
};

class View : public CommandTarget {
 public:
  View() = default;
  ~View() override;
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  virtual QWidget* Widget() = 0;
  // Runs once the view sits in its frame and has its document.
  virtual void OnInitialUpdate() {}
  Document* GetDocument() const { return document_; }

  // Leaves the document now (the document goes when this was its last view).
  // Views call it at the end of their own destructor when the document must go
  // before the widget base class is torn down; otherwise ~View does it.
  void DetachFromDocument();

 private:
  friend class Document;
  friend class DocManager;
  Document* document_ = nullptr;
};

}  // namespace qz::ui
