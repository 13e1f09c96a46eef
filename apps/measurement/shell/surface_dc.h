#pragma once
// SurfaceDc: the device context of one layer of a measuring view. It stays the
// same object for the life of the view while the layer's bitmap is replaced (a
// zoom gives the layer a new size), as a memory device context keeps its handle
// when a new bitmap is selected into it: the measurement library keeps the
// context it was last given and measures label text with it between draws.
// Selections and attributes live here and are handed to the painter of the
// current bitmap; without a bitmap nothing is drawn and text is measured with
// the font alone.
#include <QImage>
#include <QRect>

#include <memory>

#include "platform/gdi/dc.h"
#include "platform/gdi/qt/qpainter_dc.h"

namespace quantora {

class SurfaceDc : public qz::gdi::Dc {
 public:
  SurfaceDc();
  ~SurfaceDc() override;
  SurfaceDc(const SurfaceDc&) = delete;
  SurfaceDc& operator=(const SurfaceDc&) = delete;

  // Draws into image from now on (null: into nothing). The image must outlive
  // the attachment; attach null before replacing or destroying it.
  void Attach(QImage* image);

  // The part of the bitmap anything was drawn on since it was attached (a
  // superset: pen widths and text cells included, the whole bitmap once a world
  // transform was in force). Outside it the bitmap is as attached (black).
  QRect Dirty() const { return dirty_; }

  qz::gdi::Pen SelectPen(const qz::gdi::Pen& pen) override;
  qz::gdi::Brush SelectBrush(const qz::gdi::Brush& brush) override;
  qz::gdi::Font SelectFont(const qz::gdi::Font& font) override;
  qz::gdi::COLORREF SetTextColor(qz::gdi::COLORREF color) override;
  qz::gdi::COLORREF SetBkColor(qz::gdi::COLORREF color) override;
  qz::gdi::BkMode SetBkMode(qz::gdi::BkMode mode) override;
  qz::gdi::Rop2 SetRop2(qz::gdi::Rop2 rop) override;
  qz::gdi::GraphicsMode SetGraphicsMode(qz::gdi::GraphicsMode mode) override;
  bool SetWorldTransform(const qz::gdi::XForm& xform) override;
  bool ResetWorldTransform() override;
  qz::gdi::Point MoveTo(int x, int y) override;

  void LineTo(int x, int y) override;
  void Polyline(const qz::gdi::Point* points, int count) override;
  void Rectangle(int left, int top, int right, int bottom) override;
  void Ellipse(int left, int top, int right, int bottom) override;
  void Polygon(const qz::gdi::Point* points, int count) override;
  void Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) override;
  void FillRect(const qz::gdi::Rect& rect, qz::gdi::COLORREF color) override;
  void TextOut(int x, int y, std::u16string_view text) override;
  qz::gdi::Size GetTextExtent(std::u16string_view text) override;

 private:
  // Grows the drawn part by a box of points, widened by the pen.
  void Touch(int left, int top, int right, int bottom);
  void TouchPoints(const qz::gdi::Point* points, int count);

  std::unique_ptr<qz::gdi::QPainterDc> painter_;
  QRect bounds_;
  QRect dirty_;
};

}  // namespace quantora
