#pragma once
// The pen under the cursor: found, drawn highlighted and drawn back when the
// cursor leaves; highlight commands carried out; the label hit test.
#include "measure/measure_context.h"

namespace qz::measure {

constexpr int32_t kHoverNothing = -100;  // the pass drew nothing
constexpr int32_t kHoverDrew = -101;     // the pass drew
constexpr int32_t kHoverNotMine = -102;  // a pen is being placed, a drag runs, or an Object distance pen is armed

// Distance below which the nearest pen counts as under the cursor.
constexpr double kHitDistance = 5.0;

int HoverPass(MeasureContext& ctx, gdi::Dc* dc, int32_t* chosenIndexOut, int32_t redrawAll);
int HoverPick(MeasureContext& ctx, gdi::Dc* dc, int32_t* chosenIndexOut, int32_t redrawAll);
void HoverReset(MeasureContext& ctx, gdi::Dc* dc);
// Sets mPick for the first shown pen with a label whose box holds mCurPt.
void HitWords(MeasureContext& ctx);

}  // namespace qz::measure
