/*
 * Rasterises lines, outlines and fills into a caller-owned 32-bit pixel buffer. Each shape maps
 * its points through Map, which applies the world transform only in advanced mode, and becomes a
 * list of device-space points. StrokePath walks those points with Bresenham steps through Stroke
 * and PenDot, and FillPath scans them row by row at pixel centres. Shape pixels go through Plot,
 * which checks bounds and combines the pen with the destination under the current raster
 * operation. dashPhase_ carries the dash position from one segment to the next and is reset at the
 * start of each line, polyline or path.
 */
#include "platform/gdi/raster_dc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qz::gdi {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Dash pattern of a one-pixel dashed pen: 18 pixels drawn, 6 left.
constexpr int kDashOn = 18;
constexpr int kDashPeriod = 24;

// Packs a COLORREF into the surface byte order, blue in the low byte, with the top byte left zero.
uint32_t ToPixel(COLORREF c) {
  return static_cast<uint32_t>(BlueOf(c)) | (static_cast<uint32_t>(GreenOf(c)) << 8) |
         (static_cast<uint32_t>(RedOf(c)) << 16);
}

// The sixteen binary raster operations on a destination d and pen colour p.
uint32_t Combine(Rop2 rop, uint32_t d, uint32_t p) {
  switch (rop) {
    case Rop2::Black: return 0;
    case Rop2::NotMergePen: return ~(d | p);
    case Rop2::MaskNotPen: return d & ~p;
    case Rop2::NotCopyPen: return ~p;
    case Rop2::MaskPenNot: return p & ~d;
    case Rop2::Not: return ~d;
    case Rop2::XorPen: return d ^ p;
    case Rop2::NotMaskPen: return ~(d & p);
    case Rop2::MaskPen: return d & p;
    case Rop2::NotXorPen: return ~(d ^ p);
    case Rop2::Nop: return d;
    case Rop2::MergeNotPen: return d | ~p;
    case Rop2::CopyPen: return p;
    case Rop2::MergePenNot: return p | ~d;
    case Rop2::MergePen: return d | p;
    case Rop2::White: return 0xFFFFFFFFu;
  }
  // Reached only for a value outside the enumeration, which then draws the pen colour as CopyPen
  // does.
  return p;
}

// Clamps to plus or minus one billion before rounding, so far-off or huge coordinates still
// convert to an int in range.
int ToInt(double v) { return static_cast<int>(std::lround(std::clamp(v, -1e9, 1e9))); }

// Liang-Barsky: cuts the segment a-b to the box; false when nothing is left.
bool ClipSegment(double& ax, double& ay, double& bx, double& by, double x0, double y0, double x1, double y1,
                 double* tStart) {
  double t0 = 0.0, t1 = 1.0;
  const double dx = bx - ax, dy = by - ay;
  // For each edge (left, right, top, bottom), p is the direction component pointing out of the
  // box, q is the distance from a to that edge, and r = q/p is where the line crosses it. For
  // example, with a=(-10,5), b=(10,5) and x from 0 to 20: p[0]=-20, q[0]=-10 and r=0.5, so t0
  // becomes 0.5 and a moves to (0,5).
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {ax - x0, x1 - ax, ay - y0, y1 - ay};
  for (int i = 0; i < 4; ++i) {
    // A segment parallel to an edge lies wholly outside when q is negative; otherwise that edge
    // cannot cut it.
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double r = q[i] / p[i];
    if (p[i] < 0.0) {
      t0 = std::max(t0, r);
    } else {
      t1 = std::min(t1, r);
    }
    if (t0 > t1) return false;
  }
  // Both ends are computed from the saved start, because ax and ay are overwritten first. tStart
  // tells the caller how much was cut from the front.
  const double sx = ax, sy = ay;
  ax = sx + t0 * dx;
  ay = sy + t0 * dy;
  bx = sx + t1 * dx;
  by = sy + t1 * dy;
  *tStart = t0;
  return true;
}

}  // namespace

RasterDc::RasterDc(uint8_t* pixels, int width, int height, int pitchBytes)
    : pixels_(pixels), width_(std::max(width, 0)), height_(std::max(height, 0)), pitch_(pitchBytes) {
  // A missing buffer or a pitch too short for the width makes the surface zero by zero, so every
  // later bounds check rejects every pixel.
  if (pixels_ == nullptr || pitch_ < width_ * 4) width_ = height_ = 0;
}

