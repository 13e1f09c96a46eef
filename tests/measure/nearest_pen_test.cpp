// The nearest-pen test over loaded pens.
#include "measure/nearest_pen.h"

#include <gtest/gtest.h>

#include "measure/hover.h"
#include "measure_test_support.h"

namespace qz::measure::test {
namespace {

class NearestPenTest : public MeasureContextTest {
 protected:
  void SetUp() override {
    MeasureContextTest::SetUp();
    // Every pick in these tests searches the full 400 x 300 region set here.
    SetCanvas(400, 300, 1.0);
  }
  PickState Pick(MeasurePoint p) {
    // Seeded with values FindNearestPen must overwrite: Index becomes -1 when nothing is found,
    // and WordsHit becomes 0 when no label is hit.
    PickState pick;
    pick.Index = 99;
    pick.WordsHit = 1;
    FindNearestPen(*ctx, p, &pick, 0, 0, 400, 300);
    return pick;
  }
};

// Each cursor is placed to be nearest one part of the figure. The polygon's closing side y=x is
// 5/√2 from (40,45). The crosshair's horizontal arm still counts at x=390, 2 below y=60. The
// two-dot circle is measured to its centre, not its rim. The three-dot circle (centre (20,50),
// radius 20) is measured to its rim at y=70. The arrow's shaft ends 30 pixels from its first
// point, so (0,70) is 40 from (0,30).
TEST_F(NearestPenTest, DistancePerType) {
  struct Case {
    const char* name;
    int32_t type;
    std::vector<MeasurePoint> points;
    MeasurePoint cursor;
    double distance;
  } cases[] = {
      {"line", PEN_TYPE_LINE, {{0, 0}, {100, 0}}, {50, 3}, 3},
      {"on a line", PEN_TYPE_LINE, {{0, 0}, {100, 0}}, {50, 0}, 0},
      {"polygon closing side", PEN_TYPE_POLYGON, {{0, 0}, {100, 0}, {100, 100}}, {40, 45}, 3.5355339059},
      {"angle arms", PEN_TYPE_INCLUDED_ANGLE, {{100, 0}, {0, 0}, {0, 100}}, {4, 50}, 4},
      {"parallel connector", PEN_TYPE_PARALLEL_LINE, {{0, 0}, {100, 0}, {0, 40}}, {52, 20}, 2},
      {"perpendicular", PEN_TYPE_PERPENDICULAR, {{0, 100}, {100, 100}, {60, 20}}, {63, 50}, 3},
      {"crosshair", PEN_TYPE_CROSSHAIR, {{50, 60}}, {390, 62}, 2},
      {"rectangle side", PEN_TYPE_RECTANGLE, {{10, 10}, {60, 40}}, {35, 43}, 3},
      {"two-dot circle centre", PEN_TYPE_TWO_DOT_CIRCLE, {{0, 50}, {40, 50}}, {21, 50}, 1},
      {"three-dot circle rim", PEN_TYPE_THREE_DOT_CIRCLE, {{0, 50}, {40, 50}, {20, 30}}, {20, 74}, 4},
      {"arc chord", PEN_TYPE_THREE_DOT_ARC, {{0, 50}, {100, 50}, {50, 10}}, {50, 53}, 3},
      {"ellipse vertex", PEN_TYPE_ELLIPSE, {{0, 0}, {20, 0}, {10, 4}}, {10, 7}, 3},
      {"arrow shaft", PEN_TYPE_MARK_ARROW, {{0, 0}, {0, 100}}, {2, 20}, 2},
      {"arrow beyond its 30 pixels", PEN_TYPE_MARK_ARROW, {{0, 0}, {0, 100}}, {0, 70}, 40},
  };
  for (const Case& c : cases) {
    // The context is rebuilt for each case, so the only pen is index 0 and no earlier case can win
    // the pick.
    DrawGraphUnInitAll();
    ASSERT_EQ(DrawGraphInit(&ctx), 0);
    SetCanvas(400, 300, 1.0);
    RecordSet set;
    set.Add(c.type, c.points);
    Load(set);
    const PickState pick = Pick(c.cursor);
    EXPECT_EQ(pick.Index, 0) << c.name;
    EXPECT_NEAR(pick.Distance, c.distance, 1e-6) << c.name;
    EXPECT_EQ(pick.WordsHit, 0);
  }
}

TEST_F(NearestPenTest, NoPenAndHiddenOrDeletedPens) {
  EXPECT_EQ(Pick({5, 5}).Index, -1);
  RecordSet set;
  // The third value hides this pen.
  set.Add(PEN_TYPE_LINE, {{0, 0}, {100, 0}}, Attr(0xFF, 1, 0));
  set.Add(PEN_TYPE_LINE, {{0, 10}, {100, 10}});
  const auto pens = Load(set);
  EXPECT_EQ(Pick({50, 0}).Index, 1);  // the hidden pen is never found
  // After pen 1 is deleted no shown pen is left, so even a cursor right on it finds nothing.
  ASSERT_EQ(DrawGraphCanclePen(pens[1]), 0);
  EXPECT_EQ(Pick({50, 10}).Index, -1);
}

TEST_F(NearestPenTest, TiesKeepTheEarlierPenAndMarkTextIsFinal) {
  RecordSet set;
  set.Add(PEN_TYPE_LINE, {{0, 0}, {100, 0}});
  set.Add(PEN_TYPE_LINE, {{0, 0}, {100, 0}});
  set.Add(PEN_TYPE_MARK_TEXT, {{40, 20}}, Attr(), u"note");
  set.Add(PEN_TYPE_LINE, {{0, 22}, {100, 22}});
  Load(set);
  // The two identical lines tie at distance 1. Only a strictly smaller distance replaces the best
  // pen, so index 0 stays.
  EXPECT_EQ(Pick({50, 1}).Index, 0);
  // Inside the text box (5 x 10 without a device context) the mark text wins,
  // though a later line passes right under the cursor.
  const PickState pick = Pick({42, 22});
  EXPECT_EQ(pick.Index, 2);
  EXPECT_EQ(pick.Distance, 0);
}

TEST_F(NearestPenTest, ObjectDistanceBetweenCirclesLeavesTheEndsToTheCircles) {
  RecordSet set;
  set.Add(PEN_TYPE_TWO_DOT_CIRCLE, {{0, 100}, {40, 100}});    // centre (20, 100)
  set.Add(PEN_TYPE_TWO_DOT_CIRCLE, {{200, 100}, {240, 100}});  // centre (220, 100)
  // Its second and third points refer to pens 0 and 1, so the figure joins the centres (20,100)
  // and (220,100).
  set.Add(PEN_TYPE_OBJECT_DISTANCE, {{0, 0}, {0, 0}, {1, 0}});
  Load(set);
  PickState pick;
  // On the connecting segment, far from both circles.
  ASSERT_TRUE(PenPickDistance(*ctx, *ctx->mPens[2], {120, 101}, 0, 0, 400, 300, &pick.Distance));
  EXPECT_DOUBLE_EQ(pick.Distance, 1);
  // Beyond one centre on the extension: no distance for the Object distance pen.
  double d;
  EXPECT_FALSE(PenPickDistance(*ctx, *ctx->mPens[2], {250, 100}, 0, 0, 400, 300, &d));
  EXPECT_FALSE(PenPickDistance(*ctx, *ctx->mPens[2], {10, 100}, 0, 0, 400, 300, &d));
}

TEST_F(NearestPenTest, ObjectDistanceFromALineWithExtension) {
  RecordSet set;
  set.Add(PEN_TYPE_LINE, {{0, 100}, {100, 100}});
  // The figure has the perpendicular from (150,40) down to the foot (150,100), plus a dashed run
  // from the foot back to the line's end at (100,100).
  set.Add(PEN_TYPE_OBJECT_DISTANCE, {{150, 40}, {0, 0}});  // foot (150, 100) beyond the line's end
  Load(set);
  double d;
  ASSERT_TRUE(PenPickDistance(*ctx, *ctx->mPens[1], {153, 70}, 0, 0, 400, 300, &d));
  // (153,70) is 3 to the right of the vertical part of the figure.
  EXPECT_DOUBLE_EQ(d, 3);
  ASSERT_TRUE(PenPickDistance(*ctx, *ctx->mPens[1], {125, 102}, 0, 0, 400, 300, &d));
  EXPECT_DOUBLE_EQ(d, 2);  // on the dashed extension from the foot to the end
}

// The scan skips pens whose bounds are already farther than the best pen: it
// finds what a visit of every pen finds, and the label test answers as HitWords.
TEST_F(NearestPenTest, ScanAgreesWithVisitingEveryPen) {
  RecordSet set;
  // One pen of every type, with labels added below, so the grid crosses every kind of figure and
  // label.
  set.Add(PEN_TYPE_LINE, {{10, 10}, {120, 40}});
  set.Add(PEN_TYPE_PARALLEL_LINE, {{200, 20}, {300, 60}, {220, 110}});
  set.Add(PEN_TYPE_PERPENDICULAR, {{20, 200}, {60, 150}, {140, 260}});
  set.Add(PEN_TYPE_CROSSHAIR, {{330, 250}});
  set.Add(PEN_TYPE_POLYLINE, {{150, 150}, {180, 200}, {240, 170}});
  set.Add(PEN_TYPE_RECTANGLE, {{300, 100}, {380, 160}});
  set.Add(PEN_TYPE_POLYGON, {{60, 60}, {110, 70}, {90, 120}});
  set.Add(PEN_TYPE_TWO_DOT_CIRCLE, {{150, 60}, {190, 60}});
  set.Add(PEN_TYPE_THREE_DOT_CIRCLE, {{240, 200}, {280, 200}, {260, 230}});
  set.Add(PEN_TYPE_THREE_DOT_ARC, {{120, 260}, {200, 260}, {160, 230}});
  set.Add(PEN_TYPE_ELLIPSE, {{20, 120}, {80, 100}, {60, 130}});
  set.Add(PEN_TYPE_INCLUDED_ANGLE, {{350, 20}, {320, 60}, {380, 70}});
  set.Add(PEN_TYPE_MARK_ARROW, {{250, 120}, {300, 200}});
  set.Add(PEN_TYPE_MARK_TEXT, {{180, 100}}, Attr(), u"text");
  // These refer to pens 0 and 3 (the line and the crosshair), and pen 5 (the rectangle)
  // respectively.
  set.Add(PEN_TYPE_OBJECT_DISTANCE, {{0, 0}, {0, 0}, {3, 0}});
  set.Add(PEN_TYPE_OBJECT_DISTANCE, {{100, 290}, {5, 0}});
  Load(set);
  for (size_t i = 0; i < ctx->mPens.size(); ++i) {
    // Labels 30 x 12 placed along a diagonal, so some of them overlap figures and the label test
    // has hits to find.
    ctx->mPens[i]->Data.WordsPt = {20.0 * double(i), 15.0 * double(i)};
    ctx->mPens[i]->Data.WordsW = 30;
    ctx->mPens[i]->Data.WordsH = 12;
  }
  for (double y = 0; y < 300; y += 7) {
    for (double x = 0; x < 400; x += 7) {
      const MeasurePoint p{x, y};
      PickState pick;
      int32_t label = -2;
      FindNearestPen(*ctx, p, &pick, 0, 0, 400, 300, &label);
      int32_t want = -1;
      // The brute-force pass below uses the same strict < rule, so ties resolve to the earlier pen
      // just as in the scan.
      double best = 4294967295.0;
      for (size_t i = 0; i < ctx->mPens.size(); ++i) {
        double d;
        if (IsShown(*ctx->mPens[i]) && PenPickDistance(*ctx, *ctx->mPens[i], p, 0, 0, 400, 300, &d) && d < best) {
          best = d;
          want = static_cast<int32_t>(i);
        }
      }
      ASSERT_EQ(pick.Index, want) << x << "," << y;
      if (want >= 0) {
        // Exact equality: the scan must report the very distance PenPickDistance computed, not an
        // approximation of it.
        ASSERT_EQ(pick.Distance, best);
      }
      // HitWords reads the cursor and the pick from the context, so both are set to a fresh state
      // before the label answer is compared.
      ctx->mCurPt = p;
      ctx->mPick = PickState{};
      HitWords(*ctx);
      ASSERT_EQ(label, ctx->mPick.WordsHit == 1 ? ctx->mPick.Index : -1) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace qz::measure::test
