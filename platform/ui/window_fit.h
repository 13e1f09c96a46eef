#pragma once
// A main window's first size: the size the program asks for, but never more than
// the screen it opens on offers. A window wider than its screen puts its right
// edge (ribbon buttons, the status bar's zoom controls) out of reach, and without
// a window manager nothing shrinks it.
#include <QSize>

class QWidget;

namespace qz::ui {

// The size to give: `wanted`, within `available` in each direction (an empty
// available size leaves `wanted` as it is).
QSize FitWithin(QSize wanted, QSize available);

// Resizes `window` to `wanted`, fitted to the available area of its screen.
void ResizeToFitScreen(QWidget* window, QSize wanted);

}  // namespace qz::ui
