// The 32 exports: each finds its context (or the context owning a pen), checks
// what it can without the context's lock, holds the context and hands over to
// the function that does the work.
#include "measure/drawgraph.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "measure/context_registry.h"
#include "measure/debug_trace.h"
#include "measure/interaction.h"
#include "measure/pen_lifecycle.h"
#include "measure/pen_records.h"
#include "measure/text16.h"

using namespace qz::measure;

// extern "C" keeps the names unmangled to match drawgraph.h, and default visibility keeps the
// symbols exported when the library hides symbols by default.
#define QZ_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Run when the shared object is loaded and unloaded; they only write a trace.
__attribute__((constructor)) void OnModuleAttach() { DebugTraceW("MEASURE DLL PRO ATTACH\n"); }
__attribute__((destructor)) void OnModuleDetach() { DebugTraceW("MEASURE DLL PRO DETACH\n"); }

}  // namespace

QZ_EXPORT int32_t DrawGraphInit(MeasureContext** out) {
  if (out == nullptr) return DRAWGRAPH_STATUS_BAD_ARGUMENT;
  // ResetContext runs before RegisterContext, so any export that reaches the context through the
  // registry finds it already reset; the handle is written out only after registration.
  auto* ctx = new MeasureContext();
  ResetContext(*ctx);
  RegisterContext(ctx);
  *out = ctx;
  return 0;
}

QZ_EXPORT int32_t DrawGraphUnInit(MeasureContext* ctx) {
  // An unknown pointer returns BAD_ARGUMENT here, not the NO_CONTEXT of the other exports.
  if (!IsRegistered(ctx)) return DRAWGRAPH_STATUS_BAD_ARGUMENT;
  UnregisterContext(ctx);
  return 0;
}

QZ_EXPORT int32_t DrawGraphUnInitAll(void) {
  UnregisterAllContexts();
  return 0;
}

QZ_EXPORT int32_t DrawGraphCallbackFun(MeasureContext* ctx, DrawGraphCallback fn, DrawGraphCallback* previousOut,
                                       intptr_t user) {
  if (!IsRegistered(ctx)) return DRAWGRAPH_STATUS_NO_CONTEXT;
  // From here to the return the context is held; the init and argument checks below run under it.
  ContextCall call(ctx);
  if (ctx->mInit == 0) return DRAWGRAPH_STATUS_NOT_INIT;
  // A null fn is refused, so a callback once set can only be replaced, never cleared.
  if (fn == nullptr) return DRAWGRAPH_STATUS_BAD_ARGUMENT;
  if (previousOut != nullptr) *previousOut = ctx->mPenCallback;
  ctx->mPenUser = user;
  ctx->mPenCallback = fn;
  return 0;
}

QZ_EXPORT int32_t DrawGraphUnitCovCallbackFun(MeasureContext* ctx, DrawGraphUnitCovCallback fn,
                                              DrawGraphUnitCovCallback* previousOut, intptr_t user) {
  if (!IsRegistered(ctx)) return DRAWGRAPH_STATUS_NO_CONTEXT;
  ContextCall call(ctx);
  if (ctx->mInit == 0) return DRAWGRAPH_STATUS_NOT_INIT;
  if (fn == nullptr) return DRAWGRAPH_STATUS_BAD_ARGUMENT;
  if (previousOut != nullptr) *previousOut = ctx->mUnitCallback;
  ctx->mUnitUser = user;
  ctx->mUnitCallback = fn;
  return 0;
}

// Gated on the pen type count rather than mInit; a null out still reports whether the table is
// ready.
QZ_EXPORT int32_t DrawGraphGetMeasurePensType(MeasureContext* ctx, PenTypeTable* out) {
  if (!IsRegistered(ctx)) return DRAWGRAPH_STATUS_NO_CONTEXT;
  ContextCall call(ctx);
  if (ctx->mPenTypeCount == 0) return DRAWGRAPH_STATUS_NOT_INIT;
  if (out != nullptr) {
    out->Types = ctx->mPenTypes;
    out->Count = ctx->mPenTypeCount;
  }
  return 0;
}

