#pragma once
// Drawing of the histogram window onto a device context: white background, the
// axes, the dotted grid and, when a result is there, the enabled curves. The
// x axis runs from 0 to 255 whatever the width; all four curves share the one
// maximum. With the logarithmic scale the heights follow log(1 + value).
#include "apps/shared/histogram_result.h"
#include "platform/gdi/dc.h"

namespace qz::app {

struct HistogramCurves {
  bool red = true;
  bool green = true;
  bool blue = true;
  bool gray = true;
  bool logScale = false;
};

constexpr qz::gdi::COLORREF kHistogramAxisColor = 0x00323232;

// Paints a client area width x height; result null draws axes and grid only.
void PaintHistogram(qz::gdi::Dc& dc, int width, int height, const HistogramResult* result,
                    const HistogramCurves& curves);

// The y of a bin value on a curve whose baseline is c (64-bit arithmetic, so a
// 20-megapixel count times a tall window does not wrap).
int HistogramCurveY(uint32_t value, uint32_t maximum, int c, bool logScale);

}  // namespace qz::app
