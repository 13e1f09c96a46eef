/*
 * Turns a lookup table into a plan of lines and paints that plan. PlanGammaCurve works in
 * coordinates measured from the box's top-left corner and sizes the square plot from the box.
 * DrawGammaCurve fills the box white, then shifts every axis and curve segment by the box's origin
 * as it draws.
 */
#include "ocx/dialogs/gamma_curve.h"

namespace qzocx {

namespace {

constexpr int kSamples = 256;
constexpr int kLeft = 10;  // the vertical axis
constexpr int kTop = 15;   // the top of the vertical axis

}  // namespace

GammaCurvePlan PlanGammaCurve(int width, int height, const uint16_t* lut) {
  GammaCurvePlan plan;
  // For a 265 x 330 box, width-10 = 255 is below 330, so a = 235; a wide, short box uses height-20
  // instead.
  const int a = width - 10 < height ? width - 30 : height - 20;
  // The step divides by the plot's side: a box this small has no plot to draw into.
  if (a <= 0 || lut == nullptr) return plan;
  plan.drawn = true;
  plan.plotSize = a;
  // With a = 235 the step is 2, and the scale is about 0.92 pixels per sample level.
  plan.step = 255 / a + 1;
  const double scale = a / 255.0;
  plan.axes.push_back({{kLeft, kTop}, {kLeft, a + kTop}});
  plan.axes.push_back({{kLeft, a + kTop}, {a + kLeft, a + kTop}});

  int samples[kSamples];
  // Each sample is every 16th table entry shifted right by 4 bits, which covers entries 0 to 4080.
  for (int k = 0; k < kSamples; ++k) samples[k] = lut[16 * k] >> 4;
  auto at = [&](int g) {
    return qz::gdi::Point{static_cast<int>(kLeft + g * scale), static_cast<int>(a + kTop - samples[g] * scale)};
  };
  const int d = 8 * plan.step;
  // With step 2, d is 16 and g runs from 16 to 256, giving 16 segments. The last segment ends at
  // sample 255 because 256 is past the array.
  for (int g = d; g < kSamples + d; g += d) {
    const int end = g < kSamples ? g : kSamples - 1;
    plan.segments.push_back({at(g - d), at(end)});
  }
  return plan;
}

void DrawGammaCurve(qz::gdi::Dc& dc, const qz::gdi::Rect& box, const uint16_t* lut) {
  dc.FillRect(box, 0x00FFFFFF);
  const GammaCurvePlan plan = PlanGammaCurve(box.Width(), box.Height(), lut);
  if (!plan.drawn) return;
  qz::gdi::ScopedPen pen(dc, qz::gdi::SolidPen(2, 0));
  auto line = [&](const GammaCurveSegment& s) {
    dc.MoveTo(box.left + s.from.x, box.top + s.from.y);
    dc.LineTo(box.left + s.to.x, box.top + s.to.y);
  };
  for (const GammaCurveSegment& s : plan.axes) line(s);
  for (const GammaCurveSegment& s : plan.segments) line(s);
}

}  // namespace qzocx
