// Arming, cancelling and deleting pens, attribute changes and highlight commands.
#include "measure/pen_lifecycle.h"

#include <gtest/gtest.h>

#include "measure_test_support.h"

namespace qz::measure::test {
namespace {

class PenLifecycleTest : public MeasureContextTest {};

TEST_F(PenLifecycleTest, CreatePenArmsAPenAndTheTool) {
  MeasurePen* pen = nullptr;
  // The attribute arguments are the colour and the width.
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_ELLIPSE, Attr(0x123456, 4), &pen), 0);
  ASSERT_NE(pen, nullptr);
  EXPECT_EQ(ctx->mPens.back(), pen);
  EXPECT_EQ(pen->Data.Complete, 0);
  EXPECT_EQ(pen->Data.Type, PEN_TYPE_ELLIPSE);
  EXPECT_EQ(ctx->mToolType, PEN_TYPE_ELLIPSE);
  EXPECT_EQ(ctx->mCurPenAtt.Color, 0x123456u);
  EXPECT_EQ(ctx->mDrawPenAtt.Attr.Width, 4);
  EXPECT_EQ(DrawGraphsGetPenState(ctx), DRAWGRAPH_STATUS_BUSY);
  // The loop starts with 0, which cancels the armed pen. The other values are out of range. After
  // the loop no pen type is armed, but the sticky tool type remains.
  for (int32_t bad : {0, 16, 255, -1}) {
    EXPECT_EQ(DrawGraphCreatePen(ctx, bad, Attr(), &pen), DRAWGRAPH_STATUS_BAD_ARGUMENT) << bad;
  }
  EXPECT_EQ(ctx->mToolType, PEN_TYPE_ELLIPSE);  // the sticky tool stays
  EXPECT_EQ(ctx->mDrawPenType, 0);
}

TEST_F(PenLifecycleTest, TypeZeroCancelsThePenUnderConstruction) {
  CallbackRecorder rec;
  rec.Attach(ctx);
  MeasurePen* pen = nullptr;
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_MARK_TEXT, Attr(), &pen), 0);
  // Type 0 cancels the armed pen and still returns BAD_ARGUMENT.
  EXPECT_EQ(DrawGraphCreatePen(ctx, 0, Attr(), nullptr), DRAWGRAPH_STATUS_BAD_ARGUMENT);
  // A Mark text pen is reported cancelled even with nothing measured.
  ASSERT_EQ(rec.events.size(), 1u);
  EXPECT_EQ(rec.events[0].state, PEN_STATE_CANCEL);
  EXPECT_EQ(rec.events[0].pen, pen);
  EXPECT_EQ(rec.events[0].present, 0);
  EXPECT_EQ(pen->Data.Deleted, 1);
  EXPECT_EQ(ctx->mToolType, PEN_TYPE_MARK_TEXT);
  // A line with nothing measured is cancelled silently.
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_LINE, Attr(), &pen), 0);
  // Arming a new type cancels the pen that is armed but not yet placed.
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_RECTANGLE, Attr(), nullptr), 0);
  EXPECT_EQ(rec.events.size(), 1u);
  EXPECT_EQ(pen->Data.Deleted, 1);
}

TEST_F(PenLifecycleTest, CancelFlagsThePenWithoutACallbackToo) {
  MeasurePen* pen = nullptr;
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_LINE, Attr(), &pen), 0);
  // Arming again flags the earlier pen as deleted even when no callback is attached.
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_LINE, Attr(), nullptr), 0);
  EXPECT_EQ(pen->Data.Deleted, 1);
}

TEST_F(PenLifecycleTest, CancellingThePenUnderConstructionEndsIt) {
  MeasurePen* pen = nullptr;
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_POLYLINE, Attr(), &pen), 0);
  // Simulates a pen halfway through placement: one point placed and the state set to placing.
  ctx->CurDrawPen.push_back({1, 1});
  ctx->mDrawSta = DRAW_STA_PLACING;
  EXPECT_EQ(DrawGraphCanclePen(pen), 0);
  EXPECT_EQ(pen->Data.Deleted, 1);
  EXPECT_EQ(ctx->mDrawPenType, 0);
  EXPECT_EQ(ctx->mDrawSta, DRAW_STA_IDLE);
  // Cancelling must clear the placed points and the state as well, or the next press would
  // continue the old figure.
  EXPECT_TRUE(ctx->CurDrawPen.empty());
  EXPECT_EQ(ctx->mToolType, PEN_TYPE_POLYLINE);
}