COLORREF RasterDc::PixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  const uint8_t* p = pixels_ + static_cast<size_t>(y) * static_cast<size_t>(pitch_) + static_cast<size_t>(x) * 4;
  // The bytes are stored blue, green, red, so they are passed to Rgb in reverse.
  return Rgb(p[2], p[1], p[0]);
}

RasterDc::PointF RasterDc::Map(double x, double y) const {
  if (GetGraphicsMode() != GraphicsMode::Advanced) return {x, y};
  const XForm& m = WorldTransform();
  // Uses the row-vector convention: x' = x*eM11 + y*eM21 + eDx and y' = x*eM12 + y*eM22 + eDy.
  return {x * m.eM11 + y * m.eM21 + m.eDx, x * m.eM12 + y * m.eM22 + m.eDy};
}

void RasterDc::Plot(int x, int y, COLORREF color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = pixels_ + static_cast<size_t>(y) * static_cast<size_t>(pitch_) + static_cast<size_t>(x) * 4;
  const uint32_t d = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
  // Only bytes 0 to 2 are written back. The mask drops whatever the raster operation set above the
  // colour bits, for example the ones that Not produces.
  const uint32_t out = Combine(GetRop2(), d, ToPixel(color)) & 0x00FFFFFFu;
  p[0] = static_cast<uint8_t>(out);
  p[1] = static_cast<uint8_t>(out >> 8);
  p[2] = static_cast<uint8_t>(out >> 16);
}

void RasterDc::PenDot(int x, int y) {
  const Pen& pen = CurrentPen();
  const int w = std::max(pen.width, 1);
  if (w == 1) {
    Plot(x, y, pen.color);
    return;
  }
  // A wide pen is a round nib centred on the path.
  const double r = w / 2.0;
  // The range lo..hi spans exactly w pixels: w=4 gives -2..1 and w=5 gives -2..2. Even widths
  // measure from a centre offset by 0.5, so the disc is symmetric about a point between pixels.
  // Widths up to 3 fill a full square. Wider pens drop corners: with w=5 and r=2.5, (2,2) has
  // squared distance 8 > 6.25 and is skipped.
  const int lo = -(w / 2), hi = (w - 1) / 2;
  for (int dy = lo; dy <= hi; ++dy) {
    for (int dx = lo; dx <= hi; ++dx) {
      const double ex = dx + (w % 2 == 0 ? 0.5 : 0.0), ey = dy + (w % 2 == 0 ? 0.5 : 0.0);
      if (w <= 3 || ex * ex + ey * ey <= r * r) Plot(x + dx, y + dy, pen.color);
    }
  }
}

