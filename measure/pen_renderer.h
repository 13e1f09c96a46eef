#pragma once
// How the interaction and the on-draw cycle reach the drawing of pens: one
// renderer per context (the library's GDI renderer unless a test puts another in).
#include <string_view>

#include "measure/measure_context.h"
#include "measure/pen_draw_record.h"

namespace qz::measure {

class PenRenderer {
 public:
  virtual ~PenRenderer() = default;
  // Draws one pen: statically from its key points (live 0) or from its points
  // and the cursor (live 1); highlight 0 normal, 1 hover style, 2 command style;
  // labelDrag 1: the label follows the cursor. Committed pens come as copies.
  virtual void DrawPen(MeasureContext& ctx, gdi::Dc* dc, const CanvasAttribute& canvas, std::u16string_view unit,
                       double scale, PointList* points, PenData* data, PointList* keys, int highlight, int live,
                       int labelDrag) = 0;
  // Erases what a drawing described by rec put on the layer (and the static
  // figure of the key points when eraseShape is 1).
  virtual void ErasePen(MeasureContext& ctx, gdi::Dc* dc, const PenDrawRecord& rec, const PointList* keys,
                        int eraseShape) = 0;
};

// The library's own renderer.
PenRenderer& GdiPenRenderer();
// The context's renderer.
inline PenRenderer& RendererOf(MeasureContext& ctx) {
  return ctx.renderer != nullptr ? *ctx.renderer : GdiPenRenderer();
}

// The colour a pen is drawn in: inverted when highlighted, and never the colour
// key (which the host composes as transparent).
COLORREF DrawingColour(COLORREF colour, int highlight, COLORREF colorKey);
// The colour a highlighted Object distance pen gives its references: its own
// plus 128, kept within 24 bits.
inline COLORREF ReferenceColour(COLORREF colour) { return (colour + 0x80) & 0xFFFFFF; }

// Draws a committed pen statically from copies of its points, data and key
// points; attr (may be null) replaces its attribute.
void DrawStoredPen(MeasureContext& ctx, gdi::Dc* dc, int32_t index, int highlight, const PenAttribute* attr = nullptr);
// The same for a pen that may be an Object distance pen: highlighted, its
// references are drawn first in the reference colour without labels; drawn
// back to normal, they are drawn normally first.
void DrawPenWithReferences(MeasureContext& ctx, gdi::Dc* dc, int32_t index, int highlight,
                           const PenAttribute* attr = nullptr);

}  // namespace qz::measure