TEST_F(PenLifecycleTest, RandomColourNeverTheColourKey) {
  // The first argument is the colour key and the second is the seed.
  const COLORREF c = RandomPenColor(0, 1234);
  EXPECT_EQ(c & 0xFF000000u, 0u);
  // When the drawn colour equals the key, the fixed colour 0x010101 is given instead.
  EXPECT_EQ(RandomPenColor(c, 1234), 0x010101u);
  // The high byte of the key is ignored in that comparison.
  EXPECT_EQ(RandomPenColor(c | 0xFF000000u, 1234), 0x010101u);
  ASSERT_EQ(DrawGraphSetRandomColor(ctx, 1), 0);
  MeasurePen* pen = nullptr;
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_LINE, Attr(0), &pen), 0);
  EXPECT_NE(pen->Data.Attr.Color, ctx->mColorKey);
}

TEST_F(PenLifecycleTest, UnitConversionArmsTheCalibrationLine) {
  MeasurePen* pen = nullptr;
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_LINE, Attr(), &pen), 0);
  // The calibration line is not added as a pen, so the count stays the same.
  const size_t pens = ctx->mPens.size();
  ASSERT_EQ(DrawGraphSetUnitConversion(ctx, Attr(0x0000FF, 1)), 0);
  EXPECT_EQ(ctx->mDrawPenType, PEN_TYPE_UNIT_CONVERSION);
  EXPECT_EQ(ctx->mDrawPenAtt.Attr.Color, 0x0000FFu);
  EXPECT_EQ(ctx->mPens.size(), pens);
  EXPECT_EQ(DrawGraphsGetPenState(ctx), DRAWGRAPH_STATUS_BUSY);
}

struct AttrCase {
  const char* name;
  int32_t type;
  PenAttribute before;
  PenAttribute after;
  PenAttribute stored;
  // erase and draw are the numbers of clear and draw commands the change must queue.
  size_t erase;
  size_t draw;
};

TEST_F(PenLifecycleTest, AttributeChanges) {
  // Attr takes colour, width, visible and label flag. A hidden pen keeps its colour and its label
  // flag unchanged. A narrower pen, or a wider distance pen, is erased at its old width before it
  // is redrawn. A plain wider pen is only redrawn, since the new stroke covers the old one.
  const AttrCase cases[] = {
      {"nothing differs", PEN_TYPE_LINE, Attr(5, 3), Attr(5, 3), Attr(5, 3), 0, 0},
      {"hide", PEN_TYPE_LINE, Attr(5, 3), Attr(5, 3, 0), Attr(5, 3, 0), 1, 0},
      {"show", PEN_TYPE_LINE, Attr(5, 3, 0), Attr(5, 3, 1), Attr(5, 3, 1), 0, 1},
      {"label off", PEN_TYPE_LINE, Attr(5, 3), Attr(5, 3, 1, 0), Attr(5, 3, 1, 0), 1, 0},
      {"label on for a hidden pen", PEN_TYPE_LINE, Attr(5, 3, 0, 0), Attr(5, 3, 0, 1), Attr(5, 3, 0, 0), 0, 0},
      {"colour", PEN_TYPE_LINE, Attr(5, 3), Attr(7, 3), Attr(7, 3), 0, 1},
      {"colour of a hidden pen", PEN_TYPE_LINE, Attr(5, 3, 0), Attr(7, 3, 0), Attr(5, 3, 0), 0, 0},
      {"wider", PEN_TYPE_LINE, Attr(5, 3), Attr(5, 6), Attr(5, 6), 0, 1},
      {"narrower", PEN_TYPE_LINE, Attr(5, 3), Attr(5, 1), Attr(5, 1), 1, 1},
      {"wider distance", PEN_TYPE_OBJECT_DISTANCE, Attr(5, 3), Attr(5, 6), Attr(5, 6), 1, 1},
      {"hide and recolour", PEN_TYPE_LINE, Attr(5, 3), Attr(7, 3, 0), Attr(5, 3, 0), 1, 0},
  };
  for (const AttrCase& c : cases) {
    DrawGraphUnInitAll();
    ASSERT_EQ(DrawGraphInit(&ctx), 0);
    RecordSet set;
    // The crosshair comes first, so the pen under test is index 1, and the Object distance's
    // reference {0,0} points to the crosshair.
    set.Add(PEN_TYPE_CROSSHAIR, {{5, 5}});
    if (c.type == PEN_TYPE_OBJECT_DISTANCE) {
      set.Add(c.type, {{50, 50}, {0, 0}}, c.before);
    } else {
      set.Add(c.type, {{0, 0}, {10, 10}}, c.before);
    }
    Load(set);
    MeasurePen* pen = ctx->mPens[1];
    ASSERT_EQ(DrawGraphSetPenAttribute(pen, c.after), 0) << c.name;
    EXPECT_EQ(pen->Data.Attr.Color, c.stored.Color) << c.name;
    EXPECT_EQ(pen->Data.Attr.Width, c.stored.Width) << c.name;
    EXPECT_EQ(pen->Data.Attr.Visible, c.stored.Visible) << c.name;
    EXPECT_EQ(pen->Data.Attr.ShowText, c.stored.ShowText) << c.name;
    ASSERT_EQ(ctx->mClearCmds.size(), c.erase) << c.name;
    ASSERT_EQ(ctx->mDrawCmds.size(), c.draw) << c.name;
    if (c.erase) {
      // The erase uses the old width so that it covers the stroke that is already on screen.
      EXPECT_EQ(ctx->mClearCmds[0].Attr.Width, c.before.Width);
    }
    if (c.draw) {
      EXPECT_EQ(ctx->mDrawCmds[0].Attr.Width, c.stored.Width);
    }
  }
}

