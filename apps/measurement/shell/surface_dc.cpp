/*
 * Keeps the drawing state of one layer in the base Dc and mirrors every selection and attribute to
 * a painter bound to the current bitmap, so the state outlives bitmap swaps. Attach binds a new
 * bitmap, clears the dirty rectangle and replays the stored state onto the fresh painter. Each
 * drawing call first grows the dirty rectangle, clipped to the bitmap, and then draws, so Dirty
 * tells a caller which part of the layer may differ from black.
 */
#include "apps/measurement/shell/surface_dc.h"

#include <QFontMetrics>
#include <QString>

#include <algorithm>

namespace quantora {

namespace gdi = qz::gdi;

SurfaceDc::SurfaceDc() = default;
SurfaceDc::~SurfaceDc() = default;

// Without a painter nothing is drawn, so nothing grows. Under a non-identity world transform the
// box cannot be placed in device pixels, so the whole bitmap counts. Otherwise each side widens by
// the pen width (at least 1) plus 2: pen width 3 and a line from (10,10) to (20,5) give margin 5
// and the box (5,0)-(25,15).
void SurfaceDc::Touch(int left, int top, int right, int bottom) {
  if (!painter_) return;
  if (!WorldTransform().IsIdentity()) {
    dirty_ = bounds_;
    return;
  }
  const int margin = std::max(CurrentPen().width, 1) + 2;
  QRect box(QPoint(std::min(left, right) - margin, std::min(top, bottom) - margin),
            QPoint(std::max(left, right) + margin, std::max(top, bottom) + margin));
  dirty_ = dirty_.united(box.intersected(bounds_));
}

// The bounding box of all points goes to Touch; a null array or a count of zero or less grows
// nothing.
void SurfaceDc::TouchPoints(const gdi::Point* points, int count) {
  if (points == nullptr || count <= 0) return;
  int l = points[0].x, t = points[0].y, r = l, b = t;
  for (int i = 1; i < count; ++i) {
    l = std::min(l, points[i].x);
    r = std::max(r, points[i].x);
    t = std::min(t, points[i].y);
    b = std::max(b, points[i].y);
  }
  Touch(l, t, r, b);
}

// The old painter is dropped before anything else, and the rectangles are cleared. A null or empty
// image leaves no painter: later draws reach nothing and Dirty stays empty.
void SurfaceDc::Attach(QImage* image) {
  painter_.reset();
  dirty_ = QRect();
  bounds_ = QRect();
  if (image == nullptr || image->isNull()) return;
  bounds_ = image->rect();
  painter_ = std::make_unique<gdi::QPainterDc>(image);
  // The new bitmap is drawn with the state selected so far.
  painter_->SelectPen(CurrentPen());
  painter_->SelectBrush(CurrentBrush());
  painter_->SelectFont(CurrentFont());
  painter_->SetTextColor(TextColor());
  painter_->SetBkColor(BkColor());
  painter_->SetBkMode(GetBkMode());
  painter_->SetRop2(GetRop2());
  // The world transform is handed over together with the graphics mode, and only when the stored
  // mode differs from the new painter's own.
  if (GetGraphicsMode() != painter_->GetGraphicsMode()) {
    painter_->SetGraphicsMode(GetGraphicsMode());
    painter_->SetWorldTransform(WorldTransform());
  }
  // The stored pen position carries over, so the next LineTo starts where the previous bitmap left
  // off.
  painter_->MoveTo(CurrentPosition().x, CurrentPosition().y);
}

// Each setter updates the painter when there is one, and always the base Dc, whose return value
// (the previous selection) is passed back. Attach replays that stored state.
gdi::Pen SurfaceDc::SelectPen(const gdi::Pen& pen) {
  if (painter_) painter_->SelectPen(pen);
  return Dc::SelectPen(pen);
}
gdi::Brush SurfaceDc::SelectBrush(const gdi::Brush& brush) {
  if (painter_) painter_->SelectBrush(brush);
  return Dc::SelectBrush(brush);
}
gdi::Font SurfaceDc::SelectFont(const gdi::Font& font) {
  if (painter_) painter_->SelectFont(font);
  return Dc::SelectFont(font);
}
gdi::COLORREF SurfaceDc::SetTextColor(gdi::COLORREF color) {
  if (painter_) painter_->SetTextColor(color);
  return Dc::SetTextColor(color);
}
gdi::COLORREF SurfaceDc::SetBkColor(gdi::COLORREF color) {
  if (painter_) painter_->SetBkColor(color);
  return Dc::SetBkColor(color);
}
gdi::BkMode SurfaceDc::SetBkMode(gdi::BkMode mode) {
  if (painter_) painter_->SetBkMode(mode);
  return Dc::SetBkMode(mode);
}
gdi::Rop2 SurfaceDc::SetRop2(gdi::Rop2 rop) {
  if (painter_) painter_->SetRop2(rop);
  return Dc::SetRop2(rop);
}
gdi::GraphicsMode SurfaceDc::SetGraphicsMode(gdi::GraphicsMode mode) {
  if (painter_) painter_->SetGraphicsMode(mode);
  return Dc::SetGraphicsMode(mode);
}
bool SurfaceDc::SetWorldTransform(const gdi::XForm& xform) {
  if (painter_) painter_->SetWorldTransform(xform);
  return Dc::SetWorldTransform(xform);
}
bool SurfaceDc::ResetWorldTransform() {
  if (painter_) painter_->ResetWorldTransform();
  return Dc::ResetWorldTransform();
}
gdi::Point SurfaceDc::MoveTo(int x, int y) {
  if (painter_) painter_->MoveTo(x, y);
  return Dc::MoveTo(x, y);
}

// Touch takes the position from before the move. SetCurrentPosition then advances the stored
// position, with or without a painter.
void SurfaceDc::LineTo(int x, int y) {
  Touch(CurrentPosition().x, CurrentPosition().y, x, y);
  if (painter_) painter_->LineTo(x, y);
  SetCurrentPosition(gdi::Point{x, y});
}
void SurfaceDc::Polyline(const gdi::Point* points, int count) {
  TouchPoints(points, count);
  if (painter_) painter_->Polyline(points, count);
}
void SurfaceDc::Rectangle(int left, int top, int right, int bottom) {
  Touch(left, top, right, bottom);
  if (painter_) painter_->Rectangle(left, top, right, bottom);
}
void SurfaceDc::Ellipse(int left, int top, int right, int bottom) {
  Touch(left, top, right, bottom);
  if (painter_) painter_->Ellipse(left, top, right, bottom);
}
void SurfaceDc::Polygon(const gdi::Point* points, int count) {
  TouchPoints(points, count);
  if (painter_) painter_->Polygon(points, count);
}
void SurfaceDc::Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
  Touch(left, top, right, bottom);
  if (painter_) painter_->Arc(left, top, right, bottom, xStart, yStart, xEnd, yEnd);
}
void SurfaceDc::FillRect(const gdi::Rect& rect, gdi::COLORREF color) {
  // Only the low 24 bits count: a fill with the key colour 0x000000 leaves black on black and
  // grows nothing, while 0x010101 grows the box.
  if (painter_ && (color & 0x00FFFFFFu) != 0) {
    // A fill ignores the world transform and the pen.
    dirty_ = dirty_.united(QRect(QPoint(std::min(rect.left, rect.right), std::min(rect.top, rect.bottom)),
                                 QPoint(std::max(rect.left, rect.right), std::max(rect.top, rect.bottom)))
                              .intersected(bounds_));
  }
  if (painter_) painter_->FillRect(rect, color);
}
void SurfaceDc::TextOut(int x, int y, std::u16string_view text) {
  if (painter_) {
    // Text at (100,50) with extent 40x12 touches (88,38)-(152,74) before the pen margin is added.
    gdi::Size extent = painter_->GetTextExtent(text);
    // Text cells may overhang their advance: a generous box.
    Touch(x - extent.cy, y - extent.cy, x + extent.cx + extent.cy, y + 2 * extent.cy);
  }
  if (painter_) painter_->TextOut(x, y, text);
}
gdi::Size SurfaceDc::GetTextExtent(std::u16string_view text) {
  // Without a bitmap, the width is the font's horizontal advance for the text and the height is
  // the font's line height.
  if (painter_) return painter_->GetTextExtent(text);
  QFontMetrics metrics(gdi::QPainterDc::ToQFont(CurrentFont()));
  QString s = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
  return gdi::Size{metrics.horizontalAdvance(s), metrics.height()};
}

}  // namespace quantora
