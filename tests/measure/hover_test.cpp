// The hover pass: the pen under the cursor drawn highlighted once, drawn back
// when the cursor leaves, highlight commands, label hits and the pen choice.
#include "measure/hover.h"

#include <gtest/gtest.h>

#include "interaction_support.h"

namespace qz::measure::test {
namespace {

class HoverTest : public InteractionTest {
 protected:
  void SetUp() override {
    InteractionTest::SetUp();
    RecordSet set;
    set.Add(PEN_TYPE_LINE, {{0, 100}, {200, 100}}, Attr(0x0000FF));
    set.Add(PEN_TYPE_LINE, {{0, 200}, {200, 200}}, Attr(0x00FF00));
    Load(set);
    renderer.draws.clear();
  }
  std::vector<std::pair<int32_t, int>> Draws() {
    std::vector<std::pair<int32_t, int>> d;
    for (const DrawCall& c : renderer.draws) d.push_back({c.index, c.highlight});
    renderer.draws.clear();
    return d;
  }
  using Draw = std::pair<int32_t, int>;
};

TEST_F(HoverTest, RestingNearALineHighlightsItOnce) {
  EXPECT_EQ(Move(100, 104), kHoverDrew);
  EXPECT_EQ(Draws(), std::vector<Draw>({{0, 1}}));
  EXPECT_EQ(ctx->mPick.Picked, 1);
  EXPECT_EQ(Move(100, 104), kHoverNothing);
  EXPECT_EQ(Move(101, 104), kHoverNothing);
  EXPECT_TRUE(Draws().empty());
  // A full redraw asks again (drawn, but not reported as the pass's own drawing).
  EXPECT_EQ(Move(101, 104, 1), kHoverNothing);
  EXPECT_EQ(Draws(), std::vector<Draw>({{0, 1}}));
}

TEST_F(HoverTest, MovingToAnotherPenDrawsTheFirstBack) {
  Move(100, 101);
  Draws();
  EXPECT_EQ(Move(100, 198), kHoverDrew);
  EXPECT_EQ(Draws(), std::vector<Draw>({{0, 0}, {1, 1}}));
  EXPECT_EQ(Move(100, 150), kHoverDrew);  // nothing under the cursor
  EXPECT_EQ(Draws(), std::vector<Draw>({{1, 0}}));
  EXPECT_EQ(ctx->mPick.Picked, 0);
  EXPECT_EQ(Move(100, 151), kHoverNothing);
  EXPECT_TRUE(Draws().empty());
}

TEST_F(HoverTest, LabelHitCountsAsDistanceZero) {
  MeasurePen* far = ctx->mPens[1];
  far->Data.WordsPt = {300, 20};
  far->Data.WordsW = 60;
  far->Data.WordsH = 40;
  EXPECT_EQ(Move(330, 40), kHoverDrew);
  EXPECT_EQ(ctx->mPick.Index, 1);
  EXPECT_EQ(ctx->mPick.WordsHit, 1);
  EXPECT_EQ(ctx->mPick.Distance, 0);
  // The label shows only while its switch is on.
  far->Data.Attr.ShowText = 0;
  EXPECT_EQ(Move(331, 40), kHoverDrew);
  EXPECT_EQ(ctx->mPick.Picked, 0);
}

TEST_F(HoverTest, HighlightCommandsLastUntilTheCursorRestsOnAPen) {
  ASSERT_EQ(DrawGraphSetPenHighlight(ctx->mPens[1], 1), 0);
  EXPECT_EQ(Move(100, 150), kHoverDrew);
  EXPECT_EQ(Draws(), std::vector<Draw>({{1, 2}}));
  EXPECT_EQ(Move(101, 150), kHoverDrew);
  EXPECT_EQ(Draws(), std::vector<Draw>({{1, 2}}));
  // Onto a pen: the commanded pen is drawn back and the command dropped.
  EXPECT_EQ(Move(100, 101), kHoverDrew);
  EXPECT_EQ(Draws(), std::vector<Draw>({{1, 0}, {0, 1}}));
  EXPECT_TRUE(ctx->mHighlightCmds.empty());
  // A low-light command draws the pen normally.
  ASSERT_EQ(DrawGraphSetPenHighlight(ctx->mPens[1], 0), 0);
  Move(100, 150);
  EXPECT_EQ(Draws(), std::vector<Draw>({{0, 0}, {1, 0}}));
}

TEST_F(HoverTest, PlacingAPenDropsHoverAndCommands) {
  ASSERT_EQ(DrawGraphSetPenHighlight(ctx->mPens[1], 1), 0);
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_LINE, Attr(), nullptr), 0);
  Press(10, 10);
  Draws();
  EXPECT_EQ(Move(100, 101), kHoverNotMine);
  EXPECT_EQ(Draws(), std::vector<Draw>({{1, 0}}));
  EXPECT_TRUE(ctx->mHighlightCmds.empty());
  EXPECT_EQ(ctx->mPick.Index, -1);
}

