/*
 * Plane geometry for measuring pens in screen coordinates, where y grows downward. It covers
 * distances from a point to points, segments and lines, sides of a line, circles and arcs through
 * two or three points, and ellipses from three points. It also builds parallels and
 * perpendiculars, angle markers, bounds, hit distances, and polygon order and area. The functions
 * keep no state and build on each other: SignedLineOffset underlies distances, parallels and
 * perpendiculars, and Collinear3 decides when CircleThrough3 falls back to DiameterCircle. The
 * bounds and hit distances reuse the circle and ellipse constructions. Output pointers may be null
 * except in ParallelThrough and PerpendicularTo, which write through theirs unconditionally.
 */
#include "measure/geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qz::measure {
namespace {

// SideOfLine's band: offsets within 1e-4 count as on the line. For a sloped line this compares the
// vertical gap, not the perpendicular distance.
constexpr double kSideTolerance = 1e-4;
// Twice the triangle's area against the square of its longest side: the third
// point lies within about 1e-7 of the side's length from the line.
constexpr double kCollinearTolerance = 1e-7;

MeasurePoint Midpoint(MeasurePoint a, MeasurePoint b) { return {(a.X + b.X) / 2.0, (a.Y + b.Y) / 2.0}; }

// Turns (dx, dy) by angle about m.
MeasurePoint Rotated(MeasurePoint m, double dx, double dy, double angle) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  // Standard rotation; with y down, a positive angle turns clockwise on screen.
  return {m.X + dx * c - dy * s, m.Y + dx * s + dy * c};
}

// Angle of P about O in mathematical orientation (y up), 0 to 2 pi.
double ScreenAngle(MeasurePoint o, MeasurePoint p) {
  // y is negated so that up on screen is positive; a point 10 pixels straight above O gives pi/2.
  double t = std::atan2(o.Y - p.Y, p.X - o.X);
  if (t < 0) t += 2 * kPi;
  return t;
}

double Wrap2Pi(double t) {
  // fmod keeps the sign of t, so -pi/2 becomes 3pi/2.
  t = std::fmod(t, 2 * kPi);
  if (t < 0) t += 2 * kPi;
  return t;
}

}  // namespace

double PointDistance(MeasurePoint a, MeasurePoint b) {
  const double dx = a.X - b.X;
  const double dy = a.Y - b.Y;
  return std::sqrt(dx * dx + dy * dy);
}

// Projects P onto Q R; before Q or beyond R, the nearest end counts. A segment of no length gives
// g 0 and returns the distance to Q without dividing.
double PointSegmentDistance(MeasurePoint p, MeasurePoint q, MeasurePoint r) {
  const double rx = r.X - q.X;
  const double ry = r.Y - q.Y;
  const double g = (p.X - q.X) * rx + (p.Y - q.Y) * ry;
  if (g <= 0) return PointDistance(p, q);
  const double l = rx * rx + ry * ry;
  if (g >= l) return PointDistance(p, r);
  const double t = g / l;
  return PointDistance(p, {q.X + t * rx, q.Y + t * ry});
}

// A vertical line, and Q equal to R, gives the x difference. Otherwise the line's y at P's x minus
// P's y is scaled to the perpendicular distance. It is positive when P is above a sloped line on
// screen or right of a vertical one; e.g. Q (0,0), R (10,0), P (5,-3) give 3.
double SignedLineOffset(MeasurePoint p, MeasurePoint q, MeasurePoint r) {
  if (q.X == r.X) return p.X - q.X;
  const double k = (q.Y - r.Y) / (q.X - r.X);
  const double e = k * p.X - p.Y + (q.Y - k * q.X);
  return e / std::sqrt(k * k + 1.0);
}

double PointLineDistance(MeasurePoint p, MeasurePoint q, MeasurePoint r, int32_t* side) {
  const double s = SignedLineOffset(p, q, r);
  // A zero offset counts as side -1.
  if (side != nullptr) *side = s > 0 ? 1 : -1;
  return std::fabs(s);
}

// The opposite sign to SignedLineOffset for sloped lines: positive when P is below the line on
// screen, or right of a vertical one. Here c is the vertical gap, not the distance.
int SideOfLine(MeasurePoint p, MeasurePoint q, MeasurePoint r) {
  double c;
  if (q.X == r.X) {
    c = p.X - q.X;
  } else {
    const double k = (q.Y - r.Y) / (q.X - r.X);
    c = p.Y - k * p.X - (q.Y - k * q.X);
  }
  if (c > kSideTolerance) return 1;
  if (c < -kSideTolerance) return -1;
  return 0;
}

