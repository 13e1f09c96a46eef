/*
 * Wires the program's dialogs and shell actions to Qt. QtServices fills an AppServices table of
 * callables, and Services holds one process-wide copy of it built on first use. The free helpers
 * here call through that copy, so replacing a member of Services() redirects every caller until
 * ResetServices puts the Qt versions back. QtFilter turns the pipe-separated filter strings given
 * to openFile and saveFile into Qt's form.
 */
#include "apps/measurement/app_services.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include "apps/measurement/quantora_strings.h"

namespace quantora {
namespace {

AppServices QtServices() {
  AppServices s;
  s.messageBox = [](QWidget* parent, const std::string& text, const std::string& caption, MessageIcon icon,
                    MessageButtons buttons) {
    // Any icon other than Error, Information and Question is shown as a warning.
    QMessageBox::Icon qicon = icon == MessageIcon::Error         ? QMessageBox::Critical
                              : icon == MessageIcon::Information ? QMessageBox::Information
                              : icon == MessageIcon::Question    ? QMessageBox::Question
                                                                 : QMessageBox::Warning;
    QMessageBox box(qicon, QString::fromStdString(caption), QString::fromStdString(text),
                    buttons == MessageButtons::YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
    int r = box.exec();
    // Yes and No map to kIdYes and kIdNo; every other result, including the Ok box's, answers
    // kIdOk.
    if (r == QMessageBox::Yes) return static_cast<int>(kIdYes);
    if (r == QMessageBox::No) return static_cast<int>(kIdNo);
    return static_cast<int>(kIdOk);
  };
  s.pickColor = [](QWidget* parent, uint32_t initial) -> std::optional<uint32_t> {
    // initial is packed 0x00BBGGRR with red in the low byte, so 0x00FF0000 starts the dialog at
    // (0, 0, 255), pure blue; the result is packed the same way.
    QColor start(initial & 0xFF, (initial >> 8) & 0xFF, (initial >> 16) & 0xFF);
    QColor c = QColorDialog::getColor(start, parent);
    // An invalid colour is what the dialog returns on cancel.
    if (!c.isValid()) return std::nullopt;
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
           (static_cast<uint32_t>(c.blue()) << 16);
  };
  s.openFile = [](QWidget* parent, const std::string& filter) -> std::optional<std::string> {
    QString path = QFileDialog::getOpenFileName(parent, QString(), QString(), QtFilter(filter));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
  };
  s.saveFile = [](QWidget* parent, const std::string& filter, const std::string& proposed,
                  const std::string& defaultExtension) -> std::optional<std::string> {
    QFileDialog dialog(parent, QString(), QString(), QtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The suffix is added only when the chosen name has none, e.g. proposed "scan" with extension
    // "bmp" saves as scan.bmp.
    dialog.setDefaultSuffix(QString::fromStdString(defaultExtension));
    dialog.selectFile(QString::fromStdString(proposed));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
  };
  s.runDialog = [](QDialog& dialog) { return dialog.exec(); };
  s.shellOpen = [](const std::string& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
  };
  // Starts the program without arguments and without waiting for it; true when it started.
  s.startProgram = [](const std::string& path) { return QProcess::startDetached(QString::fromStdString(path), {}); };
  return s;
}

}  // namespace

AppServices& Services() {
  // Built once on the first call; members may be replaced in place by callers.
  static AppServices services = QtServices();
  return services;
}

// Reassigns the whole table, discarding every replaced member.
void ResetServices() { Services() = QtServices(); }

int MessageBox(QWidget* parent, const std::string& text, const std::string& caption, MessageIcon icon,
               MessageButtons buttons) {
  return Services().messageBox(parent, text, caption, icon, buttons);
}

void ShowError(QWidget* parent, const std::string& text) {
  MessageBox(parent, text, Text(IDS_ERROR), MessageIcon::Error);
}

QString QtFilter(const std::string& filter) {
  QStringList parts = QString::fromStdString(filter).split('|');
  QStringList out;
  // Reads caption/pattern pairs and stops at an empty caption or a trailing odd piece, so
  // "Pictures|*.bmp;*.jpg||" yields one entry, "Pictures (*.bmp *.jpg)".
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    // A caption with a bracket has that bracket rebuilt from the pattern column: "Pictures
    // (*.bmp)|*.bmp;*.jpg" gives "Pictures (*.bmp *.jpg)".
    out << (parts[i].contains('(') ? parts[i] : parts[i] + " (" + patterns + ")");
    if (!parts[i].contains('(')) continue;
    // A caption that already names its patterns keeps them; Qt reads the part in brackets.
    out.back() = parts[i].left(parts[i].indexOf('(')) + "(" + patterns + ")";
  }
  return out.join(";;");
}

}  // namespace quantora