QZ_EXPORT int32_t DrawGraphGetCanvasAttribute(MeasureContext* ctx, CanvasAttribute* out, double* scaleOut,
                                              char16_t* unitNameOut) {
  if (!IsRegistered(ctx)) return DRAWGRAPH_STATUS_NO_CONTEXT;
  ContextCall call(ctx);
  if (out != nullptr) *out = ctx->mCanvas;
  if (scaleOut != nullptr) *scaleOut = ctx->mScale;
  // Length16 is given a limit of 128, so at most 128 characters plus a terminator are written into
  // the caller's buffer.
  if (unitNameOut != nullptr) {
    const size_t n = Length16(ctx->mUnitName, 128);
    std::memcpy(unitNameOut, ctx->mUnitName, n * sizeof(char16_t));
    unitNameOut[n] = 0;
  }
  return 0;
}

QZ_EXPORT int32_t DrawGraphGetCurPenAttribute(MeasureContext* ctx, PenAttribute* out) {
  if (!IsRegistered(ctx)) return DRAWGRAPH_STATUS_NO_CONTEXT;
  // out is checked before the context is held, unlike the optional outputs of the other getters.
  if (out == nullptr) return DRAWGRAPH_STATUS_BAD_ARGUMENT;
  ContextCall call(ctx);
  *out = ctx->mCurPenAtt;
  return 0;
}

QZ_EXPORT int32_t DrawGraphSetCurPenAttribute(MeasureContext* ctx, PenAttribute attr) {
  if (!IsRegistered(ctx)) return DRAWGRAPH_STATUS_NO_CONTEXT;
  ContextCall call(ctx);
  // Stored as given, without checks.
  ctx->mCurPenAtt = attr;
  return 0;
}

QZ_EXPORT int32_t DrawGraphSetRandomColor(MeasureContext* ctx, int32_t on) {
  if (!IsRegistered(ctx)) return DRAWGRAPH_STATUS_NO_CONTEXT;
  ContextCall call(ctx);
  ctx->mRandomColor = on;
  return 0;
}

QZ_EXPORT int32_t DrawGraphsSetPenColorKey(MeasureContext* ctx, COLORREF key) {
  if (!IsRegistered(ctx)) return DRAWGRAPH_STATUS_NO_CONTEXT;
  ContextCall call(ctx);
  // Only the low 24 bits are kept, so a key with a high byte set still matches its plain RGB value
  // when Ink compares colours.
  ctx->mColorKey = key & 0xFFFFFF;
  return 0;
}

QZ_EXPORT int32_t DrawGraphsGetPenColorKey(MeasureContext* ctx, COLORREF* out) {
  if (!IsRegistered(ctx)) return DRAWGRAPH_STATUS_NO_CONTEXT;
  ContextCall call(ctx);
  if (out != nullptr) *out = ctx->mColorKey;
  return 0;
}

QZ_EXPORT int32_t DrawGraphsSetParentHwnd(MeasureContext* ctx, void* owner) {
  if (!IsRegistered(ctx)) return DRAWGRAPH_STATUS_NO_CONTEXT;
  ContextCall call(ctx);
  ctx->mParentWnd = owner;
  return 0;
}

QZ_EXPORT int32_t DrawGraphsGetParentHwnd(MeasureContext* ctx, void** out) {
  if (!IsRegistered(ctx)) return DRAWGRAPH_STATUS_NO_CONTEXT;
  ContextCall call(ctx);
  if (out != nullptr) *out = ctx->mParentWnd;
  return 0;
}

QZ_EXPORT int32_t DrawGraphsGetPenState(MeasureContext* ctx) {
  if (!IsRegistered(ctx)) return DRAWGRAPH_STATUS_NO_CONTEXT;
  ContextCall call(ctx);
  // Returns a status value even on success: BUSY while mDrawPenType is nonzero or mDragging is 1,
  // IDLE otherwise.
  return ctx->mDrawPenType != 0 || ctx->mDragging == 1 ? DRAWGRAPH_STATUS_BUSY : DRAWGRAPH_STATUS_IDLE;
}

// Needs no context; the header asks for 32 bytes at out, and only the text and its terminator are
// copied.
QZ_EXPORT int32_t DrawGraphGetVersionString(char* out) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "V%d.%d.%d.%d", 1, 0, 0, 1);
  // The text and its terminator: the rest of the stack buffer holds nothing of it.
  if (out != nullptr) std::memcpy(out, buf, std::strlen(buf) + 1);
  return 0;
}

QZ_EXPORT int32_t DrawGraphCreatePen(MeasureContext* ctx, int32_t penType, PenAttribute attr, MeasurePen** out) {
  if (!IsRegistered(ctx)) return DRAWGRAPH_STATUS_NO_CONTEXT;
  if (ctx->mInit == 0) return DRAWGRAPH_STATUS_NOT_INIT;
  ContextCall call(ctx);
  // The pen's creation and what it writes to out are left to CreatePenBody.
  return CreatePenBody(*ctx, penType, attr, out);
}

