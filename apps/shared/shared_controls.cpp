#include "apps/shared/shared_controls.h"

#include "platform/strings/string_table.h"

namespace qz::app {

QString StringText(uint32_t id) { return QString::fromStdString(qz::strings::LoadString(id)); }

QString DialogQText(const DialogText& text) { return QString::fromUtf8(text.Get()); }

// The dialog font's average character is 6 x 13 pixels here; a dialog unit is a
// quarter of its width and an eighth of its height.
int DluToPixelsX(int dlu) { return dlu * 6 / 4; }
int DluToPixelsY(int dlu) { return dlu * 13 / 8; }

}  // namespace qz::app
