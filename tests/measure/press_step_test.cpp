// Scripted presses for every pen type, completion, the Mark-text dialog, the
// Object distance picking and the calibration line.
#include "measure/press_step.h"

#include <gtest/gtest.h>

#include "interaction_support.h"
#include "measure/debug_trace.h"
#include "platform/debugout/debug_out.h"

namespace qz::measure::test {
namespace {

class PressStepTest : public InteractionTest {};

// One scripted pen: its presses in order, whether the right button must end it, and the points and
// result lines expected after it ends.
struct PressCase {
  const char* name;
  int32_t type;
  std::vector<MeasurePoint> presses;
  bool rightClick;  // completed by the right button
  std::vector<MeasurePoint> points;
  std::vector<std::string> lines;
};

TEST_F(PressStepTest, EveryPenTypeFromItsPresses) {
  // Worked values: the line (0,0)–(30,40) is 50; the polyline 5 + 6 = 11; the rectangle from
  // (10,20) and (4,2) has top left (4,2), width 6, height 18 and area 108; the polygon's perimeter
  // is 10 + 10 + sqrt(200) ≈ 34.142 with area 50; the ellipse has half of 20 as long axis, the 4
  // from (10,54) to (10,50) as short axis, and area π·10·4 ≈ 125.664.
  const PressCase cases[] = {
      {"line", PEN_TYPE_LINE, {{0, 0}, {30, 40}}, false, {{0, 0}, {30, 40}}, {"Lenght:50.000Pixel"}},
      {"parallel", PEN_TYPE_PARALLEL_LINE, {{0, 0}, {10, 0}, {3, 6}}, false, {{0, 0}, {10, 0}, {3, 6}},
       {"Lenght:10.000Pixel", "Distance:6.000Pixel"}},
      {"perpendicular", PEN_TYPE_PERPENDICULAR, {{0, 0}, {0, 10}, {7, 3}}, false, {{0, 0}, {0, 10}, {7, 3}},
       {"Lenght:10.000Pixel", "Distance:7.000Pixel"}},
      {"crosshair", PEN_TYPE_CROSSHAIR, {{20, 30}, {50, 60}}, false, {{50, 60}},
       {"X coordinate:50.000Pixel", "Y coordinate:60.000Pixel"}},
      {"polyline", PEN_TYPE_POLYLINE, {{0, 0}, {3, 4}, {3, 10}}, true, {{0, 0}, {3, 4}, {3, 10}},
       {"Lenght:11.000Pixel"}},
      {"one-point polyline", PEN_TYPE_POLYLINE, {{7, 7}}, true, {{7, 7}}, {"Lenght:0.000Pixel"}},
      {"rectangle", PEN_TYPE_RECTANGLE, {{10, 20}, {4, 2}}, false, {{10, 20}, {4, 2}},
       {"Top Left X:4.000Pixel", "Top left Y:2.000Pixel", "Width:6.000Pixel", "Height:18.000Pixel",
        "Area:108.000Pixel"}},
      {"polygon", PEN_TYPE_POLYGON, {{0, 0}, {10, 0}, {10, 10}}, true, {{0, 0}, {10, 0}, {10, 10}},
       {"Lenght:34.142Pixel", "Area:50.000Pixel"}},
      {"two-dot circle", PEN_TYPE_TWO_DOT_CIRCLE, {{0, 50}, {20, 50}}, false, {{0, 50}, {20, 50}},
       {"Radius:10.000Pixel", "Area:314.159Pixel", "Circumference:62.832Pixel"}},
      {"three-dot circle", PEN_TYPE_THREE_DOT_CIRCLE, {{0, 50}, {20, 50}, {10, 40}}, false,
       {{0, 50}, {20, 50}, {10, 40}}, {"Radius:10.000Pixel", "Area:314.159Pixel", "Circumference:62.832Pixel"}},
      {"collinear three-dot circle", PEN_TYPE_THREE_DOT_CIRCLE, {{0, 50}, {20, 50}, {40, 50}}, false,
       {{0, 50}, {20, 50}, {40, 50}}, {"Radius:10.000Pixel", "Area:314.159Pixel", "Circumference:62.832Pixel"}},
      {"arc", PEN_TYPE_THREE_DOT_ARC, {{0, 50}, {20, 50}, {10, 40}}, false, {{0, 50}, {20, 50}, {10, 40}},
       {"Radius:10.000Pixel", "Angle:180.000", "Area:157.080Pixel", "Arc height:10.000Pixel",
        "Arc lenght:31.416Pixel"}},
      {"ellipse", PEN_TYPE_ELLIPSE, {{0, 50}, {20, 50}, {10, 54}}, false, {{0, 50}, {20, 50}, {10, 54}},
       {"Long Axis:10.000Pixel", "Short Axis:4.000Pixel", "Area:125.664Pixel", "Circumference:46.026Pixel"}},
      {"angle", PEN_TYPE_INCLUDED_ANGLE, {{60, 50}, {50, 50}, {50, 40}}, false, {{60, 50}, {50, 50}, {50, 40}},
       {"Angle:90.000"}},
      {"mark arrow", PEN_TYPE_MARK_ARROW, {{8, 6}, {100, 100}}, false, {{8, 6}, {100, 100}},
       {"X coordinate:8.000Pixel", "Y coordinate:6.000Pixel"}},
  };
  for (const PressCase& c : cases) {
    // Cleared for each case so the state check sees only this pen's events.
    rec.events.clear();
    MeasurePen* pen = nullptr;
    ASSERT_EQ(DrawGraphCreatePen(ctx, c.type, Attr(), &pen), 0) << c.name;
    for (const MeasurePoint& p : c.presses) Press(p.X, p.Y);
    // Polyline and polygon take any number of presses, so only an explicit completion ends them.
    if (c.rightClick) {
      EXPECT_EQ(DrawGraphTrigerComplete(ctx), 0) << c.name;
    }
    ASSERT_EQ(pen->Data.Complete, 1) << c.name;
    EXPECT_EQ(pen->Data.Deleted, 0);
    ASSERT_EQ(pen->Points.size(), c.points.size()) << c.name;
    for (size_t i = 0; i < c.points.size(); ++i) {
      EXPECT_EQ(pen->Points[i].X, c.points[i].X) << c.name;
      EXPECT_EQ(pen->Points[i].Y, c.points[i].Y) << c.name;
    }
    // After completion every type except the polyline has key points.
    EXPECT_FALSE(pen->KeyPoints.empty() && c.type != PEN_TYPE_POLYLINE) << c.name;
    // A pen completed from presses reports exactly one start and one end.
    ASSERT_EQ(rec.States(), (std::vector<int32_t>{PEN_STATE_START, PEN_STATE_END})) << c.name;
    EXPECT_EQ(rec.events[0].pen, pen);
    EXPECT_EQ(rec.events[1].lines, c.lines) << c.name;
    // Completion clears the armed pen type while the tool type stays, which is what lets the next
    // press on empty canvas start another pen.
    EXPECT_EQ(ctx->mDrawPenType, 0);
    EXPECT_EQ(ctx->mToolType, c.type);
  }
}

TEST_F(PressStepTest, CrosshairEndsAtTheSecondPressWithTheCanvasAsBounds) {
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_CROSSHAIR, Attr(), nullptr), 0);
  Press(20, 30);
  // The first press leaves the crosshair placing; the second press sets its only point.
  EXPECT_EQ(ctx->mDrawSta, DRAW_STA_PLACING);
  Press(50, 60);
  MeasurePen* pen = Last();
  ASSERT_EQ(pen->Points.size(), 1u);
  EXPECT_EQ(pen->Points[0].X, 50);
  EXPECT_EQ(pen->Data.Bounds.Left, 0);
  // Bounds are the canvas's 400 by 300, not anything drawn from the points.
  EXPECT_EQ(pen->Data.Bounds.Right, 400);
  EXPECT_EQ(pen->Data.Bounds.Bottom, 300);
  EXPECT_EQ(pen->Data.WordsPt.X, 50);  // a crosshair's label starts at its point
}

