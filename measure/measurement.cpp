/*
 * Computes one pen's measurements from its points and formats them into the result lines the host
 * receives. MeasurePenData fills a MeasureBlock in three steps: it takes the type name from the
 * context's catalogue, computes the items for that pen type, and loads the labels in the system
 * language. Lengths are divided by the scale s and areas by s squared. BuildMeasureOut formats a
 * pen's stored block into ctx.mMeasureOut, pointing Lines at ctx.mOutLines and Points at the
 * caller's point list. Those pointers are good only while that list and buffer stay unchanged.
 */
#include "measure/measurement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "measure/geometry.h"
#include "measure/measure_strings.h"
#include "measure/pen_bounds.h"
#include "measure/text16.h"

namespace qz::measure {
namespace {

// Label string of each item, by MeasureItemId (the text item has none).
constexpr uint32_t kItemLabels[kMeasureItemCount] = {
    IDS_LENGTH,       IDS_DISTANCE,   IDS_AREA,         IDS_ANGLE,     IDS_RADIUS,     IDS_ARC_LENGTH,
    IDS_CIRCUMFERENCE, IDS_LONG_AXIS, IDS_SHORT_AXIS,   IDS_X_COORDINATE, IDS_Y_COORDINATE, IDS_WIDTH,
    IDS_HEIGHT,       0,              IDS_ARC_HEIGHT,   IDS_TOP_LEFT_X, IDS_TOP_LEFT_Y,
};

// Order of the result lines.
constexpr int kLineOrder[kMeasureItemCount] = {
    MEASURE_TOP_LEFT_X, MEASURE_TOP_LEFT_Y, MEASURE_WIDTH,      MEASURE_HEIGHT,     MEASURE_RADIUS, MEASURE_LENGTH,
    MEASURE_DISTANCE,   MEASURE_ANGLE,      MEASURE_LONG_AXIS,  MEASURE_SHORT_AXIS, MEASURE_X,      MEASURE_Y,
    MEASURE_TEXT,       MEASURE_AREA,       MEASURE_ARC_HEIGHT, MEASURE_CIRCUMFERENCE, MEASURE_ARC_LENGTH,
};

constexpr double kRadToDeg = 180.0 / kPi;

void Set(MeasureBlock& b, int id, double value) { SetItem(b, id, value); }

// The centre is only divided by the scale, with no canvas offset. Example: c (200,100) with s 2
// gives (100,50).
void SetCentre(MeasureBlock& b, MeasurePoint c, double s) {
  b.Coord.X = c.X / s;
  b.Coord.Y = c.Y / s;
  b.Coord.Valid = 1;
}

// The radius is converted to units before area and circumference are derived. Example: radius 10
// px with s 2 gives r 5, area 25π ≈ 78.54 and circumference 10π ≈ 31.42.
void SetCircle(MeasureBlock& b, MeasurePoint c, double radius, double s) {
  const double r = radius / s;
  SetCentre(b, c, s);
  Set(b, MEASURE_RADIUS, r);
  Set(b, MEASURE_AREA, kPi * r * r);
  Set(b, MEASURE_CIRCUMFERENCE, 2 * kPi * r);
}

// closed adds the segment from the last point back to the first. Example: (0,0),(3,0),(3,4) gives
// 3+4 = 7 open and 7+5 = 12 closed. One point or none gives 0.
double PathLength(const PointList& pts, bool closed) {
  double sum = 0;
  for (size_t i = 0; i + 1 < pts.size(); ++i) sum += PointDistance(pts[i], pts[i + 1]);
  if (closed && pts.size() > 1) sum += PointDistance(pts.back(), pts.front());
  return sum;
}

// With three or more points, the ends are ordered so that e0.X >= e1.X, or e0.Y <= e1.Y when X is
// equal. The side of the third point then picks the direction SweepAngle runs. A collinear third
// point falls back to the circle on the chord as diameter. With fewer points, the sweep is a full
// turn and no angle item is set.
void MeasureArc(MeasureBlock& b, const PointList& pts, MeasurePoint p0, MeasurePoint p1, MeasurePoint p2, double s) {
  MeasurePoint c;
  double radius;
  double sweep;
  MeasurePoint e0 = p0, e1 = p1;
  if (pts.size() >= 3) {
    if (e0.X < e1.X || (e0.X == e1.X && e0.Y > e1.Y)) std::swap(e0, e1);
    const int side = ThirdPointSide(p2, e0, e1);
    if (side != 0) {
      radius = CircleThrough3(e0, e1, p2, &c);
      sweep = side < 0 ? SweepAngle(e0, e1, c, nullptr, nullptr) : SweepAngle(e1, e0, c, nullptr, nullptr);
    } else {
      radius = DiameterCircle(e0, e1, &c);
      sweep = SweepAngle(e0, e1, c, nullptr, nullptr);
    }
    Set(b, MEASURE_ANGLE, sweep * kRadToDeg);
  } else {
    radius = DiameterCircle(p0, p1, &c);
    sweep = 2 * kPi;
  }
  // Area is a sector, r²·sweep/2, and arc length is sweep·r. Example: r 5 and sweep π give area
  // 12.5π ≈ 39.27 and arc length 5π ≈ 15.71. ArcHeight works in pixels, so only its result is
  // divided by s.
  const double r = radius / s;
  SetCentre(b, c, s);
  Set(b, MEASURE_RADIUS, r);
  Set(b, MEASURE_AREA, r * r * sweep / 2.0);
  Set(b, MEASURE_ARC_LENGTH, sweep * r);
  Set(b, MEASURE_ARC_HEIGHT, ArcHeight(c, e0, radius, e1, sweep) / s);
}

void MeasureEllipse(MeasureBlock& b, const PointList& pts, MeasurePoint p0, MeasurePoint p1, MeasurePoint p2,
                    double s) {
  MeasurePoint c;
  double sa, sb;
  // With fewer than three points or a collinear third point, sb is 0, so the short axis and the
  // area come out 0.
  if (pts.size() >= 3 && ThirdPointSide(p2, p0, p1) != 0) {
    EllipseFrom3(p0, p1, p2, &c, &sa, &sb, nullptr);
  } else {
    sa = DiameterCircle(p0, p1, &c);
    sb = 0;
  }
  // max and min make the long axis the larger value whatever order EllipseFrom3 returns them in.
  const double a = std::max(sa, sb) / s;
  const double bb = std::min(sa, sb) / s;
  SetCentre(b, c, s);
  Set(b, MEASURE_LONG_AXIS, a);
  Set(b, MEASURE_SHORT_AXIS, bb);
  Set(b, MEASURE_AREA, kPi * a * bb);
  Set(b, MEASURE_CIRCUMFERENCE, EllipseCircumference(a, bb));
}

// Runs on every measurement. The text item has label id 0, so it keeps the mark text copied in by
// MeasurePenData.
void LoadLabels(MeasureBlock& b) {
  const bool english = MeasureLanguageIsEnglish();
  for (int i = 0; i < kMeasureItemCount; ++i) {
    if (kItemLabels[i] != 0) CopyText16(b.Items[i].Label, MeasureString(kItemLabels[i], english));
  }
  CopyText16(b.Coord.Text, MeasureString(IDS_CENTER_POINT, english));
}

}  // namespace

// b is not cleared here, so anything the switch does not set keeps what the caller left in b. The
// type name is filled only when the pen's type is in the catalogue. The return value is always 0.
int MeasurePenData(const MeasureContext& ctx, const PointList& pts, const PenData& data, MeasureBlock& b,
                   int polygonArea, std::u16string_view /*unitName*/, double s, const CanvasAttribute& canvas) {
  const int32_t type = data.Type;
  for (int i = 0; i < ctx.mPenTypeCount; ++i) {
    if (ctx.mPenTypes[i].Type == type) {
      std::memcpy(b.TypeName.Name, ctx.mPenTypes[i].Name, sizeof b.TypeName.Name);
      b.TypeName.TypeId = type;
      b.TypeName.Valid = 1;
      break;
    }
  }
  // With no points, no item is computed and only the labels are loaded. Missing points repeat the
  // last one, so a single point gives lengths of 0.
  if (!pts.empty()) {
    const MeasurePoint p0 = pts[0];
    const MeasurePoint p1 = pts.size() > 1 ? pts[1] : p0;
    const MeasurePoint p2 = pts.size() > 2 ? pts[2] : p1;
    switch (type) {
      case PEN_TYPE_LINE:
      case PEN_TYPE_POLYLINE:
        Set(b, MEASURE_LENGTH, PathLength(pts, false) / s);
        break;
      case PEN_TYPE_POLYGON:
        Set(b, MEASURE_LENGTH, PathLength(pts, true) / s);
        if (polygonArea) Set(b, MEASURE_AREA, PolygonArea(pts) / (s * s));
        break;
      // The distance runs between the midpoint of p0–p1 and the midpoint of the parallel segment
      // that ParallelThrough builds through p2. It is 0 with fewer than three points.
      case PEN_TYPE_PARALLEL_LINE: {
        Set(b, MEASURE_LENGTH, PointDistance(p0, p1) / s);
        double d = 0;
        if (pts.size() >= 3) {
          MeasurePoint q2, r2;
          ParallelThrough(p2, p0, p1, &q2, &r2);
          d = PointDistance({(p0.X + p1.X) / 2, (p0.Y + p1.Y) / 2}, {(q2.X + r2.X) / 2, (q2.Y + r2.Y) / 2}) / s;
        }
        Set(b, MEASURE_DISTANCE, d);
        break;
      }
      case PEN_TYPE_PERPENDICULAR:
        Set(b, MEASURE_LENGTH, PointDistance(p0, p1) / s);
        Set(b, MEASURE_DISTANCE, pts.size() >= 3 ? PointLineDistance(p2, p0, p1, nullptr) / s : 0.0);
        break;
      // Coordinates are taken from the canvas's top-left corner, then scaled. Example: p0
      // (150,80), Left 50, Top 30 and s 2 give (50,25).
      case PEN_TYPE_CROSSHAIR:
      case PEN_TYPE_MARK_ARROW:
        Set(b, MEASURE_X, (p0.X - canvas.Left) / s);
        Set(b, MEASURE_Y, (p0.Y - canvas.Top) / s);
        break;
      // p0 and p1 are opposite corners, and the other two corners are built from them. No centre
      // line is shown for a rectangle. Example: p0 (10,20) and p1 (40,60) with s 1 give width 30,
      // height 40 and top-left (10,20).
      case PEN_TYPE_RECTANGLE: {
        const MeasurePoint corners[4] = {p0, {p1.X, p0.Y}, p1, {p0.X, p1.Y}};
        Set(b, MEASURE_WIDTH, std::fabs(p1.X - p0.X) / s);
        Set(b, MEASURE_HEIGHT, std::fabs(p1.Y - p0.Y) / s);
        Set(b, MEASURE_AREA, PolygonArea(corners, 4) / (s * s));
        Set(b, MEASURE_TOP_LEFT_X, std::min(p0.X, p1.X) / s);
        Set(b, MEASURE_TOP_LEFT_Y, std::min(p0.Y, p1.Y) / s);
        b.Coord.Valid = 0;
        break;
      }
      case PEN_TYPE_TWO_DOT_CIRCLE: {
        MeasurePoint c;
        const double r = DiameterCircle(p0, p1, &c);
        SetCircle(b, c, r, s);
        break;
      }
      case PEN_TYPE_THREE_DOT_CIRCLE: {
        MeasurePoint c;
        const double r = pts.size() >= 3 ? CircleThrough3(p0, p1, p2, &c) : DiameterCircle(p0, p1, &c);
        SetCircle(b, c, r, s);
        break;
      }
      case PEN_TYPE_THREE_DOT_ARC:
        MeasureArc(b, pts, p0, p1, p2, s);
        break;
      case PEN_TYPE_ELLIPSE:
        MeasureEllipse(b, pts, p0, p1, p2, s);
        break;
      case PEN_TYPE_INCLUDED_ANGLE: {
        double angle = 0;
        if (pts.size() >= 3) angle = AngleMarker(p0, p1, p2, nullptr, nullptr, nullptr, nullptr) * kRadToDeg;
        Set(b, MEASURE_ANGLE, angle);
        break;
      }
      // The label holds the text itself, and the value is its length capped at 31, plus 1.
      // Example: a 5-character text gives 6.
      case PEN_TYPE_MARK_TEXT: {
        const std::u16string_view text = View16(data.MarkText);
        CopyText16(b.Items[MEASURE_TEXT].Label, text);
        Set(b, MEASURE_TEXT, static_cast<double>(std::min<size_t>(text.size(), 31) + 1));
        break;
      }
      case PEN_TYPE_OBJECT_DISTANCE: {
        MeasurePoint e0, e1;
        double d;
        // Set only when ObjectDistanceEnds succeeds. Otherwise the distance item stays as b
        // already held it.
        if (ObjectDistanceEnds(ctx, pts, data.Refs, &e0, &e1, &d)) Set(b, MEASURE_DISTANCE, d / s);
        break;
      }
      default:
        break;
    }
  }
  LoadLabels(b);
  return 0;
}

int BuildMeasureOut(MeasureContext& ctx, const PointList& pts, const PenData& data) {
  tMeasureOut& out = ctx.mMeasureOut;
  MeasureResultLine* lines = ctx.mOutLines.data();
  // Each call clears all line flags, the coordinate line and the type name, so nothing carries
  // over from the previous pen.
  for (MeasureResultLine& l : ctx.mOutLines) l.Valid = 0;
  std::memset(&out.Coord, 0, sizeof out.Coord);
  std::memset(&out.TypeName, 0, sizeof out.TypeName);
  out.Lines = lines;
  out.Attr = data.Attr;
  // Points aliases the caller's storage and is null for an empty list.
  out.Points = pts.empty() ? nullptr : const_cast<MeasurePoint*>(pts.data());
  out.PointCount = static_cast<int32_t>(pts.size());
  out.Pen = data.Pen;
  out.WordsPt = data.WordsPt;
  // Present is 0 only when Deleted is exactly 1.
  out.Present = data.Deleted == 1 ? 0 : 1;
  const MeasureBlock& b = data.Measure;
  // A block without a valid type name yields no lines, a zeroed type name and a return of 0.
  if (b.TypeName.Valid == 0) {
    out.LineCount = 0;
    return 0;
  }
  out.TypeName = b.TypeName;
  const std::u16string_view unit = View16(data.UnitName);
  // The text is the label, a colon, the two values in parentheses separated by a comma, and then
  // the unit name.
  if (b.Coord.Valid != 0) {
    out.Coord = b.Coord;
    std::u16string t(View16(b.Coord.Text));
    t += u":(";
    t += Fixed3(b.Coord.X);
    t += u',';
    t += Fixed3(b.Coord.Y);
    t += u')';
    t += unit;
    CopyText16(out.Coord.Text, t);
    out.Coord.Valid = 1;
  }
  int n = 0;
  // Lines are packed from index 0 in kLineOrder order, skipping invalid items. The 17 item ids fit
  // in the 18-line buffer. The text item is written as its label alone with value 0, and the angle
  // line carries no unit.
  for (int id : kLineOrder) {
    if (!ItemValid(b, id)) continue;
    const MeasureItem& item = b.Items[id];
    MeasureResultLine& line = lines[n++];
    std::u16string t(View16(item.Label));
    if (id != MEASURE_TEXT) {
      t += u':';
      t += Fixed3(item.Value);
      if (id != MEASURE_ANGLE) t += unit;
    }
    CopyText16(line.Text, t);
    line.Value = id == MEASURE_TEXT ? 0.0 : item.Value;
    line.Valid = 1;
    line.Reserved = 0;
  }
  out.LineCount = n;
  return n;
}

}  // namespace qz::measure
