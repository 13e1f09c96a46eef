/*
 * Picks the shown pen nearest to a point. FindNearestPen walks the context's pens in order, skips
 * any whose bounding box is already no nearer than the best so far, and asks PenPickDistance about
 * the rest, which measures by pen type against the pen's stored points. Object distance pens are
 * measured by ObjectDistance against the points of the pens they reference, looked up through the
 * context. The same scan also records the first shown pen whose label holds the point, so one pass
 * answers both the pick and the label test.
 */
#include "measure/nearest_pen.h"

#include <algorithm>
#include <cmath>

#include "measure/geometry.h"
#include "measure/key_points.h"
#include "measure/pen_catalogue.h"

namespace qz::measure {
namespace {

// The arrow's pick segment runs this far from its first point toward its second. Pen bounds use
// the same length, so the box pruning in FindNearestPen never discards an arrow that its segment
// would have picked.
constexpr double kArrowLength = 30.0;
// A candidate whose distance is within this of the distance to a segment end
// belongs to the pen at that end.
constexpr double kEndSlack = 2.0;

MeasurePoint Mid(MeasurePoint a, MeasurePoint b) { return {(a.X + b.X) / 2.0, (a.Y + b.Y) / 2.0}; }
MeasurePoint BoundsCentre(const PenData& d) {
  return {(d.Bounds.Left + d.Bounds.Right) / 2.0, (d.Bounds.Top + d.Bounds.Bottom) / 2.0};
}

// True when d matches the distance from p to end within kEndSlack. For d = 10.0 and a distance to
// the end of 11.5, the gap is 1.5 < 2, so the candidate goes to the pen at that end.
bool NearEnd(double d, MeasurePoint p, MeasurePoint end) { return std::fabs(d - PointDistance(p, end)) < kEndSlack; }

// A referenced pen usable by the Object distance rules.
const MeasurePen* Reference(const MeasureContext& ctx, const MeasurePen& pen, size_t i) {
  // Null when the index is past the pen's references, when the referenced pen is missing or has no
  // points, or when a Line reference has fewer than two points; callers can then read Points[0],
  // and Points[1] for a line, without checks.
  if (i >= pen.Data.Refs.size()) return nullptr;
  const MeasurePen* r = PenAt(ctx, pen.Data.Refs[i]);
  if (r == nullptr || r->Points.empty()) return nullptr;
  if (r->Data.Type == PEN_TYPE_LINE && r->Points.size() < 2) return nullptr;
  return r;
}

bool IsLine(const MeasurePen& p) { return p.Data.Type == PEN_TYPE_LINE; }
bool IsCross(const MeasurePen& p) { return p.Data.Type == PEN_TYPE_CROSSHAIR; }
// A crosshair is represented by its point, every other pen by its bounds' centre.
MeasurePoint RefPoint(const MeasurePen& p) { return IsCross(p) ? p.Points[0] : BoundsCentre(p.Data); }

// The smallest distance from p to the segments an Object distance pen draws. It returns false,
// leaving *out untouched, when a reference is unusable or every candidate was dropped. With two
// references, the pair's types choose the segment; with one, the segment runs from the reference
// to the pen's own first point.
bool ObjectDistance(const MeasureContext& ctx, const MeasurePen& pen, MeasurePoint p, double* out) {
  const MeasurePen* a = Reference(ctx, pen, 0);
  if (a == nullptr) return false;
  double best = 0;
  bool found = false;
  auto take = [&](double d) {
    if (!found || d < best) best = d;
    found = true;
  };
  if (pen.Data.Refs.size() >= 2) {
    const MeasurePen* b = Reference(ctx, pen, 1);
    if (b == nullptr) return false;
    auto between = [&](MeasurePoint u, MeasurePoint v) {
      const double d = PointSegmentDistance(p, u, v);
      if (!NearEnd(d, p, u) && !NearEnd(d, p, v)) take(d);
    };
    auto lineRule = [&](const MeasurePen& line, const MeasurePen& other) {
      const MeasurePoint q = RefPoint(other);
      MeasurePoint foot;
      // where is 0 when the foot lies between the line's ends. Otherwise its sign names the end it
      // lies beyond, and the stretch from the foot to that end becomes a second candidate.
      const int where = PerpendicularFoot(q, line.Points[0], line.Points[1], &foot, nullptr);
      const double d1 = PointSegmentDistance(p, foot, q);
      if (NearEnd(d1, p, q)) return;
      take(d1);
      if (where != 0) {
        const MeasurePoint end = where < 0 ? line.Points[0] : line.Points[1];
        const double d2 = PointSegmentDistance(p, foot, end);
        if (NearEnd(d2, p, q)) return;
        take(d2);
      }
    };
    // Same-type pairs, two lines included, are measured between their reference points. A line
    // paired with another type takes the perpendicular from the other pen's point.
    if (a->Data.Type == b->Data.Type) {
      between(RefPoint(*a), RefPoint(*b));
    } else if (IsLine(*a)) {
      lineRule(*a, *b);
    } else if (IsLine(*b)) {
      lineRule(*b, *a);
    } else if (IsCross(*a)) {
      between(a->Points[0], BoundsCentre(b->Data));
    } else if (IsCross(*b)) {
      between(b->Points[0], BoundsCentre(a->Data));
    } else {
      between(BoundsCentre(a->Data), BoundsCentre(b->Data));
    }
  } else {
    // own needs the pen to have a first point, which PenPickDistance checks before it calls here.
    const MeasurePoint own = pen.Points[0];
    if (IsLine(*a)) {
      MeasurePoint foot;
      const int where = PerpendicularFoot(own, a->Points[0], a->Points[1], &foot, nullptr);
      take(PointSegmentDistance(p, foot, own));
      if (where != 0) take(PointSegmentDistance(p, foot, where < 0 ? a->Points[0] : a->Points[1]));
    } else {
      const MeasurePoint from = RefPoint(*a);
      const double d = PointSegmentDistance(p, from, own);
      if (!NearEnd(d, p, from)) take(d);
    }
  }
  if (found) *out = best;
  return found;
}

// Types whose picking geometry lies within their bounds (a perpendicular's
// end, an arc's full circle and a distance's extensions may lie outside).
bool InsideBounds(int32_t type) {
  // Types outside the catalogue also return false, so they are never skipped by their bounds.
  switch (type) {
    case PEN_TYPE_PERPENDICULAR:
    case PEN_TYPE_THREE_DOT_ARC:
    case PEN_TYPE_OBJECT_DISTANCE:
      return false;
    default:
      return IsCatalogueType(type);
  }
}

// The distance from p to the nearest point of the box, 0 inside it: for box (0,0)-(10,10) and p =
// (13,14), dx = 3 and dy = 4, giving 5.
double BoxDistance(const PenBounds& b, MeasurePoint p) {
  const double dx = std::max({b.Left - p.X, 0.0, p.X - b.Right});
  const double dy = std::max({b.Top - p.Y, 0.0, p.Y - b.Bottom});
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

bool PenPickDistance(const MeasureContext& ctx, const MeasurePen& pen, MeasurePoint p, int left, int top, int right,
                     int bottom, double* distance) {
  const PointList& pts = pen.Points;
  const int32_t type = pen.Data.Type;
  // A pen with fewer points than its type needs gives no distance, which lets each case below
  // index up to pts[2] as its type requires.
  if (pts.empty() || static_cast<int>(pts.size()) < MinimumPoints(type)) return false;
  double d = 0;
  switch (type) {
    case PEN_TYPE_PARALLEL_LINE: {
      MeasurePoint q2, r2;
      ParallelThrough(pts[2], pts[0], pts[1], &q2, &r2);
      d = std::min({PointSegmentDistance(p, pts[0], pts[1]), PointSegmentDistance(p, q2, r2),
                    PointSegmentDistance(p, Mid(pts[0], pts[1]), Mid(q2, r2))});
      break;
    }
    case PEN_TYPE_PERPENDICULAR: {
      MeasurePoint foot, end;
      PerpendicularTo(pts[1], &foot, &end, 0, pts[2], pts[2], pts[0]);
      d = std::min(PointSegmentDistance(p, pts[0], pts[1]), PointSegmentDistance(p, foot, end));
      break;
    }
    case PEN_TYPE_CROSSHAIR: {
      const MeasurePoint c = pts[0];
      d = std::min(PointSegmentDistance(p, {double(left), c.Y}, {double(right), c.Y}),
                   PointSegmentDistance(p, {c.X, double(top)}, {c.X, double(bottom)}));
      break;
    }
    case PEN_TYPE_RECTANGLE: {
      const MeasurePoint a = pts[0], c = pts[1];
      // The corners come from two opposite points: a = (0,0) and c = (4,3) give b = (4,0) and e =
      // (0,3), walked a-b-c-e.
      const MeasurePoint b{c.X, a.Y}, e{a.X, c.Y};
      d = std::min({PointSegmentDistance(p, a, b), PointSegmentDistance(p, b, c), PointSegmentDistance(p, c, e),
                    PointSegmentDistance(p, e, a)});
      break;
    }
    case PEN_TYPE_TWO_DOT_CIRCLE:
      d = DiameterCircleHitDistance(p, pts[0], pts[1]);
      break;
    case PEN_TYPE_THREE_DOT_CIRCLE:
      d = Circle3HitDistance(p, pts[0], pts[1], pts[2]);
      break;
    case PEN_TYPE_THREE_DOT_ARC:
      d = std::min(Circle3HitDistance(p, pts[0], pts[1], pts[2]), PointSegmentDistance(p, pts[0], pts[1]));
      break;
    case PEN_TYPE_ELLIPSE:
      d = EllipseHitDistance(p, pts[0], pts[1], pts[2]);
      break;
    case PEN_TYPE_MARK_ARROW:
      d = PointSegmentDistance(p, pts[0], PointAlong(pts[0], pts[1], kArrowLength));
      break;
    case PEN_TYPE_MARK_TEXT: {
      const double w = std::trunc(pen.Data.Bounds.Right - pen.Data.Bounds.Left);
      const double h = std::trunc(pen.Data.Bounds.Bottom - pen.Data.Bounds.Top);
      const MeasurePoint o = pts[0];
      const MeasurePoint box[4] = {o, {o.X + w, o.Y}, {o.X + w, o.Y + h}, {o.X, o.Y + h}};
      // A text mark is picked only when p lies inside its box, at distance 0. Outside the box the
      // pen gives no distance at all rather than a large one.
      if (PointInQuad(p, box) == 0) return false;
      d = 0;
      break;
    }
    case PEN_TYPE_OBJECT_DISTANCE:
      return ObjectDistance(ctx, pen, p, distance);
    default: {
      // Other types are treated as polylines through their points. A polygon adds the closing edge
      // from the last point back to the first.
      if (pts.size() < 2) return false;
      d = PointSegmentDistance(p, pts[0], pts[1]);
      for (size_t i = 1; i + 1 < pts.size(); ++i) d = std::min(d, PointSegmentDistance(p, pts[i], pts[i + 1]));
      if (type == PEN_TYPE_POLYGON) d = std::min(d, PointSegmentDistance(p, pts.back(), pts.front()));
      break;
    }
  }
  *distance = d;
  return true;
}

// For WordsPt.X = 10.7 and WordsW = 20, l = 15 and r = 35, so x = 15 is out and x = 35 is in. A
// label whose truncated width is 0 holds nothing.
bool LabelHoldsExactly(const PenData& d, MeasurePoint p) {
  const double t = std::trunc(d.WordsPt.Y + 5), b = std::trunc(d.WordsPt.Y + 5 + d.WordsH);
  if (!(p.Y >= std::min(t, b) && p.Y < std::max(t, b))) return false;
  const double l = std::trunc(d.WordsPt.X + 5), r = std::trunc(d.WordsPt.X + 5 + d.WordsW);
  return l != r && p.X > std::min(l, r) && p.X <= std::max(l, r);
}

void FindNearestPen(const MeasureContext& ctx, MeasurePoint p, PickState* pick, int left, int top, int right,
                    int bottom, int32_t* labelHit) {
  pick->Index = -1;
  pick->WordsHit = 0;
  if (labelHit != nullptr) *labelHit = -1;
  // Only a pen whose distance is below this starting value can be picked. Index stays -1 when no
  // shown pen gives a distance.
  double best = 4294967295.0;
  const size_t n = ctx.mPens.size();
  for (size_t i = 0; i < n; ++i) {
    const MeasurePen& pen = *ctx.mPens[i];
    if (!IsShown(pen)) continue;
    // Only the first shown label that holds p is kept, whatever its pen's distance. The test runs
    // before the box pruning, so the label of a skipped pen still counts.
    if (labelHit != nullptr && *labelHit < 0 && pen.Data.Attr.ShowText == 1 && LabelHolds(pen.Data, p)) {
      *labelHit = static_cast<int32_t>(i);
    }
    // A pen drawn inside its bounds is no nearer than the bounds themselves.
    if (InsideBounds(pen.Data.Type) && BoxDistance(pen.Data.Bounds, p) >= best) continue;
    double d;
    if (!PenPickDistance(ctx, pen, p, left, top, right, bottom, &d)) continue;
    // The comparison is strict, so of two pens at the same distance the earlier one in mPens wins.
    if (d < best) {
      best = d;
      pick->Index = static_cast<int32_t>(i);
      pick->Distance = d;
    }
  }
}

}  // namespace qz::measure
