#pragma once
// The gamma page draws the lookup table in force as a curve in a square plot inside
// its "Gamma Curve" box: two axes and straight segments through every 8 x step-th
// of 256 samples, where step grows as the plot shrinks.
#include <cstdint>
#include <vector>

#include "platform/gdi/dc.h"

namespace qzocx {

struct GammaCurveSegment {
  qz::gdi::Point from;
  qz::gdi::Point to;
};

struct GammaCurvePlan {
  bool drawn = false;  // false: the box is too small for a plot (side 0 or less)
  int plotSize = 0;    // a: side of the plot in pixels
  int step = 0;        // 255 / a + 1
  std::vector<GammaCurveSegment> axes;      // vertical, then horizontal
  std::vector<GammaCurveSegment> segments;  // the curve, left to right
};

// The plot for a box of width x height pixels (coordinates from the box's top-left
// corner) and a table of 4096 entries. A box of 30 x 20 or less leaves no room for
// a plot: nothing is planned.
GammaCurvePlan PlanGammaCurve(int width, int height, const uint16_t* lut);

// Fills the box white and draws the plan with a solid black pen 2 pixels wide.
void DrawGammaCurve(qz::gdi::Dc& dc, const qz::gdi::Rect& box, const uint16_t* lut);

}  // namespace qzocx
