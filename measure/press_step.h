#pragma once
// The press step machine: starting pens with the sticky tool, placing their
// points, the Mark-text dialog, picking the pens of an Object distance, and
// completing a pen or the calibration line.
#include "measure/measure_context.h"

namespace qz::measure {

// Completes the pen under construction (found by its handle), or finishes the
// calibration line.
void EndDrawPen(MeasureContext& ctx);

// The Mark-text dialog's OK check: 1 to 24 characters are taken into the pen
// under construction; otherwise a warning owned by the dialog, which stays open.
bool AcceptMarkText(MeasureContext& ctx, void* dialog, std::u16string_view text);

constexpr int kMaxMarkText = 24;

}  // namespace qz::measure