TEST_F(PenLifecycleTest, AttributeOfThePenUnderConstruction) {
  MeasurePen* pen = nullptr;
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_LINE, Attr(1, 1), &pen), 0);
  // Nonzero visible and label flags (7 and 3) are stored as 1.
  ASSERT_EQ(DrawGraphSetPenAttribute(pen, Attr(9, 9, 7, 3)), 0);
  EXPECT_EQ(ctx->mDrawPenAtt.Attr.Color, 9u);
  EXPECT_EQ(ctx->mDrawPenAtt.Attr.Visible, 1);
  EXPECT_EQ(ctx->mDrawPenAtt.Attr.ShowText, 1);
  ctx->CurDrawPen.push_back({1, 1});
  ASSERT_EQ(DrawGraphSetPenAttribute(pen, Attr(4, 4)), 0);
  EXPECT_EQ(ctx->mDrawPenAtt.Attr.Color, 9u);  // a point is placed: ignored
  EXPECT_TRUE(ctx->mClearCmds.empty());
  PenAttribute out{};
  // While the pen is incomplete it has no attribute to report.
  EXPECT_EQ(DrawGraphGetPenAttribute(pen, &out), DRAWGRAPH_STATUS_NO_CONTEXT);
}

TEST_F(PenLifecycleTest, NullPenHandles) {
  PenAttribute out{};
  EXPECT_EQ(DrawGraphGetPenAttribute(nullptr, &out), DRAWGRAPH_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(DrawGraphSetPenAttribute(nullptr, Attr()), DRAWGRAPH_STATUS_BAD_ARGUMENT);
  // Unlike the other calls, a null pen here is looked up in the context. With no pen loaded, that
  // lookup answers NO_CONTEXT.
  EXPECT_EQ(DrawGraphSetPenHighlight(nullptr, 1), DRAWGRAPH_STATUS_NO_CONTEXT);  // no pen in the context
  EXPECT_EQ(DrawGraphCanclePen(nullptr), DRAWGRAPH_STATUS_BAD_ARGUMENT);
  tMeasureOut rec{};
  EXPECT_EQ(DrawGraphGetPenMeasureMessage(nullptr, &rec), DRAWGRAPH_STATUS_BAD_ARGUMENT);
  RecordSet set;
  set.Add(PEN_TYPE_LINE, {{0, 0}, {3, 4}}, Attr(77));
  Load(set);
  // A null handle means the first pen of the first context.
  EXPECT_EQ(DrawGraphGetPenAttribute(nullptr, &out), 0);
  EXPECT_EQ(out.Color, 77u);
  EXPECT_EQ(DrawGraphGetPenMeasureMessage(ctx->mPens[0], nullptr), DRAWGRAPH_STATUS_BAD_ARGUMENT);
}

TEST_F(PenLifecycleTest, HighlightCommands) {
  RecordSet set;
  set.Add(PEN_TYPE_LINE, {{0, 0}, {3, 4}});
  set.Add(PEN_TYPE_LINE, {{0, 5}, {3, 9}});
  const auto pens = Load(set);
  EXPECT_EQ(DrawGraphSetPenHighlight(pens[0], 1), 0);
  // Asking again for a highlight that is already on queues nothing more.
  EXPECT_EQ(DrawGraphSetPenHighlight(pens[0], 1), 0);
  ASSERT_EQ(ctx->mHighlightCmds.size(), 1u);
  EXPECT_EQ(DrawGraphSetPenHighlight(pens[0], 0), 0);
  ASSERT_EQ(ctx->mHighlightCmds.size(), 2u);
  // A newer command for the same pen marks the earlier one inactive, so only the latest one takes
  // effect.
  EXPECT_EQ(ctx->mHighlightCmds[0].Active, 0);
  EXPECT_EQ(ctx->mHighlightCmds[1].Command, HIGHLIGHT_OFF);
  EXPECT_EQ(ctx->mHighlightCmds[1].Active, 1);
  EXPECT_EQ(DrawGraphCanclePen(pens[1]), 0);
  // A deleted pen cannot be highlighted.
  EXPECT_EQ(DrawGraphSetPenHighlight(pens[1], 1), DRAWGRAPH_STATUS_BAD_ARGUMENT);
  MeasurePen* armed = nullptr;
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_LINE, Attr(), &armed), 0);
  EXPECT_EQ(DrawGraphSetPenHighlight(armed, 1), 0);
  EXPECT_EQ(ctx->mHighlightCmds.size(), 2u);  // an incomplete pen queues nothing
}

