/*
 * Turns pen geometry given in canvas coordinates into device-context calls. Each primitive
 * converts its doubles through ToDevice, which rejects non-finite values and clamps finite ones to
 * ±kDeviceLimit before truncating, then skips the whole shape, or just one point, when a
 * conversion fails. A Tools object scoped to the primitive selects a fresh pen and brush and puts
 * the previous ones back on exit, so the primitives can be called in any order on one context.
 * Colours pass through the caller's Ink before use, and marks take their two colours from
 * MarkColours. The two text writers share the context's cached font through EnsureLabelFont and
 * restore the font, text colour and background mode they change.
 */
#include "measure/draw_primitives.h"

#include <algorithm>
#include <cmath>

#include "measure/label_text.h"
#include "measure/text16.h"

namespace qz::measure {
namespace {

// Device coordinates stay well inside what a raster engine computes with.
constexpr double kDeviceLimit = 4194304.0;
// Used to turn the head angle from degrees into radians and as the 90° direction of a vertical
// arrow.
constexpr double kPi = 3.14159265358979323846;

// Selects a pen and a brush for one primitive and the previous ones back after it.
class Tools {
 public:
  // Both selections happen in the member initialisers, pen first, and the handles they return are
  // the ones the destructor selects back.
  Tools(gdi::Dc& dc, const gdi::Pen& pen, const gdi::Brush& brush)
      : dc_(dc), oldPen_(dc.SelectPen(pen)), oldBrush_(dc.SelectBrush(brush)) {}
  // Runs when the primitive's scope closes, so an early return after construction still restores
  // the previous tools.
  ~Tools() {
    dc_.SelectPen(oldPen_);
    dc_.SelectBrush(oldBrush_);
  }
  // A copy would select the same previous tools back a second time when it was destroyed.
  Tools(const Tools&) = delete;
  Tools& operator=(const Tools&) = delete;

