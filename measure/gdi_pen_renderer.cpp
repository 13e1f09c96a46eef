// Putting one pen on the host's layer and taking it off again: the static
// figure from its key points, the live figure from its points and the cursor,
// and its label. Erasing runs the very same figure code in the colour key, with
// plain marks wherever a drawing may have had marks, so every pixel a drawing
// set is set back to the key.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "measure/draw_primitives.h"
#include "measure/drag.h"
#include "measure/geometry.h"
#include "measure/measurement.h"
#include "measure/pen_bounds.h"
#include "measure/pen_renderer.h"
#include "measure/text16.h"

namespace qz::measure {
namespace {

// Style codes passed to DrawSegment; the dashed one is used only by the object-distance figure.
constexpr int kSolid = 0;
constexpr int kDashed = 1;

// The look of one drawing or erasing.
struct Painter {
  // Context passed on to ObjectDistanceEnds, DrawMarkText and SetDc, and read for the arrow sizes.
  MeasureContext& ctx;
  gdi::Dc& dc;
  // Carries the colour key and the erasing flag into every draw primitive; Erasing and the mark
  // choices below depend on that flag.
  Ink ink;
  // Pen width in pixels; both DrawPen and ErasePen turn a stored width of 0 into 1 before building
  // the painter.
  int width;
  // Stroke colour: DrawingColour's result when drawing, the colour key masked to its low 24 bits
  // when erasing.
  COLORREF colour;
  // Highlight state: HoverMarks shows centre marks only for 1, while the live rectangle inverts
  // its marks for any nonzero value.
  int highlight;
  CanvasAttribute canvas;  // the canvas a crosshair spans

