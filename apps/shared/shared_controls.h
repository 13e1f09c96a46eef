#pragma once
// Small helpers of the shared dialogs: controls named by their resource number,
// found again by it, and texts from the string registry as QString.
#include <QString>
#include <QWidget>

#include <cstdint>

#include "apps/shared/shared_resources.h"

namespace qz::app {

// Gives the widget its resource number as object name and returns it.
template <typename T>
T* WithId(T* widget, int id) {
  widget->setObjectName(QString::number(id));
  return widget;
}

// The child with this resource number (depth first), or null.
template <typename T>
T* FindControl(const QWidget* parent, int id) {
  return parent->findChild<T*>(QString::number(id));
}

QString StringText(uint32_t id);
QString DialogQText(const DialogText& text);
// A dialog unit size as pixels (8-pixel-wide, 16-pixel-high base units).
int DluToPixelsX(int dlu);
int DluToPixelsY(int dlu);

}  // namespace qz::app