TEST_F(PressStepTest, StickyToolStartsTheNextPenOnEmptyCanvas) {
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_LINE, Attr(0x00FF00, 3), nullptr), 0);
  Press(10, 10);
  Press(100, 10);
  // The line ended at its second press, so this third press on empty canvas starts a new pen with
  // the same colour.
  MeasurePen* created = Press(10, 100);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created, ctx->mDrawPenAtt.Pen);
  EXPECT_EQ(created->Data.Attr.Color, 0x00FF00u);
  // A press on a pen starts no pen: it grabs it.
  Press(100, 100);
  // The press at (100, 100) is the new line's second point and ends it.
  EXPECT_EQ(created->Data.Complete, 1);
  // (50, 10) lies on the first line from (10, 10) to (100, 10): no new pen is returned and
  // dragging starts.
  EXPECT_EQ(Press(50, 10), nullptr);
  EXPECT_EQ(ctx->mDragging, 1);
}

TEST_F(PressStepTest, RightButtonWithNothingPlaced) {
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_POLYGON, Attr(), nullptr), 0);
  // With no point placed the right button reports nothing, keeps the tool and leaves no pen type
  // armed.
  EXPECT_EQ(DrawGraphTrigerComplete(ctx), DRAWGRAPH_STATUS_NOTHING);
  EXPECT_EQ(ctx->mToolType, PEN_TYPE_POLYGON);
  EXPECT_EQ(ctx->mDrawPenType, 0);
  // Right button on a pen of another type cancels it (reported only with a result line).
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_LINE, Attr(), nullptr), 0);
  Press(5, 5);
  MeasurePen* pen = Last();
  rec.events.clear();
  // A one-point line cannot be completed, so the right button cancels it instead.
  EXPECT_EQ(DrawGraphTrigerComplete(ctx), 0);
  EXPECT_EQ(pen->Data.Deleted, 1);
  EXPECT_TRUE(rec.events.empty());
}

