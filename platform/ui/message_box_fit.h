#pragma once
// Message boxes as wide as their caption: a box sized for a short text gets a
// title bar narrower than its caption, and the window manager cuts the caption
// ("Expo…l file"). The box keeps room for the caption in the title font (bold,
// as most window managers draw it) beside the title bar's icon and buttons.
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace qz::ui {

// What a title bar takes besides its caption: the window icon, three buttons
// and the margins between them.
constexpr int kTitleBarChrome = 160;

// The width a window needs to show the caption whole.
inline int CaptionWidth(const QString& caption) {
  QFont font = QApplication::font();
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(caption) + kTitleBarChrome;
}

// Call last before the box is shown: setting an icon lays the box out anew.
inline void FitCaption(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  grid->addItem(new QSpacerItem(CaptionWidth(box.windowTitle()), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace qz::ui
