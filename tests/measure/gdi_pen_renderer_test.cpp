// Drawing and erasing pens, on the recording device context.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "measure/draw_primitives.h"
#include "measure/on_draw.h"
#include "measure/pen_renderer.h"
#include "measure_test_support.h"
#include "platform/gdi/recording_dc.h"

namespace qz::measure::test {
namespace {

using gdi::DcOp;

// Fixture for every renderer test: a context on a 400 by 300 canvas at scale 1.0, with dc
// recording each GDI call the renderer makes so tests can check what was drawn.
class RendererTest : public MeasureContextTest {
 protected:
  void SetUp() override {
    MeasureContextTest::SetUp();
    SetCanvas(400, 300, 1.0);
  }
  // Loads a record set holding just this pen and returns the pen last added to ctx->mPens. By
  // default it is blue (0x0000FF) with width 2.
  MeasurePen* One(int32_t type, std::vector<MeasurePoint> points, PenAttribute attr = Attr(0x0000FF, 2)) {
    RecordSet set;
    set.Add(type, std::move(points), attr);
    Load(set);
    return ctx->mPens.back();
  }
  // Hands the renderer copies of the points, data and key points, so whatever DrawPen does to them
  // leaves the stored pen unchanged. It always draws with live and label drag off, using "Pixel"
  // as the unit at scale 1.0.
  void Draw(MeasurePen* pen, int highlight = 0) {
    PointList points = pen->Points;
    PenData data = pen->Data;
    PointList keys = pen->KeyPoints;
    GdiPenRenderer().DrawPen(*ctx, &dc, ctx->mCanvas, u"Pixel", 1.0, &points, &data, &keys, highlight, 0, 0);
  }
  // Drops TextOut calls so tests can check the shape calls apart from the label.
  std::vector<gdi::DcCall> Figure() {
    std::vector<gdi::DcCall> out;
    for (const auto& c : dc.DrawingCalls()) {
      if (c.op != DcOp::TextOut) out.push_back(c);
    }
    return out;
  }
  gdi::RecordingDc dc;
};

// Runs three draws without clearing dc in between: first with the third Attr argument at 0, then
// with Drawn set, then with no key points. The single empty check at the end therefore proves none
// of the three drew anything.
TEST_F(RendererTest, NothingForHiddenDrawnOrEmptyPens) {
  MeasurePen* pen = One(PEN_TYPE_LINE, {{0, 0}, {100, 0}}, Attr(0xFF, 2, 0));
  Draw(pen);
  pen->Data.Attr.Visible = 1;
  pen->Data.Drawn = 1;
  Draw(pen);
  pen->Data.Drawn = 0;
  pen->KeyPoints.clear();
  Draw(pen);
  EXPECT_TRUE(dc.DrawingCalls().empty());
}

// Highlighting turns 0x0000FF into 0xFFFF00 for both the line and its label. The label reads the
// length to three decimals followed by the unit passed to DrawPen.
TEST_F(RendererTest, HighlightedColourAndMarks) {
  MeasurePen* pen = One(PEN_TYPE_LINE, {{0, 0}, {100, 0}}, Attr(0x0000FF, 2));
  Draw(pen, 1);
  const auto calls = Figure();
  ASSERT_EQ(calls.size(), 3u);  // two end marks, the line
  EXPECT_EQ(calls[0].brush.color, 0x0000FFu);  // marks of the inverted colour are inverted again
  EXPECT_EQ(calls[2].pen.color, 0xFFFF00u);
  EXPECT_EQ(calls[2].pen.width, 2);
  const auto texts = dc.CallsOf(DcOp::TextOut);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].TextUtf8(), "Lenght:100.000Pixel");
  EXPECT_EQ(texts[0].textColor, 0xFFFF00u);
  EXPECT_EQ(texts[0].args, (std::vector<int>{15, 15}));  // loaded with its anchor at (10, 10)
}

