/*
 * Moves a picked measurement pen with the pointer. StartDrag picks the grab point nearest the
 * pointer for a point drag, or the whole pen for a zone drag when no grab point is close enough,
 * and records where the drag started. DragStep applies the move to copies of the pen's points and
 * data, then rebuilds its key points, bounds and measurement and moves its label. It also updates
 * every Object distance pen that refers to it, fires the update and end callbacks, and ends the
 * drag.
 */
#include "measure/drag.h"

#include <algorithm>
#include <cstring>

#include "measure/debug_trace.h"
#include "measure/geometry.h"
#include "measure/interaction.h"
#include "measure/key_points.h"
#include "measure/measurement.h"
#include "measure/pen_bounds.h"
#include "measure/text16.h"

namespace qz::measure {
namespace {

MeasurePoint Mid(MeasurePoint a, MeasurePoint b) { return {(a.X + b.X) / 2.0, (a.Y + b.Y) / 2.0}; }
MeasurePoint Centre(const PenBounds& b) { return {(b.Left + b.Right) / 2.0, (b.Top + b.Bottom) / 2.0}; }

// A label never goes left of or above 0: a label at X 5 moved by -8 stops at 0.
void MoveLabel(PenData& d, double dx, double dy) {
  d.WordsPt.X = std::max(0.0, d.WordsPt.X + dx);
  d.WordsPt.Y = std::max(0.0, d.WordsPt.Y + dy);
}

// True when the first reference is the index, or when there are exactly two references and the
// second one is.
bool RefersTo(const PenData& d, int32_t index) {
  const auto& r = d.Refs;
  return (!r.empty() && r[0] == index) || (r.size() == 2 && r[1] == index);
}

}  // namespace

// Grab points depend on the pen type. Parallel lines offer the midpoints of both lines, rectangles
// their four corners (p[0], then p[1].X with p[0].Y, then p[1], then p[0].X with p[1].Y), and
// ellipses the vertices from EllipseFrom3. Marks offer none, and types without a case offer each
// point under its own index.
std::vector<GrabPoint> GrabPoints(const MeasureContext& ctx, const MeasurePen& pen) {
  std::vector<GrabPoint> g;
  const PointList& p = pen.Points;
  switch (pen.Data.Type) {
    case PEN_TYPE_PARALLEL_LINE:
      if (p.size() >= 3) {
        MeasurePoint q2, r2;
        ParallelThrough(p[2], p[0], p[1], &q2, &r2);
        g = {{0, Mid(p[0], p[1])}, {1, Mid(q2, r2)}};
      }
      break;
    case PEN_TYPE_PERPENDICULAR:
      if (p.size() >= 3) {
        MeasurePoint foot, end;
        PerpendicularTo(p[1], &foot, &end, 0, p[2], p[2], p[0]);
        g = {{0, foot}, {1, end}};
      }
      break;
    case PEN_TYPE_RECTANGLE:
      if (p.size() >= 2) g = {{0, p[0]}, {1, {p[1].X, p[0].Y}}, {2, p[1]}, {3, {p[0].X, p[1].Y}}};
      break;
    case PEN_TYPE_ELLIPSE:
      if (p.size() >= 3) {
        MeasurePoint c, v[4];
        EllipseFrom3(p[0], p[1], p[2], &c, nullptr, nullptr, v);
        g = {{0, v[0]}, {1, v[1]}, {2, v[2]}, {2, v[3]}};
      }
      break;
    case PEN_TYPE_MARK_ARROW:
    case PEN_TYPE_MARK_TEXT:
      break;
    case PEN_TYPE_OBJECT_DISTANCE:
      if (pen.Data.Refs.size() == 1 && !p.empty()) {
        const MeasurePen* ref = PenAt(ctx, pen.Data.Refs[0]);
        MeasurePoint at = p[0];
        if (ref != nullptr && ref->Data.Type == PEN_TYPE_LINE && ref->Points.size() >= 2) {
          PerpendicularFoot(p[0], ref->Points[0], ref->Points[1], &at, nullptr);
        }
        g = {{0, at}};
      }
      break;
    default:
      for (size_t i = 0; i < p.size(); ++i) g.push_back({static_cast<int32_t>(i), p[i]});
      break;
  }
  return g;
}

void StartDrag(MeasureContext& ctx) {
  const MeasurePen* pen = PenAt(ctx, ctx.mPick.Index);
  if (pen == nullptr) return;
  int32_t best = -1;
  // Only grab points closer than kGrabDistance count; on a tie the first one found wins.
  double bestDistance = kGrabDistance;
  for (const GrabPoint& g : GrabPoints(ctx, *pen)) {
    const double d = PointDistance(g.point, ctx.mCurPt);
    if (d < bestDistance) {
      bestDistance = d;
      best = g.index;
    }
  }
  if (best >= 0) {
    ctx.mDragDot = best;
    ctx.mDragging = 1;
    ctx.mDragKind = DRAG_POINT;
    ctx.mDragPt = ctx.mCurPt;
  } else if (pen->Data.Type != PEN_TYPE_CROSSHAIR && pen->Data.Type != PEN_TYPE_OBJECT_DISTANCE) {
    ctx.mDragDot = -1;
    ctx.mDragging = 1;
    ctx.mDragKind = DRAG_ZONE;
    ctx.mDragPt = ctx.mCurPt;
  }
}

void ApplyPointDrag(const MeasurePen& pen, int32_t dot, MeasurePoint to, PointList& p) {
  switch (pen.Data.Type) {
    case PEN_TYPE_PARALLEL_LINE:
      if (p.size() < 3) return;
      if (dot == 0) {
        MeasurePoint q2, r2;
        ParallelThrough(p[2], p[0], p[1], &q2, &r2);
        p[0] = q2;
        p[1] = r2;
      }
      // For dot 0, p[0] and p[1] are first replaced by the line ParallelThrough gives for p[2]; in
      // both cases p[2] then takes the new position.
      if (dot == 0 || dot == 1) p[2] = to;
      return;
    case PEN_TYPE_PERPENDICULAR:
      if (p.size() < 3) return;
      if (dot == 1) {
        p[2] = to;
      } else if (dot == 0) {
        MeasurePoint foot, end;
        PerpendicularTo(p[1], &foot, &end, 1, to, p[2], p[0]);
        p[2] = end;
      }
      return;
    case PEN_TYPE_RECTANGLE:
      if (p.size() < 2) return;
      // Corners 1 and 3 mix coordinates: dragging corner 1 to (50, 10) sets p[0].Y to 10 and
      // p[1].X to 50.
      switch (dot) {
        case 0:
          p[0] = to;
          break;
        case 1:
          p[0].Y = to.Y;
          p[1].X = to.X;
          break;
        case 2:
          p[1] = to;
          break;
        case 3:
          p[0].X = to.X;
          p[1].Y = to.Y;
          break;
        default:
          break;
      }
      return;
    default:
      // An index outside the points is ignored.
      if (dot >= 0 && static_cast<size_t>(dot) < p.size()) p[static_cast<size_t>(dot)] = to;
      return;
  }
}

int DragStep(MeasureContext& ctx) {
  if (ctx.mDragging != 1) return 0;
  const int32_t index = ctx.mPick.Index;
  MeasurePen* pen = PenAt(ctx, index);
  // A pen deleted while it was dragged ends the drag.
  if (pen == nullptr || pen->Data.Deleted != 0) {
    ctx.mDragging = 0;
    return 0;
  }
  // The pen is changed through copies that are written back at the end, so its old key points
  // remain available for comparison.
  PointList points = pen->Points;
  PenData data = pen->Data;
  const PointList oldKeys = pen->KeyPoints;
  // The offset is measured from the drag start: a pointer going from (100, 40) to (112, 35) gives
  // (12, -5).
  const double dx = ctx.mCurPt.X - ctx.mDragPt.X;
  const double dy = ctx.mCurPt.Y - ctx.mDragPt.Y;
  if (ctx.mDragKind == DRAG_ZONE) {
    // An Object distance pen's further points are its references' indexes.
    const size_t moved = data.Type == PEN_TYPE_OBJECT_DISTANCE ? std::min<size_t>(1, points.size()) : points.size();
    for (size_t i = 0; i < moved; ++i) {
      points[i].X += dx;
      points[i].Y += dy;
    }
  } else if (ctx.mDragKind == DRAG_POINT) {
    ApplyPointDrag(*pen, ctx.mDragDot, ctx.mDragPt, points);
  }
  const CanvasAttribute& c = ctx.mCanvas;
  ctx.mCurPenDot = BuildKeyPoints(c.Left, c.Top, c.Right, c.Bottom, points, data);
  // A DRAG_WORD drag keeps the bounds and measurement as they are and only moves the label.
  if (ctx.mDragKind != DRAG_WORD) {
    data.Bounds = CalcPenBounds(ctx, points, data);
    MeasurePenData(ctx, points, data, data.Measure, 1, View16(ctx.mUnitName), ctx.mScale, c);
  }
  // When a crosshair is dragged by a point, its label shifts as far as its first key point moved,
  // so it stays beside it.
  if (data.Type == PEN_TYPE_CROSSHAIR && ctx.mDragKind == DRAG_POINT && !oldKeys.empty() &&
      !ctx.mCurPenDot.empty()) {
    MoveLabel(data, ctx.mCurPenDot[0].X - oldKeys[0].X, ctx.mCurPenDot[0].Y - oldKeys[0].Y);
  } else {
    MoveLabel(data, dx, dy);
  }
  data.Canvas = ctx.mCanvas;
  std::memcpy(data.UnitName, ctx.mUnitName, sizeof data.UnitName);
  data.Scale = ctx.mScale;
  pen->Points = std::move(points);
  pen->Data = std::move(data);
  pen->KeyPoints = ctx.mCurPenDot;

  if (ctx.mDragKind != DRAG_WORD) {
    // Distances to the dragged pen follow it; hidden ones too, so the values
    // the host lists and saves stay true (only the drawing skips them).
    const size_t n = ctx.mPens.size();
    // The size is checked again on each pass, in case a callback has shortened the list.
    for (size_t i = 0; i < n && i < ctx.mPens.size(); ++i) {
      MeasurePen* od = ctx.mPens[i];
      if (static_cast<int32_t>(i) == index || od->Data.Type != PEN_TYPE_OBJECT_DISTANCE) continue;
      if (od->Data.Complete != 1 || od->Data.Deleted != 0 || !RefersTo(od->Data, index)) continue;
      const MeasurePoint before = Centre(od->Data.Bounds);
      od->Data.Bounds = CalcPenBounds(ctx, od->Points, od->Data);
      MeasurePenData(ctx, od->Points, od->Data, od->Data.Measure, 1, View16(ctx.mUnitName), ctx.mScale, c);
      std::memcpy(od->Data.UnitName, ctx.mUnitName, sizeof od->Data.UnitName);
      od->Data.Scale = ctx.mScale;
      const MeasurePoint after = Centre(od->Data.Bounds);
      // The label moves as far as the bounds' centre moved, so it keeps its place relative to the
      // pen.
      MoveLabel(od->Data, after.X - before.X, after.Y - before.Y);
      od->Data.Drawn = 0;
      ctx.mCurPenSta = PEN_STATE_UPDATE;
      if (HasPenCallback(ctx) && BuildMeasureOut(ctx, od->Points, od->Data) > 0) {
        DebugTraceW("updata callback:%d,mCurPenSta:%d\n", od->Data.Type, ctx.mCurPenSta);
        FirePenCallback(ctx, PEN_STATE_UPDATE);
      }
    }
  }
  ctx.mCurPenSta = PEN_STATE_END;
  // The pen is looked up again because the update callbacks may have changed the pens.
  pen = PenAt(ctx, index);
  if (pen != nullptr && HasPenCallback(ctx) && BuildMeasureOut(ctx, pen->Points, pen->Data) > 0) {
    FirePenCallback(ctx, PEN_STATE_END);
  }
  // Each step ends the drag; a new StartDrag is needed before the next one.
  ctx.mDragging = 0;
  return 0;
}

}  // namespace qz::measure
