// Key points per pen type and how they follow a change of canvas size.
#include "measure/key_points.h"

#include <gtest/gtest.h>

#include <cmath>

#include "measure/geometry.h"

namespace qz::measure {
namespace {

// Builds PenData whose stored canvas is w by h at the origin, given both as ints and as doubles.
// The Rescale tests scale from this stored size: with the default 100x100 and a target of 200x200,
// every factor is 2.
PenData Data(int32_t type, double w = 100, double h = 100) {
  PenData d;
  d.Type = static_cast<uint8_t>(type);
  d.Canvas = CanvasAttribute{0, 0, int(w), int(h), w, h};
  return d;
}

// The tolerance is absolute, because the expected coordinates are small whole numbers reached
// through floating-point geometry.
void ExpectPoint(MeasurePoint got, double x, double y) {
  EXPECT_NEAR(got.X, x, 1e-9);
  EXPECT_NEAR(got.Y, y, 1e-9);
}

TEST(KeyPoints, LayoutPerType) {
  struct Case {
    int32_t type;
    PointList points;
    size_t count;
  } cases[] = {
      {PEN_TYPE_LINE, {{0, 0}, {10, 0}}, 2},
      {PEN_TYPE_POLYLINE, {{0, 0}, {10, 0}, {10, 10}}, 4},
      {PEN_TYPE_POLYGON, {{0, 0}, {10, 0}, {10, 10}}, 6},
      {PEN_TYPE_TWO_DOT_CIRCLE, {{0, 0}, {10, 0}}, 4},
      {PEN_TYPE_PARALLEL_LINE, {{0, 0}, {10, 0}, {5, 5}}, 6},
      {PEN_TYPE_PERPENDICULAR, {{0, 0}, {10, 0}, {5, 5}}, 4},
      {PEN_TYPE_CROSSHAIR, {{5, 5}}, 5},
      {PEN_TYPE_RECTANGLE, {{0, 0}, {10, 10}}, 2},
      {PEN_TYPE_THREE_DOT_CIRCLE, {{0, 0}, {10, 0}, {5, 5}}, 6},
      {PEN_TYPE_THREE_DOT_CIRCLE, {{0, 0}, {10, 0}, {20, 0}}, 5},
      {PEN_TYPE_THREE_DOT_ARC, {{0, 0}, {10, 0}, {5, 5}}, 6},
      {PEN_TYPE_ELLIPSE, {{0, 0}, {10, 0}, {5, 5}}, 4},
      {PEN_TYPE_ELLIPSE, {{0, 0}, {10, 0}, {20, 0}}, 3},
      {PEN_TYPE_INCLUDED_ANGLE, {{10, 0}, {0, 0}, {0, 10}}, 8},
      {PEN_TYPE_MARK_ARROW, {{0, 0}, {100, 0}}, 2},
      {PEN_TYPE_MARK_TEXT, {{3, 3}}, 1},
      {PEN_TYPE_OBJECT_DISTANCE, {{3, 3}, {0, 0}}, 1},
      {PEN_TYPE_UNIT_CONVERSION, {{0, 0}, {1, 1}}, 0},
      // Fewer points than the type needs: nothing.
      {PEN_TYPE_ELLIPSE, {{0, 0}, {10, 0}}, 0},
      {PEN_TYPE_RECTANGLE, {{0, 0}}, 0},
  };
  for (const Case& c : cases) {
    // Every case uses a 100x80 region at the origin. Streaming the type names the failing case,
    // since several types appear twice with different point layouts.
    EXPECT_EQ(BuildKeyPoints(0, 0, 100, 80, c.points, Data(c.type)).size(), c.count) << c.type;
  }
}

TEST(KeyPoints, Values) {
  // Parallel line through (3,6): entries 2 and 3 give the parallel at y=6 over the first line's x
  // span, 0 to 10. Entries 4 and 5 join the two lines at x=5, the midpoint of 0 and 10.
  PointList k = BuildKeyPoints(0, 0, 100, 80, {{0, 0}, {10, 0}, {3, 6}}, Data(PEN_TYPE_PARALLEL_LINE));
  ExpectPoint(k[2], 0, 6);
  ExpectPoint(k[3], 10, 6);
  ExpectPoint(k[4], 5, 0);
  ExpectPoint(k[5], 5, 6);
  k = BuildKeyPoints(0, 0, 100, 80, {{5, 7}}, Data(PEN_TYPE_CROSSHAIR));
  // The crosshair's lines run to the region's edges: x from 0 to 100 at y=7, and down to y=80, the
  // region's height.
  ExpectPoint(k[1], 0, 7);
  ExpectPoint(k[2], 100, 7);
  ExpectPoint(k[4], 5, 80);
  // Arc ends are ordered: the one with the larger x first.
  k = BuildKeyPoints(0, 0, 100, 80, {{0, 0}, {20, 0}, {10, -10}}, Data(PEN_TYPE_THREE_DOT_ARC));
  EXPECT_EQ(k[0].X, -1);
  ExpectPoint(k[1], 20, 0);
  EXPECT_NEAR(k[4].X, 10, 1e-9);
  ExpectPoint(k[5], 10, 0);
  // With points (0,0), (20,0) and (10,4), entry 2 is the midpoint of the first two points, and
  // entry 3 is the third point itself.
  k = BuildKeyPoints(0, 0, 100, 80, {{0, 0}, {20, 0}, {10, 4}}, Data(PEN_TYPE_ELLIPSE));
  ExpectPoint(k[2], 10, 0);
  ExpectPoint(k[3], 10, 4);
  k = BuildKeyPoints(0, 0, 100, 80, {{40, 0}, {0, 0}, {0, -100}}, Data(PEN_TYPE_INCLUDED_ANGLE));
  EXPECT_DOUBLE_EQ(k[3].X, 10);
  // The rays from the vertex (0,0) to (40,0) and to (0,-100) are perpendicular, so entry 5 holds
  // pi/2 radians.
  EXPECT_NEAR(k[5].X, kPi / 2, 1e-12);
  k = BuildKeyPoints(0, 0, 100, 80, {{10, 10}, {10, 100}}, Data(PEN_TYPE_MARK_ARROW));
  // The second entry lies 30 from the first along the arrow: (10,10) moved 30 toward (10,100)
  // gives (10,40).
  ExpectPoint(k[1], 10, 40);
}

TEST(KeyPoints, RescaleDoublesCircleAndKeepsArrowHead) {
  PointList k = BuildKeyPoints(0, 0, 100, 100, {{10, 10}, {30, 10}}, Data(PEN_TYPE_TWO_DOT_CIRCLE));
  PointList r = RescaleKeyPoints(k, Data(PEN_TYPE_TWO_DOT_CIRCLE), 0, 0, 200, 200, 200, 200);
  // The centre (20,10) doubles to (40,20). Entry 2 scales with the width, 10 to 20, while its Y
  // stays exactly 0.
  ExpectPoint(r[3], 40, 20);
  EXPECT_DOUBLE_EQ(r[2].X, 20);
  EXPECT_EQ(r[2].Y, 0);
  k = BuildKeyPoints(0, 0, 100, 100, {{10, 10}, {10, 90}}, Data(PEN_TYPE_MARK_ARROW));
  r = RescaleKeyPoints(k, Data(PEN_TYPE_MARK_ARROW), 0, 0, 200, 200, 200, 200);
  ExpectPoint(r[0], 20, 20);
  // The arrow's tail doubles from (10,10) to (20,20), but its head keeps a length of 30 rather
  // than doubling.
  EXPECT_NEAR(PointDistance(r[0], r[1]), 30, 1e-9);
  k = BuildKeyPoints(0, 0, 100, 100, {{10, 20}}, Data(PEN_TYPE_CROSSHAIR));
  r = RescaleKeyPoints(k, Data(PEN_TYPE_CROSSHAIR), 0, 0, 300, 150, 300, 150);
  // Factors are 3 across and 1.5 down: (10,20) becomes (30,30). The line ends move to the new
  // edges at x=300 and y=150.
  ExpectPoint(r[0], 30, 30);
  ExpectPoint(r[2], 300, 30);
  ExpectPoint(r[4], 30, 150);
  // Side and angle entries stay, radii follow the width, axes each their own factor.
  k = BuildKeyPoints(0, 0, 100, 100, {{0, 0}, {20, 0}, {10, 4}}, Data(PEN_TYPE_ELLIPSE));
  r = RescaleKeyPoints(k, Data(PEN_TYPE_ELLIPSE), 0, 0, 200, 300, 200, 300);
  EXPECT_EQ(r[0].X, k[0].X);
  EXPECT_EQ(r[1].X, k[1].X);
  // The third point (10,4) is scaled by 2 across and 3 down, giving (20,12).
  ExpectPoint(r[3], 20, 12);
}

TEST(KeyPoints, StoredCanvasOfZeroSizeKeepsTheScale) {
  PenData d = Data(PEN_TYPE_LINE, 0, 0);
  d.WordsPt = {5, 6};
  PointList pts{{1, 2}, {3, 4}};
  // With a 0x0 stored canvas, the points, the label point and the key points all come back
  // unchanged instead of scaled.
  RescalePenPoints(pts, d, 200, 200);
  ExpectPoint(pts[1], 3, 4);
  ExpectPoint(d.WordsPt, 5, 6);
  const PointList r = RescaleKeyPoints(pts, d, 0, 0, 200, 200, 200, 200);
  ExpectPoint(r[0], 1, 2);
}

TEST(KeyPoints, ObjectDistanceRescalesOnlyItsOwnPoint) {
  PenData d = Data(PEN_TYPE_OBJECT_DISTANCE);
  PointList pts{{10, 10}, {3, 0}, {4, 0}};
  // Only the first point follows the 2x3 factors, (10,10) to (20,30); the remaining entries are
  // kept as given.
  RescalePenPoints(pts, d, 200, 300);
  ExpectPoint(pts[0], 20, 30);
  ExpectPoint(pts[1], 3, 0);
  ExpectPoint(pts[2], 4, 0);
}

}  // namespace
}  // namespace qz::measure
