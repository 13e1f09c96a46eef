/*
 * Implements the two program hosts. QtSharedUiHost turns the shared dialogs' requests into
 * window-layer message boxes, a desktop-rooted folder picker and a shell URL open, and has no
 * documents. DocManagerUiHost keeps those and routes document opening, child listing and child
 * closing through a document manager's MDI area. The void* handles that ChildrenFromActive hands
 * out are the QMdiSubWindow pointers that CloseChild later takes back.
 */
#include "apps/shared/shared_ui_host.h"

#include <QDesktopServices>
#include <QMdiSubWindow>
#include <QStandardPaths>
#include <QUrl>

#include "platform/strings/string_table.h"
#include "platform/ui/doc_manager.h"
#include "platform/ui/services.h"

namespace qz::app {

void QtSharedUiHost::ShowMessage(QWidget* parent, const std::string& text, MessageIcon icon) {
  // The caption follows the current string language; a warning has an empty caption in both
  // languages.
  const bool english = qz::strings::CurrentLanguage() == qz::strings::Language::English;
  switch (icon) {
    case MessageIcon::Error:
      qz::ui::Ui().messageBox->Show(parent, text, english ? "Error" : "错误", qz::ui::MB_OK | qz::ui::MB_ICONERROR);
      break;
    case MessageIcon::Information:
      qz::ui::Ui().messageBox->Show(parent, text, english ? "Success" : "成功",
                                    qz::ui::MB_OK | qz::ui::MB_ICONINFORMATION);
      break;
    case MessageIcon::Warning:
      qz::ui::Ui().messageBox->Show(parent, text, "", qz::ui::MB_OK | qz::ui::MB_ICONWARNING);
      break;
  }
}

bool QtSharedUiHost::PickFolder(const std::string& title, std::string* folder) {
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (desktop.isEmpty()) return false;  // no desktop location: nothing happens
  return qz::ui::Ui().files->PickFolder(nullptr, title, desktop.toStdString(), folder);
}

void QtSharedUiHost::OpenUrl(const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); }

bool QtSharedUiHost::OpenDocument(const std::string&) { return false; }

std::vector<ChildDocument> QtSharedUiHost::ChildrenFromActive() { return {}; }

void QtSharedUiHost::CloseChild(void*) {}

bool DocManagerUiHost::OpenDocument(const std::string& path) { return mDocs.OpenDocumentFile(path) != nullptr; }

std::vector<ChildDocument> DocManagerUiHost::ChildrenFromActive() {
  std::vector<ChildDocument> out;
  QMdiArea* area = mDocs.MdiArea();
  if (area == nullptr) return out;
  const QList<QMdiSubWindow*> all = area->subWindowList(QMdiArea::CreationOrder);
  // indexOf gives -1 when no child is active, so the walk then starts at the first created child.
  const qsizetype start = std::max<qsizetype>(0, all.indexOf(area->activeSubWindow()));
  for (qsizetype i = 0; i < all.size(); ++i) {
    // Wraps round: with four children and the third one active, the order is 2, 3, 0, 1.
    QMdiSubWindow* w = all[(start + i) % all.size()];
    ChildDocument child;
    child.window = w;
    // A child that is not a ChildFrame, or has no active view or document, is listed with an empty
    // path.
    if (auto* frame = dynamic_cast<qz::ui::ChildFrame*>(w)) {
      if (frame->ActiveView() && frame->ActiveView()->GetDocument()) {
        child.documentPath = frame->ActiveView()->GetDocument()->PathName();
      }
    }
    out.push_back(child);
  }
  return out;
}

void DocManagerUiHost::CloseChild(void* window) {
  QMdiArea* area = mDocs.MdiArea();
  if (area == nullptr) return;
  // The handle is only compared, never dereferenced, until it matches a current child, so the
  // handle of a window already gone is ignored.
  for (QMdiSubWindow* w : area->subWindowList()) {
    if (w == window) {
      w->close();
      return;
    }
  }
}

}  // namespace qz::app