bool Collinear3(MeasurePoint a, MeasurePoint b, MeasurePoint c) {
  const double abx = b.X - a.X, aby = b.Y - a.Y;
  const double acx = c.X - a.X, acy = c.Y - a.Y;
  const double bcx = c.X - b.X, bcy = c.Y - b.Y;
  const double cross = abx * acy - aby * acx;
  const double longest = std::max({abx * abx + aby * aby, acx * acx + acy * acy, bcx * bcx + bcy * bcy});
  // The negated test also treats NaN lengths as coincident.
  if (!(longest > 0)) return true;  // all three coincide
  // Scale-free: the same points scaled by any factor give the same answer.
  return std::fabs(cross) <= kCollinearTolerance * longest;
}

// Takes 0 from Collinear3's relative test but the sign from SideOfLine's convention. E.g. P0
// (0,0), P1 (10,0), P2 (5,3) give cross 30 and side 1, with P2 below the line on screen.
int ThirdPointSide(MeasurePoint p2, MeasurePoint p0, MeasurePoint p1) {
  if (Collinear3(p0, p1, p2)) return 0;
  const double dx = p1.X - p0.X;
  const double dy = p1.Y - p0.Y;
  const double cross = dx * (p2.Y - p0.Y) - dy * (p2.X - p0.X);
  // SideOfLine measures below the line (or right of a vertical one) as positive.
  const double orient = dx != 0 ? (dx > 0 ? 1.0 : -1.0) : (dy > 0 ? -1.0 : 1.0);
  return cross * orient > 0 ? 1 : -1;
}

// Angles of A and B about C with y up; returns the counter-clockwise sweep from A to B in [0, 2
// pi). E.g. A right of C and B above it give d -pi/2 and a result of pi/2; B below C instead gives
// 3pi/2.
double SweepAngle(MeasurePoint a, MeasurePoint b, MeasurePoint c, double* angleA, double* angleB) {
  const double ta = std::atan2(c.Y - a.Y, a.X - c.X);
  const double tb = std::atan2(c.Y - b.Y, b.X - c.X);
  if (angleA != nullptr) *angleA = ta;
  if (angleB != nullptr) *angleB = tb;
  double d = ta - tb;
  if (d > kPi) {
    d -= 2 * kPi;
  } else if (d < -kPi) {
    d += 2 * kPi;
  }
  if (d < 0) return -d;
  if (d > 0) return 2 * kPi - d;
  return 0.0;
}

// The point at the given distance from S towards E; e.g. S (0,0), E (3,4) and length 10 give
// (6,8). A vertical pair goes up when E is not below S, so E equal to S gives a point straight
// above.
MeasurePoint PointAlong(MeasurePoint s, MeasurePoint e, double length) {
  if (e.X == s.X) return {s.X, e.Y <= s.Y ? s.Y - length : s.Y + length};
  const double t = std::atan((e.Y - s.Y) / (e.X - s.X));
  // atan gives an angle in (-pi/2, pi/2), so a leftward E needs the direction reversed.
  if (e.X < s.X) return {s.X - length * std::cos(t), s.Y - length * std::sin(t)};
  return {s.X + length * std::cos(t), s.Y + length * std::sin(t)};
}

double DiameterCircle(MeasurePoint a, MeasurePoint b, MeasurePoint* centre) {
  if (centre != nullptr) *centre = Midpoint(a, b);
  return PointDistance(a, b) / 2.0;
}

// Collinear points, coincident ones included, fall back to the circle on A and B, ignoring C.
double CircleThrough3(MeasurePoint a, MeasurePoint b, MeasurePoint c, MeasurePoint* centre) {
  if (Collinear3(a, b, c)) return DiameterCircle(a, b, centre);
  // Circumcentre relative to A (the same determinant as in absolute
  // coordinates, with less cancellation).
  const double bx = b.X - a.X, by = b.Y - a.Y;
  const double cx = c.X - a.X, cy = c.Y - a.Y;
  // Twice the cross product; it is nonzero here, since the collinear case has already returned.
  const double d = 2.0 * (bx * cy - by * cx);
  const double b2 = bx * bx + by * by;
  const double c2 = cx * cx + cy * cy;
  // E.g. A (0,0), B (2,0), C (0,2) give d 8, centre (1,1) and radius the square root of 2.
  const MeasurePoint m{a.X + (cy * b2 - by * c2) / d, a.Y + (bx * c2 - cx * b2) / d};
  if (centre != nullptr) *centre = m;
  return PointDistance(m, a);
}

