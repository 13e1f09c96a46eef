#pragma once
// The on-draw cycle: erase what became wrong, carry out queued changes, draw
// what is new, report the pen under work.
#include "measure/measure_context.h"

namespace qz::measure {

// Erases the old pens of a canvas change and the pens of the clear queue,
// draws the pens of the draw queue; 1 when it erased or drew pens of the queues.
int ApplyPendingChanges(MeasureContext& ctx, gdi::Dc* dc);

// A committed pen's drawing record for erasing it: its data with the context's canvas.
PenDrawRecord RecordOf(const MeasureContext& ctx, const PenData& data);

}  // namespace qz::measure
