#pragma once
// What a pen measures in the calibrated unit, and the record the host receives.
#include <string_view>

#include "measure/measure_context.h"

namespace qz::measure {

// Fills block (normally penData.Measure) from the points of a pen of penData's
// type: lengths divided by the scale, areas by its square, angles in degrees.
// Items the type does not name keep what they held. Returns 0.
int MeasurePenData(const MeasureContext& ctx, const PointList& points, const PenData& penData, MeasureBlock& block,
                   int polygonArea, std::u16string_view unitName, double scale, const CanvasAttribute& canvas);

// Fills the context's mMeasureOut from a pen's points and data (without
// measuring again); returns the number of result lines.
int BuildMeasureOut(MeasureContext& ctx, const PointList& points, const PenData& penData);

}  // namespace qz::measure