QZ_EXPORT int32_t DrawGraphSetUnitConversion(MeasureContext* ctx, PenAttribute attr) {
  if (!IsRegistered(ctx)) return DRAWGRAPH_STATUS_NO_CONTEXT;
  if (ctx->mInit == 0) return DRAWGRAPH_STATUS_NOT_INIT;
  ContextCall call(ctx);
  return SetUnitConversionBody(*ctx, attr);
}

QZ_EXPORT int32_t DrawGraphCanclePen(MeasurePen* pen) {
  int32_t index = -1;
  MeasureContext* ctx = FindPenContext(pen, &index);
  if (ctx == nullptr) return DRAWGRAPH_STATUS_NO_CONTEXT;
  if (ctx->mInit == 0) return DRAWGRAPH_STATUS_NOT_INIT;
  // A context was found but the pen has no index in it, so the handle itself is rejected.
  if (index < 0) return DRAWGRAPH_STATUS_BAD_ARGUMENT;
  ContextCall call(ctx);
  return CancelPenBody(*ctx, index);
}

QZ_EXPORT int32_t DrawGraphSetPenHighlight(MeasurePen* pen, int32_t highlight) {
  MeasureContext* ctx = FindPenContext(pen, nullptr);
  if (ctx == nullptr) return DRAWGRAPH_STATUS_NO_CONTEXT;
  ContextCall call(ctx);
  if (ctx->mInit == 0) return DRAWGRAPH_STATUS_NOT_INIT;
  // Passes the handle itself, not an index.
  return SetPenHighlightBody(*ctx, pen, highlight);
}

namespace {
// A pen export's pen: the handle's own, or for a null handle the first pen of
// the first context (-1 when that context has none).
int32_t PenOrFirst(MeasurePen* pen, int32_t index) { return pen == nullptr ? 0 : index; }
}  // namespace

QZ_EXPORT int32_t DrawGraphSetPenAttribute(MeasurePen* pen, PenAttribute attr) {
  int32_t index = -1;
  MeasureContext* ctx = FindPenContext(pen, &index);
  if (ctx == nullptr) return DRAWGRAPH_STATUS_NO_CONTEXT;
  ContextCall call(ctx);
  // For a null handle index 0 of the found context is used; otherwise the index FindPenContext
  // gave.
  return SetPenAttributeBody(*ctx, PenOrFirst(pen, index), attr);
}

QZ_EXPORT int32_t DrawGraphGetPenAttribute(MeasurePen* pen, PenAttribute* out) {
  int32_t index = -1;
  MeasureContext* ctx = FindPenContext(pen, &index);
  if (ctx == nullptr) return DRAWGRAPH_STATUS_NO_CONTEXT;
  ContextCall call(ctx);
  const MeasurePen* p = PenAt(*ctx, PenOrFirst(pen, index));
  if (p == nullptr) return DRAWGRAPH_STATUS_BAD_ARGUMENT;
  // Only a complete pen that is not deleted yields its attributes; any other returns NO_CONTEXT
  // and leaves out unchanged.
  if (p->Data.Complete != 1 || p->Data.Deleted != 0) return DRAWGRAPH_STATUS_NO_CONTEXT;
  if (out != nullptr) *out = p->Data.Attr;
  return 0;
}

QZ_EXPORT int32_t DrawGraphGetPenMeasureMessage(MeasurePen* pen, tMeasureOut* out) {
  int32_t index = -1;
  MeasureContext* ctx = FindPenContext(pen, &index);
  if (ctx == nullptr) return DRAWGRAPH_STATUS_NO_CONTEXT;
  ContextCall call(ctx);
  if (ctx->mInit == 0) return DRAWGRAPH_STATUS_NOT_INIT;
  // Receives the index as found, without PenOrFirst.
  return GetPenMeasureMessageBody(*ctx, index, out);
}

QZ_EXPORT int32_t DrawGraphGetAllPensMeasureMessage(MeasureContext* ctx, tMeasureOut** out, int32_t* countOut) {
  if (!IsRegistered(ctx)) return DRAWGRAPH_STATUS_NO_CONTEXT;
  ContextCall call(ctx);
  // Both outputs are passed on unchecked to GetAllPensMeasureMessageBody.
  return GetAllPensMeasureMessageBody(*ctx, out, countOut);
}