TEST_F(PressStepTest, MarkTextOfTwentyFourAndTwentyFiveCharacters) {
  const std::u16string ok24(24, u'a');
  // Dialog answers in order: empty, then 25 characters, then 24, so the first press shows two
  // warnings before a text is accepted.
  ui.texts = {u"", std::u16string(25, u'b'), ok24};
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_MARK_TEXT, Attr(), nullptr), 0);
  Press(40, 40);
  ASSERT_EQ(ui.warnings.size(), 2u);
  EXPECT_EQ(ui.warnings[0], "Text information input...|Input information cannot be empty");
  EXPECT_EQ(ui.warnings[1], "Text information input...|Input information is too long");
  EXPECT_EQ(ctx->mTextOk, 1);
  // The accepted text is not placed yet; the pen waits for a second press to set its point.
  EXPECT_EQ(ctx->mDrawSta, DRAW_STA_PLACING);
  Press(70, 80);
  MeasurePen* pen = Last();
  ASSERT_EQ(pen->Data.Complete, 1);
  EXPECT_EQ(Text(pen->Data.MarkText, 32), std::string(24, 'a'));
  EXPECT_EQ(pen->Points[0].X, 70);
  ASSERT_EQ(rec.events.back().state, PEN_STATE_END);
  // A Mark text pen reports its own text as its single result line.
  EXPECT_EQ(rec.events.back().lines, std::vector<std::string>{std::string(24, 'a')});
}

TEST_F(PressStepTest, MarkTextDialogClosedCancelsThePen) {
  // The one queued answer is too long, and the pen ends up cancelled.
  ui.texts = {std::u16string(25, u'b')};
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_MARK_TEXT, Attr(), nullptr), 0);
  MeasurePen* pen = Last();
  Press(40, 40);
  EXPECT_EQ(pen->Data.Deleted, 1);
  EXPECT_EQ(ctx->mDrawPenType, 0);
  EXPECT_EQ(ctx->mTextOk, 0);
  // Cancelled once, reported once (a Mark text pen even without a result line); no start.
  EXPECT_EQ(rec.States(), std::vector<int32_t>{PEN_STATE_CANCEL});
  // The sticky tool opens the dialog again at the next press.
  Press(60, 60);
  // The first press opened one dialog and the press after the cancel opened another, two in all.
  EXPECT_EQ(ui.dialogs, 2);
}