  bool Erasing() const { return ink.erasing; }
  // Handle marks: inverted when drawn, plain in the key when erased.
  int Marks() const { return Erasing() ? MARK_PLAIN : MARK_INVERTED; }
  // Centre marks shown only in the hover style; erasing covers them always.
  int HoverMarks() const { return Erasing() ? MARK_PLAIN : (highlight == 1 ? MARK_INVERTED : MARK_NONE); }
  // Draws a to b solid and without marks by default; callers pass Marks() where the handles belong
  // to that segment.
  void Seg(MeasurePoint a, MeasurePoint b, int marks = MARK_NONE, int style = kSolid) const {
    DrawSegment(dc, ink, style, width, a, b, colour, marks);
  }
  // Marks only, no line between a and b; passing the same point twice marks a single point, as for
  // a crosshair centre or mark text.
  void MarksAt(MeasurePoint a, MeasurePoint b) const { DrawPointMarks(dc, ink, width, Marks(), colour, a, b); }
};

MeasurePoint Mid(MeasurePoint a, MeasurePoint b) { return {(a.X + b.X) / 2.0, (a.Y + b.Y) / 2.0}; }

// Asks ObjectDistanceEnds for the dashed distance line from the free point to the referenced
// objects and draws nothing when it fails. The second dashed part, from e0 to end, appears only
// when it reports an extension. The free point gets its handle marks only when there is exactly
// one reference.
void ObjectDistanceFigure(const Painter& p, MeasurePoint free, const std::vector<int32_t>& refs) {
  MeasurePoint e0, e1, end;
  double d;
  bool extension = false;
  if (!ObjectDistanceEnds(p.ctx, PointList{free}, refs, &e0, &e1, &d, &extension, &end)) return;
  p.Seg(e0, e1, MARK_NONE, kDashed);
  if (extension) p.Seg(e0, end, MARK_NONE, kDashed);
  if (refs.size() == 1) p.MarksAt(free, free);
}

// Arc from end a to end b of the arc through a, b and c (ends ordered so that
// the first has the larger x); the half circle over them when collinear.
void ArcThrough(const Painter& p, MeasurePoint a, MeasurePoint b, MeasurePoint c, int centreMarks) {
  // Puts the end with the larger x first, or with equal x the one with the smaller y, so the two
  // ends give the same arc in either order; ArcBounds orders its ends the same way.
  if (a.X < b.X || (a.X == b.X && a.Y > b.Y)) std::swap(a, b);
  MeasurePoint m;
  // 0 when Collinear3 finds the three points collinear; otherwise the sign tells on which side of
  // a to b the point c lies, by SideOfLine's convention.
  const int side = ThirdPointSide(c, a, b);
  if (side != 0) {
    const double r = CircleThrough3(a, b, c, &m);
    // Which end goes first flips with c's side, and that picks which of the circle's two arcs is
    // drawn.
    DrawArcShape(p.dc, p.ink, p.width, m, r, side > 0 ? b : a, side > 0 ? a : b, p.colour, centreMarks);
  } else {
    // Collinear: the circle with a and b as diameter, drawn from a to b. LiveFigure relies on this
    // by passing the midpoint of two points as c.
    const double r = DiameterCircle(a, b, &m);
    DrawArcShape(p.dc, p.ink, p.width, m, r, a, b, p.colour, centreMarks);
  }
}

// Draws a stored pen from its key points, and each case below reads their layout by index. A case
// with too few keys draws nothing, and so does a rectangle with a coordinate that fails device
// conversion. In the circle, arc and ellipse cases the sign of s[0].X, or its being zero, picks
// between two layouts. The later keys hold centres, and radii or axes in their X (and Y) fields.
void StaticFigure(const Painter& p, int32_t type, const PointList& s, std::u16string_view markText,
                  const std::vector<int32_t>& refs) {
  const size_t n = s.size();
  switch (type) {
    case PEN_TYPE_LINE:
    case PEN_TYPE_POLYLINE:
    case PEN_TYPE_POLYGON:
      // Keys come in pairs, one pair per side; all handle marks go down before any side is drawn.
      for (size_t i = 0; i + 1 < n; i += 2) p.MarksAt(s[i], s[i + 1]);
      for (size_t i = 0; i + 1 < n; i += 2) p.Seg(s[i], s[i + 1]);
      break;
    case PEN_TYPE_TWO_DOT_CIRCLE:
      // Each circle takes four keys: two marked points, the radius in s[i + 2].X and the centre in
      // s[i + 3].
      for (size_t i = 0; i + 3 < n; i += 4) {
        DrawCircleShape(p.dc, p.ink, p.width, s[i + 3], s[i + 2].X, p.colour, p.Marks());
        p.MarksAt(s[i], s[i + 1]);
      }
      break;
    case PEN_TYPE_PARALLEL_LINE:
      if (n < 6) break;
      // s[4] to s[5] is the connector drawn with handle marks; the other two pairs are the two
      // parallel lines.
      p.Seg(s[4], s[5], p.Marks());
      p.Seg(s[2], s[3]);
      p.Seg(s[0], s[1]);
      break;
    case PEN_TYPE_PERPENDICULAR:
      if (n < 4) break;
      // s[2] to s[3] is the perpendicular with handle marks, s[0] to s[1] the base.
      p.Seg(s[2], s[3], p.Marks());
      p.Seg(s[0], s[1]);
      break;
    case PEN_TYPE_CROSSHAIR:
      if (n < 5) break;
      // s[0] is the marked centre; s[1] to s[2] and s[3] to s[4] are the two lines.
      p.MarksAt(s[0], s[0]);
      p.Seg(s[1], s[2]);
      p.Seg(s[3], s[4]);
      break;
    case PEN_TYPE_RECTANGLE: {
      gdi::Rect r;
      // s[0] and s[1] are opposite corners; any coordinate ToDevice cannot convert leaves the
      // rectangle undrawn.
      if (n < 2 || !ToDevice(s[0].X, &r.left) || !ToDevice(s[0].Y, &r.top) || !ToDevice(s[1].X, &r.right) ||
          !ToDevice(s[1].Y, &r.bottom)) {
        break;
      }
      DrawRectShape(p.dc, p.ink, p.width, r, p.colour, p.Marks());
      break;
    }
    case PEN_TYPE_THREE_DOT_CIRCLE:
      // Nonzero s[0].X: six keys, centre s[5], radius s[4].X and three marked points s[1] to s[3].
      // Zero: five keys, centre s[4], radius s[3].X, and centre marks only in the hover style.
      if (n >= 6 && s[0].X != 0) {
        DrawCircleShape(p.dc, p.ink, p.width, s[5], s[4].X, p.colour, p.Marks());
        p.MarksAt(s[1], s[2]);
        p.MarksAt(s[2], s[3]);
      } else if (n >= 5 && s[0].X == 0) {
        DrawCircleShape(p.dc, p.ink, p.width, s[4], s[3].X, p.colour, p.HoverMarks());
      }
      break;
    case PEN_TYPE_THREE_DOT_ARC:
      if (n >= 6 && s[0].X != 0) {
        // The sign of s[0].X orders the ends: positive draws from s[2] to s[1], negative from s[1]
        // to s[2].
        const bool positive = s[0].X > 0;
        DrawArcShape(p.dc, p.ink, p.width, s[5], s[4].X, positive ? s[2] : s[1], positive ? s[1] : s[2], p.colour,
                     MARK_NONE);
        p.Seg(s[1], s[2]);
        p.MarksAt(s[1], s[2]);
        p.MarksAt(s[2], s[3]);
      } else if (n >= 5 && s[0].X == 0) {
        // Zero s[0].X: centre s[4], radius s[3].X, drawn from s[1] to s[2], with the chord between
        // them marked.
        DrawArcShape(p.dc, p.ink, p.width, s[4], s[3].X, s[1], s[2], p.colour, p.HoverMarks());
        p.Seg(s[1], s[2], p.Marks());
      }
      break;
    case PEN_TYPE_ELLIPSE:
      // Nonzero s[0].X: centre s[2], semi-axes s[3].X and s[3].Y, rotation s[1].X. Zero: only the
      // axis s[1] to s[2].
      if (n >= 4 && s[0].X != 0) {
        DrawRotatedEllipse(p.dc, p.ink, p.width, s[2], s[3].X, s[3].Y, s[1].X, p.colour, p.Marks());
      } else if (n >= 3 && s[0].X == 0) {
        p.Seg(s[1], s[2], p.Marks());
      }
      break;
    case PEN_TYPE_INCLUDED_ANGLE:
      // Arms s[0] to s[1] and s[1] to s[2]. The arc (centre s[4], radius s[3].X, from s[6] to
      // s[7]) is drawn only when s[5].X exceeds 0.1, the same threshold the live figure applies to
      // the angle.
      if (n < 8) break;
      p.Seg(s[0], s[1], p.Marks());
      p.Seg(s[1], s[2], p.Marks());
      if (s[5].X > 0.1) DrawArcShape(p.dc, p.ink, p.width, s[4], s[3].X, s[6], s[7], p.colour, p.HoverMarks());
      break;
    case PEN_TYPE_MARK_ARROW:
      if (n < 2) break;
      // Tail at s[1], towards the point s[0], with the arrow sizes from the context rather than
      // the pen width.
      DrawArrowLine(p.dc, p.ink, p.ctx.mArrowWidth, s[1].X, s[1].Y, s[0].X, s[0].Y, p.ctx.mArrowHeadLength,
                    p.ctx.mArrowHeadAngle, p.colour);
      break;
    case PEN_TYPE_MARK_TEXT:
      if (n < 1) break;
      DrawMarkText(p.ctx, p.dc, p.ink, s[0], p.colour, markText);
      // SetDc is called after the static mark text; the live mark-text case does not call it.
      SetDc(p.ctx, &p.dc);
      break;
    case PEN_TYPE_OBJECT_DISTANCE:
      // s[0] is the free point; the other end comes from the refs.
      if (n >= 1) ObjectDistanceFigure(p, s[0], refs);
      break;
    default:
      break;
  }
}

// The figure of a pen being placed (pts: the placed points, then the live
// point) or dragged (pts: its points as the drag changes them).
void LiveFigure(const Painter& p, int32_t type, const PointList& pts, bool dragging, int32_t dragKind,
                std::u16string_view markText, const std::vector<int32_t>& refs) {
  // No points, nothing to draw; every case below reads pts[0].
  if (pts.empty()) return;
  const size_t n = pts.size();
  const MeasurePoint& p0 = pts[0];
  const MeasurePoint& l = pts.back();  // the live point while placing
  // With a single point, p1 and l both fall back to p0.
  const MeasurePoint& p1 = n > 1 ? pts[1] : p0;
  // Three-point types: the two placed points and the third (live or placed).
  const bool two = n >= 3;
  switch (type) {
    case PEN_TYPE_LINE:
    case PEN_TYPE_POLYLINE:
    case PEN_TYPE_POLYGON:
    case PEN_TYPE_UNIT_CONVERSION: {
      // Unit-conversion lines are drawn without handle marks.
      const int marks = type == PEN_TYPE_UNIT_CONVERSION ? MARK_NONE : p.Marks();
      // While placing, LiveDrawing records only the last two points for line types, so erasing
      // clears just the side that follows the cursor.
      for (size_t i = 0; i + 1 < n; ++i) p.Seg(pts[i], pts[i + 1], marks);
      // The closing side is drawn only while dragging; a polygon being placed stays open.
      if (dragging && type == PEN_TYPE_POLYGON && n > 2) p.Seg(pts[n - 1], pts[0], marks);
      break;
    }
    case PEN_TYPE_TWO_DOT_CIRCLE:
      for (size_t i = 0; i + 1 < n; ++i) {
        // A zone drag, which moves all points together, draws the circle without marks and the end
        // marks without the diameter. Otherwise the circle and the diameter both carry marks.
        if (dragging && dragKind == DRAG_ZONE) {
          DrawCircleOnDiameter(p.dc, p.ink, p.width, pts[i], pts[i + 1], p.colour, MARK_NONE);
          p.MarksAt(pts[i], pts[i + 1]);
        } else {
          DrawCircleOnDiameter(p.dc, p.ink, p.width, pts[i], pts[i + 1], p.colour, p.Marks());
          p.Seg(pts[i], pts[i + 1], p.Marks());
        }
      }
      break;
    case PEN_TYPE_RECTANGLE: {
      gdi::Rect r;
      // Corners p0 and the last point: the cursor while placing, the final stored point while
      // dragging.
      if (!ToDevice(p0.X, &r.left) || !ToDevice(p0.Y, &r.top) || !ToDevice(l.X, &r.right) ||
          !ToDevice(l.Y, &r.bottom)) {
        break;
      }
      // Any nonzero highlight inverts the marks here, unlike HoverMarks, which needs exactly 1.
      const int marks = p.Erasing() ? MARK_PLAIN : (p.highlight != 0 ? MARK_INVERTED : MARK_NONE);
      DrawRectShape(p.dc, p.ink, p.width, r, p.colour, marks);
      break;
    }
    case PEN_TYPE_CROSSHAIR: {
      // The lines span the whole canvas through p0. ErasePen builds its painter from the recorded
      // canvas, so the erased lines cover the same span.
      const CanvasAttribute& c = p.canvas;
      p.MarksAt(p0, p0);
      p.Seg({double(c.Left), p0.Y}, {double(c.Right), p0.Y});
      p.Seg({p0.X, double(c.Top)}, {p0.X, double(c.Bottom)});
      break;
    }
    case PEN_TYPE_PARALLEL_LINE:
    case PEN_TYPE_PERPENDICULAR:
      if (!two) {
        // Only p0 and the live point exist, so just the base so far is drawn.
        p.Seg(p0, l);
        break;
      }
      p.Seg(p0, p1);
      if (type == PEN_TYPE_PARALLEL_LINE) {
        MeasurePoint q2, r2;
        // q2 to r2 is p0 to p1 moved across to pass through pts[2]; the marked connector joins the
        // midpoints of the two lines.
        ParallelThrough(pts[2], p0, p1, &q2, &r2);
        p.Seg(q2, r2);
        p.Seg(Mid(p0, p1), Mid(q2, r2), p.Marks());
      } else {
        MeasurePoint foot, end;
        // With follow 0, the end lies on the parallel through pts[2], at pts[2]'s x clamped to
        // that parallel's x range. The foot lies straight back from it on the base p0 to p1.
        PerpendicularTo(p1, &foot, &end, 0, pts[2], pts[2], p0);
        p.Seg(foot, end, p.Marks());
      }
      break;
    case PEN_TYPE_THREE_DOT_CIRCLE:
      if (!two) {
        // Two points: the circle with p0 and l as diameter, together with that diameter.
        DrawCircleOnDiameter(p.dc, p.ink, p.width, p0, l, p.colour, p.Marks());
        p.Seg(p0, l, p.Marks());
      } else if (!Collinear3(p0, p1, pts[2])) {
        MeasurePoint m;
        const double r = CircleThrough3(p0, p1, pts[2], &m);
        DrawCircleShape(p.dc, p.ink, p.width, m, r, p.colour, p.Marks());
        p.Seg(p0, p1, p.Marks());
        p.Seg(p1, pts[2], p.Marks());
        p.Seg(pts[2], p0, p.Marks());
      } else {
        DrawCircleOnDiameter(p.dc, p.ink, p.width, p0, p1, p.colour, p.Marks());
      }
      break;
    case PEN_TYPE_THREE_DOT_ARC:
      if (!two) {
        // The midpoint makes the three points collinear, so ArcThrough draws the half circle on p0
        // and l.
        ArcThrough(p, p0, l, Mid(p0, l), p.Marks());
        p.Seg(p0, l, p.Marks());
      } else {
        ArcThrough(p, p0, p1, pts[2], p.Marks());
        // The chord and the third point's mark are left out when the arc has become a half circle.
        if (!Collinear3(p0, p1, pts[2])) {
          p.Seg(p0, p1, p.Marks());
          p.MarksAt(pts[2], pts[2]);
        }
      }
      break;
    case PEN_TYPE_ELLIPSE:
      if (!two) {
        p.Seg(p0, l, p.Marks());
        break;
      }
      if (Collinear3(p0, p1, pts[2])) {
        p.Seg(p0, p1, p.Marks());
      } else {
        // A zone drag hides the p0 to p1 axis.
        if (!(dragging && dragKind == DRAG_ZONE)) p.Seg(p0, p1, p.Marks());
        MeasurePoint c;
        double a = 0, b = 0;
        // Centre at the midpoint of p0 and p1, one semi-axis half their distance, the other
        // pts[2]'s distance from their line. E.g. p0 (0,0), p1 (10,0) and pts[2] (3,4) give centre
        // (5,0), axes 5 and 4, and angle 0.
        const double angle = EllipseFrom3(p0, p1, pts[2], &c, &a, &b, nullptr);
        DrawRotatedEllipse(p.dc, p.ink, p.width, c, a, b, angle, p.colour, p.Marks());
      }
      break;
    case PEN_TYPE_INCLUDED_ANGLE:
      if (!two) {
        p.Seg(p0, l, p.Marks());
        break;
      }
      p.Seg(p0, p1, p.Marks());
      p.Seg(p1, pts[2], p.Marks());
      {
        MeasurePoint vertex, start, end;
        double radius = 0;
        // Vertex p1, radius a quarter of the shorter arm but at least 1; e.g. arms of 20 and 8
        // give radius 2. No arc is drawn for angles up to 0.1 radian.
        const double angle = AngleMarker(p0, p1, pts[2], &vertex, &radius, &start, &end);
        if (angle > 0.1) DrawArcShape(p.dc, p.ink, p.width, vertex, radius, start, end, p.colour, p.Marks());
      }
      break;
    case PEN_TYPE_MARK_ARROW: {
      // The arrow has the fixed length mArrowLength from p0, however far the target point is. It
      // points towards the cursor while placing and towards p1 while dragging.
      const MeasurePoint towards = dragging ? p1 : l;
      const MeasurePoint tail = PointAlong(p0, towards, p.ctx.mArrowLength);
      DrawArrowLine(p.dc, p.ink, p.ctx.mArrowWidth, tail.X, tail.Y, p0.X, p0.Y, p.ctx.mArrowHeadLength,
                    p.ctx.mArrowHeadAngle, p.colour);
      break;
    }
    case PEN_TYPE_MARK_TEXT:
      p.MarksAt(p0, p0);
      DrawMarkText(p.ctx, p.dc, p.ink, p0, p.colour, markText);
      break;
    case PEN_TYPE_OBJECT_DISTANCE:
      // p0 is the free point; while placing it is the cursor alone.
      ObjectDistanceFigure(p, p0, refs);
      break;
    default:
      break;
  }
}

// Clamps each coordinate at 0, so label anchors shifted by a drag never go negative.
MeasurePoint Raised(MeasurePoint p) { return {std::max(0.0, p.X), std::max(0.0, p.Y)}; }

// One renderer serves the program. DrawPen records in ctx.mDrawnRec and ctx.mDrawnPts what it
// drew. The next ErasePen redraws that in the colour key and clears mDrawnPts, so an erase undoes
// the draw before it.
class GdiRenderer : public PenRenderer {
 public:
  void DrawPen(MeasureContext& ctx, gdi::Dc* dc, const CanvasAttribute& canvas, std::u16string_view unit,
               double scale, PointList* points, PenData* data, PointList* keys, int highlight, int live,
               int labelDrag) override {
    // Nothing is drawn without a device context, for an invisible pen, for a pen with Drawn set to
    // 1, or with no points.
    if (dc == nullptr || data->Attr.Visible == 0 || data->Drawn == 1 || points->empty()) return;
    const int width = data->Attr.Width == 0 ? 1 : data->Attr.Width;
    const COLORREF colour = DrawingColour(data->Attr.Color, highlight, ctx.mColorKey);
    const Painter p{ctx, *dc, Ink{ctx.mColorKey, false}, width, colour, highlight, canvas};
    const int32_t type = data->Type;
    MeasurePoint anchor = data->WordsPt;
    // live 0 draws the stored figure from its key points; any other value draws the live figure
    // through LiveDrawing.
    if (live == 0) {
      if (keys == nullptr || keys->empty()) return;
      StaticFigure(p, type, *keys, View16(data->MarkText), data->Refs);
      if (labelDrag == 1) {
        // Label being dragged: shifted by the cursor's travel since the drag began. E.g. WordsPt
        // (100,50) with a drag from (200,200) to (190,230) gives (90,80).
        anchor = Raised({data->WordsPt.X + ctx.mCurPt.X - ctx.mDragPt.X, data->WordsPt.Y + ctx.mCurPt.Y - ctx.mDragPt.Y});
      }
    } else {
      anchor = LiveDrawing(ctx, p, canvas, unit, scale, *points, *data);
    }
    // Mark-text pens show their own text instead of the measure label.
    if (data->Attr.ShowText == 1 && type != PEN_TYPE_MARK_TEXT) {
      DrawMeasureLabel(ctx, *dc, p.ink, anchor.X, anchor.Y, p.colour, &data->Measure, View16(data->UnitName),
                       data->Scale);
    }
    // Erasing needs the label anchor and the drag state whenever a live figure or a moved label
    // was drawn.
    if (live == 1 || labelDrag == 1) {
      PenDrawRecord& rec = ctx.mDrawnRec;
      rec.WordsPt = anchor;
      rec.Dragging = ctx.mDragging;
      rec.DragKind = ctx.mDragKind;
      rec.DragDot = ctx.mDragDot;
      rec.DragPt = ctx.mDragPt;
    }
    if (labelDrag == 1 && ctx.mDragging == 1 && ctx.mDragKind == DRAG_WORD) {
      // The next cycle erases the label where it was drawn now.
      PenDrawRecord& rec = ctx.mDrawnRec;
      rec.Type = type;
      rec.Canvas = canvas;
      rec.Attr = data->Attr;
      std::memcpy(rec.UnitName, data->UnitName, sizeof rec.UnitName);
      rec.Scale = data->Scale;
      rec.Measure = data->Measure;
      rec.Bounds = data->Bounds;
      rec.Highlight = highlight;
      // These are the pen's own points, not its keys; ErasePen drops them again during a word
      // drag, so only the label is erased.
      ctx.mDrawnPts = *points;
    }
  }

