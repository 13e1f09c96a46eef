#pragma once
// Plane geometry of the measuring pens on canvas points (doubles, canvas pixels,
// y growing downwards).
#include <cstdint>

#include "measure/measure_records.h"
#include "measure/pen_data.h"

namespace qz::measure {

constexpr double kPi = 3.14159265358979323846;

double PointDistance(MeasurePoint a, MeasurePoint b);
// Distance from P to the segment Q R (a segment of zero length: |P - Q|).
double PointSegmentDistance(MeasurePoint p, MeasurePoint q, MeasurePoint r);
// Distance from P to the line Q R; side (may be null) is 1 when P's signed offset
// is positive, else -1.
double PointLineDistance(MeasurePoint p, MeasurePoint q, MeasurePoint r, int32_t* side);
// Signed distance of P from the line Q R in the line form shared by the
// constructions (vertical: P.x - Q.x; otherwise (k P.x - P.y + Q.y - k Q.x) / sqrt(k^2 + 1)).
double SignedLineOffset(MeasurePoint p, MeasurePoint q, MeasurePoint r);
// 1, -1 or 0 (within 1e-4 pixels): side of P relative to the line Q R.
int SideOfLine(MeasurePoint p, MeasurePoint q, MeasurePoint r);

// The three points lie on one line (or two coincide): twice the triangle's area
// is within a small fraction of the square of its longest side. Every
// three-point circle, arc and ellipse decides with this one predicate.
bool Collinear3(MeasurePoint a, MeasurePoint b, MeasurePoint c);
// Side of the third point P2 relative to the line P0 P1 with SideOfLine's sign,
// 0 when Collinear3 holds.
int ThirdPointSide(MeasurePoint p2, MeasurePoint p0, MeasurePoint p1);

// Counter-clockwise angle (as seen on the screen) from ray C A to ray C B,
// 0 to 2 pi; angleA and angleB (may be null) receive the rays' angles.
double SweepAngle(MeasurePoint a, MeasurePoint b, MeasurePoint c, double* angleA, double* angleB);
// The point at `length` from S towards E.
MeasurePoint PointAlong(MeasurePoint s, MeasurePoint e, double length);

// Radius of the circle with the diameter A B; its centre goes to *centre.
double DiameterCircle(MeasurePoint a, MeasurePoint b, MeasurePoint* centre);
// Radius of the circle through three points; for collinear points (Collinear3)
// the circle with the diameter A B.
double CircleThrough3(MeasurePoint a, MeasurePoint b, MeasurePoint c, MeasurePoint* centre);
// Ellipse with the axis A B and the other semi-axis the distance of C from that
// line: returns its rotation angle; vertices (may be null) receives
// M + (-a, 0), M + (a, 0), M + (0, -b), M + (0, b) turned by that angle.
double EllipseFrom3(MeasurePoint a, MeasurePoint b, MeasurePoint c, MeasurePoint* centre, double* semiA,
                    double* semiB, MeasurePoint* vertices);
// Perimeter of an ellipse with semi-axes a and b (Ramanujan's second
// approximation; a degenerate ellipse is its axis run twice).
double EllipseCircumference(double a, double b);

// The segment Q R moved onto the parallel through P.
void ParallelThrough(MeasurePoint p, MeasurePoint q, MeasurePoint r, MeasurePoint* q2, MeasurePoint* r2);
// Foot (on the base A B) and end (on the parallel through P) of a perpendicular
// between them: follow 0 places it nearest to P, follow 1 at X carried onto the
// base segment (onto a vertical base at X's height, as follow 0 does with P).
void PerpendicularTo(MeasurePoint a, MeasurePoint* foot, MeasurePoint* end, int follow, MeasurePoint x,
                     MeasurePoint p, MeasurePoint b);
// Foot of P on the line Q R (end := P): 0 when it lies on the segment (ends
// included), -1 beyond Q, 1 beyond R. A base of no length counts as vertical.
int PerpendicularFoot(MeasurePoint p, MeasurePoint q, MeasurePoint r, MeasurePoint* foot, MeasurePoint* end);

// Pick distances of the nearest-pen test.
double DiameterCircleHitDistance(MeasurePoint p, MeasurePoint a, MeasurePoint b);
double Circle3HitDistance(MeasurePoint p, MeasurePoint a, MeasurePoint b, MeasurePoint c);
double EllipseHitDistance(MeasurePoint p, MeasurePoint a, MeasurePoint b, MeasurePoint c);

// Exact box of the arc from A to B through C (left and top raised to 0).
PenBounds ArcBounds(MeasurePoint a, MeasurePoint b, MeasurePoint c);
PenBounds EllipseBounds(MeasurePoint a, MeasurePoint b, MeasurePoint c);

// Angle at the vertex C between the rays to A and B (0 to pi) and the ends of
// its marker arc, which runs counter-clockwise (y up) from *start to *end. An
// arm of length 0 gives angle 0 and both ends at the vertex.
double AngleMarker(MeasurePoint a, MeasurePoint c, MeasurePoint b, MeasurePoint* vertex, double* radius,
                   MeasurePoint* start, MeasurePoint* end);

// 1 when P lies inside the quadrilateral, else 0.
int PointInQuad(MeasurePoint p, const MeasurePoint corners[4]);

// Reorders the list around its lowest point.
void SortPolygonPoints(PointList& points);
// Area of the polygon in its placing order (shoelace); 0 below three points.
double PolygonArea(const PointList& points);
double PolygonArea(const MeasurePoint* points, size_t count);

// Height of the arc over its chord A B: the radius less the distance from the
// centre to the chord for an arc of at most half a turn, plus it for a major arc.
double ArcHeight(MeasurePoint centre, MeasurePoint a, double radius, MeasurePoint b, double sweep);

}  // namespace qz::measure
