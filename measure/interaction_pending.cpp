// Drawing arrives with the renderer and the on-draw cycle; until then pens are
// not drawn and the paint export changes nothing.
#include "measure/interaction.h"
#include "measure/pen_renderer.h"

namespace qz::measure {

namespace {
class NoRenderer : public PenRenderer {
 public:
  void DrawPen(MeasureContext&, gdi::Dc*, const CanvasAttribute&, std::u16string_view, double, PointList*, PenData*,
               PointList*, int, int, int) override {}
  void ErasePen(MeasureContext&, gdi::Dc*, const PenDrawRecord&, const PointList*, int) override {}
};
}  // namespace

PenRenderer& GdiPenRenderer() {
  static NoRenderer r;
  return r;
}

int OnDrawBody(MeasureContext& ctx, gdi::Dc* dc, int32_t) {
  ctx.mDC = dc;
  return DRAWGRAPH_STATUS_UNCHANGED;
}

}  // namespace qz::measure