// Each case lists the ops the figure should draw, in order. A collinear three-dot circle draws
// only one ellipse. The right angle differs from the small angle by a closing Arc.
TEST_F(RendererTest, FiguresOfStaticPens) {
  struct Case {
    const char* name;
    int32_t type;
    std::vector<MeasurePoint> points;
    std::vector<DcOp> ops;
  } cases[] = {
      {"polygon", PEN_TYPE_POLYGON, {{0, 0}, {50, 0}, {50, 50}},
       {DcOp::Ellipse, DcOp::Ellipse, DcOp::Ellipse, DcOp::Ellipse, DcOp::Ellipse, DcOp::Ellipse, DcOp::LineTo,
        DcOp::LineTo, DcOp::LineTo}},
      {"crosshair", PEN_TYPE_CROSSHAIR, {{50, 60}}, {DcOp::Ellipse, DcOp::Ellipse, DcOp::LineTo, DcOp::LineTo}},
      {"collinear three-dot circle", PEN_TYPE_THREE_DOT_CIRCLE, {{0, 50}, {20, 50}, {40, 50}}, {DcOp::Ellipse}},
      {"small angle", PEN_TYPE_INCLUDED_ANGLE, {{100, 0}, {0, 0}, {100, 5}},
       {DcOp::Ellipse, DcOp::Ellipse, DcOp::LineTo, DcOp::Ellipse, DcOp::Ellipse, DcOp::LineTo}},
      {"right angle", PEN_TYPE_INCLUDED_ANGLE, {{100, 0}, {0, 0}, {0, 100}},
       {DcOp::Ellipse, DcOp::Ellipse, DcOp::LineTo, DcOp::Ellipse, DcOp::Ellipse, DcOp::LineTo, DcOp::Arc}},
      {"arrow", PEN_TYPE_MARK_ARROW, {{10, 10}, {10, 300}}, {DcOp::LineTo, DcOp::Polygon}},
      {"ellipse", PEN_TYPE_ELLIPSE, {{0, 50}, {40, 50}, {20, 60}},
       {DcOp::Ellipse, DcOp::Ellipse, DcOp::Ellipse, DcOp::Ellipse, DcOp::Ellipse, DcOp::Ellipse, DcOp::Ellipse}},
  };
  // Clearing dc before each case keeps ops from earlier cases out of the comparison.
  for (const Case& c : cases) {
    dc.Clear();
    Draw(One(c.type, c.points));
    std::vector<DcOp> ops;
    for (const auto& call : Figure()) ops.push_back(call.op);
    EXPECT_EQ(ops, c.ops) << c.name;
  }
  // The arrow's shaft runs 30 pixels whatever its second point.
  dc.Clear();
  // Although the second point is 290 pixels below, the shaft from (10, 10) stops 30 pixels along,
  // at (10, 40).
  Draw(One(PEN_TYPE_MARK_ARROW, {{10, 10}, {10, 300}}));
  const auto shaft = dc.CallsOf(DcOp::LineTo)[0];
  EXPECT_EQ(shaft.position, (gdi::Point{10, 40}));
}

// The line ends at x = 100, but the rectangle's centre at x = 160 projects to a foot beyond that
// end. So two LineTo calls are expected: the perpendicular, and a dashed extension back to (100,
// 100).
TEST_F(RendererTest, ObjectDistanceWithExtension) {
  RecordSet set;
  set.Add(PEN_TYPE_LINE, {{0, 100}, {100, 100}});
  set.Add(PEN_TYPE_RECTANGLE, {{140, 20}, {180, 60}});  // centre (160, 40): its foot lies beyond the line's end
  set.Add(PEN_TYPE_OBJECT_DISTANCE, {{0, 0}, {0, 0}, {1, 0}}, Attr(0xFF, 1));
  Load(set);
  Draw(ctx->mPens[2]);
  const auto lines = dc.CallsOf(DcOp::LineTo);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].position, (gdi::Point{160, 100}));  // the dashed perpendicular
  EXPECT_EQ(lines[0].args, (std::vector<int>{160, 40}));
  EXPECT_EQ(lines[1].args, (std::vector<int>{100, 100}));  // and the extension to the end
  EXPECT_EQ(lines[1].pen.style, gdi::PenStyle::Dash);
}

// The cursor offset is (40.7 - 30, 6.8 - 10) = (10.7, -3.2), which becomes (10, -3) in whole
// pixels. The rectangle (10, 10, 60, 40) is therefore drawn at (20, 7, 70, 37). Live is 1 here,
// and the renderer fills mDrawnPts and mDrawnRec.
TEST_F(RendererTest, ZoneDragMovesByWholePixels) {
  MeasurePen* pen = One(PEN_TYPE_RECTANGLE, {{10, 10}, {60, 40}});
  ctx->mPick.Index = 0;
  ctx->mDragging = 1;
  ctx->mDragKind = DRAG_ZONE;
  ctx->mDragPt = {30, 10};
  ctx->mCurPt = {40.7, 6.8};
  PointList points = pen->Points;
  PenData data = pen->Data;
  PointList keys = pen->KeyPoints;
  GdiPenRenderer().DrawPen(*ctx, &dc, ctx->mCanvas, u"Pixel", 1.0, &points, &data, &keys, 1, 1, 0);
  const auto rect = dc.CallsOf(DcOp::Rectangle);
  ASSERT_FALSE(rect.empty());
  EXPECT_EQ(rect.back().args, (std::vector<int>{20, 7, 70, 37}));
  EXPECT_EQ(ctx->mDrawnPts.size(), 2u);
  EXPECT_EQ(ctx->mDrawnRec.DragKind, DRAG_ZONE);
  EXPECT_EQ(pen->Points[0].X, 10);  // the stored pen is left alone
}

