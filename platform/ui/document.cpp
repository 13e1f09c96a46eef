/*
 * Keeps the two-way link between a document and its views: AddView and RemoveView update both
 * sides, and removing the last view of a managed document deletes that document through its
 * manager.
 */
#include "platform/ui/document.h"

#include <QMdiSubWindow>
#include <QString>
#include <QWidget>

#include <algorithm>

#include "platform/ui/doc_manager.h"

namespace qz::ui {

Document::~Document() {
  // Views that outlive the document lose their pointer, so their own destructor does not call back
  // into it.
  for (View* view : views_) view->document_ = nullptr;
}

bool Document::OnNewDocument() { return true; }

bool Document::OnOpenDocument(const std::string&) { return false; }

void Document::SetTitle(const std::string& title) {
  title_ = title;
  const QString text = QString::fromStdString(title);
  for (View* view : views_) {
    QWidget* widget = view->Widget();
    if (widget == nullptr) continue;
    widget->setWindowTitle(text);
    if (auto* frame = qobject_cast<QMdiSubWindow*>(widget->parentWidget())) frame->setWindowTitle(text);
  }
}

void Document::AddView(View* view) {
  if (std::find(views_.begin(), views_.end(), view) == views_.end()) views_.push_back(view);
  view->document_ = this;
}

void Document::RemoveView(View* view) {
  views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
  view->document_ = nullptr;
  if (views_.empty() && manager_ != nullptr) {
    manager_->Forget(this);
    // After this, nothing may touch the document; RemoveView returns straight to the detaching
    // view.
    delete this;
  }
}

View::~View() { DetachFromDocument(); }

void View::DetachFromDocument() {
  if (document_ != nullptr) document_->RemoveView(this);
}

}  // namespace qz::ui
