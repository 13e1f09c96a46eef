/*
 * Holds the program's dialog handlers in one static AppServices, built on first use from Qt and
 * the window layer's services. It also offers shortcuts over those handlers and translates the
 * program's filter strings for Qt. Assigning to Services() swaps a handler for every caller, and
 * ResetServices puts the defaults back.
 */
#include "apps/measurement/shell/app_services.h"

#include <QColorDialog>
#include <QStringList>

#include "apps/measurement/shell/quantora_strings.h"
#include "platform/ui/services.h"

namespace quantora {
namespace {

// The desktop services of the window layer (replaceable there as well), the
// colour dialog and modal runs of Qt's own.
AppServices QtServices() {
  AppServices s;
  s.messageBox = [](QWidget* parent, const std::string& text, const std::string& caption, MessageIcon icon,
                    MessageButtons buttons) {
    // Icons map to the window layer's style bits; any icon not named falls to the warning bit, and
    // any button set other than the two named gives OK alone.
    int style = icon == MessageIcon::Error         ? qz::ui::MB_ICONERROR
                : icon == MessageIcon::Information ? qz::ui::MB_ICONINFORMATION
                : icon == MessageIcon::Question    ? qz::ui::MB_ICONQUESTION
                                                   : qz::ui::MB_ICONWARNING;
    style |= buttons == MessageButtons::YesNo         ? qz::ui::MB_YESNO
             : buttons == MessageButtons::YesNoCancel ? qz::ui::MB_YESNOCANCEL
                                                      : qz::ui::MB_OK;
    return qz::ui::Ui().messageBox->Show(parent, text, caption, style);
  };
  s.pickColor = [](QWidget* parent, uint32_t initial) -> std::optional<uint32_t> {
    // A COLORREF keeps red in the low byte: 0x00FF8000 gives red 0x00, green 0x80, blue 0xFF.
    QColor start(initial & 0xFF, (initial >> 8) & 0xFF, (initial >> 16) & 0xFF);
    QColor c = QColorDialog::getColor(start, parent);
    // An invalid colour means the dialog was cancelled.
    if (!c.isValid()) return std::nullopt;
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
           (static_cast<uint32_t>(c.blue()) << 16);
  };
  s.openFile = [](QWidget* parent, const std::string& filter) -> std::optional<std::string> {
    std::string path;
    if (!qz::ui::Ui().files->OpenFile(parent, std::string(), QtFilter(filter).toStdString(), &path)) {
      return std::nullopt;
    }
    return path;
  };
  s.saveFile = [](QWidget* parent, const std::string& filter, const std::string& proposed,
                  const std::string& defaultExtension) -> std::optional<std::string> {
    std::string path;
    if (!qz::ui::Ui().files->SaveFile(parent, std::string(), QtFilter(filter).toStdString(), proposed, &path)) {
      return std::nullopt;
    }
    // A name typed without an extension gets the default one.
    if (!defaultExtension.empty() && path.find('.', path.find_last_of('/') + 1) == std::string::npos) {
      path += "." + defaultExtension;
    }
    return path;
  };
  s.runDialog = [](QDialog& dialog) { return dialog.exec(); };
  s.shellOpen = [](const std::string& path) { return qz::ui::Ui().shell->Execute(path, "open"); };
  // Both run the path with the shell's open verb.
  s.startProgram = [](const std::string& path) { return qz::ui::Ui().shell->Execute(path, "open"); };
  return s;
}

}  // namespace

AppServices& Services() {
  // Built once, on the first call. ResetServices overwrites this same object, so references held
  // elsewhere see the defaults again.
  static AppServices services = QtServices();
  return services;
}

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
  // Parts come in caption and pattern pairs, and an empty caption, as the "||" ending gives, ends
  // the list. "Excel文件(*.xlsx)|*.xlsx||" splits into the caption, "*.xlsx" and two empty parts,
  // and yields "Excel文件(*.xlsx)".
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;
    QString patterns = parts[i + 1];
    // Qt separates several patterns with spaces: "*.bmp;*.jpg" becomes "*.bmp *.jpg".
    patterns.replace(';', ' ');
    out << (parts[i].contains('(') ? parts[i] : parts[i] + " (" + patterns + ")");
    if (!parts[i].contains('(')) continue;
    // A caption that already names its patterns keeps them; Qt reads the part in brackets.
    out.back() = parts[i].left(parts[i].indexOf('(')) + "(" + patterns + ")";
  }
  return out.join(";;");
}

}  // namespace quantora
