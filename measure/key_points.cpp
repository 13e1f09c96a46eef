/*
 * Derives the key points a pen's figure is drawn from out of its placed points, and rebuilds them
 * for a new canvas size. A key list mixes real points with scalars packed into points (a side
 * sign, radius or angle in X, two semi-axes in X and Y), in a layout fixed per type by
 * BuildKeyPoints. RescaleKeyPoints relies on that layout: it scales coordinates by both factors,
 * radii by the X factor alone, and leaves signs and angles as they are.
 */
#include "measure/key_points.h"

#include <cmath>
#include <utility>

#include "measure/geometry.h"

namespace qz::measure {

namespace {
constexpr double kArrowLength = 30.0;

MeasurePoint Mid(MeasurePoint a, MeasurePoint b) { return {(a.X + b.X) / 2.0, (a.Y + b.Y) / 2.0}; }
MeasurePoint Scaled(MeasurePoint p, double fx, double fy) { return {p.X * fx, p.Y * fy}; }
}  // namespace

// Types not listed here, such as polylines, crosshairs and mark text, need one point.
int MinimumPoints(int32_t type) {
  switch (type) {
    case PEN_TYPE_PARALLEL_LINE:
    case PEN_TYPE_PERPENDICULAR:
    case PEN_TYPE_THREE_DOT_CIRCLE:
    case PEN_TYPE_THREE_DOT_ARC:
    case PEN_TYPE_ELLIPSE:
    case PEN_TYPE_INCLUDED_ANGLE:
      return 3;
    case PEN_TYPE_LINE:
    case PEN_TYPE_RECTANGLE:
    case PEN_TYPE_TWO_DOT_CIRCLE:
    case PEN_TYPE_MARK_ARROW:
    case PEN_TYPE_UNIT_CONVERSION:
      return 2;
    default:
      return 1;
  }
}

PointList BuildKeyPoints(int left, int top, int right, int bottom, const PointList& p, const PenData& data) {
  PointList k;
  const int32_t type = data.Type;
  if (p.empty() || static_cast<int>(p.size()) < MinimumPoints(type)) return k;
  switch (type) {
    case PEN_TYPE_LINE:
    case PEN_TYPE_POLYLINE:
    case PEN_TYPE_POLYGON:
      // Each segment is stored as a pair: points A B C give A B B C, and a polygon adds the
      // closing pair C A.
      for (size_t i = 0; i + 1 < p.size(); ++i) {
        k.push_back(p[i]);
        k.push_back(p[i + 1]);
      }
      if (type == PEN_TYPE_POLYGON) {
        k.push_back(p.back());
        k.push_back(p.front());
      }
      break;
    case PEN_TYPE_TWO_DOT_CIRCLE:
      // Each consecutive pair is a diameter, giving four entries per circle: the two ends,
      // {radius, 0} and the centre.
      for (size_t i = 0; i + 1 < p.size(); ++i) {
        MeasurePoint c;
        const double r = DiameterCircle(p[i], p[i + 1], &c);
        k.push_back(p[i]);
        k.push_back(p[i + 1]);
        k.push_back({r, 0});
        k.push_back(c);
      }
      break;
    case PEN_TYPE_PARALLEL_LINE: {
      MeasurePoint q2, r2;
      ParallelThrough(p[2], p[0], p[1], &q2, &r2);
      k = {p[0], p[1], q2, r2, Mid(p[0], p[1]), Mid(q2, r2)};
      break;
    }
    case PEN_TYPE_PERPENDICULAR: {
      MeasurePoint foot, end;
      // The base runs from p[1] to p[0] and the parallel passes through p[2]; follow 0 places the
      // perpendicular nearest p[2].
      PerpendicularTo(p[1], &foot, &end, 0, p[2], p[2], p[0]);
      k = {p[0], p[1], foot, end};
      break;
    }
    case PEN_TYPE_CROSSHAIR:
      k = {p[0], {double(left), p[0].Y}, {double(right), p[0].Y}, {p[0].X, double(top)}, {p[0].X, double(bottom)}};
      break;
    case PEN_TYPE_RECTANGLE:
      k = {p[0], p[1]};
      break;
    case PEN_TYPE_THREE_DOT_CIRCLE:
    case PEN_TYPE_THREE_DOT_ARC: {
      MeasurePoint p0 = p[0], p1 = p[1];
      const MeasurePoint p2 = p[2];
      // Arc ends are ordered so p0 has the larger X, or the smaller Y when X is equal: (10, 5) and
      // (20, 5) give p0 = (20, 5). This fixes what the side sign in entry 0 refers to.
      if (type == PEN_TYPE_THREE_DOT_ARC && (p0.X < p1.X || (p0.X == p1.X && p0.Y > p1.Y))) std::swap(p0, p1);
      const int s = ThirdPointSide(p2, p0, p1);
      // The leading X is the side sign (six entries, radius at index 4), or 0 for collinear points
      // (five entries, diameter circle, radius at index 3); RescaleKeyPoints reads the layout from
      // it.
      if (s != 0) {
        MeasurePoint c;
        const double r = CircleThrough3(p0, p1, p2, &c);
        k = {{double(s), 0}, p0, p1, p2, {r, 0}, c};
      } else {
        MeasurePoint c;
        const double r = DiameterCircle(p0, p1, &c);
        k = {{0, 0}, p0, p1, {r, 0}, c};
      }
      break;
    }
    case PEN_TYPE_ELLIPSE: {
      const int s = ThirdPointSide(p[2], p[0], p[1]);
      // Holds side, angle, centre and the semi-axes (a, b) in one entry; collinear points keep
      // only the flag 0 and the two ends.
      if (s != 0) {
        MeasurePoint c;
        double a = 0, b = 0;
        const double angle = EllipseFrom3(p[0], p[1], p[2], &c, &a, &b, nullptr);
        k = {{double(s), 0}, {angle, 0}, c, {a, b}};
      } else {
        k = {{0, 0}, p[0], p[1]};
      }
      break;
    }
    case PEN_TYPE_INCLUDED_ANGLE: {
      MeasurePoint vertex, start, end;
      double radius = 0;
      const double angle = AngleMarker(p[0], p[1], p[2], &vertex, &radius, &start, &end);
      // Radius sits at index 3, the vertex again at 4 and the angle at 5, followed by the marker
      // arc's ends.
      k = {p[0], p[1], p[2], {radius, 0}, p[1], {angle, 0}, start, end};
      break;
    }
    case PEN_TYPE_MARK_ARROW:
      // The arrow is a fixed 30 pixels long, whatever the distance to p[1].
      k = {p[0], PointAlong(p[0], p[1], kArrowLength)};
      break;
    case PEN_TYPE_MARK_TEXT:
    case PEN_TYPE_OBJECT_DISTANCE:
      k = {p[0]};
      break;
    default:
      break;
  }
  return k;
}

void CanvasFactors(const PenData& data, double newWidth, double newHeight, double* fx, double* fy) {
  const double w = data.Canvas.Width;
  const double h = data.Canvas.Height;
  *fx = (w > 0 && std::isfinite(w) && std::isfinite(newWidth)) ? newWidth / w : 1.0;
  *fy = (h > 0 && std::isfinite(h) && std::isfinite(newHeight)) ? newHeight / h : 1.0;
}

PointList RescaleKeyPoints(const PointList& keys, const PenData& data, int left, int top, int right, int bottom,
                           double newWidth, double newHeight) {
  double fx, fy;
  CanvasFactors(data, newWidth, newHeight, &fx, &fy);
  PointList k = keys;
  const int32_t type = data.Type;
  const size_t n = k.size();
  // Index of the entries that are not points, per type.
  auto scaleAll = [&](auto isSpecial) {
    for (size_t i = 0; i < n; ++i) {
      if (!isSpecial(i)) k[i] = Scaled(k[i], fx, fy);
    }
  };
  switch (type) {
    case PEN_TYPE_TWO_DOT_CIRCLE:
      scaleAll([](size_t i) { return i % 4 == 2; });
      // Radii scale by fx only: radius 50 with fx 1.5 becomes 75.
      for (size_t i = 2; i < n; i += 4) k[i] = {k[i].X * fx, 0};
      break;
    case PEN_TYPE_THREE_DOT_CIRCLE:
    case PEN_TYPE_THREE_DOT_ARC: {
      if (n == 0) break;
      // A nonzero side flag means the six-entry layout with the radius at 4; zero means the
      // collinear layout with the radius at 3.
      const size_t radius = k[0].X != 0 ? 4 : 3;
      scaleAll([&](size_t i) { return i == 0 || i == radius; });
      if (radius < n) k[radius] = {k[radius].X * fx, 0};
      break;
    }
    case PEN_TYPE_ELLIPSE:
      if (n == 0) break;
      // Side and angle stay unchanged; the semi-axes scale by fx and fy separately.
      if (k[0].X != 0) {
        // side, angle, centre, (a, b)
        if (n > 2) k[2] = Scaled(k[2], fx, fy);
        if (n > 3) k[3] = {k[3].X * fx, k[3].Y * fy};
      } else {
        scaleAll([](size_t i) { return i == 0; });
      }
      break;
    case PEN_TYPE_INCLUDED_ANGLE:
      scaleAll([](size_t i) { return i == 3 || i == 5; });
      // The radius scales by fx only; the angle at index 5 is unchanged.
      if (n > 3) k[3] = {k[3].X * fx, 0};
      break;
    case PEN_TYPE_CROSSHAIR:
      if (n == 0) break;
      // Only the centre scales; the four line ends are rebuilt from the new canvas rectangle.
      k[0] = Scaled(k[0], fx, fy);
      k.resize(1);
      k.push_back({double(left), k[0].Y});
      k.push_back({double(right), k[0].Y});
      k.push_back({k[0].X, double(top)});
      k.push_back({k[0].X, double(bottom)});
      break;
    case PEN_TYPE_MARK_ARROW:
      scaleAll([](size_t) { return false; });
      // Re-placing the head keeps the arrow 30 pixels long after scaling.
      if (n >= 2) k[1] = PointAlong(k[0], k[1], kArrowLength);
      break;
    default:
      scaleAll([](size_t) { return false; });
      break;
  }
  return k;
}

void RescalePenPoints(PointList& points, PenData& data, double newWidth, double newHeight) {
  double fx, fy;
  CanvasFactors(data, newWidth, newHeight, &fx, &fy);
  // An Object distance pen scales only its first point.
  const size_t count = data.Type == PEN_TYPE_OBJECT_DISTANCE ? (points.empty() ? 0 : 1) : points.size();
  for (size_t i = 0; i < count; ++i) points[i] = Scaled(points[i], fx, fy);
  data.WordsPt = Scaled(data.WordsPt, fx, fy);
}

}  // namespace qz::measure
