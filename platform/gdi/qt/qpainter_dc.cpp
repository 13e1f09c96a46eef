#include "platform/gdi/qt/qpainter_dc.h"

#include <QFontMetrics>
#include <QPolygon>
#include <QString>
#include <QTransform>

#include <cmath>
#include <cstdlib>

namespace qz::gdi {

namespace {

constexpr double kPi = 3.14159265358979323846;

QColor ToQColor(COLORREF c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Windows' Chinese face names and the CJK family this system installs in their
// place (scripts/packages.txt), so Latin and Chinese text of a label come from
// one font, as they do there.
constexpr const char* kCjkFaces[] = {"宋体", "SimSun", "新宋体", "NSimSun", "黑体", "SimHei", "微软雅黑", "Microsoft YaHei"};
constexpr const char* kCjkFamily = "WenQuanYi Zen Hei";

// Raster operations as QPainter composition modes.
struct RopMode {
  Rop2 rop;
  QPainter::CompositionMode mode;
};

constexpr RopMode kRopModes[] = {
    {Rop2::Black, QPainter::RasterOp_ClearDestination},
    {Rop2::NotMergePen, QPainter::RasterOp_NotSourceAndNotDestination},
    {Rop2::MaskNotPen, QPainter::RasterOp_NotSourceAndDestination},
    {Rop2::NotCopyPen, QPainter::RasterOp_NotSource},
    {Rop2::MaskPenNot, QPainter::RasterOp_SourceAndNotDestination},
    {Rop2::Not, QPainter::RasterOp_NotDestination},
    {Rop2::XorPen, QPainter::RasterOp_SourceXorDestination},
    {Rop2::NotMaskPen, QPainter::RasterOp_NotSourceOrNotDestination},
    {Rop2::MaskPen, QPainter::RasterOp_SourceAndDestination},
    {Rop2::NotXorPen, QPainter::RasterOp_NotSourceXorDestination},
    {Rop2::MergeNotPen, QPainter::RasterOp_NotSourceOrDestination},
    {Rop2::CopyPen, QPainter::CompositionMode_Source},
    {Rop2::MergePenNot, QPainter::RasterOp_SourceOrNotDestination},
    {Rop2::MergePen, QPainter::RasterOp_SourceOrDestination},
    {Rop2::White, QPainter::RasterOp_SetDestination},
};

// The pixel box GDI fills for a bounding box with excluded right and bottom edges.
QRect Box(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  return QRect(left, top, right - left - 1, bottom - top - 1);
}

Size GdiExtent(const QFont& font, const QString& s) {
  const QFontMetrics fm(font);
  return Size{fm.horizontalAdvance(s), fm.height()};
}

}  // namespace

QPainterDc::QPainterDc(QImage* image) {
  if (image != nullptr && !image->isNull()) painter_.begin(image);
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setRenderHint(QPainter::TextAntialiasing, false);
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

QPainterDc::~QPainterDc() {
  if (painter_.isActive()) painter_.end();
}

QFont QPainterDc::ToQFont(const Font& font) {
  QFont f(QString::fromStdString(font.face));
  for (const char* face : kCjkFaces) {
    if (font.face == face) f.setFamilies({QString::fromUtf8(kCjkFamily), QString::fromStdString(font.face)});
  }
  f.setPixelSize(std::max(1, std::abs(font.height)));
  if (font.weight != FW_DONTCARE) f.setWeight(font.weight >= FW_BOLD ? QFont::Bold : QFont::Normal);
  f.setItalic(font.italic);
  f.setUnderline(font.underline);
  f.setStrikeOut(font.strikeOut);
  // Text is never smoothed: a label drawn again in the colour key must cover
  // every pixel it set.
  f.setStyleStrategy(QFont::NoAntialias);
  if ((font.pitchAndFamily & 0xF0) == FF_SWISS) f.setStyleHint(QFont::SansSerif, QFont::NoAntialias);
  return f;
}

bool QPainterDc::Prepare(bool withBrush) {
  if (!painter_.isActive()) return false;
  if (GetRop2() == Rop2::Nop) return false;
  for (const auto& row : kRopModes) {
    if (row.rop == GetRop2()) painter_.setCompositionMode(row.mode);
  }
  const Pen& pen = CurrentPen();
  if (pen.style == PenStyle::Null) {
    painter_.setPen(Qt::NoPen);
  } else {
    QPen q(ToQColor(pen.color));
    const int width = std::max(pen.width, 1);
    q.setWidth(width);
    // A one-pixel pen is cosmetic: under a world transform Qt strokes a
    // non-cosmetic one with partial coverage, blending colours by a unit, so
    // drawing a figure again in the colour key would leave a trace.
    if (width == 1) q.setCosmetic(true);
    q.setCapStyle(width > 1 ? Qt::RoundCap : Qt::FlatCap);
    q.setJoinStyle(width > 1 ? Qt::RoundJoin : Qt::MiterJoin);
    if (pen.style != PenStyle::Solid && width == 1) {
      // Dash lengths of a one-pixel dashed pen, in pixels.
      switch (pen.style) {
        case PenStyle::Dash: q.setDashPattern({18, 6}); break;
        case PenStyle::Dot: q.setDashPattern({3, 3}); break;
        case PenStyle::DashDot: q.setDashPattern({9, 6, 3, 6}); break;
        default: q.setDashPattern({9, 3, 3, 3, 3, 3}); break;
      }
    }
    painter_.setPen(q);
  }
  if (withBrush && CurrentBrush().style == BrushStyle::Solid) {
    painter_.setBrush(QBrush(ToQColor(CurrentBrush().color)));
  } else {
    painter_.setBrush(Qt::NoBrush);
  }
  const XForm& m = WorldTransform();
  if (GetGraphicsMode() == GraphicsMode::Advanced) {
    painter_.setWorldTransform(QTransform(m.eM11, m.eM12, m.eM21, m.eM22, m.eDx, m.eDy));
  } else {
    painter_.resetTransform();
  }
  return true;
}

void QPainterDc::LineTo(int x, int y) {
  const Point from = CurrentPosition();
  SetCurrentPosition(Point{x, y});
  if (!Prepare(false) || (from.x == x && from.y == y)) return;
  // The end point is not part of the line: stop one pixel short of it along
  // the longer axis.
  const int dx = x - from.x, dy = y - from.y;
  const double len = std::max(std::abs(dx), std::abs(dy));
  const QPointF end(x - dx / len, y - dy / len);
  painter_.drawLine(QPointF(from.x, from.y), end);
}

void QPainterDc::Polyline(const Point* points, int count) {
  if (points == nullptr || count < 2 || !Prepare(false)) return;
  QPolygon poly;
  for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
  painter_.drawPolyline(poly);
}

void QPainterDc::Rectangle(int left, int top, int right, int bottom) {
  if (!Prepare(true)) return;
  painter_.drawRect(Box(left, top, right, bottom));
}

void QPainterDc::Ellipse(int left, int top, int right, int bottom) {
  if (!Prepare(true)) return;
  painter_.drawEllipse(Box(left, top, right, bottom));
}

void QPainterDc::Polygon(const Point* points, int count) {
  if (points == nullptr || count < 2 || !Prepare(true)) return;
  QPolygon poly;
  for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
  painter_.drawPolygon(poly, Qt::OddEvenFill);
}

void QPainterDc::Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
  if (!Prepare(false)) return;
  const QRect box = Box(left, top, right, bottom);
  const double cx = box.x() + box.width() / 2.0, cy = box.y() + box.height() / 2.0;
  const double rx = std::max(box.width() / 2.0, 0.5), ry = std::max(box.height() / 2.0, 0.5);
  // Angles counter-clockwise as seen on screen, from the radials through the
  // start and end points.
  const double a0 = std::atan2(-(yStart - cy) / ry, (xStart - cx) / rx);
  const double a1 = std::atan2(-(yEnd - cy) / ry, (xEnd - cx) / rx);
  double sweep = a1 - a0;
  while (sweep <= 0) sweep += 2.0 * kPi;
  painter_.drawArc(box, static_cast<int>(std::lround(a0 * 180.0 / kPi * 16.0)),
                   static_cast<int>(std::lround(sweep * 180.0 / kPi * 16.0)));
}

void QPainterDc::FillRect(const Rect& rect, COLORREF color) {
  if (!painter_.isActive()) return;
  painter_.save();
  painter_.resetTransform();
  painter_.setCompositionMode(QPainter::CompositionMode_Source);
  painter_.fillRect(QRect(rect.left, rect.top, rect.Width(), rect.Height()), ToQColor(color));
  painter_.restore();
}

void QPainterDc::TextOut(int x, int y, std::u16string_view text) {
  if (!Prepare(false)) return;
  const QFont font = ToQFont(CurrentFont());
  painter_.setFont(font);
  const QFontMetrics fm(font);
  const QString s = ToQString(text);
  if (GetBkMode() == BkMode::Opaque) {
    painter_.fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), ToQColor(BkColor()));
  }
  painter_.setPen(ToQColor(TextColor()));
  painter_.drawText(QPoint(x, y + fm.ascent()), s);
}

Size QPainterDc::GetTextExtent(std::u16string_view text) {
  return GdiExtent(ToQFont(CurrentFont()), ToQString(text));
}

}  // namespace qz::gdi
