#pragma once
// The nearest-pen test: which shown pen lies closest to a point.
#include "measure/measure_context.h"

namespace qz::measure {

// Sets Index (-1 when no pen takes part), Distance and WordsHit (0) of *pick for
// the point p. Shown pens are measured from their points by type; ties keep the
// earlier pen.
void FindNearestPen(const MeasureContext& ctx, MeasurePoint p, PickState* pick, int left, int top, int right,
                    int bottom);

// The distance from p to one pen by the rules of the test; false when the pen
// gives no distance.
bool PenPickDistance(const MeasureContext& ctx, const MeasurePen& pen, MeasurePoint p, int left, int top, int right,
                     int bottom, double* distance);

}  // namespace qz::measure
