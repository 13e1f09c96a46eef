/*
 * Manages a MeasureContext's owned pens, pen index map and device context. mPens owns its pens as
 * raw pointers, which the destructor and ResetContext free. mPenIndex maps each pen pointer to its
 * position, so FindPenIndex needs no scan.
 */
#include "measure/measure_context.h"

#include <cstring>

#include "measure/text16.h"
#include "platform/gdi/dc.h"

MeasureContext::MeasureContext() = default;

MeasureContext::~MeasureContext() {
  for (MeasurePen* pen : mPens) delete pen;
}

namespace qz::measure {

void ResetContext(MeasureContext& ctx) {
  ctx.CurDrawPen.clear();
  ctx.mCurPenDot.clear();
  for (MeasurePen* pen : ctx.mPens) delete pen;
  ctx.mPens.clear();
  ctx.mPenIndex.clear();
  ctx.mHighlightCmds.clear();
  ctx.mClearCmds.clear();
  ctx.mDrawCmds.clear();
  ctx.mPendingCmds.clear();
  ctx.mOldPens.clear();
  ctx.mDrawPenType = 0;
  ctx.mToolType = 0;
  ctx.mDrawSta = DRAW_STA_IDLE;
  ctx.mPick.Index = -1;
  ctx.mLastPick.Index = -1;
  ctx.mDragging = 0;
  ctx.mDragDot = -1;
  ctx.mDrawPenAtt.Attr = PenAttribute{0x00FFFF, 3, {0, 0, 0}, 1, 1};
  std::memset(&ctx.mDrawPenAtt.Measure, 0, sizeof ctx.mDrawPenAtt.Measure);
  ctx.mScale = 1.0;
  CopyText16(ctx.mUnitName, u"Pixel");
  ctx.mEraseOld = 0;
  ctx.mDirty = 0;
  BuildPenCatalogue(ctx.mPenTypes);
  ctx.mPenTypeCount = kPenTypeCount;
  ctx.mOutLines.assign(18, MeasureResultLine{});
  // mMeasureOut is zeroed and then pointed at mOutLines' buffer, so this order matters, and the
  // pointer stays valid only while mOutLines is not resized.
  std::memset(&ctx.mMeasureOut, 0, sizeof ctx.mMeasureOut);
  ctx.mMeasureOut.Lines = ctx.mOutLines.data();
  ctx.mArrowWidth = 6;
  ctx.mArrowLength = 30.0;
  ctx.mArrowHeadLength = 20.0;
  ctx.mArrowHeadAngle = 30.0;
  ctx.mInit = 1;
}

int32_t FindPenIndex(const MeasureContext& ctx, const MeasurePen* pen) {
  if (pen == nullptr) return -1;
  auto it = ctx.mPenIndex.find(pen);
  return it == ctx.mPenIndex.end() ? -1 : it->second;
}

MeasurePen* AppendPen(MeasureContext& ctx) {
  auto* pen = new MeasurePen();
  ctx.mPens.push_back(pen);
  // The recorded index is the new pen's position, one less than the new size.
  ctx.mPenIndex.emplace(pen, static_cast<int32_t>(ctx.mPens.size() - 1));
  return pen;
}

MeasurePen* PenAt(const MeasureContext& ctx, int64_t index) {
  // Negative or past-the-end indices, such as -1 for no pick, give null.
  if (index < 0 || index >= static_cast<int64_t>(ctx.mPens.size())) return nullptr;
  return ctx.mPens[static_cast<size_t>(index)];
}

void SetDc(MeasureContext& ctx, gdi::Dc* dc) {
  ctx.mDC = dc;
  // The weak lifetime token lets CurrentDc notice that the device context has gone.
  ctx.mDCAlive = dc != nullptr ? dc->Lifetime() : std::weak_ptr<const void>();
}

gdi::Dc* CurrentDc(const MeasureContext& ctx) {
  return ctx.mDC != nullptr && !ctx.mDCAlive.expired() ? ctx.mDC : nullptr;
}

void FirePenCallback(MeasureContext& ctx, int32_t state) {
  // With no callback set, nothing is reported.
  if (!HasPenCallback(ctx)) return;
  ctx.mPenCallback(&ctx, &ctx.mMeasureOut, 1, state, ctx.mPenUser);
}

}  // namespace qz::measure