// A and B are the ends of one axis, and C's distance from their line is the other semi-axis, which
// can exceed the first. vertices must hold four points and gets A, B, then the two ends of the
// other axis. The angle is B's direction from A in screen coordinates.
double EllipseFrom3(MeasurePoint a, MeasurePoint b, MeasurePoint c, MeasurePoint* centre, double* semiA,
                    double* semiB, MeasurePoint* vertices) {
  const MeasurePoint m = Midpoint(a, b);
  const double sa = PointDistance(a, b) / 2.0;
  const double sb = PointLineDistance(c, a, b, nullptr);
  const double angle = std::atan2(b.Y - a.Y, b.X - a.X);
  if (centre != nullptr) *centre = m;
  if (semiA != nullptr) *semiA = sa;
  if (semiB != nullptr) *semiB = sb;
  if (vertices != nullptr) {
    vertices[0] = Rotated(m, -sa, 0, angle);
    vertices[1] = Rotated(m, sa, 0, angle);
    vertices[2] = Rotated(m, 0, -sb, angle);
    vertices[3] = Rotated(m, 0, sb, angle);
  }
  return angle;
}

// Ramanujan's second approximation. A zero axis gives a flat ellipse traced there and back, 4
// times the other axis. a equal to b gives h 0 and the circle's 2 pi a.
double EllipseCircumference(double a, double b) {
  a = std::fabs(a);
  b = std::fabs(b);
  if (a == 0 || b == 0) return 4.0 * std::max(a, b);
  const double h = ((a - b) / (a + b)) * ((a - b) / (a + b));
  return kPi * (a + b) * (1.0 + 3.0 * h / (10.0 + std::sqrt(4.0 - 3.0 * h)));
}

void ParallelThrough(MeasurePoint p, MeasurePoint q, MeasurePoint r, MeasurePoint* q2, MeasurePoint* r2) {
  const double s = SignedLineOffset(p, q, r);
  // Moves Q and R across by the signed offset so the line passes through P. E.g. Q (0,0), R (1,1),
  // P (0,2) give offset minus root 2 and Q2 (-1,1), on y = x + 2.
  if (q.Y == r.Y) {
    *q2 = {q.X, q.Y - s};
    *r2 = {r.X, r.Y - s};
  } else if (q.X == r.X) {
    *q2 = {q.X + s, q.Y};
    *r2 = {r.X + s, r.Y};
  } else {
    const double t = std::atan((q.Y - r.Y) / (q.X - r.X));
    *q2 = {q.X + s * std::sin(t), q.Y - s * std::cos(t)};
    *r2 = {r.X + s * std::sin(t), r.Y - s * std::cos(t)};
  }
}

