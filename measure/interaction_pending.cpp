// Placing, dragging, hovering and drawing arrive with the interaction layer; until
// then the mouse and paint exports change nothing.
#include "measure/interaction.h"

namespace qz::measure {

int TrigerStep(MeasureContext&, int32_t, int32_t, MeasurePen** createdOut) {
  if (createdOut != nullptr) *createdOut = nullptr;
  return 0;
}
int UpdatePointBody(MeasureContext& ctx, int32_t x, int32_t y) {
  ctx.mCurPt = {double(x), double(y)};
  return 0;
}
int TrigerCompleteBody(MeasureContext&) { return DRAWGRAPH_STATUS_NOTHING; }
int DragStep(MeasureContext&) { return 0; }
int ChoosePen(MeasureContext&, MeasurePen** out) {
  if (out != nullptr) *out = nullptr;
  return DRAWGRAPH_STATUS_NOTHING;
}
int OnDrawBody(MeasureContext& ctx, gdi::Dc* dc, int32_t) {
  ctx.mDC = dc;
  return DRAWGRAPH_STATUS_UNCHANGED;
}

}  // namespace qz::measure
