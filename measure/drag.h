#pragma once
// Dragging a key point of a pen, the whole pen or its label.
#include <vector>

#include "measure/measure_context.h"

namespace qz::measure {

// A key point that a press can grab.
struct GrabPoint {
  int32_t index;
  MeasurePoint point;
};

// The key points of a pen that can be grabbed, by type.
std::vector<GrabPoint> GrabPoints(const MeasureContext& ctx, const MeasurePen& pen);

// Starts a drag of the picked pen: of a key point within the grab distance, or
// of the whole pen (not for crosshairs and Object distance pens).
void StartDrag(MeasureContext& ctx);

// Grab distance: a key point closer than this to the press is grabbed.
constexpr double kGrabDistance = 5.0;

// A pen dragged by key point `dot` to `to`: its new points (shared by the live
// figure and the drag's completion).
void ApplyPointDrag(const MeasurePen& pen, int32_t dot, MeasurePoint to, PointList& points);

}  // namespace qz::measure
