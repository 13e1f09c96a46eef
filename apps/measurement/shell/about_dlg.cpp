/*
 * Builds the About box: a caption, a text label, and a button box with Help and OK, whose texts
 * come from the program's string table.
 */
#include "apps/measurement/shell/about_dlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "apps/measurement/shell/quantora_strings.h"

namespace quantora {

CAboutDlg::CAboutDlg(std::function<void()> help, QWidget* parent) : QDialog(parent) {
  // The object names give the dialog and its Help button the ids 100 and 1002, by which they can
  // be found.
  setObjectName("100");
  setWindowTitle(QString::fromStdString(Text(IDS_ABOUT_CAPTION)));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QString::fromStdString(Text(IDS_ABOUT_TEXT))));
  auto* buttons = new QDialogButtonBox;
  QPushButton* helpButton = buttons->addButton(QString::fromStdString(Text(IDS_ABOUT_HELP)),
                                               QDialogButtonBox::HelpRole);
  helpButton->setObjectName("1002");
  buttons->addButton(QString::fromStdString(Text(IDS_OK)), QDialogButtonBox::AcceptRole);
  layout->addWidget(buttons);
  // A Help-role button neither accepts nor rejects, so the box stays open while help runs; an
  // empty callback makes the button do nothing.
  connect(helpButton, &QPushButton::clicked, this, [help] {
    if (help) help();
  });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
}

}  // namespace quantora
