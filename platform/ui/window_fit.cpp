/*
 * Clamps a window's requested size to its screen's available area, using the window's own screen
 * or else the primary one.
 */
#include "platform/ui/window_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace qz::ui {

QSize FitWithin(QSize wanted, QSize available) {
  if (available.isEmpty()) return wanted;
  // Each side is clamped on its own: 1600x900 wanted on 1280x1024 gives 1280x900.
  return {std::min(wanted.width(), available.width()), std::min(wanted.height(), available.height())};
}

void ResizeToFitScreen(QWidget* window, QSize wanted) {
  QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
  window->resize(FitWithin(wanted, screen != nullptr ? screen->availableGeometry().size() : QSize()));
}

}  // namespace qz::ui
