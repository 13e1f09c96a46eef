/*
 * Draws committed pens through the context's renderer. DrawStoredPen passes copies of a pen's
 * points, data and key points, so the renderer cannot change the stored pen. DrawPenWithReferences
 * draws an Object distance pen's references before the pen itself. DrawingColour picks the 24-bit
 * colour a pen is drawn in.
 */
#include "measure/pen_renderer.h"

#include "measure/text16.h"

namespace qz::measure {

COLORREF DrawingColour(COLORREF colour, int highlight, COLORREF colorKey) {
  COLORREF c = colour & 0xFFFFFF;
  if (highlight != 0) c = ~c & 0xFFFFFF;
  const COLORREF key = colorKey & 0xFFFFFF;
  // The colour key is moved one step in each channel. For example, key 0xFF00FF with colour
  // 0xFF00FF gives 0xFE01FE. Highlight inverts first, so 0x0000FF becomes 0xFFFF00 before this
  // check.
  return c == key ? key ^ 0x010101 : c;
}

void DrawStoredPen(MeasureContext& ctx, gdi::Dc* dc, int32_t index, int highlight, const PenAttribute* attr) {
  const MeasurePen* pen = PenAt(ctx, index);
  if (pen == nullptr) return;
  PointList points = pen->Points;
  PenData data = pen->Data;
  PointList keys = pen->KeyPoints;
  if (attr != nullptr) data.Attr = *attr;
  RendererOf(ctx).DrawPen(ctx, dc, ctx.mCanvas, View16(ctx.mUnitName), ctx.mScale, &points, &data, &keys, highlight, 0, 0);
}

void DrawPenWithReferences(MeasureContext& ctx, gdi::Dc* dc, int32_t index, int highlight, const PenAttribute* attr) {
  const MeasurePen* pen = PenAt(ctx, index);
  if (pen == nullptr) return;
  if (pen->Data.Type == PEN_TYPE_OBJECT_DISTANCE) {
    const COLORREF own = attr != nullptr ? attr->Color : pen->Data.Attr.Color;
    const std::vector<int32_t> refs = pen->Data.Refs;
    for (int32_t ref : refs) {
      const MeasurePen* r = PenAt(ctx, ref);
      // References that are incomplete, deleted or no longer found are skipped.
      if (r == nullptr || r->Data.Complete != 1 || r->Data.Deleted != 0) continue;
      if (highlight != 0) {
        PenAttribute a = r->Data.Attr;
        a.Color = ReferenceColour(own);
        a.ShowText = 0;
        DrawStoredPen(ctx, dc, ref, 1, &a);
      } else {
        DrawStoredPen(ctx, dc, ref, 0);
      }
    }
  }
  // The pen itself is drawn last, on top of its references.
  DrawStoredPen(ctx, dc, index, highlight, attr);
}

}  // namespace qz::measure