// Dragging corner 1 to (80, 5) keeps the opposite edges fixed at x0 = 10 and y1 = 40.
TEST_F(RendererTest, RectangleVertexDrag) {
  MeasurePen* pen = One(PEN_TYPE_RECTANGLE, {{10, 10}, {60, 40}});
  ctx->mPick.Index = 0;
  ctx->mDragging = 1;
  ctx->mDragKind = DRAG_POINT;
  ctx->mDragDot = 1;
  ctx->mDragPt = {80, 5};
  ctx->mCurPt = ctx->mDragPt;
  PointList points = pen->Points;
  PenData data = pen->Data;
  PointList keys = pen->KeyPoints;
  GdiPenRenderer().DrawPen(*ctx, &dc, ctx->mCanvas, u"Pixel", 1.0, &points, &data, &keys, 1, 1, 0);
  ASSERT_EQ(ctx->mDrawnPts.size(), 2u);
  EXPECT_EQ(ctx->mDrawnPts[0].X, 10);  // (x0, c.y) and (c.x, y1)
  EXPECT_EQ(ctx->mDrawnPts[0].Y, 5);
  EXPECT_EQ(ctx->mDrawnPts[1].X, 80);
  EXPECT_EQ(ctx->mDrawnPts[1].Y, 40);
}

// Moving the label by (60 - 100, 120 - 100) = (-40, 20) takes it from (20, 30) to (-20, 50). X is
// held at 0, and the text appears at (5, 55).
TEST_F(RendererTest, LabelDraggedPastTheOriginStopsAtZero) {
  MeasurePen* pen = One(PEN_TYPE_LINE, {{50, 50}, {150, 50}});
  pen->Data.WordsPt = {20, 30};
  ctx->mPick.Index = 0;
  ctx->mDragging = 1;
  ctx->mDragKind = DRAG_WORD;
  ctx->mDragPt = {100, 100};
  ctx->mCurPt = {60, 120};
  PointList points = pen->Points;
  PenData data = pen->Data;
  PointList keys = pen->KeyPoints;
  GdiPenRenderer().DrawPen(*ctx, &dc, ctx->mCanvas, u"Pixel", 1.0, &points, &data, &keys, 1, 0, 1);
  const auto texts = dc.CallsOf(DcOp::TextOut);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].args, (std::vector<int>{5, 55}));
  EXPECT_EQ(ctx->mDrawnRec.WordsPt.X, 0);
  EXPECT_EQ(ctx->mDrawnPts.size(), 2u);
  // Erasing after a label drag takes off the label only.
  dc.Clear();
  // Erases from a copy of the record the label drag left in mDrawnRec. Afterwards mDrawnPts is
  // empty.
  GdiPenRenderer().ErasePen(*ctx, &dc, CopyPenDrawRecord(ctx->mDrawnRec), &pen->KeyPoints, 0);
  EXPECT_EQ(dc.Count(DcOp::TextOut), 1u);
  EXPECT_EQ(dc.Count(DcOp::LineTo), 0u);
  EXPECT_TRUE(ctx->mDrawnPts.empty());
}

// Sets 0x010203 as the colour key, draws the pen highlighted, then erases it.
TEST_F(RendererTest, EraseReplaysTheFigureInTheKeyWithPlainMarks) {
  MeasurePen* pen = One(PEN_TYPE_TWO_DOT_CIRCLE, {{100, 100}, {140, 100}}, Attr(0x00FFFF, 3));
  ASSERT_EQ(DrawGraphsSetPenColorKey(ctx, 0x010203), 0);
  Draw(pen, 1);
  // The same calls (the label comes first when erasing), all in the key.
  auto key = [](const gdi::DcCall& c) {
    return std::make_tuple(static_cast<int>(c.op), c.args, c.text, c.pen.width, c.pen.style);
  };
  std::vector<decltype(key(dc.Calls()[0]))> drawn, erased;
  for (const auto& c : dc.DrawingCalls()) drawn.push_back(key(c));
  dc.Clear();
  GdiPenRenderer().ErasePen(*ctx, &dc, RecordOf(*ctx, pen->Data), &pen->KeyPoints, 1);
  for (const auto& c : dc.DrawingCalls()) {
    erased.push_back(key(c));
    if (c.op == DcOp::TextOut) {
      EXPECT_EQ(c.textColor, 0x010203u);
    } else {
      EXPECT_EQ(c.pen.color, 0x010203u);
      // Only solid brushes have their colour checked against the key.
      if (c.brush.style == gdi::BrushStyle::Solid) {
        EXPECT_EQ(c.brush.color, 0x010203u);
      }
    }
  }
  // Sorting both lists makes the comparison ignore order, since erasing issues the label before
  // the figure.
  std::sort(drawn.begin(), drawn.end());
  std::sort(erased.begin(), erased.end());
  EXPECT_EQ(erased, drawn);
}

}  // namespace
}  // namespace qz::measure::test
