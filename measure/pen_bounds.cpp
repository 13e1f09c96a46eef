/*
 * Computes a pen's bounding box from its points by type and, for Object distance pens, the two
 * points the measurement runs between. CalcPenBounds starts from the box of all points. For types
 * whose figure reaches beyond its points, it replaces or widens that box with the figure's extent,
 * and last makes the box at least one pixel wide and high. ObjectDistanceEnds resolves the pen's
 * references through the context, and its two ends form an Object distance pen's box.
 */
#include "measure/pen_bounds.h"

#include <algorithm>
#include <cmath>

#include "measure/geometry.h"
#include "measure/label_text.h"

namespace qz::measure {
namespace {

constexpr double kArrowLength = 30.0;

void Widen(PenBounds& b, MeasurePoint p) {
  b.Left = std::min(b.Left, p.X);
  b.Top = std::min(b.Top, p.Y);
  b.Right = std::max(b.Right, p.X);
  b.Bottom = std::max(b.Bottom, p.Y);
}

PenBounds BoxOf(const PointList& pts) {
  // An empty list gives a box at the origin, which CalcPenBounds then widens to 1 x 1.
  if (pts.empty()) return {0, 0, 0, 0};
  PenBounds b{pts[0].X, pts[0].Y, pts[0].X, pts[0].Y};
  for (const MeasurePoint& p : pts) Widen(b, p);
  return b;
}

PenBounds CircleBox(MeasurePoint c, double r) { return {c.X - r, c.Y - r, c.X + r, c.Y + r}; }

MeasurePoint BoundsCentre(const PenData& d) {
  return {(d.Bounds.Left + d.Bounds.Right) / 2.0, (d.Bounds.Top + d.Bounds.Bottom) / 2.0};
}

const MeasurePen* Reference(const MeasureContext& ctx, int32_t index) {
  const MeasurePen* r = PenAt(ctx, index);
  if (r == nullptr || r->Points.empty()) return nullptr;
  if (r->Data.Type == PEN_TYPE_LINE && r->Points.size() < 2) return nullptr;
  return r;
}

}  // namespace

bool ObjectDistanceEnds(const MeasureContext& ctx, const PointList& points, const std::vector<int32_t>& refs,
                        MeasurePoint* e0, MeasurePoint* e1, double* distance, bool* extension,
                        MeasurePoint* extensionEnd) {
  if (extension != nullptr) *extension = false;
  if (refs.empty() || points.empty()) return false;
  const MeasurePen* r0 = Reference(ctx, refs[0]);
  if (r0 == nullptr) return false;
  auto isLine = [](const MeasurePen* p) { return p->Data.Type == PEN_TYPE_LINE; };
  auto isCross = [](const MeasurePen* p) { return p->Data.Type == PEN_TYPE_CROSSHAIR; };
  auto pointOf = [&](const MeasurePen* p) { return isCross(p) ? p->Points[0] : BoundsCentre(p->Data); };
  // The foot of the perpendicular from q becomes e0 and q becomes e1. The distance comes from
  // PointLineDistance, not from the foot-to-q segment.
  auto fromLine = [&](const MeasurePen* line, MeasurePoint q) {
    MeasurePoint foot;
    const int where = PerpendicularFoot(q, line->Points[0], line->Points[1], &foot, nullptr);
    if (where != 0 && extension != nullptr) {
      *extension = true;
      if (extensionEnd != nullptr) *extensionEnd = where < 0 ? line->Points[0] : line->Points[1];
    }
    *e0 = foot;
    *e1 = q;
    *distance = PointLineDistance(q, line->Points[0], line->Points[1], nullptr);
  };
  auto between = [&](MeasurePoint a, MeasurePoint b) {
    *e0 = a;
    *e1 = b;
    *distance = PointDistance(a, b);
  };
  // Pairs choose a rule by type. Same types, two lines included, use their points. A line with
  // another type takes the perpendicular from the other's point. A crosshair with a non-line pen
  // uses its point and the other's centre. Any other pair uses both centres.
  if (refs.size() >= 2) {
    const MeasurePen* r1 = Reference(ctx, refs[1]);
    if (r1 == nullptr) return false;
    const MeasurePoint c0 = BoundsCentre(r0->Data);
    const MeasurePoint c1 = BoundsCentre(r1->Data);
    if (r0->Data.Type == r1->Data.Type) {
      // Two crosshairs share the canvas as their bounds: they are measured by their points.
      between(pointOf(r0), pointOf(r1));
    } else if (isLine(r0)) {
      fromLine(r0, pointOf(r1));
    } else if (isLine(r1)) {
      fromLine(r1, pointOf(r0));
    } else if (isCross(r0)) {
      between(r0->Points[0], c1);
    } else if (isCross(r1)) {
      between(r1->Points[0], c0);
    } else {
      between(c0, c1);
    }
  } else {
    // With one reference, the far end is the pen's own first point, which the empty check above
    // guarantees.
    const MeasurePoint own = points[0];
    if (isLine(r0)) {
      fromLine(r0, own);
    } else {
      between(pointOf(r0), own);
    }
  }
  return true;
}

PenBounds CalcPenBounds(MeasureContext& ctx, const PointList& pts, const PenData& data) {
  PenBounds b = BoxOf(pts);
  const size_t n = pts.size();
  switch (data.Type) {
    case PEN_TYPE_PARALLEL_LINE:
      if (n >= 3) {
        MeasurePoint q2, r2;
        ParallelThrough(pts[2], pts[0], pts[1], &q2, &r2);
        Widen(b, q2);
        Widen(b, r2);
      }
      break;
    case PEN_TYPE_CROSSHAIR:
      // A crosshair's box is the whole canvas rectangle, whatever its point.
      b = {double(ctx.mCanvas.Left), double(ctx.mCanvas.Top), double(ctx.mCanvas.Right), double(ctx.mCanvas.Bottom)};
      break;
    case PEN_TYPE_TWO_DOT_CIRCLE:
      if (n >= 2) {
        MeasurePoint c;
        const double r = DiameterCircle(pts[0], pts[1], &c);
        b = CircleBox(c, r);
      }
      break;
    case PEN_TYPE_THREE_DOT_CIRCLE:
      if (n >= 2) {
        MeasurePoint c;
        // With only two points so far, the circle on their diameter stands in for the three-point
        // circle.
        const double r = n == 2 ? DiameterCircle(pts[0], pts[1], &c) : CircleThrough3(pts[0], pts[1], pts[2], &c);
        b = CircleBox(c, r);
      }
      break;
    case PEN_TYPE_THREE_DOT_ARC:
      if (n >= 3) {
        b = ArcBounds(pts[0], pts[1], pts[2]);
      } else if (n == 2) {
        MeasurePoint c;
        const double r = DiameterCircle(pts[0], pts[1], &c);
        b = CircleBox(c, r);
      }
      break;
    case PEN_TYPE_ELLIPSE:
      if (n >= 3) b = EllipseBounds(pts[0], pts[1], pts[2]);
      break;
    case PEN_TYPE_MARK_ARROW:
      if (n >= 2) {
        const MeasurePoint tail = PointAlong(pts[0], pts[1], kArrowLength);
        b = {pts[0].X, pts[0].Y, pts[0].X, pts[0].Y};
        Widen(b, tail);
      }
      break;
    case PEN_TYPE_MARK_TEXT:
      if (n >= 1) {
        double w = 5, h = 10;
        // w and h start at 5 and 10 and are passed to MarkTextExtent; the box reaches from the
        // text's point by w and h.
        MarkTextExtent(ctx, data, &w, &h);
        b = {pts[0].X, pts[0].Y, pts[0].X + w, pts[0].Y + h};
      }
      break;
    case PEN_TYPE_OBJECT_DISTANCE: {
      MeasurePoint e0, e1;
      double d;
      // If the ends cannot be found, the box stays the box of the pen's own points.
      if (ObjectDistanceEnds(ctx, pts, data.Refs, &e0, &e1, &d)) {
        b = {e0.X, e0.Y, e0.X, e0.Y};
        Widen(b, e1);
      }
      break;
    }
    default:
      break;
  }
  // A degenerate box grows by one pixel: a single point (3, 4) gives (3, 4, 4, 5), keeping right >
  // left and bottom > top.
  if (b.Right == b.Left) b.Right = b.Left + 1;
  if (b.Bottom == b.Top) b.Bottom = b.Top + 1;
  return b;
}

}  // namespace qz::measure