TEST_F(PressStepTest, CalibrationLine) {
  std::vector<double> lengths;
  // A captureless lambda is needed to pass as a plain callback, so it reaches the vector through
  // this static pointer instead.
  static std::vector<double>* sink;
  sink = &lengths;
  ASSERT_EQ(DrawGraphUnitCovCallbackFun(
                ctx, [](MeasureContext*, double length, intptr_t) { sink->push_back(length); }, nullptr, 0),
            0);
  // Arms a calibration line rather than a pen: two presses give one length.
  ASSERT_EQ(DrawGraphSetUnitConversion(ctx, Attr(0x0000FF, 1)), 0);
  const size_t pens = ctx->mPens.size();
  Press(0, 0);
  Press(30, 40);
  // (0,0)–(30,40) gives sqrt(30² + 40²) = 50 pixels, reported through the callback.
  EXPECT_EQ(lengths, std::vector<double>{50.0});
  EXPECT_EQ(ctx->mUnitPixels, 50.0);
  EXPECT_TRUE(rec.events.empty());
  // Calibration adds no pen and sends no pen events.
  EXPECT_EQ(ctx->mPens.size(), pens);
  EXPECT_EQ(ctx->mDrawPenType, 0);
  // Shorter than a pixel: nothing to calibrate with.
  ASSERT_EQ(DrawGraphSetUnitConversion(ctx, Attr(0x0000FF, 1)), 0);
  Press(10, 10);
  Press(10, 10);
  // Two presses on the same pixel give length 0, below one pixel, and the callback is not called.
  EXPECT_EQ(lengths.size(), 1u);
}

TEST_F(PressStepTest, ObjectDistancePicksItsReferences) {
  RecordSet set;
  set.Add(PEN_TYPE_LINE, {{0, 100}, {200, 100}});
  set.Add(PEN_TYPE_CROSSHAIR, {{300, 20}});
  set.Add(PEN_TYPE_INCLUDED_ANGLE, {{20, 200}, {10, 250}, {60, 250}});
  Load(set);
  rec.events.clear();
  // Nothing under the first press: message 142, still a first press next time.
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_OBJECT_DISTANCE, Attr(), nullptr), 0);
  Press(150, 200);
  ASSERT_EQ(ui.warnings.size(), 1u);
  EXPECT_EQ(ui.warnings[0], "Object distance|No matching objects found, please reselect objects");
  // A press on nothing leaves the pen idle, so the next press still picks the first reference.
  EXPECT_EQ(ctx->mDrawSta, DRAW_STA_IDLE);
  EXPECT_EQ(rec.States(), std::vector<int32_t>{PEN_STATE_START});  // the start comes all the same
  // An angle cannot be measured against: message 141.
  Press(10, 230);
  EXPECT_EQ(ui.warnings.back(),
            "Object distance|The selected object does not support this function at the moment, please reselect the "
            "object.");
  EXPECT_EQ(ctx->mDrawSta, DRAW_STA_IDLE);
  // The line, then the line again (142, still placing), then the crosshair.
  Press(100, 101);
  // The line at position 0 is the first reference and the pen starts placing.
  EXPECT_EQ(ctx->mDrawSta, DRAW_STA_PLACING);
  EXPECT_EQ(ctx->mDrawPenAtt.Refs, std::vector<int32_t>{0});
  Press(120, 99);
  // Picking the line a second time is refused with the no-match message, and the first pick is
  // kept.
  EXPECT_EQ(ui.warnings.back(), "Object distance|No matching objects found, please reselect objects");
  EXPECT_EQ(ctx->mDrawSta, DRAW_STA_PLACING);
  Press(300, 22);
  MeasurePen* pen = Last();
  ASSERT_EQ(pen->Data.Complete, 1);
  EXPECT_EQ(pen->Data.Refs, (std::vector<int32_t>{0, 1}));
  ASSERT_EQ(pen->Points.size(), 3u);
  // Points 1 and 2 hold the references as pen positions in their X, as in the records.
  EXPECT_EQ(pen->Points[1].X, 0);
  EXPECT_EQ(pen->Points[2].X, 1);
  // The crosshair at y 20 is 80 pixels from the line at y 100.
  EXPECT_EQ(rec.events.back().lines, std::vector<std::string>{"Distance:80.000Pixel"});
}

