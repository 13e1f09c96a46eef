#pragma once
// Key points: the points of the figure a pen actually draws, derived from its
// placed points; and how points and key points follow a change of canvas size.
#include <cstdint>

#include "measure/measure_records.h"
#include "measure/pen_data.h"

namespace qz::measure {

// Points a pen type needs before its key points (and its figure) exist.
int MinimumPoints(int32_t type);

// Key points of a pen of penData's type on the canvas rectangle given. Empty
// when the pen has fewer points than its type needs.
PointList BuildKeyPoints(int left, int top, int right, int bottom, const PointList& points,
                         const PenData& penData);

// Key points rebuilt for a new canvas size (factors: new size over the canvas
// stored in penData; a stored size that is not positive keeps the scale).
PointList RescaleKeyPoints(const PointList& keyPoints, const PenData& penData, int left, int top, int right,
                           int bottom, double newWidth, double newHeight);

// Multiplies the pen's points (an Object distance pen's first point only) and
// its label anchor by the same factors.
void RescalePenPoints(PointList& points, PenData& penData, double newWidth, double newHeight);

// The factors from penData's canvas to a new size (1 where the stored size is not positive).
void CanvasFactors(const PenData& penData, double newWidth, double newHeight, double* fx, double* fy);

}  // namespace qz::measure
