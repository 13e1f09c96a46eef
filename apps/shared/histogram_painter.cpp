/*
 * Paints the histogram with GDI-style calls: a white fill, solid axes, a dotted grid, then one
 * 256-point polyline per shown curve. Every curve is scaled against the result's single mMaximum.
 */
#include "apps/shared/histogram_painter.h"

#include <cmath>
#include <cstdint>

namespace qz::app {

using qz::gdi::Dc;
using qz::gdi::Pen;
using qz::gdi::PenStyle;
using qz::gdi::Point;

int HistogramCurveY(uint32_t value, uint32_t maximum, int c, bool logScale) {
  if (maximum == 0) return c;
  if (logScale) {
    // With the log scale, a value of 0 maps to c (the baseline) and the maximum maps to 0 (the
    // top).
    const double scaled = std::log1p(static_cast<double>(value)) * c / std::log1p(static_cast<double>(maximum));
    return c - static_cast<int>(std::floor(scaled));
  }
  // Linear example: value 50, maximum 100, c 98 gives 98 - 49 = 49.
  return c - static_cast<int>(static_cast<int64_t>(value) * c / static_cast<int64_t>(maximum));
}

void PaintHistogram(Dc& dc, int width, int height, const HistogramResult* result, const HistogramCurves& curves) {
  const int h = height;
  dc.FillRect(qz::gdi::Rect{0, 0, width, height}, 0x00FFFFFF);
  dc.SetBkMode(qz::gdi::BkMode::Transparent);
  {
    qz::gdi::ScopedPen pen(dc, Pen{PenStyle::Solid, 1, kHistogramAxisColor});
    dc.MoveTo(0, 0);
    dc.LineTo(0, h - 1);
    dc.MoveTo(0, h - 1);
    dc.LineTo(255, h - 1);
    dc.MoveTo(255, 0);
    dc.LineTo(255, h - 1);
  }
  {
    qz::gdi::ScopedPen pen(dc, Pen{PenStyle::Dot, 1, kHistogramAxisColor});
    // This draws seven vertical lines, at x = 32, 64, ..., 224.
    for (int x = 32; x <= 224; x += 32) {
      dc.MoveTo(x, 0);
      dc.LineTo(x, h - 2);
    }
    const int step = h / 10;
    if (step > 0) {
      // With h 100, step is 10 and lines fall at y 89, 79, ... 9. A height below 10 gives step 0,
      // and then no horizontal lines are drawn.
      for (int c = h - step - 1; c > 0; c -= step) {
        dc.MoveTo(0, c);
        dc.LineTo(254, c);
      }
    }
  }
  if (result == nullptr) return;
  struct Curve {
    bool shown;
    const uint32_t* bins;
    qz::gdi::COLORREF color;
  };
  const Curve order[] = {{curves.red, result->mRed, 0x000000FF},
                         {curves.green, result->mGreen, 0x0000FF00},
                         {curves.blue, result->mBlue, 0x00FF0000},
                         {curves.gray, result->mGray, kHistogramAxisColor}};
  // The baseline is h - 2, one pixel above the x axis at h - 1, so zero bins do not hide the axis.
  const int c = h - 2;
  Point points[256];
  // Curves are drawn in array order, so grey is drawn last and covers the others where they meet.
  for (const Curve& curve : order) {
    if (!curve.shown) continue;
    for (int i = 0; i < 256; ++i) {
      points[i] = Point{i, HistogramCurveY(curve.bins[i], result->mMaximum, c, curves.logScale)};
    }
    qz::gdi::ScopedPen pen(dc, Pen{PenStyle::Solid, 1, curve.color});
    dc.Polyline(points, 256);
  }
}

}  // namespace qz::app
