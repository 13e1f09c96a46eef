/*
 * Builds the About dialog: the version label with the camera library's SDK version appended, the
 * legal text, and an OK button that accepts.
 */
#include "apps/viewer/about_dlg.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

#include "apps/viewer/viewer_api.h"
#include "apps/viewer/viewer_strings.h"
#include "platform/ui/ui_text.h"

namespace qzcameraapp {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(qz::ui::Text(kTextAboutButton));
  auto* layout = new QVBoxLayout(this);
  version_ = new QLabel(kVersionText, this);
  version_->setObjectName("control1025");
  // One byte longer than the SDK text and zeroed, with its last byte forced to zero after the
  // call, so the text always ends; without the library function the SDK part stays empty.
  char sdk[kSdkVersionTextBytes + 1] = {};
  if (Api().CameraGetSdkVersion != nullptr) Api().CameraGetSdkVersion(sdk);
  sdk[kSdkVersionTextBytes] = '\0';
  version_->setText(qz::ui::Format("%s  SDK %s", version_->text(), std::string(sdk)));
  layout->addWidget(version_);
  layout->addWidget(new QLabel(qz::ui::Text(kTextAboutLegal), this));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
}

}  // namespace qzcameraapp
