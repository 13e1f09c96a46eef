#pragma once
// A device context over a QImage, drawn with QPainter: what window-system code
// hands to the drawing routines. Antialiasing is off for shapes and text, so
// drawing a figure again in a colour key restores exactly the key.
#include <QFont>
#include <QImage>
#include <QPainter>

#include "platform/gdi/dc.h"

namespace qz::gdi {

class QPainterDc : public Dc {
 public:
  // image must outlive the context; it is painted on until the context goes away.
  explicit QPainterDc(QImage* image);
  ~QPainterDc() override;
  QPainterDc(const QPainterDc&) = delete;
  QPainterDc& operator=(const QPainterDc&) = delete;

  void LineTo(int x, int y) override;
  void Polyline(const Point* points, int count) override;
  void Rectangle(int left, int top, int right, int bottom) override;
  void Ellipse(int left, int top, int right, int bottom) override;
  void Polygon(const Point* points, int count) override;
  void Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) override;
  void FillRect(const Rect& rect, COLORREF color) override;
  void TextOut(int x, int y, std::u16string_view text) override;
  Size GetTextExtent(std::u16string_view text) override;

  // The QFont a logical font is drawn with.
  static QFont ToQFont(const Font& font);

 private:
  // Pen, brush, raster operation and transform of the current state; false
  // when the raster operation leaves the surface as it is.
  bool Prepare(bool withBrush);
  QPainter painter_;
};

}  // namespace qz::gdi
