#pragma once
// The picture of one drawn pen: what erasing it needs to draw it again in the
// colour key.
#include <cstdint>
#include <vector>

#include "measure/measure_records.h"
#include "measure/pen_data.h"

namespace qz::measure {

struct PenDrawRecord {
  // Drag state at drawing time (kept only by the context's record of the last live figure).
  int32_t Dragging = 0;
  int32_t DragDot = -1;
  int32_t DragKind = DRAG_NONE;
  MeasurePoint DragPt{};
  int32_t Type = 0;
  CanvasAttribute Canvas{};
  PenAttribute Attr{};
  PenBounds Bounds{};
  char16_t UnitName[128]{};
  double Scale = 0.0;
  MeasureBlock Measure{};
  char16_t MarkText[32]{};
  MeasurePoint WordsPt{};
  std::vector<int32_t> Refs;
  int32_t Highlight = 0;  // style of the live figure recorded
};

// Fills a record from a pen's data: every field of the same name, Refs
// duplicated, the drag fields left as they are.
void MakePenDrawRecord(PenDrawRecord* out, const PenData* data);
// A copy including its own Refs list.
PenDrawRecord CopyPenDrawRecord(const PenDrawRecord& rec);

}  // namespace qz::measure
