// Plane geometry of the pens, checked against worked cases and against
// independent computations (numeric integration, sampling, hand shoelace).
#include "measure/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qz::measure {
namespace {

using P = MeasurePoint;

TEST(Geometry, Distances) {
  EXPECT_DOUBLE_EQ(PointDistance({0, 0}, {3, 4}), 5.0);
  struct Case {
    P p, q, r;
    double d;
  } cases[] = {
      {{-3, 4}, {0, 0}, {10, 0}, 5.0},   // before Q
      {{13, 4}, {0, 0}, {10, 0}, 5.0},   // beyond R
      {{5, -2}, {0, 0}, {10, 0}, 2.0},   // inside
      {{3, 4}, {0, 0}, {0, 0}, 5.0},     // zero-length segment
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(PointSegmentDistance(c.p, c.q, c.r), c.d);
  int32_t side = 0;
  EXPECT_NEAR(PointLineDistance({0, 5}, {0, 0}, {10, 10}, &side), 5 / std::sqrt(2.0), 1e-12);
  EXPECT_EQ(side, -1);
  EXPECT_NEAR(PointLineDistance({5, 0}, {0, 0}, {10, 10}, &side), 5 / std::sqrt(2.0), 1e-12);
  EXPECT_EQ(side, 1);
  EXPECT_DOUBLE_EQ(PointLineDistance({7, 3}, {2, 0}, {2, 9}, nullptr), 5.0);
}

TEST(Geometry, SideOfLineTolerance) {
  const P q{0, 10}, r{100, 10};
  EXPECT_EQ(SideOfLine({50, 10 - 0.00009}, q, r), 0);
  EXPECT_EQ(SideOfLine({50, 10 + 0.00009}, q, r), 0);
  EXPECT_EQ(SideOfLine({50, 10 - 0.00011}, q, r), -1);
  EXPECT_EQ(SideOfLine({50, 10 + 0.00011}, q, r), 1);
  EXPECT_EQ(SideOfLine({3, 50}, {2, 0}, {2, 100}), 1);
}

TEST(Geometry, ThirdPointSideMatchesSideOfLineAndNamesCollinearPoints) {
  const P lines[][2] = {{{0, 0}, {100, 30}}, {{100, 30}, {0, 0}}, {{5, 0}, {5, 80}}, {{5, 80}, {5, 0}},
                        {{0, 50}, {90, 50}}};
  const P probes[] = {{40, -20}, {40, 90}, {-30, 10}, {70, 60}};
  for (const auto& l : lines) {
    for (const P& p : probes) EXPECT_EQ(ThirdPointSide(p, l[0], l[1]), SideOfLine(p, l[0], l[1]));
  }
  EXPECT_EQ(ThirdPointSide({50, 15}, {0, 0}, {100, 30}), 0);
  EXPECT_TRUE(Collinear3({0, 0}, {1000, 1000}, {2000, 2000.00001}));
  EXPECT_FALSE(Collinear3({0, 0}, {1000, 1000}, {2000, 2001}));
  EXPECT_TRUE(Collinear3({4, 4}, {4, 4}, {9, 1}));
}

TEST(Geometry, SweepAngleAndPointAlong) {
  EXPECT_NEAR(SweepAngle({1, 0}, {0, -1}, {0, 0}, nullptr, nullptr), kPi / 2, 1e-12);
  EXPECT_NEAR(SweepAngle({0, -1}, {1, 0}, {0, 0}, nullptr, nullptr), 3 * kPi / 2, 1e-12);
  EXPECT_EQ(SweepAngle({1, 0}, {2, 0}, {0, 0}, nullptr, nullptr), 0.0);
  struct Case {
    P s, e;
    P out;
  } cases[] = {{{10, 10}, {10, 50}, {10, 40}}, {{10, 10}, {10, -50}, {10, -20}}, {{0, 0}, {60, 80}, {18, 24}},
               {{0, 0}, {-60, -80}, {-18, -24}}};
  for (const Case& c : cases) {
    const P p = PointAlong(c.s, c.e, 30.0);
    EXPECT_NEAR(p.X, c.out.X, 1e-12);
    EXPECT_NEAR(p.Y, c.out.Y, 1e-12);
  }
}

TEST(Geometry, CircleThroughThreePointsIsEquidistant) {
  const P tri[][3] = {{{0, 0}, {10, 0}, {0, 10}}, {{3, 7}, {-20, 5}, {11, 40}}, {{1000, 1000}, {1001, 1000}, {1000, 1003}}};
  for (const auto& t : tri) {
    P c;
    const double r = CircleThrough3(t[0], t[1], t[2], &c);
    for (const P& p : t) EXPECT_NEAR(PointDistance(c, p), r, 1e-9 * (1 + r));
  }
}

TEST(Geometry, CollinearPointsFallBackToTheDiameterCircle) {
  // Three collinear distinct points (and a nearly collinear third point) give
  // the circle on the first two as diameter, never an infinite centre.
  const P cases[][3] = {{{0, 0}, {10, 0}, {20, 0}}, {{0, 0}, {10, 10}, {30, 30.0000000001}}, {{5, 5}, {5, 5}, {9, 9}}};
  for (const auto& c : cases) {
    P centre;
    const double r = CircleThrough3(c[0], c[1], c[2], &centre);
    EXPECT_DOUBLE_EQ(r, PointDistance(c[0], c[1]) / 2);
    EXPECT_DOUBLE_EQ(centre.X, (c[0].X + c[1].X) / 2);
    EXPECT_DOUBLE_EQ(centre.Y, (c[0].Y + c[1].Y) / 2);
    EXPECT_TRUE(std::isfinite(Circle3HitDistance({3, 3}, c[0], c[1], c[2])));
  }
}

TEST(Geometry, EllipseFromThreePoints) {
  P c;
  double a = 0, b = 0;
  P v[4];
  const double angle = EllipseFrom3({0, 0}, {0, 20}, {4, 10}, &c, &a, &b, v);
  EXPECT_NEAR(angle, kPi / 2, 1e-12);
  EXPECT_DOUBLE_EQ(a, 10);
  EXPECT_DOUBLE_EQ(b, 4);
  EXPECT_NEAR(v[0].X, 0, 1e-12);
  EXPECT_NEAR(v[0].Y, 0, 1e-12);
  EXPECT_NEAR(v[1].Y, 20, 1e-12);
  EXPECT_NEAR(v[2].X, 4, 1e-12);  // M + (0, -b) turned by 90 degrees
  EXPECT_NEAR(v[3].X, -4, 1e-12);
}

// Perimeter by integrating the arc length numerically.
double IntegratedPerimeter(double a, double b) {
  const int n = 200000;
  double s = 0;
  for (int i = 0; i < n; ++i) {
    const double t = (i + 0.5) / n * kPi / 2;
    s += std::sqrt(a * a * std::sin(t) * std::sin(t) + b * b * std::cos(t) * std::cos(t));
  }
  return 4 * s * (kPi / 2) / n;
}

TEST(Geometry, EllipseCircumferenceAgainstIntegration) {
  EXPECT_NEAR(EllipseCircumference(10, 4), 46.026, 5e-4);
  EXPECT_DOUBLE_EQ(EllipseCircumference(7, 7), 2 * kPi * 7);
  EXPECT_DOUBLE_EQ(EllipseCircumference(10, 0), 40.0);
  const double ratios[] = {1.0, 0.9, 0.6, 0.4, 0.2, 0.1, 0.05, 0.01};
  for (double q : ratios) {
    const double exact = IntegratedPerimeter(50, 50 * q);
    EXPECT_NEAR(EllipseCircumference(50, 50 * q) / exact, 1.0, 5e-4) << q;
  }
}

TEST(Geometry, ParallelThroughPoint) {
  struct Case {
    P p, q, r;
  } cases[] = {{{5, 7}, {0, 0}, {10, 0}}, {{9, 2}, {3, 0}, {3, 10}}, {{2, 9}, {0, 0}, {10, 5}}, {{-4, 1}, {10, 5}, {0, 0}}};
  for (const Case& c : cases) {
    P q2, r2;
    ParallelThrough(c.p, c.q, c.r, &q2, &r2);
    // Same direction and length, and P on the new line.
    EXPECT_NEAR(r2.X - q2.X, c.r.X - c.q.X, 1e-9);
    EXPECT_NEAR(r2.Y - q2.Y, c.r.Y - c.q.Y, 1e-9);
    EXPECT_NEAR(PointLineDistance(c.p, q2, r2, nullptr), 0, 1e-9);
  }
}

TEST(Geometry, PerpendicularConstruction) {
  P foot, end;
  PerpendicularTo({0, 0}, &foot, &end, 0, {0, 0}, {40, 30}, {0, 100});
  EXPECT_DOUBLE_EQ(foot.X, 0);
  EXPECT_DOUBLE_EQ(foot.Y, 30);
  EXPECT_DOUBLE_EQ(end.X, 40);
  EXPECT_DOUBLE_EQ(end.Y, 30);
  // Horizontal base, P above its middle and beyond its end.
  PerpendicularTo({0, 50}, &foot, &end, 0, {0, 0}, {30, 20}, {100, 50});
  EXPECT_DOUBLE_EQ(foot.X, 30);
  EXPECT_DOUBLE_EQ(foot.Y, 50);
  EXPECT_DOUBLE_EQ(end.Y, 20);
  PerpendicularTo({0, 50}, &foot, &end, 0, {0, 0}, {130, 20}, {100, 50});
  EXPECT_DOUBLE_EQ(foot.X, 100);
  EXPECT_DOUBLE_EQ(end.X, 100);
  // follow 1 on a vertical base: the foot is (B.x, X.y), at X's height even
  // beyond the base's ends, as follow 0 places the end at P's height.
  PerpendicularTo({0, 0}, &foot, &end, 1, {7, 150}, {40, 30}, {0, 100});
  EXPECT_DOUBLE_EQ(foot.X, 0);
  EXPECT_DOUBLE_EQ(foot.Y, 150);
  EXPECT_DOUBLE_EQ(end.X, 40);
  EXPECT_DOUBLE_EQ(end.Y, 150);
  PerpendicularTo({0, 0}, &foot, &end, 1, {7, -20}, {40, 30}, {0, 100});
  EXPECT_DOUBLE_EQ(foot.Y, -20);
  PerpendicularTo({5, 0}, &foot, &end, 1, {7, 60}, {40, 30}, {5, 100});
  EXPECT_DOUBLE_EQ(foot.X, 5);
  EXPECT_DOUBLE_EQ(foot.Y, 60);
  EXPECT_DOUBLE_EQ(end.X, 40);
  // Other bases keep the foot on the base segment.
  PerpendicularTo({0, 0}, &foot, &end, 1, {150, 7}, {40, 30}, {100, 0});
  EXPECT_DOUBLE_EQ(foot.X, 100);
  EXPECT_DOUBLE_EQ(foot.Y, 0);
  PerpendicularTo({0, 0}, &foot, &end, 1, {25, 0}, {0, 40}, {100, 20});
  EXPECT_DOUBLE_EQ(foot.X, 25);
  EXPECT_DOUBLE_EQ(foot.Y, 5);
}

TEST(Geometry, PerpendicularFootPosition) {
  struct Case {
    P p, q, r;
    int where;
    P foot;
  } cases[] = {
      {{5, -40}, {0, 0}, {0, 10}, -1, {0, -40}},  // vertical line, beyond Q
      {{5, 40}, {0, 0}, {0, 10}, 1, {0, 40}},     // beyond R
      {{5, 4}, {0, 0}, {0, 10}, 0, {0, 4}},
      {{4, 9}, {0, 0}, {10, 0}, 0, {4, 0}},
      {{10, 9}, {0, 0}, {10, 0}, 0, {10, 0}},     // ends included
      {{12, 9}, {0, 0}, {10, 0}, 1, {12, 0}},
      {{0, 10}, {0, 0}, {10, 10}, 0, {5, 5}},
      {{-10, 0}, {0, 0}, {10, 10}, -1, {-5, -5}},
      // A base of no length is a vertical line through its point: the foot
      // is at P's height, 4 pixels from P(5, 7).
      {{5, 7}, {1, 1}, {1, 1}, 0, {1, 7}},
      {{-3, -2}, {1, 1}, {1, 1}, 0, {1, -2}},
  };
  for (const Case& c : cases) {
    P foot, end;
    EXPECT_EQ(PerpendicularFoot(c.p, c.q, c.r, &foot, &end), c.where);
    EXPECT_NEAR(foot.X, c.foot.X, 1e-12);
    EXPECT_NEAR(foot.Y, c.foot.Y, 1e-12);
    EXPECT_EQ(end.X, c.p.X);
  }
}

TEST(Geometry, HitDistances) {
  const P a{0, 0}, b{20, 0};  // centre (10, 0), radius 10
  EXPECT_DOUBLE_EQ(DiameterCircleHitDistance({10, 0}, a, b), 0);
  EXPECT_DOUBLE_EQ(DiameterCircleHitDistance({10, 10}, a, b), 0);
  EXPECT_DOUBLE_EQ(DiameterCircleHitDistance({12.5, 0}, a, b), 2.5);
  EXPECT_DOUBLE_EQ(DiameterCircleHitDistance({17, 0}, a, b), 3);
  EXPECT_DOUBLE_EQ(DiameterCircleHitDistance({24, 0}, a, b), 4);
  EXPECT_NEAR(Circle3HitDistance({10, 13}, {0, 0}, {20, 0}, {10, 10}), 3, 1e-9);
  EXPECT_NEAR(EllipseHitDistance({21, 0}, {0, 0}, {20, 0}, {10, 4}), 1, 1e-9);
}

// Box of the arc from A to B through C by sampling the circle.
PenBounds SampledArcBox(P a, P b, P c) {
  P m;
  const double r = CircleThrough3(a, b, c, &m);
  auto ang = [&](P p) { return std::atan2(m.Y - p.Y, p.X - m.X); };
  auto wrap = [](double t) {
    t = std::fmod(t, 2 * kPi);
    return t < 0 ? t + 2 * kPi : t;
  };
  const double ta = ang(a), ab = wrap(ang(b) - ta), ac = wrap(ang(c) - ta);
  const double start = ac <= ab ? ta : ang(b);
  const double sweep = ac <= ab ? ab : 2 * kPi - ab;
  PenBounds box{1e300, 1e300, -1e300, -1e300};
  for (int i = 0; i <= 100000; ++i) {
    const double t = start + sweep * i / 100000.0;
    const P p{m.X + r * std::cos(t), m.Y - r * std::sin(t)};
    box = {std::min(box.Left, p.X), std::min(box.Top, p.Y), std::max(box.Right, p.X), std::max(box.Bottom, p.Y)};
  }
  return box;
}

TEST(Geometry, ArcBoundsAgainstSampling) {
  const P cases[][3] = {{{100, 100}, {200, 100}, {150, 60}},  {{100, 100}, {200, 100}, {150, 180}},
                        {{200, 100}, {100, 100}, {150, 60}},  {{300, 300}, {340, 260}, {290, 250}},
                        {{150, 100}, {150, 200}, {200, 150}}, {{150, 100}, {150, 200}, {120, 150}}};
  for (const auto& c : cases) {
    const PenBounds got = ArcBounds(c[0], c[1], c[2]);
    const PenBounds want = SampledArcBox(c[0], c[1], c[2]);
    EXPECT_NEAR(got.Left, want.Left, 1e-3);
    EXPECT_NEAR(got.Top, want.Top, 1e-3);
    EXPECT_NEAR(got.Right, want.Right, 1e-3);
    EXPECT_NEAR(got.Bottom, want.Bottom, 1e-3);
  }
  // Collinear: the upper half (counter-clockwise on the screen from the right end).
  const PenBounds half = ArcBounds({100, 100}, {200, 100}, {150, 100});
  EXPECT_DOUBLE_EQ(half.Top, 50);
  EXPECT_DOUBLE_EQ(half.Bottom, 100);
  // Off the line by no more than 1e-4 pixels counts as on it: the half
  // circle, not the flat arc of a huge circle through the three points.
  for (double off : {5e-5, -5e-5, 9e-5}) {
    const PenBounds nearly = ArcBounds({100, 100}, {200, 100}, {150, 100 + off});
    EXPECT_DOUBLE_EQ(nearly.Top, 50) << off;
    EXPECT_DOUBLE_EQ(nearly.Bottom, 100) << off;
  }
  // Just beyond the tolerance the point decides the side: below the chord,
  // a flat arc.
  const PenBounds flat = ArcBounds({100, 100}, {200, 100}, {150, 100.0002});
  EXPECT_NEAR(flat.Top, 100, 1e-3);
  EXPECT_NEAR(flat.Bottom, 100.0002, 1e-6);
  // Left and top never go below 0.
  const PenBounds clipped = ArcBounds({0, 5}, {10, 5}, {5, 20});
  EXPECT_EQ(clipped.Left, 0);
}

TEST(Geometry, EllipseBoundsHoldTheTurnedEllipse) {
  const P a{10, 10}, b{90, 70}, c{30, 60};
  const PenBounds box = EllipseBounds(a, b, c);
  P m;
  double sa, sb;
  const double angle = EllipseFrom3(a, b, c, &m, &sa, &sb, nullptr);
  for (int i = 0; i < 3600; ++i) {
    const double t = i * kPi / 1800;
    const double dx = sa * std::cos(t), dy = sb * std::sin(t);
    const P p{m.X + dx * std::cos(angle) - dy * std::sin(angle), m.Y + dx * std::sin(angle) + dy * std::cos(angle)};
    EXPECT_GE(p.X, box.Left - 1e-9);
    EXPECT_LE(p.X, box.Right + 1e-9);
    EXPECT_GE(p.Y, box.Top - 1e-9);
    EXPECT_LE(p.Y, box.Bottom + 1e-9);
  }
}

TEST(Geometry, AngleMarker) {
  P v, s, e;
  double r = 0;
  EXPECT_NEAR(AngleMarker({40, 0}, {0, 0}, {0, -100}, &v, &r, &s, &e), kPi / 2, 1e-12);
  EXPECT_DOUBLE_EQ(r, 10);
  EXPECT_NEAR(s.X, 10, 1e-12);  // counter-clockwise (y up) from the arm to A
  EXPECT_NEAR(e.Y, -10, 1e-12);
  EXPECT_NEAR(AngleMarker({0, -100}, {0, 0}, {40, 0}, &v, &r, &s, &e), kPi / 2, 1e-12);
  EXPECT_NEAR(s.X, 10, 1e-12);  // ends swapped: the arc still runs from the A arm's end
  AngleMarker({2, 0}, {0, 0}, {0, 3}, &v, &r, &s, &e);
  EXPECT_DOUBLE_EQ(r, 1);
  // An arm of length 0: angle 0, both ends at the vertex, nothing undefined.
  const double zero = AngleMarker({5, 5}, {5, 5}, {30, 9}, &v, &r, &s, &e);
  EXPECT_EQ(zero, 0.0);
  EXPECT_EQ(s.X, 5);
  EXPECT_EQ(e.Y, 5);
}

TEST(Geometry, PointInQuad) {
  const P box[4] = {{10, 10}, {30, 10}, {30, 20}, {10, 20}};
  EXPECT_EQ(PointInQuad({15, 15}, box), 1);
  EXPECT_EQ(PointInQuad({35, 15}, box), 0);
  EXPECT_EQ(PointInQuad({15, 10}, box), 1);  // lower end included
  EXPECT_EQ(PointInQuad({15, 20}, box), 0);  // upper end excluded
  EXPECT_EQ(PointInQuad({10, 15}, box), 0);
}

TEST(Geometry, PolygonAreaFarFromTheOrigin) {
  for (double at : {0.0, 1e6, 1e9, -1e9, 3e12}) {
    const PointList square{{at, at}, {at + 10, at}, {at + 10, at + 10}, {at, at + 10}};
    EXPECT_DOUBLE_EQ(PolygonArea(square), 100) << at;
    const MeasurePoint triangle[] = {{at + 7, at - 3}, {at + 7, at + 1}, {at + 4, at + 1}};
    EXPECT_DOUBLE_EQ(PolygonArea(triangle, 3), 6) << at;
  }
}

TEST(Geometry, PolygonAreaFollowsThePlacingOrder) {
  // Shoelace by hand for the concave pentagon: (0*0-10*0)+(10*10-10*0)+(10*3-5*10)+(5*10-0*3)+(0*0-0*10) = 130.
  const PointList concave{{0, 0}, {10, 0}, {10, 10}, {5, 3}, {0, 10}};
  EXPECT_DOUBLE_EQ(PolygonArea(concave), 65);
  EXPECT_DOUBLE_EQ(PolygonArea(PointList{{0, 0}, {1, 0}, {1, 1}, {0, 1}}), 1);
  EXPECT_DOUBLE_EQ(PolygonArea(PointList{{0, 1}, {1, 1}, {1, 0}, {0, 0}}), 1);
  EXPECT_DOUBLE_EQ(PolygonArea(PointList{{0, 0}, {5, 5}}), 0);
}

TEST(Geometry, SortPolygonPointsStartsAtTheLowestPoint) {
  PointList pts{{1, 1}, {0, 1}, {1, 0}, {0, 0}};
  SortPolygonPoints(pts);
  EXPECT_EQ(pts[0].X, 0);
  EXPECT_EQ(pts[0].Y, 0);
  // The sorted square is simple again.
  EXPECT_DOUBLE_EQ(PolygonArea(pts), 1);
}

TEST(Geometry, ArcHeightOfMinorAndMajorArcs) {
  // Chord from (-6, 0) to (6, 0) of a circle of radius 10 centred at (0, 8).
  EXPECT_DOUBLE_EQ(ArcHeight({0, 8}, {-6, 0}, 10, {6, 0}, 1.0), 2);
  EXPECT_DOUBLE_EQ(ArcHeight({0, 8}, {-6, 0}, 10, {6, 0}, 5.0), 18);
}

}  // namespace
}  // namespace qz::measure