// The offset t carries the base A B across to pass through P, as in ParallelThrough. With follow
// 0, the end sits on that moved line at P's x, clamped to its ends, and the foot is the end moved
// back by t. Otherwise the foot follows X along the base, clamped to A and B, and the end is the
// foot plus t. It follows X by x for lines flatter than 45 degrees and by y for steeper ones.
void PerpendicularTo(MeasurePoint a, MeasurePoint* foot, MeasurePoint* end, int follow, MeasurePoint x,
                     MeasurePoint p, MeasurePoint b) {
  const double s = SignedLineOffset(p, a, b);
  const bool horizontal = a.Y == b.Y;
  const bool vertical = !horizontal && a.X == b.X;
  MeasurePoint t;
  if (horizontal) {
    t = {0, -s};
  } else if (vertical) {
    t = {s, 0};
  } else {
    const double ang = std::atan((a.Y - b.Y) / (a.X - b.X));
    t = {s * std::sin(ang), -s * std::cos(ang)};
  }
  MeasurePoint f;
  MeasurePoint e;
  if (follow == 0) {
    if (vertical) {
      e = p;
    } else {
      const MeasurePoint a2{a.X + t.X, a.Y + t.Y};
      const MeasurePoint b2{b.X + t.X, b.Y + t.Y};
      const MeasurePoint& lo = a2.X <= b2.X ? a2 : b2;
      const MeasurePoint& hi = a2.X <= b2.X ? b2 : a2;
      // With P's x strictly between the moved ends, the end is interpolated; at or beyond an end,
      // it is that end.
      if (p.X > lo.X && p.X < hi.X) {
        e = {p.X, a2.Y + (p.X - a2.X) * (b2.Y - a2.Y) / (b2.X - a2.X)};
      } else {
        e = p.X <= lo.X ? lo : hi;
      }
    }
    f = {e.X - t.X, e.Y - t.Y};
  } else {
    if (vertical) {
      // Vertical base: the foot takes X's y, unclamped.
      f = {b.X, x.Y};
    } else {
      const double k = (a.Y - b.Y) / (a.X - b.X);
      if (std::fabs(k) < 1.0) {
        const MeasurePoint& lo = a.X <= b.X ? a : b;
        const MeasurePoint& hi = a.X <= b.X ? b : a;
        if (x.X <= lo.X) {
          f = lo;
        } else if (x.X >= hi.X) {
          f = hi;
        } else {
          f = {x.X, a.Y + (x.X - a.X) * k};
        }
      } else {
        const MeasurePoint& lo = a.Y <= b.Y ? a : b;
        const MeasurePoint& hi = a.Y <= b.Y ? b : a;
        if (x.Y <= lo.Y) {
          f = lo;
        } else if (x.Y >= hi.Y) {
          f = hi;
        } else {
          f = {a.X + (x.Y - a.Y) / k, x.Y};
        }
      }
    }
    e = {f.X + t.X, f.Y + t.Y};
  }
  *foot = f;
  *end = e;
}

// The end is always P. The foot is P projected onto the whole line through Q and R. The result
// says whether the foot falls before Q (-1), past R (1) or between them (0). E.g. Q (0,0), R
// (10,0), P (15,3) give foot (15,0) and 1.
int PerpendicularFoot(MeasurePoint p, MeasurePoint q, MeasurePoint r, MeasurePoint* foot, MeasurePoint* end) {
  if (end != nullptr) *end = p;
  const double dx = r.X - q.X;
  const double dy = r.Y - q.Y;
  if (dx == 0 && dy == 0) {
    // A base of no length is taken as a vertical line through it, so the
    // figure joins P to the same point the distance is measured to.
    if (foot != nullptr) *foot = {q.X, p.Y};
    return 0;
  }
  const double l = dx * dx + dy * dy;
  // Position along Q R: 0 at Q, 1 at R.
  const double t = ((p.X - q.X) * dx + (p.Y - q.Y) * dy) / l;
  MeasurePoint f;
  // Axis-aligned bases set the foot's coordinates exactly instead of through t.
  if (dx == 0) {
    f = {q.X, p.Y};
  } else if (dy == 0) {
    f = {p.X, q.Y};
  } else {
    f = {q.X + t * dx, q.Y + t * dy};
  }
  if (foot != nullptr) *foot = f;
  if (t < 0) return -1;
  if (t > 1) return 1;
  return 0;
}

namespace {
// Outside the circle and in its outer half this is the distance to the rim; in the inner half it
// is the distance to the centre, so both rim and centre are hit targets. With radius 10, distances
// 12, 7 and 4 from the centre give 2, 3 and 4.
double CircleHitDistance(MeasurePoint p, MeasurePoint m, double g) {
  const double c = PointDistance(p, m);
  if (c > g) return c - g;
  if (c > g / 2.0) return g - c;
  return c;
}
}  // namespace

double DiameterCircleHitDistance(MeasurePoint p, MeasurePoint a, MeasurePoint b) {
  MeasurePoint m;
  const double g = DiameterCircle(a, b, &m);
  return CircleHitDistance(p, m, g);
}

double Circle3HitDistance(MeasurePoint p, MeasurePoint a, MeasurePoint b, MeasurePoint c) {
  MeasurePoint m;
  const double g = CircleThrough3(a, b, c, &m);
  return CircleHitDistance(p, m, g);
}

// The least distance to the centre or to one of the four axis ends, not to the curve itself.
double EllipseHitDistance(MeasurePoint p, MeasurePoint a, MeasurePoint b, MeasurePoint c) {
  MeasurePoint m;
  MeasurePoint v[4];
  EllipseFrom3(a, b, c, &m, nullptr, nullptr, v);
  double d = PointDistance(p, m);
  for (const MeasurePoint& q : v) d = std::min(d, PointDistance(p, q));
  return d;
}

