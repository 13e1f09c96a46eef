/*
 * Declares the C-linkage entry points the host calls: DrawGraphInit hands out a context handle,
 * the setters fix canvas, callbacks, colour key and pen attributes, the Triger, UpdatePoint and
 * Complete calls feed integer positions, and DrawGraphOnDraw paints onto a device context. Each
 * call returns an int32_t status, 0 on success, with DrawGraphsGetPenState instead reporting busy
 * or idle. Pens are opaque handles; the pen functions find their owning context from the handle
 * itself.
 */
#pragma once
// The exports of the measurement drawing library libQZMeasureDll.so: plain C
// names, called by the host on its user-interface thread with a context handle
// per drawing surface. Device contexts are the drawing layer's qz::gdi::Dc,
// window handles an opaque owner pointer, colours 0x00BBGGRR.
#include <cstdint>

#include "measure/measure_records.h"

namespace qz::gdi {
// A forward declaration is enough because the device context only crosses the interface by
// pointer.
class Dc;
}

extern "C" {

// fn must not be null; the callback it replaces is written to previousOut when that is given, and
// user is kept with the new one.
int32_t DrawGraphCallbackFun(MeasureContext* ctx, DrawGraphCallback fn, DrawGraphCallback* previousOut,
                             intptr_t user);
int32_t DrawGraphCanclePen(MeasurePen* pen);
int32_t DrawGraphCreatePen(MeasureContext* ctx, int32_t penType, PenAttribute attr, MeasurePen** out);
int32_t DrawGraphDragComplete(MeasureContext* ctx);
int32_t DrawGraphGetAllPensMeasureMessage(MeasureContext* ctx, tMeasureOut** out, int32_t* countOut);
// unitNameOut: 256 characters.
int32_t DrawGraphGetCanvasAttribute(MeasureContext* ctx, CanvasAttribute* out, double* scaleOut,
                                    char16_t* unitNameOut);
int32_t DrawGraphGetCurPenAttribute(MeasureContext* ctx, PenAttribute* out);
int32_t DrawGraphGetMeasurePensType(MeasureContext* ctx, PenTypeTable* out);
int32_t DrawGraphGetPenAttribute(MeasurePen* pen, PenAttribute* out);
int32_t DrawGraphGetPenMeasureMessage(MeasurePen* pen, tMeasureOut* out);
// out: 32 bytes.
int32_t DrawGraphGetVersionString(char* out);
// The handle written to out is what every context call expects until DrawGraphUnInit.
int32_t DrawGraphInit(MeasureContext** out);
int32_t DrawGraphLoadPensMeasureMessage(MeasureContext* ctx, const tMeasureOut* records, int32_t count);
int32_t DrawGraphOnDraw(MeasureContext* ctx, qz::gdi::Dc* hdc, int32_t redrawAll);
int32_t DrawGraphSetCanvasAttribute(MeasureContext* ctx, CanvasAttribute canvas, double scale,
                                    const char16_t* unitName);
int32_t DrawGraphSetCurPenAttribute(MeasureContext* ctx, PenAttribute attr);
int32_t DrawGraphSetPenAttribute(MeasurePen* pen, PenAttribute attr);
int32_t DrawGraphSetPenHighlight(MeasurePen* pen, int32_t highlight);
int32_t DrawGraphSetRandomColor(MeasureContext* ctx, int32_t on);
int32_t DrawGraphSetUnitConversion(MeasureContext* ctx, PenAttribute attr);
// createdOut receives a pen handle from this call.
int32_t DrawGraphTriger(MeasureContext* ctx, int32_t x, int32_t y, MeasurePen** createdOut);
int32_t DrawGraphTrigerComplete(MeasureContext* ctx);
int32_t DrawGraphUnInit(MeasureContext* ctx);
// Unregisters every context at once.
int32_t DrawGraphUnInitAll(void);
int32_t DrawGraphUnitCovCallbackFun(MeasureContext* ctx, DrawGraphUnitCovCallback fn,
                                    DrawGraphUnitCovCallback* previousOut, intptr_t user);
int32_t DrawGraphUpdatePoint(MeasureContext* ctx, int32_t x, int32_t y);
// Hands back the owner pointer exactly as it was set.
int32_t DrawGraphsGetParentHwnd(MeasureContext* ctx, void** out);
int32_t DrawGraphsGetPenColorKey(MeasureContext* ctx, COLORREF* out);
int32_t DrawGraphsGetPenIsChoose(MeasureContext* ctx, MeasurePen** out);
int32_t DrawGraphsGetPenState(MeasureContext* ctx);
int32_t DrawGraphsSetParentHwnd(MeasureContext* ctx, void* owner);
int32_t DrawGraphsSetPenColorKey(MeasureContext* ctx, COLORREF key);

}  // extern "C"
