#pragma once
// The nearest-pen test: which shown pen lies closest to a point.
#include "measure/measure_context.h"

namespace qz::measure {

// Sets Index (-1 when no pen takes part), Distance and WordsHit (0) of *pick for
// the point p. Shown pens are measured from their points by type; ties keep the
// earlier pen.
// labelHit (may be null) receives the index of the first shown pen whose label
// (when shown) holds p, -1 for none: the same scan answers the label hit test.
void FindNearestPen(const MeasureContext& ctx, MeasurePoint p, PickState* pick, int left, int top, int right,
                    int bottom, int32_t* labelHit = nullptr);

// Whether a pen's label box holds p: from WordsPt + (5, 5) to that corner plus
// (WordsW, WordsH), both truncated; counted as the quadrilateral test counts
// its four corners (the top and right edges in, the bottom and left edges out).
bool LabelHoldsExactly(const PenData& data, MeasurePoint p);
inline bool LabelHolds(const PenData& data, MeasurePoint p) {
  // Most labels are rows away: ruled out before any truncation (a truncated
  // edge lies within one pixel of the exact one).
  const double top = data.WordsPt.Y + 5;
  const double bottom = top + data.WordsH;
  if (p.Y < (top < bottom ? top : bottom) - 1 || p.Y >= (top < bottom ? bottom : top) + 1) return false;
  return LabelHoldsExactly(data, p);
}

// The distance from p to one pen by the rules of the test; false when the pen
// gives no distance.
bool PenPickDistance(const MeasureContext& ctx, const MeasurePen& pen, MeasurePoint p, int left, int top, int right,
                     int bottom, double* distance);

}  // namespace qz::measure