TEST_F(PressStepTest, ObjectDistanceWithOneReferenceEndsOnEmptyCanvas) {
  RecordSet set;
  set.Add(PEN_TYPE_LINE, {{0, 100}, {200, 100}});
  Load(set);
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_OBJECT_DISTANCE, Attr(), nullptr), 0);
  // The press at (50, 100) lies on the line and becomes its one reference.
  Press(50, 100);
  Press(60, 40);
  MeasurePen* pen = Last();
  ASSERT_EQ(pen->Data.Complete, 1);
  EXPECT_EQ(pen->Data.Refs, std::vector<int32_t>{0});
  EXPECT_EQ(pen->Points[0].X, 60);
  // The press at (60, 40) on empty canvas ends the pen; it is 100 − 40 = 60 pixels from the line.
  EXPECT_EQ(rec.events.back().lines, std::vector<std::string>{"Distance:60.000Pixel"});
}

TEST_F(PressStepTest, CompletionWritesIntoThePenBeingDrawn) {
  // A callback appends a pen while the line is being placed: completing the
  // line still fills the line's own pen.
  rec.hook = [&](MeasureContext* c, const tMeasureOut*) {
    // Fires on the first event, the start, while the line still waits for its second press.
    if (rec.events.size() == 1) AppendPen(*c);
  };
  MeasurePen* line = nullptr;
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_LINE, Attr(), &line), 0);
  Press(0, 0);
  Press(30, 40);
  EXPECT_EQ(line->Data.Complete, 1);
  EXPECT_EQ(line->Points.size(), 2u);
  // The appended pen gets neither the completion nor the points.
  EXPECT_EQ(Last()->Data.Complete, 0);
  EXPECT_TRUE(Last()->Points.empty());
}

TEST_F(PressStepTest, HostCallsInWhileAMessageIsUp) {
  // The message's event loop lets the host arm another pen: the press that
  // showed the message ends there, and the new pen starts at its own press.
  ui.duringWarning = [&] { EXPECT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_LINE, Attr(), nullptr), 0); };
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_OBJECT_DISTANCE, Attr(), nullptr), 0);
  MeasurePen* distance = Last();
  rec.events.clear();
  Press(150, 200);
  // The distance pen that showed the warning is cancelled, and no event is reported for it.
  EXPECT_EQ(distance->Data.Deleted, 1);
  EXPECT_EQ(ctx->mDrawPenType, PEN_TYPE_LINE);
  EXPECT_EQ(ctx->mDrawSta, DRAW_STA_IDLE);
  EXPECT_TRUE(rec.events.empty());
  ui.duringWarning = nullptr;
  // The armed line starts at its own press, after the message is gone.
  Press(10, 10);
  Press(40, 50);
  EXPECT_EQ(Last()->Data.Complete, 1);
  EXPECT_EQ(rec.States(), (std::vector<int32_t>{PEN_STATE_START, PEN_STATE_END}));
}

TEST_F(PressStepTest, WithoutAWindowSystemTheDialogIsCancelledAndMessagesAreTraced) {
  // With no UI, the Mark text dialog cannot open, so the press cancels the pen.
  SetMeasureUi(nullptr);
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_MARK_TEXT, Attr(), nullptr), 0);
  MeasurePen* pen = Last();
  Press(10, 10);
  EXPECT_EQ(pen->Data.Deleted, 1);
  EXPECT_EQ(ctx->mDrawPenType, 0);
  debugout::CapturingSink sink;
  DebugTraceEnabled = true;
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_OBJECT_DISTANCE, Attr(), nullptr), 0);
  Press(10, 10);
  DebugTraceEnabled = false;
  // With no UI the warning text goes to the debug trace, with the title and message joined by a
  // colon.
  EXPECT_TRUE(sink.Contains("Object distance: No matching objects found"));
}

}  // namespace
}  // namespace qz::measure::test
