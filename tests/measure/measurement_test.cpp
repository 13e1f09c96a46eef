// Measured values and result lines of every pen type, through loaded pens and
// the measure record the host receives.
#include "measure/measurement.h"

#include <gtest/gtest.h>

#include <cmath>

#include "measure/geometry.h"
#include "measure/pen_bounds.h"
#include "measure_test_support.h"

namespace qz::measure::test {
namespace {

class MeasurementTest : public MeasureContextTest {};

// One case: a single pen with its type and points, the canvas scale it is measured at, and the
// result lines expected, in order.
struct LineCase {
  const char* name;
  int32_t type;
  std::vector<MeasurePoint> points;
  // Divisor from pixels to units. Lengths are divided by it once and areas by its square. For
  // example, the line (0,0)-(30,40) is 50 pixels long, so at scale 2.0 it reads 25.000mm.
  double scale;
  // Compared as whole strings, so every label must match the produced text exactly, including its
  // spelling, its case and the three decimals.
  std::vector<std::string> lines;
};

TEST_F(MeasurementTest, ResultLinesOfWorkedCases) {
  // Worked examples. The concave polygon's sides are 10, 10, 8.602, 8.602 and 10, giving 47.205,
  // and the shoelace sum of 130 gives area 65. The rectangle's corners may come in any order: the
  // minimum (4,2) is the top left, with 6 by 18. A collinear three-dot circle falls back to the
  // first two points as a diameter. A collinear ellipse keeps its long axis and reports 4 x 10 as
  // its circumference.
  const LineCase cases[] = {
      {"line", PEN_TYPE_LINE, {{0, 0}, {30, 40}}, 2.0, {"Lenght:25.000mm"}},
      {"polyline", PEN_TYPE_POLYLINE, {{0, 0}, {3, 4}, {3, 10}}, 1.0, {"Lenght:11.000mm"}},
      {"polygon", PEN_TYPE_POLYGON, {{0, 0}, {10, 0}, {10, 10}}, 1.0, {"Lenght:34.142mm", "Area:50.000mm"}},
      {"concave polygon", PEN_TYPE_POLYGON, {{0, 0}, {10, 0}, {10, 10}, {5, 3}, {0, 10}}, 1.0,
       {"Lenght:47.205mm", "Area:65.000mm"}},
      {"rectangle", PEN_TYPE_RECTANGLE, {{10, 20}, {4, 2}}, 1.0,
       {"Top Left X:4.000mm", "Top left Y:2.000mm", "Width:6.000mm", "Height:18.000mm", "Area:108.000mm"}},
      {"parallel", PEN_TYPE_PARALLEL_LINE, {{0, 0}, {10, 0}, {3, 6}}, 2.0, {"Lenght:5.000mm", "Distance:3.000mm"}},
      {"perpendicular", PEN_TYPE_PERPENDICULAR, {{0, 0}, {0, 10}, {7, 3}}, 1.0, {"Lenght:10.000mm", "Distance:7.000mm"}},
      {"crosshair", PEN_TYPE_CROSSHAIR, {{30, 50}}, 2.0, {"X coordinate:15.000mm", "Y coordinate:25.000mm"}},
      {"two-dot circle", PEN_TYPE_TWO_DOT_CIRCLE, {{0, 0}, {20, 0}}, 1.0,
       {"Radius:10.000mm", "Area:314.159mm", "Circumference:62.832mm"}},
      {"three-dot circle", PEN_TYPE_THREE_DOT_CIRCLE, {{0, 0}, {20, 0}, {10, 10}}, 1.0,
       {"Radius:10.000mm", "Area:314.159mm", "Circumference:62.832mm"}},
      {"collinear three-dot circle", PEN_TYPE_THREE_DOT_CIRCLE, {{0, 0}, {20, 0}, {40, 0}}, 1.0,
       {"Radius:10.000mm", "Area:314.159mm", "Circumference:62.832mm"}},
      {"ellipse", PEN_TYPE_ELLIPSE, {{0, 0}, {20, 0}, {10, 4}}, 1.0,
       {"Long Axis:10.000mm", "Short Axis:4.000mm", "Area:125.664mm", "Circumference:46.026mm"}},
      {"collinear ellipse", PEN_TYPE_ELLIPSE, {{0, 0}, {20, 0}, {30, 0}}, 1.0,
       {"Long Axis:10.000mm", "Short Axis:0.000mm", "Area:0.000mm", "Circumference:40.000mm"}},
      {"angle", PEN_TYPE_INCLUDED_ANGLE, {{10, 0}, {0, 0}, {0, 10}}, 1.0, {"Angle:90.000"}},
      {"degenerate angle", PEN_TYPE_INCLUDED_ANGLE, {{0, 0}, {0, 0}, {0, 10}}, 1.0, {"Angle:0.000"}},
      {"mark arrow", PEN_TYPE_MARK_ARROW, {{8, 6}, {100, 100}}, 2.0, {"X coordinate:4.000mm", "Y coordinate:3.000mm"}},
      // Arc: half circle over (0,0)-(20,0) with its point above.
      {"arc", PEN_TYPE_THREE_DOT_ARC, {{0, 0}, {20, 0}, {10, -10}}, 1.0,
       {"Radius:10.000mm", "Angle:180.000", "Area:157.080mm", "Arc height:10.000mm", "Arc lenght:31.416mm"}},
      // Major arc: chord (-6,0)-(6,0), point 18 below it on a circle of radius 10 centred at (0,8).
      {"major arc", PEN_TYPE_THREE_DOT_ARC, {{-6, 0}, {6, 0}, {0, 18}}, 1.0,
       {"Radius:10.000mm", "Angle:286.260", "Area:249.809mm", "Arc height:18.000mm", "Arc lenght:49.962mm"}},
  };
  SetCanvas(1000, 1000, 1.0, u"mm");
  for (const LineCase& c : cases) {
    // Each case sets its own scale and the "mm" unit, so a scale of 2.0 from one case never
    // carries into the next.
    SetCanvas(1000, 1000, c.scale, u"mm");
    RecordSet set;
    set.Add(c.type, c.points);
    // The record set is loaded as a host would load it, and the pens come back in record order.
    const auto pens = Load(set);
    ASSERT_EQ(pens.size(), 1u) << c.name;
    auto lines = Lines(pens[0]);
    EXPECT_EQ(lines, c.lines) << c.name;
  }
}

// At scale 2.0 the circle (10,20)-(30,20) has centre (20,20)/2 = (10,10) and radius 10/2 = 5. The
// record's Points stay in raw pixels, which is why Points[1].X is 30.
TEST_F(MeasurementTest, CentreLineAndValues) {
  SetCanvas(1000, 1000, 2.0, u"mm");
  RecordSet set;
  set.Add(PEN_TYPE_TWO_DOT_CIRCLE, {{10, 20}, {30, 20}});
  set.Add(PEN_TYPE_RECTANGLE, {{0, 0}, {4, 4}});
  set.Add(PEN_TYPE_MARK_TEXT, {{5, 5}}, Attr(), u"Hello");
  const auto pens = Load(set);
  ASSERT_EQ(pens.size(), 3u);
  // Zeroed once and reused for all three pens. Each call must therefore overwrite fields such as
  // Coord.Valid, which the rectangle sets back to 0 after the circle set it to 1.
  tMeasureOut out{};
  ASSERT_EQ(DrawGraphGetPenMeasureMessage(pens[0], &out), 0);
  EXPECT_EQ(out.Coord.Valid, 1);
  EXPECT_EQ(Text(out.Coord.Text, 64), "Center point:(10.000,10.000)mm");
  EXPECT_DOUBLE_EQ(out.Coord.X, 10);
  EXPECT_DOUBLE_EQ(out.Lines[0].Value, 5);
  EXPECT_EQ(out.Lines[0].Valid, 1);
  EXPECT_EQ(out.Reserved0, 0);
  // The reserved bytes must come out zero in the record handed to the host.
  for (uint8_t b : out.Reserved) EXPECT_EQ(b, 0);
  EXPECT_EQ(out.Present, 1);
  EXPECT_EQ(out.PointCount, 2);
  EXPECT_EQ(out.Points[1].X, 30);
  EXPECT_EQ(Text(out.TypeName.Name), "Two-dot circle");
  ASSERT_EQ(DrawGraphGetPenMeasureMessage(pens[1], &out), 0);
  EXPECT_EQ(out.Coord.Valid, 0);  // a rectangle has no centre line
  ASSERT_EQ(DrawGraphGetPenMeasureMessage(pens[2], &out), 0);
  ASSERT_EQ(out.LineCount, 1);
  EXPECT_EQ(Text(out.Lines[0].Text), "Hello");
  // A mark text line carries its text but no numeric value in the host record.
  EXPECT_EQ(out.Lines[0].Value, 0.0);
  EXPECT_DOUBLE_EQ(pens[2]->Data.Measure.Items[MEASURE_TEXT].Value, 6.0);
}

TEST_F(MeasurementTest, ChineseLabels) {
  // Only the labels follow the language. No canvas is set here, so the fixture's default unit
  // "Pixel" and scale 1 apply, and the 3-4-5 line reads 5.000.
  strings::SetLanguage(strings::Language::SimplifiedChinese);
  RecordSet set;
  set.Add(PEN_TYPE_LINE, {{0, 0}, {3, 4}});
  const auto pens = Load(set);
  EXPECT_EQ(Lines(pens[0]), std::vector<std::string>{"长度:5.000Pixel"});
}

TEST_F(MeasurementTest, ArcWithTwoPointsIsTheFullCircle) {
  PenData d;
  d.Type = PEN_TYPE_THREE_DOT_ARC;
  MeasureBlock b{};
  // Measured directly with only two points: the arc is taken as the full circle of radius 10 over
  // the chord (0,0)-(20,0). It therefore has no angle item.
  MeasurePenData(*ctx, {{0, 0}, {20, 0}}, d, b, 1, u"", 1.0, ctx->mCanvas);
  EXPECT_NEAR(b.Items[MEASURE_ARC_LENGTH].Value, 2 * kPi * 10, 1e-9);
  EXPECT_EQ(b.Items[MEASURE_ANGLE].Valid, 0);
}

TEST_F(MeasurementTest, CalibrationLineNeverGivesARecord) {
  PenData d;
  d.Type = PEN_TYPE_UNIT_CONVERSION;
  // The calibration line measures into its own block but never names its type. The test then
  // checks that BuildMeasureOut returns 0 for it, so it produces no record.
  MeasurePenData(*ctx, {{0, 0}, {30, 40}}, d, d.Measure, 1, u"", 1.0, ctx->mCanvas);
  EXPECT_EQ(d.Measure.TypeName.Valid, 0);
  EXPECT_EQ(BuildMeasureOut(*ctx, {{0, 0}, {30, 40}}, d), 0);
}

TEST_F(MeasurementTest, ObjectDistances) {
  SetCanvas(1000, 1000, 1.0);
  RecordSet set;
  const size_t line = set.Add(PEN_TYPE_LINE, {{0, 100}, {100, 100}});
  const size_t cross1 = set.Add(PEN_TYPE_CROSSHAIR, {{30, 40}});
  const size_t cross2 = set.Add(PEN_TYPE_CROSSHAIR, {{60, 80}});
  const size_t circle = set.Add(PEN_TYPE_TWO_DOT_CIRCLE, {{200, 0}, {220, 0}});  // centre (210, 0)
  // Builds an Object distance pen. Its first point is the pen's own point, the x of the second
  // point is the index of the first referenced pen, and an optional third point's x is the index
  // of the second referenced pen. Passing -1 leaves out the second reference.
  auto od = [&](size_t a, double b, MeasurePoint own) {
    std::vector<MeasurePoint> pts{own, {double(a), 0}};
    if (b >= 0) pts.push_back({b, 0});
    return set.Add(PEN_TYPE_OBJECT_DISTANCE, pts);
  };
  od(cross1, double(cross2), {0, 0});   // two crosshairs: between their points
  od(line, double(cross1), {0, 0});     // a line and a crosshair: from the line to its point
  od(circle, double(line), {0, 0});     // a line second: from it to the circle's centre
  od(cross1, double(circle), {0, 0});   // a crosshair and a circle
  od(line, -1, {7, 30});                // one line: to the pen's own point
  od(circle, -1, {210, 40});            // one circle: its centre to the pen's own point
  const auto pens = Load(set);
  ASSERT_EQ(pens.size(), 10u);
  // Traced values: crosshairs (30,40) and (60,80) give 50; the line y=100 to (30,40) gives 60; the
  // centre (210,0) to the line gives 100; (30,40) to (210,0) gives sqrt(180² + 40²) = 184.391; the
  // line to (7,30) gives 70; and (210,0) to (210,40) gives 40.
  const char* want[] = {"Distance:50.000Pixel", "Distance:60.000Pixel", "Distance:100.000Pixel",
                        "Distance:184.391Pixel", "Distance:70.000Pixel", "Distance:40.000Pixel"};
  // The first four pens are the referenced ones, so the distance pens start at index 4.
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(Lines(pens[4 + i]), std::vector<std::string>{want[i]}) << i;
}

TEST_F(MeasurementTest, ObjectDistanceFromALineOfNoLengthShowsWhatItMeasures) {
  SetCanvas(1000, 1000, 1.0);
  RecordSet set;
  const size_t line = set.Add(PEN_TYPE_LINE, {{1, 1}, {1, 1}});
  set.Add(PEN_TYPE_OBJECT_DISTANCE, {{5, 7}, {double(line), 0}});
  const auto pens = Load(set);
  ASSERT_EQ(pens.size(), 2u);
  EXPECT_EQ(Lines(pens[1]), std::vector<std::string>{"Distance:4.000Pixel"});
  // The figure joins the pen's point to the foot the value was measured to.
  MeasurePoint e0, e1;
  double d = 0;
  // ObjectDistanceEnds returns the segment the figure draws. Its length must equal the reported
  // value, or the drawing would disagree with the number shown.
  ASSERT_TRUE(ObjectDistanceEnds(*ctx, pens[1]->Points, pens[1]->Data.Refs, &e0, &e1, &d));
  EXPECT_DOUBLE_EQ(d, 4);
  EXPECT_DOUBLE_EQ(PointDistance(e0, e1), d);
}

TEST_F(MeasurementTest, ValuesFollowTheScale) {
  // At scale 4.0 the 160-pixel perimeter reads 40, and the 1600-square-pixel area reads 1600/16 =
  // 100.
  SetCanvas(1000, 1000, 4.0, u"um");
  RecordSet set;
  set.Add(PEN_TYPE_POLYGON, {{0, 0}, {40, 0}, {40, 40}, {0, 40}});
  const auto pens = Load(set);
  const MeasureBlock& b = pens[0]->Data.Measure;
  EXPECT_DOUBLE_EQ(b.Items[MEASURE_LENGTH].Value, 40);
  EXPECT_DOUBLE_EQ(b.Items[MEASURE_AREA].Value, 100);
  // The unit name given to the canvas is stored on the pen.
  EXPECT_EQ(Text(pens[0]->Data.UnitName), "um");
}

}  // namespace
}  // namespace qz::measure::test
