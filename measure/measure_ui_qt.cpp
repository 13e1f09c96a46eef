// The Mark-text dialog (resource 101) and the warnings on Qt Widgets.
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QVBoxLayout>

#include "measure/measure_strings.h"
#include "measure/measure_ui.h"
#include "platform/ui/message_box_fit.h"

namespace qz::measure {
namespace {

// The explicit length means the view need not be null-terminated.
QString Q(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }
QString Q(uint32_t id) { return Q(LoadMeasureString(id)); }

class QtUi : public MeasureUi {
 public:
  void Warn(void* owner, std::u16string_view caption, std::u16string_view text) override {
    // A null owner gives a top-level box.
    QMessageBox box(QMessageBox::Warning, Q(caption), Q(text), QMessageBox::Ok, static_cast<QWidget*>(owner));
    box.setWindowModality(Qt::ApplicationModal);
    qz::ui::FitCaption(box);
    box.exec();
  }

  bool MarkTextDialog(void* owner, const std::function<bool(void*, std::u16string_view)>& onOk,
                      const std::function<void()>& onClose) override {
    QDialog dialog(static_cast<QWidget*>(owner));
    dialog.setObjectName("MarkTextDialog");
    dialog.setWindowTitle(Q(IDS_DLG_MARK_TEXT_TITLE));
    dialog.setWindowModality(Qt::ApplicationModal);
    // Widgets parented to the stack dialog are deleted along with it when the method returns.
    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName("MarkTextEdit");
    edit->setMaxLength(255);
    auto* ok = new QPushButton(Q(IDS_DLG_MARK_TEXT_OK), &dialog);
    ok->setObjectName("MarkTextOk");
    ok->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(Q(IDS_DLG_MARK_TEXT_LABEL), &dialog));
    row->addWidget(edit, 1);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(row);
    layout->addWidget(ok, 0, Qt::AlignRight);
    dialog.resize(460, 110);
    bool accepted = false;
    // The lambda captures locals by reference. This holds because exec blocks until the dialog
    // closes. When onOk returns false the dialog stays open, so the user can correct the text and
    // press OK again.
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
      const std::u16string text = edit->text().toStdU16String();
      if (onOk(&dialog, text)) {
        accepted = true;
        dialog.done(QDialog::Accepted);
      }
    });
    dialog.exec();
    // Runs for every way of closing other than an accepted OK, such as Escape or the close button.
    if (!accepted) onClose();
    return accepted;
  }
};

}  // namespace

MeasureUi* QtMeasureUi() {
  // qobject_cast rejects a QCoreApplication or QGuiApplication, so Qt widgets are used only under
  // a QApplication. The QtUi itself is created once, on first success.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
  static QtUi ui;
  return &ui;
}

}  // namespace qz::measure