TEST_F(PenLifecycleTest, DeletingAReferencedPenDeletesItsDistances) {
  RecordSet set;
  set.Add(PEN_TYPE_LINE, {{0, 0}, {100, 0}});
  set.Add(PEN_TYPE_CROSSHAIR, {{50, 50}});
  // Pens 2 and 3 refer to the line, and pen 4 refers only to the crosshair.
  set.Add(PEN_TYPE_OBJECT_DISTANCE, {{5, 5}, {0, 0}, {1, 0}});
  set.Add(PEN_TYPE_OBJECT_DISTANCE, {{9, 9}, {0, 0}}, Attr(3, 1, 0));  // hidden
  set.Add(PEN_TYPE_OBJECT_DISTANCE, {{9, 9}, {1, 0}});
  const auto pens = Load(set);
  ASSERT_EQ(pens.size(), 5u);
  // Drawn is set so the test can show that deletion clears it.
  pens[2]->Data.Drawn = 1;
  ASSERT_EQ(DrawGraphCanclePen(pens[0]), 0);
  EXPECT_EQ(pens[0]->Data.Deleted, 1);
  EXPECT_EQ(pens[2]->Data.Deleted, 1);
  EXPECT_EQ(pens[2]->Data.Drawn, 0);
  EXPECT_EQ(pens[3]->Data.Deleted, 1);
  EXPECT_EQ(pens[4]->Data.Deleted, 0);
  ASSERT_EQ(ctx->mClearCmds.size(), 3u);
  EXPECT_EQ(ctx->mClearCmds[0].PenIndex, 0);
  EXPECT_EQ(ctx->mClearCmds[1].PenIndex, 2);
  // A clear command is queued even for the hidden pen 3.
  EXPECT_EQ(ctx->mClearCmds[2].PenIndex, 3);
  EXPECT_EQ(DrawGraphCanclePen(pens[0]), 0);  // already deleted: queued again, harmless
}

}  // namespace
}  // namespace qz::measure::test