TEST_F(HoverTest, ObjectDistanceReferencesInTheReferenceColour) {
  RecordSet set;
  set.Add(PEN_TYPE_LINE, {{0, 100}, {200, 100}}, Attr(0x0000FF));
  set.Add(PEN_TYPE_CROSSHAIR, {{300, 20}}, Attr(0x00FF00));
  set.Add(PEN_TYPE_OBJECT_DISTANCE, {{0, 0}, {0, 0}, {1, 0}}, Attr(0xFFFFFF));
  Load(set);  // over the two lines: these are pens 2, 3 and 4
  renderer.draws.clear();
  Move(250, 101);  // on the dashed extension from the line's end to the foot
  ASSERT_EQ(ctx->mPick.Index, 4);
  ASSERT_EQ(renderer.draws.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(renderer.draws[i].index, 2 + i);
    EXPECT_EQ(renderer.draws[i].highlight, 1);
    EXPECT_EQ(renderer.draws[i].colour, 0x00007Fu);  // white plus 128, within 24 bits
    EXPECT_EQ(renderer.draws[i].showText, 0);
  }
  EXPECT_EQ(renderer.draws[2].index, 4);
  renderer.draws.clear();
  Move(380, 290);
  ASSERT_EQ(renderer.draws.size(), 3u);
  EXPECT_EQ(renderer.draws[0].highlight, 0);
  EXPECT_EQ(renderer.draws[0].colour, 0x0000FFu);
  EXPECT_EQ(renderer.draws[0].showText, 1);
}

TEST_F(HoverTest, DrawingColours) {
  EXPECT_EQ(DrawingColour(0x0000FF, 1, 0), 0xFFFF00u);
  EXPECT_EQ(DrawingColour(0xFFFFFF, 1, 0), 0x010101u);  // a highlighted white pen would vanish
  EXPECT_EQ(DrawingColour(0x000000, 0, 0), 0x010101u);
  EXPECT_EQ(DrawingColour(0x123456, 0, 0x123456), 0x133557u);
  EXPECT_EQ(DrawingColour(0xAB123456, 0, 0), 0x123456u);
  EXPECT_EQ(ReferenceColour(0xFFFFFF), 0x00007Fu);
  EXPECT_EQ(ReferenceColour(0x000010), 0x000090u);
}

TEST_F(HoverTest, ChoosePen) {
  MeasurePen* out = reinterpret_cast<MeasurePen*>(uintptr_t{1});
  EXPECT_EQ(DrawGraphUpdatePoint(ctx, 100, 105), 0);
  EXPECT_EQ(DrawGraphsGetPenIsChoose(ctx, &out), DRAWGRAPH_STATUS_NOTHING);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(DrawGraphUpdatePoint(ctx, 100, 104), 0);
  EXPECT_EQ(DrawGraphsGetPenIsChoose(ctx, &out), DRAWGRAPH_STATUS_PEN_CHOSEN);
  EXPECT_EQ(out, ctx->mPens[0]);
  EXPECT_EQ(ctx->mPick.Picked, 0);  // the choice does not touch the hover pick
  EXPECT_EQ(DrawGraphsGetPenIsChoose(ctx, nullptr), DRAWGRAPH_STATUS_PEN_CHOSEN);
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_LINE, Attr(), nullptr), 0);
  Press(10, 10);
  EXPECT_EQ(DrawGraphsGetPenIsChoose(ctx, &out), DRAWGRAPH_STATUS_PEN_CHOSEN);
  EXPECT_EQ(out, ctx->mDrawPenAtt.Pen);
}

}  // namespace
}  // namespace qz::measure::test
