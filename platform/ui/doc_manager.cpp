/*
 * Opens and creates documents through templates and shows each with a view in a child frame of the
 * MDI area. OpenDocumentFile makes the path absolute and activates an already open document with
 * that path; otherwise it takes the first template whose extension ends the path. Show then
 * registers the document, builds its view and frame, and runs OnInitialUpdate last. A document
 * leaves documents_ through Forget, either when its last view detaches or when CloseDocument or a
 * failed Show removes it.
 */
#include "platform/ui/doc_manager.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace qz::ui {

// WA_DeleteOnClose makes closing the frame delete it, and with it the view in ~ChildFrame.
ChildFrame::ChildFrame(QWidget* parent) : QMdiSubWindow(parent) { setAttribute(Qt::WA_DeleteOnClose); }

ChildFrame::~ChildFrame() {
  // The view goes first, while the frame is whole: its destructor stops what it
  // runs, then leaves its document (which may go with it).
  QWidget* view = widget();
  view_ = nullptr;
  if (view != nullptr) {
    setWidget(nullptr);
    delete view;
  }
}

void ChildFrame::SetView(View* view) {
  view_ = view;
  setWidget(view->Widget());
}

DocTemplate::DocTemplate(std::string docString, DocFactory doc, ViewFactory view, FrameFactory frame)
    : docString_(std::move(docString)),
      makeDoc_(std::move(doc)),
      makeView_(std::move(view)),
      makeFrame_(std::move(frame)) {
  // Fields are counted from 0, so indexes 3 and 4 are the fourth and fifth lines; a string with
  // fewer lines leaves them empty.
  filterName_ = Field(3);
  extension_ = Field(4);
}

std::string DocTemplate::Field(int index) const {
  size_t start = 0;
  for (int i = 0; i < index; ++i) {
    const size_t nl = docString_.find('\n', start);
    // Example: Field(1) of "\nA\nB" skips one newline and returns "A"; Field(5) runs out of
    // newlines and returns empty.
    if (nl == std::string::npos) return {};
    start = nl + 1;
  }
  const size_t end = docString_.find('\n', start);
  return docString_.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool DocTemplate::Matches(const std::string& path) const {
  // An empty extension matches nothing, so a template without a fifth field never opens files.
  if (extension_.empty() || path.size() < extension_.size()) return false;
  const std::string tail = path.substr(path.size() - extension_.size());
  return std::equal(tail.begin(), tail.end(), extension_.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

DocManager::~DocManager() { CloseAllDocuments(); }

DocTemplate* DocManager::AddTemplate(std::unique_ptr<DocTemplate> docTemplate) {
  templates_.push_back(std::move(docTemplate));
  return templates_.back().get();
}

std::string DocManager::FullPath(const std::string& path) {
  if (path.empty()) return path;
  std::filesystem::path p(path);
  if (p.is_relative()) {
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    if (!ec) p = cwd / p;
  }
  // lexically_normal can leave a trailing slash ("/x/a/b/.." becomes "/x/a/"); it is dropped so
  // the text equals the same folder written without one, while a lone "/" is kept.
  std::string text = p.lexically_normal().string();
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

Document* DocManager::FindDocument(const std::string& path) const {
  const std::string full = FullPath(path);
  for (Document* doc : documents_) {
    // Unsaved documents have an empty path and are never found.
    if (!doc->PathName().empty() && doc->PathName() == full) return doc;
  }
  return nullptr;
}

std::vector<Document*> DocManager::Documents() const { return documents_; }

Document* DocManager::OpenDocumentFile(const std::string& path) {
  if (area_.isNull() || path.empty()) return nullptr;
  const std::string full = FullPath(path);
  if (Document* open = FindDocument(full)) {
    if (!open->Views().empty()) {
      // Show places the view widget directly in its frame, so the parent is the frame; the first
      // view's frame is the one activated.
      if (auto* frame = qobject_cast<QMdiSubWindow*>(open->Views().front()->Widget()->parentWidget())) {
        area_->setActiveSubWindow(frame);
      }
    }
    return open;
  }
  DocTemplate* chosen = nullptr;
  for (const auto& t : templates_) {
    if (t->Matches(full)) {
      chosen = t.get();
      break;
    }
  }
  if (chosen == nullptr) return nullptr;
  std::unique_ptr<Document> doc = chosen->makeDoc_();
  // A failed open drops the new document through the unique_ptr before it is registered or shown.
  if (!doc || !doc->OnOpenDocument(full)) return nullptr;
  doc->SetPathName(full);
  if (doc->Title().empty()) doc->SetTitle(std::filesystem::path(full).filename().string());
  return Show(chosen, std::move(doc));
}

Document* DocManager::NewDocument(DocTemplate* docTemplate) {
  if (area_.isNull() || docTemplate == nullptr) return nullptr;
  std::unique_ptr<Document> doc = docTemplate->makeDoc_();
  if (!doc || !doc->OnNewDocument()) return nullptr;
  // Example: with two documents open and field 1 "QZCameraApp", the new title is "QZCameraApp3".
  if (doc->Title().empty()) doc->SetTitle(docTemplate->Field(1) + std::to_string(documents_.size() + 1));
  return Show(docTemplate, std::move(doc));
}

Document* DocManager::Show(DocTemplate* t, std::unique_ptr<Document> owned) {
  Document* doc = owned.release();
  // The document is registered before the view is built, so when a view later detaches, the Forget
  // in RemoveView finds it in documents_.
  doc->template_ = t;
  doc->manager_ = this;
  documents_.push_back(doc);
  View* view = t->makeView_ ? t->makeView_(doc) : nullptr;
  if (view == nullptr) {
    Forget(doc);
    delete doc;
    return nullptr;
  }
  doc->AddView(view);
  ChildFrame* frame = t->makeFrame_ ? t->makeFrame_() : new ChildFrame;
  frame->SetView(view);
  // Setting the title again now that the view sits in its frame passes it on to the widget's and
  // the frame's window titles.
  const std::string title = doc->Title();
  doc->SetTitle(title);
  area_->addSubWindow(frame);
  frame->showMaximized();
  area_->setActiveSubWindow(frame);
  // OnInitialUpdate runs last, with the view linked to its document and in a maximized, active
  // frame.
  view->OnInitialUpdate();
  return doc;
}

void DocManager::Forget(Document* doc) {
  documents_.erase(std::remove(documents_.begin(), documents_.end(), doc), documents_.end());
}

void DocManager::CloseDocument(Document* doc) {
  if (std::find(documents_.begin(), documents_.end(), doc) == documents_.end()) return;
  // Deleting the frames deletes the views; the last view takes the document along.
  std::vector<QWidget*> frames;
  // Frames are collected first because deleting one may delete the document together with its
  // views list.
  for (View* view : doc->Views()) {
    QWidget* widget = view->Widget();
    QWidget* frame = widget != nullptr ? widget->parentWidget() : nullptr;
    frames.push_back(qobject_cast<QMdiSubWindow*>(frame) != nullptr ? frame : widget);
  }
  for (QWidget* frame : frames) delete frame;
  // A document whose views were not widgets of a frame goes here.
  if (std::find(documents_.begin(), documents_.end(), doc) != documents_.end()) {
    Forget(doc);
    delete doc;
  }
}

void DocManager::CloseAllDocuments() {
  while (!documents_.empty()) CloseDocument(documents_.back());
}

}  // namespace qz::ui