QZ_EXPORT int32_t DrawGraphLoadPensMeasureMessage(MeasureContext* ctx, const tMeasureOut* records, int32_t count) {
  if (!IsRegistered(ctx)) return DRAWGRAPH_STATUS_NO_CONTEXT;
  if (ctx->mInit == 0) return DRAWGRAPH_STATUS_NOT_INIT;
  ContextCall call(ctx);
  // Neither records nor count is checked here; LoadPensMeasureMessageBody gets them as given.
  return LoadPensMeasureMessageBody(*ctx, records, count);
}

QZ_EXPORT int32_t DrawGraphSetCanvasAttribute(MeasureContext* ctx, CanvasAttribute canvas, double scale,
                                              const char16_t* unitName) {
  if (!IsRegistered(ctx)) return DRAWGRAPH_STATUS_NO_CONTEXT;
  if (ctx->mInit == 0) return DRAWGRAPH_STATUS_NOT_INIT;
  // Every value is divided by the scale: it must be a positive number.
  if (unitName == nullptr || !std::isfinite(scale) || !(scale > 0)) return DRAWGRAPH_STATUS_BAD_ARGUMENT;
  // Every pen is rescaled by the new size against the old one: a canvas
  // without area would collapse the pens for good, a negative one mirror them.
  if (!std::isfinite(canvas.Width) || !std::isfinite(canvas.Height) || !(canvas.Width > 0) ||
      !(canvas.Height > 0) || canvas.Right < canvas.Left || canvas.Bottom < canvas.Top) {
    return DRAWGRAPH_STATUS_BAD_ARGUMENT;
  }
  // Every argument check runs before the context is held, so a rejected call leaves canvas, scale
  // and unit name as they were. Example: scale 0 or NaN, or width 0, is refused; Right equal to
  // Left passes.
  ContextCall call(ctx);
  return SetCanvasAttributeBody(*ctx, canvas, scale, unitName);
}

QZ_EXPORT int32_t DrawGraphTriger(MeasureContext* ctx, int32_t x, int32_t y, MeasurePen** createdOut) {
  if (!IsRegistered(ctx)) return DRAWGRAPH_STATUS_NO_CONTEXT;
  if (ctx->mInit == 0) return DRAWGRAPH_STATUS_NOT_INIT;
  ContextCall call(ctx);
  // x and y reach TrigerStep as integers.
  return TrigerStep(*ctx, x, y, createdOut);
}

QZ_EXPORT int32_t DrawGraphUpdatePoint(MeasureContext* ctx, int32_t x, int32_t y) {
  if (!IsRegistered(ctx)) return DRAWGRAPH_STATUS_NO_CONTEXT;
  if (ctx->mInit == 0) return DRAWGRAPH_STATUS_NOT_INIT;
  ContextCall call(ctx);
  return UpdatePointBody(*ctx, x, y);
}

QZ_EXPORT int32_t DrawGraphTrigerComplete(MeasureContext* ctx) {
  if (!IsRegistered(ctx)) return DRAWGRAPH_STATUS_NO_CONTEXT;
  if (ctx->mInit == 0) return DRAWGRAPH_STATUS_NOT_INIT;
  ContextCall call(ctx);
  return TrigerCompleteBody(*ctx);
}

QZ_EXPORT int32_t DrawGraphDragComplete(MeasureContext* ctx) {
  if (!IsRegistered(ctx)) return DRAWGRAPH_STATUS_NO_CONTEXT;
  ContextCall call(ctx);
  // No mInit check here; DragStep decides what a completion does.
  return DragStep(*ctx);
}

QZ_EXPORT int32_t DrawGraphsGetPenIsChoose(MeasureContext* ctx, MeasurePen** out) {
  if (!IsRegistered(ctx)) return DRAWGRAPH_STATUS_NO_CONTEXT;
  ContextCall call(ctx);
  // ChoosePen decides what out receives.
  return ChoosePen(*ctx, out);
}

QZ_EXPORT int32_t DrawGraphOnDraw(MeasureContext* ctx, qz::gdi::Dc* hdc, int32_t redrawAll) {
  if (!IsRegistered(ctx)) return DRAWGRAPH_STATUS_NO_CONTEXT;
  if (ctx->mInit == 0) return DRAWGRAPH_STATUS_NOT_INIT;
  ContextCall call(ctx);
  // hdc and redrawAll are passed through without checks.
  return OnDrawBody(*ctx, hdc, redrawAll);
}
