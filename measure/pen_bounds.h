#pragma once
// The bounding box of a pen, and the two points an Object distance pen measures
// between (its measurement, bounds and figure share them).
#include "measure/measure_context.h"

namespace qz::measure {

// Left, top, right, bottom of a pen of penData's type with the given points;
// right > left and bottom > top always.
PenBounds CalcPenBounds(MeasureContext& ctx, const PointList& points, const PenData& penData);

// The two points an Object distance pen's distance runs between, and that
// distance in canvas pixels (a distance from a line is taken from the line
// itself). False when a reference is out of range or lacks the points its type
// needs.
// When the distance is taken from a Line reference whose foot lies beyond one of
// its ends, *extension (may be null) is set to true and *extensionEnd to that end
// (the figure joins the foot, *e0, to it).
bool ObjectDistanceEnds(const MeasureContext& ctx, const PointList& points, const std::vector<int32_t>& refs,
                        MeasurePoint* e0, MeasurePoint* e1, double* distance, bool* extension = nullptr,
                        MeasurePoint* extensionEnd = nullptr);

}  // namespace qz::measure
