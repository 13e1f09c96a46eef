/*
 * Copies a pen's data into a draw record field by field; the drag fields and Highlight stay
 * untouched, and CopyPenDrawRecord returns a plain copy.
 */
#include "measure/pen_draw_record.h"

#include <cstring>

namespace qz::measure {

void MakePenDrawRecord(PenDrawRecord* out, const PenData* data) {
  out->Type = data->Type;
  out->Canvas = data->Canvas;
  out->Attr = data->Attr;
  out->Bounds = data->Bounds;
  std::memcpy(out->UnitName, data->UnitName, sizeof out->UnitName);
  out->Scale = data->Scale;
  out->Measure = data->Measure;
  std::memcpy(out->MarkText, data->MarkText, sizeof out->MarkText);
  out->WordsPt = data->WordsPt;
  out->Refs = data->Refs;
}

PenDrawRecord CopyPenDrawRecord(const PenDrawRecord& rec) { return rec; }

}  // namespace qz::measure
