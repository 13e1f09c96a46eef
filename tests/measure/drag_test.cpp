// Dragging key points, whole pens and labels, with dependent distances following.
#include "measure/drag.h"

#include <gtest/gtest.h>

#include "interaction_support.h"

namespace qz::measure::test {
namespace {

class DragTest : public InteractionTest {
 protected:
  // Press at a point, move to another and release.
  void Drag(MeasurePoint from, MeasurePoint to) {
    Press(from.X, from.Y);
    EXPECT_EQ(DrawGraphUpdatePoint(ctx, int32_t(to.X), int32_t(to.Y)), 0);
    EXPECT_EQ(DrawGraphDragComplete(ctx), 0);
  }
};

TEST_F(DragTest, ReleaseWithoutADragChangesNothing) {
  RecordSet set;
  set.Add(PEN_TYPE_LINE, {{10, 10}, {100, 10}});
  Load(set);
  rec.events.clear();
  EXPECT_EQ(DrawGraphDragComplete(ctx), 0);
  EXPECT_TRUE(rec.events.empty());
  EXPECT_EQ(ctx->mPens[0]->Points[0].X, 10);
}

TEST_F(DragTest, GrabDistanceFourDragsTheEndFiveTheWholeLine) {
  RecordSet set;
  set.Add(PEN_TYPE_LINE, {{10, 10}, {100, 10}});
  Load(set);
  MeasurePen* line = ctx->mPens[0];
  Press(14, 10);
  EXPECT_EQ(ctx->mDragKind, DRAG_POINT);
  EXPECT_EQ(ctx->mDragDot, 0);
  EXPECT_EQ(DrawGraphsGetPenState(ctx), DRAWGRAPH_STATUS_BUSY);
  MeasurePen* chosen = nullptr;
  EXPECT_EQ(DrawGraphsGetPenIsChoose(ctx, &chosen), DRAWGRAPH_STATUS_PEN_CHOSEN);
  EXPECT_EQ(chosen, line);
  EXPECT_EQ(DrawGraphUpdatePoint(ctx, 20, 50), 0);
  EXPECT_EQ(DrawGraphDragComplete(ctx), 0);
  EXPECT_EQ(line->Points[0].X, 20);
  EXPECT_EQ(line->Points[0].Y, 50);
  EXPECT_EQ(line->Points[1].X, 100);
  EXPECT_EQ(line->Data.WordsPt.X, 10);  // a point drag leaves the label where it was
  EXPECT_EQ(line->KeyPoints[0].Y, 50);
  EXPECT_EQ(rec.events.back().state, PEN_STATE_END);
  EXPECT_EQ(ctx->mDragging, 0);

  Press(25, 50);  // 5 pixels from the end: the whole line
  EXPECT_EQ(ctx->mDragKind, DRAG_ZONE);
}

TEST_F(DragTest, WholePenMovesWithItsLabelWhichStopsAtZero) {
  RecordSet set;
  set.Add(PEN_TYPE_POLYGON, {{20, 20}, {80, 20}, {50, 60}});
  Load(set);
  MeasurePen* pen = ctx->mPens[0];
  pen->Data.WordsPt = {5, 40};
  Drag({50, 20}, {60, 17});
  EXPECT_EQ(pen->Points[0].X, 30);
  EXPECT_EQ(pen->Points[0].Y, 17);
  EXPECT_EQ(pen->Points[2].Y, 57);
  EXPECT_EQ(pen->Data.WordsPt.X, 15);
  EXPECT_EQ(pen->Data.WordsPt.Y, 37);
  EXPECT_EQ(pen->KeyPoints[0].X, 30);
  Drag({60, 17}, {30, 17});  // by (-30, 0): the label would go to -15
  EXPECT_EQ(pen->Data.WordsPt.X, 0);
  EXPECT_EQ(pen->Points[0].X, 0);
}

TEST_F(DragTest, RectangleCornerOne) {
  RecordSet set;
  set.Add(PEN_TYPE_RECTANGLE, {{10, 10}, {100, 80}});
  Load(set);
  MeasurePen* pen = ctx->mPens[0];
  Drag({100, 11}, {50, 60});
  EXPECT_EQ(pen->Points[0].X, 10);
  EXPECT_EQ(pen->Points[0].Y, 60);
  EXPECT_EQ(pen->Points[1].X, 50);
  EXPECT_EQ(pen->Points[1].Y, 80);
}

TEST_F(DragTest, ParallelAndPerpendicularKeyPoints) {
  RecordSet set;
  set.Add(PEN_TYPE_PARALLEL_LINE, {{0, 100}, {100, 100}, {50, 140}});
  set.Add(PEN_TYPE_PERPENDICULAR, {{200, 100}, {300, 100}, {250, 60}});
  Load(set);
  // The base's midpoint: the old parallel stays, the dragged line passes through the drag point.
  Drag({50, 100}, {50, 120});
  const PointList& p = ctx->mPens[0]->Points;
  EXPECT_DOUBLE_EQ(p[0].Y, 140);
  EXPECT_DOUBLE_EQ(p[1].Y, 140);
  EXPECT_DOUBLE_EQ(p[2].Y, 120);
  // The perpendicular's foot slides along the base, keeping its length and side.
  Drag({250, 100}, {280, 130});
  const PointList& q = ctx->mPens[1]->Points;
  EXPECT_DOUBLE_EQ(q[2].X, 280);
  EXPECT_DOUBLE_EQ(q[2].Y, 60);
  Drag({280, 100}, {400, 100});  // clamped to the base's end
  EXPECT_DOUBLE_EQ(ctx->mPens[1]->Points[2].X, 300);
}

TEST_F(DragTest, CrosshairAndTwoReferenceDistancesDoNotMoveWhole) {
  RecordSet set;
  set.Add(PEN_TYPE_CROSSHAIR, {{100, 100}});
  set.Add(PEN_TYPE_TWO_DOT_CIRCLE, {{300, 200}, {340, 200}});
  set.Add(PEN_TYPE_OBJECT_DISTANCE, {{0, 0}, {0, 0}, {1, 0}});
  Load(set);
  Press(50, 101);  // on the crosshair's line, far from its centre
  EXPECT_EQ(ctx->mDragging, 0);
  Press(210, 151);  // on the dashed distance between the two
  EXPECT_EQ(ctx->mPick.Index, 2);
  EXPECT_EQ(ctx->mDragging, 0);
  // A crosshair dragged by its centre takes its label along.
  ctx->mPens[0]->Data.WordsPt = {100, 100};
  Drag({101, 100}, {150, 120});
  EXPECT_EQ(ctx->mPens[0]->Points[0].X, 150);
  EXPECT_EQ(ctx->mPens[0]->Data.WordsPt.X, 150);
  EXPECT_EQ(ctx->mPens[0]->Data.WordsPt.Y, 120);
}

TEST_F(DragTest, DependentDistancesAreReportedBeforeTheDraggedPen) {
  RecordSet set;
  set.Add(PEN_TYPE_LINE, {{0, 100}, {200, 100}});
  set.Add(PEN_TYPE_CROSSHAIR, {{300, 20}});
  set.Add(PEN_TYPE_OBJECT_DISTANCE, {{0, 0}, {0, 0}, {1, 0}});
  set.Add(PEN_TYPE_OBJECT_DISTANCE, {{50, 40}, {0, 0}}, Attr(0xFF, 2, 0));  // hidden
  Load(set);
  rec.events.clear();
  ctx->mPens[2]->Data.Drawn = 1;
  Drag({100, 100}, {100, 90});  // the line moves up by 10
  ASSERT_EQ(rec.States(), (std::vector<int32_t>{PEN_STATE_UPDATE, PEN_STATE_UPDATE, PEN_STATE_END}));
  EXPECT_EQ(rec.events[0].pen, ctx->mPens[2]);
  EXPECT_EQ(rec.events[0].lines, std::vector<std::string>{"Distance:70.000Pixel"});
  EXPECT_EQ(rec.events[1].pen, ctx->mPens[3]);
  EXPECT_EQ(rec.events[1].lines, std::vector<std::string>{"Distance:50.000Pixel"});
  EXPECT_EQ(rec.events[2].pen, ctx->mPens[0]);
  EXPECT_EQ(ctx->mPens[2]->Data.Drawn, 0);
}

TEST_F(DragTest, LabelDragMovesOnlyTheLabel) {
  RecordSet set;
  set.Add(PEN_TYPE_LINE, {{0, 100}, {200, 100}});
  set.Add(PEN_TYPE_OBJECT_DISTANCE, {{50, 40}, {0, 0}});
  Load(set);
  MeasurePen* line = ctx->mPens[0];
  line->Data.WordsPt = {100, 150};
  line->Data.WordsW = 80;
  line->Data.WordsH = 20;
  rec.events.clear();
  Press(120, 160);
  EXPECT_EQ(ctx->mPick.WordsHit, 1);
  EXPECT_EQ(ctx->mDragKind, DRAG_WORD);
  EXPECT_EQ(DrawGraphUpdatePoint(ctx, 130, 200), 0);
  EXPECT_EQ(DrawGraphDragComplete(ctx), 0);
  EXPECT_EQ(line->Data.WordsPt.X, 110);
  EXPECT_EQ(line->Data.WordsPt.Y, 190);
  EXPECT_EQ(line->Points[0].Y, 100);
  EXPECT_EQ(rec.States(), std::vector<int32_t>{PEN_STATE_END});  // no distance update for a label
}

TEST_F(DragTest, PenDeletedDuringItsDragEndsTheDrag) {
  RecordSet set;
  set.Add(PEN_TYPE_LINE, {{0, 100}, {200, 100}});
  Load(set);
  Press(100, 100);
  ASSERT_EQ(ctx->mDragging, 1);
  ASSERT_EQ(DrawGraphCanclePen(ctx->mPens[0]), 0);
  rec.events.clear();
  EXPECT_EQ(DrawGraphDragComplete(ctx), 0);
  EXPECT_EQ(ctx->mDragging, 0);
  EXPECT_TRUE(rec.events.empty());
  EXPECT_EQ(ctx->mPens[0]->Points[0].Y, 100);
}

}  // namespace
}  // namespace qz::measure::test
