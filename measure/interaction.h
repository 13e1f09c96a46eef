#pragma once
// Bodies of the mouse and paint exports. Each runs with the context found and
// its lock held.
#include "measure/measure_context.h"

namespace qz::measure {

int TrigerStep(MeasureContext& ctx, int32_t x, int32_t y, MeasurePen** createdOut);
int UpdatePointBody(MeasureContext& ctx, int32_t x, int32_t y);
int TrigerCompleteBody(MeasureContext& ctx);
int DragStep(MeasureContext& ctx);
int ChoosePen(MeasureContext& ctx, MeasurePen** out);
int OnDrawBody(MeasureContext& ctx, gdi::Dc* dc, int32_t redrawAll);

}  // namespace qz::measure
