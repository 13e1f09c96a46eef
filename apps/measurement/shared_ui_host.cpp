/*
 * Implements the shared dialogs' host on Qt: message boxes captioned in the interface language, a
 * folder picker that starts on the desktop, and URL opening through the desktop services. The
 * document and child-window requests return false, an empty list or nothing.
 */
#include "apps/measurement/shared_ui_host.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QStandardPaths>
#include <QUrl>

#include "platform/strings/string_table.h"

namespace qz::app {

void QtSharedUiHost::ShowMessage(QWidget* parent, const std::string& text, MessageIcon icon) {
  // Only English gets English captions; every other language gets the Chinese ones.
  const bool english = qz::strings::CurrentLanguage() == qz::strings::Language::English;
  const QString body = QString::fromStdString(text);
  switch (icon) {
    case MessageIcon::Error:
      QMessageBox::critical(parent, english ? "Error" : "错误", body);
      break;
    case MessageIcon::Information:
      QMessageBox::information(parent, english ? "Success" : "成功", body);
      break;
    case MessageIcon::Warning:
      // Warnings carry no caption.
      QMessageBox::warning(parent, QString(), body);
      break;
  }
}

bool QtSharedUiHost::PickFolder(const std::string& title, std::string* folder) {
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (desktop.isEmpty()) return false;  // no desktop location: nothing happens
  const QString chosen = QFileDialog::getExistingDirectory(nullptr, QString::fromStdString(title), desktop);
  // Cancelling the dialog returns an empty string, so folder is written only when a directory was
  // chosen.
  if (chosen.isEmpty()) return false;
  *folder = chosen.toStdString();
  return true;
}

void QtSharedUiHost::OpenUrl(const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); }

bool QtSharedUiHost::OpenDocument(const std::string&) { return false; }

std::vector<ChildDocument> QtSharedUiHost::ChildrenFromActive() { return {}; }

void QtSharedUiHost::CloseChild(void*) {}

}  // namespace qz::app