// Ends are ordered as in ArcThrough, and angles are taken y up. If C lies within the
// counter-clockwise turn from A to B, the arc runs that way from A; otherwise it runs from B over
// the rest of the circle.
PenBounds ArcBounds(MeasurePoint a, MeasurePoint b, MeasurePoint c) {
  if (a.X < b.X || (a.X == b.X && a.Y > b.Y)) std::swap(a, b);
  MeasurePoint m;
  double r;
  double start;  // angle of the arc's start, y up
  double sweep;  // counter-clockwise extent
  if (SideOfLine(c, a, b) != 0) {
    r = CircleThrough3(a, b, c, &m);
    const double ta = ScreenAngle(m, a);
    const double ab = Wrap2Pi(ScreenAngle(m, b) - ta);
    const double ac = Wrap2Pi(ScreenAngle(m, c) - ta);
    if (ac <= ab) {
      start = ta;
      sweep = ab;
    } else {
      start = ScreenAngle(m, b);
      sweep = 2 * kPi - ab;
    }
  } else {
    // C on the line: the half circle on A and B, counter-clockwise from A.
    r = DiameterCircle(a, b, &m);
    start = ScreenAngle(m, a);
    sweep = kPi;
  }
  // The ends always bound the arc, and each circle extreme inside the sweep widens the box. E.g. A
  // (10,5), B (0,5), C (5,0) give centre (5,5), radius 5, sweep 0 to pi, and box 0, 0, 10, 5.
  PenBounds box{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
  // The circle's rightmost, topmost, leftmost and bottommost points (y up angles).
  const MeasurePoint extremes[4] = {{m.X + r, m.Y}, {m.X, m.Y - r}, {m.X - r, m.Y}, {m.X, m.Y + r}};
  for (int i = 0; i < 4; ++i) {
    if (Wrap2Pi(i * kPi / 2 - start) <= sweep) {
      box.Left = std::min(box.Left, extremes[i].X);
      box.Top = std::min(box.Top, extremes[i].Y);
      box.Right = std::max(box.Right, extremes[i].X);
      box.Bottom = std::max(box.Bottom, extremes[i].Y);
    }
  }
  // Left and top are clamped at 0; right and bottom are not.
  if (box.Left < 0) box.Left = 0;
  if (box.Top < 0) box.Top = 0;
  return box;
}

// The box of the four corners of the rotated rectangle around the ellipse. It holds the ellipse
// and is tight when the axes are horizontal and vertical. E.g. centre (5,0), axes 5 and 4 and
// angle 0 give 0 to 10 in x and -4 to 4 in y.
PenBounds EllipseBounds(MeasurePoint a, MeasurePoint b, MeasurePoint c) {
  MeasurePoint m;
  double sa = 0, sb = 0;
  const double angle = EllipseFrom3(a, b, c, &m, &sa, &sb, nullptr);
  PenBounds box{m.X, m.Y, m.X, m.Y};
  // The first corner replaces the centre as the starting box.
  bool first = true;
  for (double dx : {-sa, sa}) {
    for (double dy : {-sb, sb}) {
      const MeasurePoint q = Rotated(m, dx, dy, angle);
      if (first) {
        box = {q.X, q.Y, q.X, q.Y};
        first = false;
      }
      box.Left = std::min(box.Left, q.X);
      box.Top = std::min(box.Top, q.Y);
      box.Right = std::max(box.Right, q.X);
      box.Bottom = std::max(box.Bottom, q.Y);
    }
  }
  return box;
}

// C is the vertex. Start and end sit on the arms at radius r, a quarter of the shorter arm but at
// least 1. They are ordered so the returned angle, the smaller one between the arms, runs
// counter-clockwise (y up) from start to end. E.g. C (0,0), A (8,0), B (0,-20) give radius 2,
// start (2,0), end (0,-2) and pi/2.
double AngleMarker(MeasurePoint a, MeasurePoint c, MeasurePoint b, MeasurePoint* vertex, double* radius,
                   MeasurePoint* start, MeasurePoint* end) {
  const double la = PointDistance(c, a);
  const double lb = PointDistance(c, b);
  const double r = std::max(1.0, std::min(la, lb) / 4.0);
  if (vertex != nullptr) *vertex = c;
  if (radius != nullptr) *radius = r;
  if (!(la > 0) || !(lb > 0)) {
    // An arm of length 0 has no direction: no angle, no arc.
    if (start != nullptr) *start = c;
    if (end != nullptr) *end = c;
    return 0.0;
  }
  const MeasurePoint ea{c.X + (a.X - c.X) * r / la, c.Y + (a.Y - c.Y) * r / la};
  const MeasurePoint eb{c.X + (b.X - c.X) * r / lb, c.Y + (b.Y - c.Y) * r / lb};
  const double w = SweepAngle(a, b, c, nullptr, nullptr);
  if (w <= kPi) {
    if (start != nullptr) *start = ea;
    if (end != nullptr) *end = eb;
    return w;
  }
  if (start != nullptr) *start = eb;
  if (end != nullptr) *end = ea;
  return 2 * kPi - w;
}

// Even-odd count of edges crossed left of P: 1 inside, 0 outside. Each edge spans its lower y
// inclusive and its upper y exclusive, and horizontal edges are skipped. So a vertex where the
// boundary passes through P's row is counted once.
int PointInQuad(MeasurePoint p, const MeasurePoint corners[4]) {
  int count = 0;
  for (int i = 0; i < 4; ++i) {
    const MeasurePoint& u = corners[i];
    const MeasurePoint& v = corners[(i + 1) % 4];
    if (u.Y == v.Y) continue;
    const double lo = std::min(u.Y, v.Y);
    const double hi = std::max(u.Y, v.Y);
    if (p.Y < lo || p.Y >= hi) continue;
    const double x = u.X + (p.Y - u.Y) * (v.X - u.X) / (v.Y - u.Y);
    if (p.X > x) ++count;
  }
  return count % 2;
}

// Puts the point with the smallest y first, the smallest x on ties. It then selection-sorts the
// rest by direction about that point, nearer first when two lie in line with it; the work is
// quadratic in the count.
void SortPolygonPoints(PointList& pts) {
  if (pts.size() < 2) return;
  size_t lowest = 0;
  for (size_t i = 1; i < pts.size(); ++i) {
    if (pts[i].Y < pts[lowest].Y || (pts[i].Y == pts[lowest].Y && pts[i].X < pts[lowest].X)) lowest = i;
  }
  std::swap(pts[0], pts[lowest]);
  const MeasurePoint p0 = pts[0];
  for (size_t i = 1; i + 1 < pts.size(); ++i) {
    size_t c = i;
    for (size_t j = i + 1; j < pts.size(); ++j) {
      const MeasurePoint& pj = pts[j];
      const MeasurePoint& pc = pts[c];
      // Cross product of the vectors from Pj to P0 and to Pc; a positive value, or zero with Pj
      // nearer P0, makes Pj the new pick.
      const double v = (p0.X - pj.X) * (pc.Y - pj.Y) - (p0.Y - pj.Y) * (pc.X - pj.X);
      if (v > 0 || (v == 0 && PointDistance(p0, pj) < PointDistance(p0, pc))) c = j;
    }
    std::swap(pts[i], pts[c]);
  }
}

// Shoelace sum over the fan from the first point; the absolute value makes the direction of the
// order irrelevant. E.g. (0,0), (2,0), (2,2), (0,2) sum to 8 and give 4.
double PolygonArea(const MeasurePoint* pts, size_t n) {
  if (n < 3) return 0.0;
  // Summed relative to the first point: far from the origin the products of
  // absolute coordinates would swallow the area.
  const MeasurePoint o = pts[0];
  double sum = 0.0;
  for (size_t i = 1; i + 1 < n; ++i) {
    const double ux = pts[i].X - o.X, uy = pts[i].Y - o.Y;
    const double vx = pts[i + 1].X - o.X, vy = pts[i + 1].Y - o.Y;
    sum += ux * vy - uy * vx;
  }
  return std::fabs(sum) / 2.0;
}

double PolygonArea(const PointList& pts) { return PolygonArea(pts.data(), pts.size()); }

// The arc's height above its chord. The centre's distance d from the chord is added for arcs over
// a half turn and subtracted otherwise; radius 5 and d 3 give 2, or 8 past a half turn.
double ArcHeight(MeasurePoint centre, MeasurePoint a, double radius, MeasurePoint b, double sweep) {
  const double d = PointSegmentDistance(centre, a, b);
  return sweep > kPi ? radius + d : radius - d;
}

}  // namespace qz::measure