 private:
  gdi::Dc& dc_;
  gdi::Pen oldPen_;
  gdi::Brush oldBrush_;
};

// && stops at the first edge that is not finite, leaving the later fields of out unset; callers
// then skip the shape.
bool Box(double l, double t, double r, double b, gdi::Rect* out) {
  return ToDevice(l, &out->left) && ToDevice(t, &out->top) && ToDevice(r, &out->right) && ToDevice(b, &out->bottom);
}

// Drawn only when both ends convert; a finite end beyond the limit is clamped, so the segment runs
// toward the clamped point.
void Line(gdi::Dc& dc, MeasurePoint a, MeasurePoint b) {
  gdi::Point p, q;
  if (!ToDevice(a, &p) || !ToDevice(b, &q)) return;
  dc.MoveTo(p.x, p.y);
  dc.LineTo(q.x, q.y);
}

}  // namespace

// Clamping before the cast keeps the conversion to int defined. Examples: 3.7 gives 3, -3.7 gives
// -3, 1e9 gives 4194304; NaN or infinity returns false and leaves out unchanged.
bool ToDevice(double v, int* out) {
  if (!std::isfinite(v)) return false;
  *out = static_cast<int>(std::trunc(std::clamp(v, -kDeviceLimit, kDeviceLimit)));
  return true;
}

// y is converted only when x succeeds.
bool ToDevice(MeasurePoint p, gdi::Point* out) { return ToDevice(p.X, &out->x) && ToDevice(p.Y, &out->y); }

void MarkColours(int markStyle, COLORREF colour, COLORREF* fill, COLORREF* outline) {
  // Example: colour 0x000000 gives fill 0xFFFFFF and outline 0xFFFF7F; colour 0xFFFFFF gives fill
  // 0 and outline 0x000080.
  if (markStyle == MARK_INVERTED) {
    // The outline is the fill less (or up to) 128 as one 24-bit number: a borrow may reach the green byte.
    const COLORREF v = ~colour & 0xFFFFFF;
    *fill = v;
    *outline = v > 128 ? v - 128 : 128 - v;
  } else {
    *fill = colour & 0xFFFFFF;
    *outline = colour & 0xFFFFFF;
  }
}

// The tip is at (x2, y2) and the two base corners lie headLength back from it, turned
// ±headAngleDeg off the line. Always returns 0.
int DrawArrowLine(gdi::Dc& dc, const Ink& ink, int width, double x1, double y1, double x2, double y2,
                  double headLength, double headAngleDeg, COLORREF colour) {
  // atan only covers -90° to 90°, so base settles which way along the line to step by comparing
  // the ends; a vertical line takes 90° to avoid dividing by zero. Coincident ends give both
  // corners at (x1, y1).
  const double theta = x1 == x2 ? kPi / 2 : std::atan((y2 - y1) / (x2 - x1));
  const double f = headAngleDeg * kPi / 180.0;
  auto base = [&](double phi) -> MeasurePoint {
    if (x1 > x2 || (x1 == x2 && y1 > y2)) return {x2 + std::cos(phi) * headLength, y2 + std::sin(phi) * headLength};
    if (x1 < x2 || (x1 == x2 && y1 < y2)) return {x2 - std::cos(phi) * headLength, y2 - std::sin(phi) * headLength};
    return {x1, y1};
  };
  // Example: (0,0) to (10,0), headLength 4, angle 30: theta is 0, x1 < x2, so b1 is about (6.54,
  // -2) and b2 about (6.54, 2).
  const MeasurePoint b1 = base(theta + f), b2 = base(theta - f);
  const COLORREF c = ink(colour);
  {
    Tools tools(dc, gdi::SolidPen(width, c), gdi::SolidBrush(c));
    // The wide shaft stops at the midpoint of the head's base, (6.54, 0) in the example, so it
    // does not reach past the tip.
    Line(dc, {x1, y1}, {(b1.X + b2.X) / 2, (b1.Y + b2.Y) / 2});
  }
  // The head is filled and outlined one pixel wide, so its size does not grow with width.
  Tools tools(dc, gdi::SolidPen(1, c), gdi::SolidBrush(c));
  gdi::Point head[3];
  // The head is drawn only when all three corners convert.
  if (ToDevice(MeasurePoint{x2, y2}, &head[0]) && ToDevice(b1, &head[1]) && ToDevice(b2, &head[2])) {
    dc.Polygon(head, 3);
  }
  return 0;
}

// Each point gets a circle of radius s, with the size floored at 3 and the outline pen half of s
// but at least 1. Example: size 1 gives s 3, pen 1, a 6×6 box; size 10 gives s 10, pen 5. Passing
// one point twice draws the same mark twice.
void DrawPointMarks(gdi::Dc& dc, const Ink& ink, int size, int markStyle, COLORREF colour, MeasurePoint p1,
                    MeasurePoint p2) {
  if (markStyle == MARK_NONE) return;
  const int s = std::max(size, 3);
  COLORREF fill, outline;
  MarkColours(markStyle, colour, &fill, &outline);
  Tools tools(dc, gdi::SolidPen(std::max(s / 2, 1), ink(outline)), gdi::SolidBrush(ink(fill)));
  for (const MeasurePoint& p : {p1, p2}) {
    gdi::Point c;
    // A point that does not convert is skipped while the other is still drawn.
    if (!ToDevice(p, &c)) continue;
    dc.Ellipse(c.x - s, c.y - s, c.x + s, c.y + s);
  }
}

// The rectangle is already in device units, so the four corner squares need no conversion.
void DrawCornerMarks(gdi::Dc& dc, const Ink& ink, int size, gdi::Rect r, int markStyle, COLORREF colour) {
  if (markStyle == MARK_NONE) return;
  const int s = std::max(size, 3);
  COLORREF fill, outline;
  MarkColours(markStyle, colour, &fill, &outline);
  Tools tools(dc, gdi::SolidPen(std::max(s / 2, 1), ink(outline)), gdi::SolidBrush(ink(fill)));
  const gdi::Point corners[4] = {{r.left, r.top}, {r.right, r.top}, {r.left, r.bottom}, {r.right, r.bottom}};
  for (const gdi::Point& c : corners) dc.Rectangle(c.x - s, c.y - s, c.x + s, c.y + s);
}

void DrawSegment(gdi::Dc& dc, const Ink& ink, int penStyle, int width, MeasurePoint p1, MeasurePoint p2,
                 COLORREF colour, int markStyle) {
  // Style 1 is drawn one pixel wide whatever width says; any other value is cast straight to
  // gdi::PenStyle with the given width.
  const bool dashed = penStyle == 1;
  const COLORREF c = ink(colour);
  const gdi::Pen pen = dashed ? gdi::Pen{gdi::PenStyle::Dash, 1, c}
                              : gdi::Pen{static_cast<gdi::PenStyle>(penStyle), width, c};
  // Marks come first, so the line is drawn over them.
  if (markStyle != MARK_NONE) DrawPointMarks(dc, ink, width, markStyle, colour, p1, p2);
  Tools tools(dc, pen, gdi::NullBrush());
  Line(dc, p1, p2);
  if (!dashed || width <= 1) return;
  // A wide dashed line is a band of one-pixel dashed copies on one side of it.
  const double alpha = p1.X == p2.X || p1.Y == p2.Y ? 0.0 : std::atan((p1.Y - p2.Y) / (p1.X - p2.X));
  // 4·width−1 copies at quarter-pixel steps: width 2 gives seven copies offset 0.25 to 1.75. A
  // horizontal line shifts up, a vertical one left, and any other along (sin α, −cos α), which is
  // perpendicular to the line's direction.
  for (int i = 1; i <= 4 * width - 1; ++i) {
    const double e = i * 0.25;
    MeasurePoint o;
    if (p1.Y == p2.Y) {
      o = {0, -e};
    } else if (p1.X == p2.X) {
      o = {-e, 0};
    } else {
      o = {std::sin(alpha) * e, -std::cos(alpha) * e};
    }
    Line(dc, {p1.X + o.X, p1.Y + o.Y}, {p2.X + o.X, p2.Y + o.Y});
  }
}

// Marks sit under the outline, and the null brush leaves the inside unfilled.
void DrawRectShape(gdi::Dc& dc, const Ink& ink, int width, gdi::Rect r, COLORREF colour, int markStyle) {
  if (markStyle != MARK_NONE) DrawCornerMarks(dc, ink, width, r, markStyle, colour);
  Tools tools(dc, gdi::SolidPen(width, ink(colour)), gdi::NullBrush());
  dc.Rectangle(r.left, r.top, r.right, r.bottom);
}

// Example: ends (0,0) and (6,8) give centre (3,4), radius 5 and box (−2,−1,8,9). DrawPointMarks
// itself returns for MARK_NONE, so the centre mark needs no check here.
void DrawCircleOnDiameter(gdi::Dc& dc, const Ink& ink, int width, MeasurePoint p1, MeasurePoint p2, COLORREF colour,
                          int markStyle) {
  const MeasurePoint c{(p1.X + p2.X) / 2, (p1.Y + p2.Y) / 2};
  const double r = std::sqrt((p1.X - p2.X) * (p1.X - p2.X) + (p1.Y - p2.Y) * (p1.Y - p2.Y)) / 2;
  DrawPointMarks(dc, ink, width, markStyle, colour, c, c);
  Tools tools(dc, gdi::SolidPen(width, ink(colour)), gdi::NullBrush());
  gdi::Rect box;
  // The circle is skipped whole when any edge is not finite.
  if (Box(c.X - r, c.Y - r, c.X + r, c.Y + r, &box)) dc.Ellipse(box.left, box.top, box.right, box.bottom);
}

void DrawCircleShape(gdi::Dc& dc, const Ink& ink, int width, MeasurePoint centre, double radius, COLORREF colour,
                     int markStyle) {
  if (markStyle != MARK_NONE) DrawPointMarks(dc, ink, width, markStyle, colour, centre, centre);
  Tools tools(dc, gdi::SolidPen(width, ink(colour)), gdi::NullBrush());
  gdi::Rect box;
  if (Box(centre.X - radius, centre.Y - radius, centre.X + radius, centre.Y + radius, &box)) {
    dc.Ellipse(box.left, box.top, box.right, box.bottom);
  }
}

void DrawArcShape(gdi::Dc& dc, const Ink& ink, int width, MeasurePoint centre, double radius, MeasurePoint start,
                  MeasurePoint end, COLORREF colour, int markStyle) {
  if (markStyle != MARK_NONE) DrawPointMarks(dc, ink, width, markStyle, colour, centre, centre);
  Tools tools(dc, gdi::SolidPen(width, ink(colour)), gdi::NullBrush());
  gdi::Rect box;
  gdi::Point s, e;
  // start and end only fix the two radials from the centre and need not lie on the circle; the box
  // alone sets the radius.
  if (Box(centre.X - radius, centre.Y - radius, centre.X + radius, centre.Y + radius, &box) && ToDevice(start, &s) &&
      ToDevice(end, &e)) {
    dc.Arc(box.left, box.top, box.right, box.bottom, s.x, s.y, e.x, e.y);
  }
}

// a and b are the half-axes and angle is in radians. The centre mark is drawn before any
// transform; b of 0 stops there.
void DrawRotatedEllipse(gdi::Dc& dc, const Ink& ink, int width, MeasurePoint centre, double a, double b, double angle,
                        COLORREF colour, int markStyle) {
  Tools tools(dc, gdi::SolidPen(width, ink(colour)), gdi::NullBrush());
  DrawPointMarks(dc, ink, width, markStyle, colour, centre, centre);
  if (b == 0.0) return;
  const double cx = centre.X, cy = centre.Y;
  // The transform is single precision: only an ellipse within the device's range is drawn.
  for (double v : {a, b, cx, cy}) {
    if (!std::isfinite(v) || std::fabs(v) > kDeviceLimit) return;
  }
  if (!std::isfinite(angle)) return;
  const double c = std::cos(angle), s = std::sin(angle);
  // The previous mode is kept so it can be restored after the world transform is reset.
  const gdi::GraphicsMode oldMode = dc.SetGraphicsMode(gdi::GraphicsMode::Advanced);
  gdi::XForm xf;
  xf.eM11 = static_cast<float>(c);
  xf.eM12 = static_cast<float>(s);
  xf.eM21 = static_cast<float>(-s);
  xf.eM22 = static_cast<float>(c);
  // With the usual form (x·eM11 + y·eM21 + eDx, x·eM12 + y·eM22 + eDy), these offsets map (cx, cy)
  // onto itself, so the ellipse turns by angle about its own centre.
  xf.eDx = static_cast<float>(cx - c * cx + s * cy);
  xf.eDy = static_cast<float>(cy - c * cy - s * cx);
  dc.SetWorldTransform(xf);
  int l, r, t, bt;
  if (ToDevice(cx - a, &l) && ToDevice(cx + a, &r) && ToDevice(cy - b, &t) && ToDevice(cy + b, &bt)) {
    // These axis-end marks are drawn with the transform active, so they turn with the ellipse.
    DrawPointMarks(dc, ink, width, markStyle, colour, {double(l), cy}, {double(r), cy});
    DrawPointMarks(dc, ink, width, markStyle, colour, {cx, double(t)}, {cx, double(bt)});
    dc.Ellipse(l, t, r, bt);
  }
  // Reached on every path that set the transform, so later drawing on the context is unrotated.
  dc.ResetWorldTransform();
  dc.SetGraphicsMode(oldMode);
}

// heightOut is always set, even when a font is already cached. The font is rebuilt only when there
// is none or its height differs, and transparent mode is set only then.
void EnsureLabelFont(MeasureContext& ctx, gdi::Dc& dc, int* heightOut) {
  if (heightOut != nullptr) *heightOut = kLabelLineHeight;
  if (ctx.mHasFont && ctx.mFont.height == kLabelLineHeight) return;
  ctx.mFont = LabelFont();
  ctx.mHasFont = true;
  dc.SetBkMode(gdi::BkMode::Transparent);
}

// A null block writes nothing. Text starts 5 right of and 5 below the anchor; each written line is
// one line height below the previous and indented by its dx. Always returns 0.
int DrawMeasureLabel(MeasureContext& ctx, gdi::Dc& dc, const Ink& ink, double x, double y, COLORREF colour,
                     const MeasureBlock* block, std::u16string_view unit, double /*scale*/) {
  if (block == nullptr) return 0;
  int h = kLabelLineHeight;
  EnsureLabelFont(ctx, dc, &h);
  const gdi::Font oldFont = dc.SelectFont(ctx.mFont);
  const COLORREF oldColour = dc.SetTextColor(ink(colour));
  // Every label is written without a background box: a box would not be erased.
  const gdi::BkMode oldMode = dc.SetBkMode(gdi::BkMode::Transparent);
  int left;
  double lineY = y + 5;
  if (ToDevice(x + 5, &left)) {
    bool first = true;
    for (const LabelLine& line : LabelLines(*block, unit)) {
      // Only lines whose isText is false are written, and a skipped line does not move lineY.
      // Example: anchor (100, 50), height 20: the first written line goes at top 55, the next at
      // 75.
      if (line.isText) continue;
      if (!first) lineY += h;
      first = false;
      int top;
      if (ToDevice(lineY, &top)) dc.TextOut(left + line.dx, top, line.text);
    }
  }
  // Restored in the reverse order of change, whether or not x converted.
  dc.SetBkMode(oldMode);
  dc.SetTextColor(oldColour);
  dc.SelectFont(oldFont);
  return 0;
}

// The font is ensured before the point check, so even a point that does not convert leaves the
// font cached.
void DrawMarkText(MeasureContext& ctx, gdi::Dc& dc, const Ink& ink, MeasurePoint p, COLORREF colour,
                  std::u16string_view text) {
  int h = kLabelLineHeight;
  EnsureLabelFont(ctx, dc, &h);
  gdi::Point at;
  if (!ToDevice(p, &at)) return;
  const gdi::Font oldFont = dc.SelectFont(ctx.mFont);
  const COLORREF oldColour = dc.SetTextColor(ink(colour));
  const gdi::BkMode oldMode = dc.SetBkMode(gdi::BkMode::Transparent);
  // At most 31 UTF-16 units are written; a shorter text is written whole.
  dc.TextOut(at.x, at.y, text.substr(0, 31));
  dc.SetBkMode(oldMode);
  dc.SetTextColor(oldColour);
  dc.SelectFont(oldFont);
}

}  // namespace qz::measure
