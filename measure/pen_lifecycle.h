#pragma once
// Arming, cancelling and deleting pens, their attributes and highlight, and the
// calibration line. Export bodies run with the context found and its lock held.
#include "measure/measure_context.h"

namespace qz::measure {

// Arms a pen of the type: a new, incomplete pen appended to mPens becomes the
// pen under construction.
void NewDrawPen(MeasureContext& ctx, int32_t type, const PenAttribute& attr);
// Forgets the pen under construction (the sticky tool stays); -5 when the
// context is not initialised.
int ClearDrawPen(MeasureContext& ctx);
// Cancels the pen under construction (flagged deleted, state 4 reported), then
// ClearDrawPen. reportEmpty: report a Mark text pen even without a result line.
void CancelDrawPen(MeasureContext& ctx, bool reportEmpty = true);

int CreatePenBody(MeasureContext& ctx, int32_t penType, const PenAttribute& attr, MeasurePen** out);
int SetUnitConversionBody(MeasureContext& ctx, const PenAttribute& attr);
int CancelPenBody(MeasureContext& ctx, int32_t index);
int SetPenHighlightBody(MeasureContext& ctx, MeasurePen* pen, int32_t highlight);
int SetPenAttributeBody(MeasureContext& ctx, int32_t index, const PenAttribute& attr);

// Random pen colour: three draws of a generator seeded with the millisecond
// tick, never the colour key.
COLORREF RandomPenColor(COLORREF colorKey);
// The same from a given seed.
COLORREF RandomPenColor(COLORREF colorKey, uint32_t seed);

}  // namespace qz::measure