  void ErasePen(MeasureContext& ctx, gdi::Dc* dc, const PenDrawRecord& rec, const PointList* keys,
                int eraseShape) override {
    if (dc == nullptr) return;
    const int width = rec.Attr.Width == 0 ? 1 : rec.Attr.Width;
    // Erasing ink, the colour key masked to 24 bits, and the recorded width, highlight and canvas,
    // so each primitive covers what drawing set.
    const Painter p{ctx, *dc, Ink{ctx.mColorKey, true}, width, ctx.mColorKey & 0xFFFFFF, rec.Highlight, rec.Canvas};
    // The stored figure is erased only when asked, when key points exist, and for a pen that was
    // visible.
    const bool shape = eraseShape == 1 && keys != nullptr && !keys->empty() && rec.Attr.Visible != 0;
    // The label is erased when a figure was recorded with a box of nonzero width, or when the
    // stored figure is erased too; mark-text pens have no label.
    if (rec.Attr.ShowText == 1 && rec.Type != PEN_TYPE_MARK_TEXT &&
        ((!ctx.mDrawnPts.empty() && rec.Bounds.Right - rec.Bounds.Left != 0) || shape)) {
      DrawMeasureLabel(ctx, *dc, p.ink, rec.WordsPt.X, rec.WordsPt.Y, p.colour, &rec.Measure, View16(rec.UnitName),
                       rec.Scale);
      // A label drag moved only the label, so the recorded points are dropped and the figure is
      // left in place.
      if (rec.Dragging != 0 && rec.DragKind == DRAG_WORD) ctx.mDrawnPts.clear();
    }
    if (!ctx.mDrawnPts.empty()) {
      // Moved out and then cleared, since a moved-from vector is left in an unspecified state, so
      // a later erase cannot repeat this one.
      const PointList pts = std::move(ctx.mDrawnPts);
      ctx.mDrawnPts.clear();
      // The same type, points and drag state as when drawn, so LiveFigure takes the same branches
      // and lays the key on the same pixels.
      LiveFigure(p, rec.Type, pts, rec.Dragging != 0, rec.DragKind, View16(rec.MarkText), rec.Refs);
    }
    if (shape) StaticFigure(p, rec.Type, *keys, View16(rec.MarkText), rec.Refs);
  }

