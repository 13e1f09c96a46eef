#pragma once
// The measure records the host takes out (one pen, all pens) and puts back
// (loading a project), and the re-measurement of every pen when the canvas, the
// scale or the unit changes. Bodies run with the context found and its lock held.
#include "measure/measure_context.h"

namespace qz::measure {

int GetPenMeasureMessageBody(MeasureContext& ctx, int32_t index, tMeasureOut* out);
int GetAllPensMeasureMessageBody(MeasureContext& ctx, tMeasureOut** out, int32_t* countOut);
int LoadPensMeasureMessageBody(MeasureContext& ctx, const tMeasureOut* records, int32_t count);
int SetCanvasAttributeBody(MeasureContext& ctx, const CanvasAttribute& canvas, double scale, const char16_t* unitName);

// Points a loaded record may carry (a guard on counts, far above any drawing).
constexpr int32_t kMaxRecordPoints = 1 << 20;

}  // namespace qz::measure