void RasterDc::Stroke(PointF a, PointF b, bool includeEnd) {
  const Pen& pen = CurrentPen();
  if (pen.style == PenStyle::Null) return;
  // Only the part near the surface is walked, so a far-away end point never
  // turns into a long loop.
  const double m = std::max(pen.width, 1) + 2.0;
  // The Chebyshev length equals the number of Bresenham steps, so it advances the dash phase over
  // parts that are never walked.
  const double fullLength = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
  double t0 = 0.0;
  const PointF end = b;
  // The margin of pen width plus two keeps nib centres that lie just off the surface but whose
  // edge still reaches into it.
  if (!ClipSegment(a.x, a.y, b.x, b.y, -m, -m, width_ + m, height_ + m, &t0)) {
    dashPhase_ += static_cast<int>(fullLength);
    return;
  }
  // The clipped end is an interior point of the real segment, so it is drawn like any other pixel.
  if (b.x != end.x || b.y != end.y) includeEnd = true;  // the real end lies outside
  dashPhase_ += static_cast<int>(t0 * fullLength);
  int x0 = ToInt(a.x), y0 = ToInt(a.y);
  const int x1 = ToInt(b.x), y1 = ToInt(b.y);
  const int64_t dx = std::abs(static_cast<int64_t>(x1) - x0), dy = -std::abs(static_cast<int64_t>(y1) - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int64_t err = dx + dy;
  // Dashes apply only to one-pixel pens; wider non-solid pens draw solid.
  const bool dashed = pen.style != PenStyle::Solid && std::max(pen.width, 1) == 1;
  while (true) {
    const bool last = x0 == x1 && y0 == y1;
    if (last && !includeEnd) break;
    const bool on = !dashed || (dashPhase_ % kDashPeriod) < kDashOn;
    if (on) PenDot(x0, y0);
    ++dashPhase_;
    if (last) break;
    // This is the Bresenham error step. Each axis advances when the doubled error crosses its
    // threshold, so diagonal moves advance both axes.
    const int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

void RasterDc::StrokePath(const std::vector<PointF>& path, bool closed) {
  if (path.empty()) return;
  // Each segment leaves out its end pixel, which is the next segment's start, so a shared vertex
  // is plotted once; under XorPen a double plot would cancel out.
  dashPhase_ = 0;
  for (size_t i = 0; i + 1 < path.size(); ++i) Stroke(path[i], path[i + 1], false);
  if (closed && path.size() > 1) {
    Stroke(path.back(), path.front(), false);
  } else {
    // An open path plots its last point on its own. A one-point path also reaches this branch and
    // draws a single dot.
    Stroke(path.back(), path.back(), true);
  }
}

void RasterDc::FillPath(const std::vector<PointF>& path, COLORREF color) {
  if (path.size() < 3) return;
  double minY = path[0].y, maxY = path[0].y;
  for (const auto& p : path) {
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  // Only rows whose centre y+0.5 lies between minY and maxY are scanned, clamped to the surface.
  const int y0 = std::max(0, static_cast<int>(std::ceil(minY - 0.5)));
  const int y1 = std::min(height_ - 1, static_cast<int>(std::floor(maxY - 0.5)));
  std::vector<double> xs;
  for (int y = y0; y <= y1; ++y) {
    const double cy = y + 0.5;
    xs.clear();
    for (size_t i = 0; i < path.size(); ++i) {
      const PointF& a = path[i];
      const PointF& b = path[(i + 1) % path.size()];
      // The half-open test counts a vertex on the scan line for only one of its edges and never
      // accepts a horizontal edge, so the division never sees b.y equal to a.y.
      if ((a.y <= cy && b.y > cy) || (b.y <= cy && a.y > cy)) xs.push_back(a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y));
    }
    std::sort(xs.begin(), xs.end());
    // Crossings pair up even-odd. A pixel is filled when its centre x+0.5 lies in [xs[k],
    // xs[k+1]): crossings at 2.0 and 5.0 give xa=2 and xb=4, so pixels 2 to 4 are filled.
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      const int xa = std::max(0, static_cast<int>(std::ceil(xs[k] - 0.5)));
      const int xb = std::min(width_ - 1, static_cast<int>(std::ceil(xs[k + 1] - 0.5)) - 1);
      for (int x = xa; x <= xb; ++x) Plot(x, y, color);
    }
  }
}

// Each LineTo starts a fresh dash pattern and leaves its end pixel undrawn, so chained LineTo
// calls join without plotting a pixel twice.
void RasterDc::LineTo(int x, int y) {
  const Point from = CurrentPosition();
  dashPhase_ = 0;
  Stroke(Map(from.x, from.y), Map(x, y), false);
  SetCurrentPosition(Point{x, y});
}

void RasterDc::Polyline(const Point* points, int count) {
  if (points == nullptr || count < 2) return;
  std::vector<PointF> path;
  for (int i = 0; i < count; ++i) path.push_back(Map(points[i].x, points[i].y));
  dashPhase_ = 0;
  // Unlike an open StrokePath, the last point is never drawn.
  for (size_t i = 0; i + 1 < path.size(); ++i) Stroke(path[i], path[i + 1], false);
}

void RasterDc::Rectangle(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // The right and bottom edges are excluded: the outline runs through the last
  // column and row inside the box.
  std::vector<PointF> box = {Map(left, top), Map(right - 1, top), Map(right - 1, bottom - 1), Map(left, bottom - 1)};
  // The fill area lies half a pixel outside the centres of columns left..right-1 and rows
  // top..bottom-1, so the scan fill covers exactly those pixels. The fill is drawn before the
  // outline, so the outline lands on top.
  if (CurrentBrush().style == BrushStyle::Solid) {
    std::vector<PointF> area = {Map(left - 0.5, top - 0.5), Map(right - 0.5, top - 0.5), Map(right - 0.5, bottom - 0.5),
                                Map(left - 0.5, bottom - 0.5)};
    FillPath(area, CurrentBrush().color);
  }
  StrokePath(box, true);
}

std::vector<RasterDc::PointF> RasterDc::EllipsePath(double left, double top, double right, double bottom) const {
  // Right and bottom are exclusive: the box 0,0,11,11 gives centre (5,5) and radii 5. The step
  // count is about twice the sum of the radii (20 here), kept between 8 and 4096.
  const double cx = (left + right - 1) / 2.0, cy = (top + bottom - 1) / 2.0;
  const double rx = std::abs(right - left - 1) / 2.0, ry = std::abs(bottom - top - 1) / 2.0;
  const int steps = std::clamp(static_cast<int>((rx + ry) * 2.0), 8, 4096);
  std::vector<PointF> path;
  path.reserve(static_cast<size_t>(steps));
  for (int i = 0; i < steps; ++i) {
    const double a = 2.0 * kPi * i / steps;
    path.push_back(Map(cx + rx * std::cos(a), cy + ry * std::sin(a)));
  }
  return path;
}

void RasterDc::Ellipse(int left, int top, int right, int bottom) {
  std::vector<PointF> path = EllipsePath(left, top, right, bottom);
  if (CurrentBrush().style == BrushStyle::Solid) FillPath(path, CurrentBrush().color);
  StrokePath(path, true);
}

void RasterDc::Polygon(const Point* points, int count) {
  // A two-point polygon strokes out and back; FillPath skips any path with fewer than three
  // points.
  if (points == nullptr || count < 2) return;
  std::vector<PointF> path;
  for (int i = 0; i < count; ++i) path.push_back(Map(points[i].x, points[i].y));
  if (CurrentBrush().style == BrushStyle::Solid) FillPath(path, CurrentBrush().color);
  StrokePath(path, true);
}

void RasterDc::Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
  const double cx = (left + right - 1) / 2.0, cy = (top + bottom - 1) / 2.0;
  const double rx = std::abs(right - left - 1) / 2.0, ry = std::abs(bottom - top - 1) / 2.0;
  // Angles measured counter-clockwise as seen on screen (y grows downwards).
  double a0 = std::atan2(-(yStart - cy) * rx, (xStart - cx) * ry);
  // Scaling y by rx and x by ry gives the angle on the ellipse's parametric circle, and negating y
  // makes angles run counter-clockwise on screen.
  double a1 = std::atan2(-(yEnd - cy) * rx, (xEnd - cx) * ry);
  // The sweep is kept in (0, 2π], so equal start and end points draw the whole ellipse.
  double sweep = a1 - a0;
  while (sweep <= 0) sweep += 2.0 * kPi;
  // The segment count follows the arc length, clamped from 2 to 4096, and the loop emits steps+1
  // points so both ends are included.
  const int steps = std::clamp(static_cast<int>((rx + ry) * sweep), 2, 4096);
  std::vector<PointF> path;
  for (int i = 0; i <= steps; ++i) {
    const double a = a0 + sweep * i / steps;
    // Subtracting the sine undoes the negated angle, returning to y growing downwards.
    path.push_back(Map(cx + rx * std::cos(a), cy - ry * std::sin(a)));
  }
  StrokePath(path, false);
}

// Writes the colour directly, without the raster operation or world transform. Right and bottom
// are exclusive, and the fourth byte is set to zero.
void RasterDc::FillRect(const Rect& rect, COLORREF color) {
  const int x0 = std::max(rect.left, 0), x1 = std::min(rect.right, width_);
  const int y0 = std::max(rect.top, 0), y1 = std::min(rect.bottom, height_);
  const uint32_t px = ToPixel(color);
  for (int y = y0; y < y1; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(pixels_ + static_cast<size_t>(y) * static_cast<size_t>(pitch_));
    // Taking the max of x0 and x1 leaves a rectangle with x1 below x0 empty.
    std::fill(row + x0, row + std::max(x0, x1), px);
  }
}

void RasterDc::TextOut(int, int, std::u16string_view) {}

Size RasterDc::GetTextExtent(std::u16string_view text) {
  const int h = std::abs(CurrentFont().height);
  // Each UTF-16 unit is half the absolute font height wide, rounded down: height -16 and "abc"
  // give 24 by 16.
  return Size{h / 2 * static_cast<int>(text.size()), h};
}

}  // namespace qz::gdi
