/*
 * Lists the selectable application looks, each a Qt style name with an optional window and
 * highlight colour, and keeps the chosen id in the registry store. ReadApplicationLook falls back
 * to kDefaultLook whenever the stored value is missing, of another type or unknown.
 * ApplyApplicationLook sets the style, then a palette derived from that style.
 */
#include "apps/measurement/shell/application_look.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <iterator>

#include "platform/registry/registry_store.h"

namespace quantora {
namespace {

// Each row gives the id, the display name, the Qt style, then the window and highlight colours as
// 0xRRGGBB; a window colour of 0 keeps the style's own palette.
constexpr ApplicationLook kLooks[] = {
    {205, "Windows 2000", "Windows", 0, 0},
    {206, "Office XP", "Fusion", 0xF0F0F0, 0x316AC5},
    {207, "Windows XP", "Windows", 0xECE9D8, 0x316AC5},
    {208, "Office 2003", "Fusion", 0xE3EFFF, 0xFFC076},
    {209, "Visual Studio 2005", "Fusion", 0xECE9D8, 0x316AC5},
    {210, "Visual Studio 2008", "Fusion", 0xEEEEF2, 0x3399FF},
    {215, "Office 2007 (Blue)", "Fusion", 0xD5E4F2, 0x4A7EBB},
    {216, "Office 2007 (Black)", "Fusion", 0x535353, 0xF0A030},
    {217, "Office 2007 (Silver)", "Fusion", 0xE7EAEE, 0x6E86A8},
    {218, "Office 2007 (Aqua)", "Fusion", 0xD6EEEA, 0x3A9A8C},
    {219, "Windows 7", "Fusion", 0, 0},
};

}  // namespace

const ApplicationLook* FindLook(int id) {
  for (const ApplicationLook& look : kLooks) {
    if (look.id == id) return &look;
  }
  return nullptr;
}

const ApplicationLook* Looks(int* count) {
  *count = static_cast<int>(std::size(kLooks));
  return kLooks;
}

int ReadApplicationLook() {
  qz::registry::Hive hive;
  // A failed read, a missing value or a non-DWORD value each give the default.
  if (qz::registry::ReadRegistry(&hive) != qz::registry::ERROR_SUCCESS) return kDefaultLook;
  const qz::registry::Value* value = hive.GetValue(kWorkspaceKey, kLookValue);
  if (value == nullptr || value->type != qz::registry::ValueType::Dword) return kDefaultLook;
  int id = static_cast<int>(value->number);
  return FindLook(id) != nullptr ? id : kDefaultLook;
}

bool StoreApplicationLook(int id) {
  return qz::registry::UpdateRegistry([id](qz::registry::Hive& hive) {
           // A false SetDword is turned into an error code, so UpdateRegistry reports failure; the
           // function returns true only on ERROR_SUCCESS.
           return hive.SetDword(kWorkspaceKey, kLookValue, static_cast<uint32_t>(id))
                      ? qz::registry::ERROR_SUCCESS
                      : qz::registry::ERROR_BAD_PATHNAME;
         }) == qz::registry::ERROR_SUCCESS;
}

void ApplyApplicationLook(int id) {
  const ApplicationLook* look = FindLook(id);
  if (look == nullptr || qApp == nullptr) return;
  // If the style cannot be created, the current style stays and the palette below comes from it.
  if (QStyle* style = QStyleFactory::create(look->style)) QApplication::setStyle(style);
  QPalette palette = QApplication::style()->standardPalette();
  if (look->window != 0) {
    const QColor window(QRgb(look->window));
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::Highlight, QColor(QRgb(look->highlight)));
    // Dark windows get white text: 0x535353 has lightness 83, which is below 128.
    if (window.lightness() < 128) {
      palette.setColor(QPalette::WindowText, Qt::white);
      palette.setColor(QPalette::ButtonText, Qt::white);
    }
  }
  QApplication::setPalette(palette);
}

}  // namespace quantora