 private:
  // Draws the live figure, records it for erasing and measures the pen where
  // it now is; returns the label anchor.
  static MeasurePoint LiveDrawing(MeasureContext& ctx, const Painter& p, const CanvasAttribute& canvas,
                                  std::u16string_view unit, double scale, const PointList& points, PenData& data) {
    const int32_t type = data.Type;
    const bool dragging = ctx.mDragging == 1;
    // Pens placed by one point: while placing, only the cursor is drawn.
    const bool single = type == PEN_TYPE_CROSSHAIR || type == PEN_TYPE_MARK_TEXT || type == PEN_TYPE_OBJECT_DISTANCE;
    PointList pts;
    bool figure = true;
    if (!dragging) {
      // Placed points and the cursor; a single-point pen follows the cursor.
      if (!single) pts = points;
      pts.push_back(ctx.mCurPt);
    } else {
      pts = points;
      // Arrows, mark text and zone drags translate the points rather than reshape them.
      const bool moveWhole = type == PEN_TYPE_MARK_ARROW || type == PEN_TYPE_MARK_TEXT || ctx.mDragKind == DRAG_ZONE;
      if (moveWhole) {
        // Whole pixels only, as the mouse moves.
        const double dx = std::trunc(ctx.mCurPt.X - ctx.mDragPt.X), dy = std::trunc(ctx.mCurPt.Y - ctx.mDragPt.Y);
        // An object-distance pen moves only its first point, the free one.
        const size_t moved = type == PEN_TYPE_OBJECT_DISTANCE ? 1 : pts.size();
        for (size_t i = 0; i < moved && i < pts.size(); ++i) {
          pts[i].X += dx;
          pts[i].Y += dy;
        }
        // Crosshairs and object distances are moved and measured, but no figure is drawn or
        // recorded for them.
        figure = type != PEN_TYPE_CROSSHAIR && type != PEN_TYPE_OBJECT_DISTANCE;
      } else if (ctx.mDragKind == DRAG_POINT) {
        MeasurePen shape;
        shape.Data.Type = data.Type;
        // ApplyPointDrag is given a scratch MeasurePen with only the type set, along with the
        // dragged dot, the drag start and pts.
        ApplyPointDrag(shape, ctx.mDragDot, ctx.mDragPt, pts);
      } else {
        // Other drag kinds draw no figure; the pen is still measured and its anchor moved.
        figure = false;
      }
    }
    if (figure) {
      LiveFigure(p, type, pts, dragging, ctx.mDragKind, View16(data.MarkText), data.Refs);
      const bool lineType = type == PEN_TYPE_LINE || type == PEN_TYPE_POLYLINE || type == PEN_TYPE_POLYGON ||
                            type == PEN_TYPE_UNIT_CONVERSION;
      // E.g. placed points A, B, C and the cursor D record just C and D.
      if (!dragging && lineType && pts.size() > 2) {
        // While placing, only the side that follows the cursor moves: the next
        // cycle erases just that one and draws the placed sides over themselves.
        ctx.mDrawnPts.assign(pts.end() - 2, pts.end());
      } else {
        ctx.mDrawnPts = pts;
      }
    }
    // The live tail: what erasing needs, and the values where the pen is now.
    PenDrawRecord& rec = ctx.mDrawnRec;
    rec.Dragging = ctx.mDragging;
    rec.DragKind = ctx.mDragKind;
    rec.DragDot = ctx.mDragDot;
    rec.DragPt = ctx.mDragPt;
    rec.Type = type;
    rec.Canvas = canvas;
    rec.Attr = data.Attr;
    // The width actually drawn, 1 for a stored 0, so erasing strokes the same width.
    rec.Attr.Width = static_cast<uint8_t>(p.width);
    std::memcpy(rec.UnitName, data.UnitName, sizeof rec.UnitName);
    rec.Scale = data.Scale;
    rec.Refs = data.Refs;
    std::memcpy(rec.MarkText, data.MarkText, sizeof rec.MarkText);
    rec.Highlight = p.highlight;
    // Measured at the live points. The bounds follow from them, and ErasePen later uses their
    // width to decide whether the label is erased.
    MeasurePenData(ctx, pts, data, data.Measure, 1, unit, scale, canvas);
    data.Bounds = CalcPenBounds(ctx, pts, data);
    rec.Bounds = data.Bounds;
    rec.Measure = data.Measure;
    // The label's anchor.
    if (!dragging) {
      // While placing, a crosshair's label sits at the cursor, an arrow's at its first point, and
      // any other pen's at the centre of its bounds.
      if (type == PEN_TYPE_CROSSHAIR) return pts.back();
      if (type == PEN_TYPE_MARK_ARROW) return pts.front();
      return {(data.Bounds.Left + data.Bounds.Right) / 2, (data.Bounds.Top + data.Bounds.Bottom) / 2};
    }
    // A dragged crosshair's label moves by the distance its first point moved rather than by the
    // raw cursor travel.
    if (type == PEN_TYPE_CROSSHAIR && !points.empty() && !pts.empty()) {
      return Raised({data.WordsPt.X + pts[0].X - points[0].X, data.WordsPt.Y + pts[0].Y - points[0].Y});
    }
    // Every other drag moves the label by the raw cursor travel, clamped at 0.
    return Raised({data.WordsPt.X + ctx.mCurPt.X - ctx.mDragPt.X, data.WordsPt.Y + ctx.mCurPt.Y - ctx.mDragPt.Y});
  }
};

}  // namespace

// The static is built on the first call and returned on every later one.
PenRenderer& GdiPenRenderer() {
  static GdiRenderer renderer;
  return renderer;
}

}  // namespace qz::measure
