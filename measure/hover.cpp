/*
 * Tracks the pen under the cursor on mouse moves. HoverPass decides from the draw state whether
 * hovering applies. HoverPick finds the nearest pen, or else a label under the cursor, draws it
 * highlighted, and redraws the previous pick normally once the cursor leaves it. mPick holds this
 * pass's result, and mLastPick with mLastPicked holds the previous pass's; comparing them lets a
 * pass skip redrawing an unchanged pick. ChoosePen answers which pen a press acts on.
 */
#include "measure/hover.h"

#include <cmath>

#include "measure/geometry.h"
#include "measure/interaction.h"
#include "measure/nearest_pen.h"
#include "measure/pen_renderer.h"

namespace qz::measure {
namespace {

bool ObjectDistanceArmed(const MeasureContext& ctx) { return ctx.mDrawPenType == PEN_TYPE_OBJECT_DISTANCE; }

bool Shown(const MeasureContext& ctx, int32_t index) {
  const MeasurePen* p = PenAt(ctx, index);
  return p != nullptr && IsShown(*p);
}

// Pending attribute commands drawn with their attribute, then dropped.
void DrawPending(MeasureContext& ctx, gdi::Dc* dc) {
  // The queue is moved into a local and the member cleared first, so the loop works on a snapshot
  // and leaves the member empty rather than moved-from.
  const std::vector<PenCommand> pending = std::move(ctx.mPendingCmds);
  ctx.mPendingCmds.clear();
  for (const PenCommand& cmd : pending) {
    const MeasurePen* p = PenAt(ctx, cmd.PenIndex);
    // Skips indices with no pen, pens that are incomplete or deleted, and commands whose attribute
    // is not visible.
    if (p == nullptr || p->Data.Complete != 1 || p->Data.Deleted != 0 || cmd.Attr.Visible != 1) continue;
    DrawPenWithReferences(ctx, dc, cmd.PenIndex, 0, &cmd.Attr);
  }
}

// Pens under a high-light command drawn back to normal, then the queue dropped.
void DropHighlights(MeasureContext& ctx, gdi::Dc* dc) {
  const std::vector<HighlightCommand> cmds = std::move(ctx.mHighlightCmds);
  ctx.mHighlightCmds.clear();
  for (const HighlightCommand& h : cmds) {
    if (h.Command == HIGHLIGHT_ON && Shown(ctx, h.PenIndex)) DrawPenWithReferences(ctx, dc, h.PenIndex, 0);
  }
}

void RememberPick(MeasureContext& ctx) {
  ctx.mLastPick = ctx.mPick;
  ctx.mLastPicked.Picked = ctx.mPick.Picked;
  ctx.mLastPicked.WordsHit = ctx.mPick.WordsHit;
}

}  // namespace

namespace {
void PickLabel(MeasureContext& ctx, int32_t index) {
  ctx.mPick.Index = index;
  ctx.mPick.Picked = 1;
  // A label hit counts as distance 0, so it passes HoverPick's hit test.
  ctx.mPick.Distance = 0;
  ctx.mPick.WordsHit = 1;
}
}  // namespace

void HitWords(MeasureContext& ctx) {
  const size_t n = ctx.mPens.size();
  // Stops at the first hit in list order; with no hit, mPick is left as it was.
  for (size_t i = 0; i < n; ++i) {
    const MeasurePen& pen = *ctx.mPens[i];
    if (!IsShown(pen) || pen.Data.Attr.ShowText != 1) continue;
    if (LabelHolds(pen.Data, ctx.mCurPt)) {
      PickLabel(ctx, static_cast<int32_t>(i));
      return;
    }
  }
}

void HoverReset(MeasureContext& ctx, gdi::Dc* dc) {
  // The previous pick is redrawn normally only when a different pen is now picked.
  if (ctx.mLastPicked.Picked == 1 && ctx.mLastPick.Index != ctx.mPick.Index) {
    if (Shown(ctx, ctx.mLastPick.Index)) DrawPenWithReferences(ctx, dc, ctx.mLastPick.Index, 0);
    ctx.mLastPicked.Picked = 0;
  }
  if (!ctx.mHighlightCmds.empty()) DropHighlights(ctx, dc);
  if (!ctx.mPendingCmds.empty()) DrawPending(ctx, dc);
}

int HoverPick(MeasureContext& ctx, gdi::Dc* dc, int32_t* chosenIndexOut, int32_t redrawAll) {
  int result = kHoverNothing;
  const CanvasAttribute& c = ctx.mCanvas;
  // One scan finds the nearest pen and the label under the cursor.
  int32_t label = -1;
  FindNearestPen(ctx, ctx.mCurPt, &ctx.mPick, c.Left, c.Top, c.Right, c.Bottom, &label);
  // The label wins only when no pen is found or the nearest is farther than kHitDistance; at
  // exactly kHitDistance, neither the label nor the pen counts as a hit.
  if ((ctx.mPick.Index == -1 || ctx.mPick.Distance > kHitDistance) && label >= 0) PickLabel(ctx, label);
  if (ctx.mPick.Index != -1 && ctx.mPick.Distance < kHitDistance) {
    // Same pen as last pass, still marked, no highlight queue, no Object distance pen armed and no
    // forced redraw: nothing needs drawing.
    if (ctx.mPick.Index == ctx.mLastPick.Index && ctx.mLastPicked.Picked == 1 && ctx.mHighlightCmds.empty() &&
        !ObjectDistanceArmed(ctx) && redrawAll == 0) {
      // Nothing changed under the cursor, but the press still finds the pen.
      ctx.mPick.Picked = 1;
      return kHoverNothing;
    }
    HoverReset(ctx, dc);
    // An armed Object distance pen reports kHoverNotMine even though the hover is drawn; a forced
    // redraw reports kHoverNothing.
    result = ObjectDistanceArmed(ctx) ? kHoverNotMine : (redrawAll == 0 ? kHoverDrew : kHoverNothing);
    DrawPenWithReferences(ctx, dc, ctx.mPick.Index, 1);
    ctx.mPick.Picked = 1;
    ctx.mLastPick = ctx.mPick;
    ctx.mLastPicked.Picked = 1;
    ctx.mLastPicked.WordsHit = ctx.mPick.WordsHit;
    if (chosenIndexOut != nullptr) *chosenIndexOut = ctx.mPick.Index;
    return result;
  }
  ctx.mPick.Picked = 0;
  if (ctx.mLastPicked.Picked == 1 && ctx.mLastPick.Index != -1) {
    const MeasurePen* last = PenAt(ctx, ctx.mLastPick.Index);
    // A deleted previous pick is not redrawn, but its mark is still cleared.
    if (last != nullptr && last->Data.Deleted == 0) {
      DrawPenWithReferences(ctx, dc, ctx.mLastPick.Index, 0);
      result = kHoverDrew;
    }
    ctx.mLastPicked.Picked = 0;
  }
  if (!ctx.mPendingCmds.empty() && !ctx.mHighlightCmds.empty()) DrawPending(ctx, dc);
  // Copied, not moved, so the queue stays and active commands are redrawn on each pass without a
  // hit: HIGHLIGHT_ON with mode 2, the others with mode 0.
  const std::vector<HighlightCommand> cmds = ctx.mHighlightCmds;
  for (const HighlightCommand& h : cmds) {
    if (h.Active == 0 || !Shown(ctx, h.PenIndex)) continue;
    DrawPenWithReferences(ctx, dc, h.PenIndex, h.Command == HIGHLIGHT_ON ? 2 : 0);
    result = kHoverDrew;
  }
  RememberPick(ctx);
  return result;
}

int HoverPass(MeasureContext& ctx, gdi::Dc* dc, int32_t* chosenIndexOut, int32_t redrawAll) {
  // Placing a pen other than Object distance turns hovering off: the pick is cleared and both
  // queues are drained.
  if (ctx.mDrawSta == DRAW_STA_PLACING && ctx.mDrawPenType != 0 && !ObjectDistanceArmed(ctx)) {
    ctx.mPick.Picked = 0;
    ctx.mPick.Index = -1;
    RememberPick(ctx);
    DropHighlights(ctx, dc);
    DrawPending(ctx, dc);
    return kHoverNotMine;
  }
  if (ctx.mDragging == 1) {
    // Clearing the mark makes the first pass after the drag redraw its pick.
    ctx.mLastPicked.Picked = 0;
    return kHoverNotMine;
  }
  if ((ctx.mDrawSta == DRAW_STA_IDLE && ctx.mDrawPenType == 0) || ObjectDistanceArmed(ctx)) {
    return HoverPick(ctx, dc, chosenIndexOut, redrawAll);
  }
  return kHoverNothing;
}

int ChoosePen(MeasureContext& ctx, MeasurePen** out) {
  MeasurePen* chosen = nullptr;
  int result = DRAWGRAPH_STATUS_NOTHING;
  // Checked in this order: the pen being placed, then the dragged pen at mPick.Index, then, when
  // idle, a fresh nearest-pen search into a local PickState that leaves mPick untouched.
  if (ctx.mDrawSta == DRAW_STA_PLACING && ctx.mDrawPenType != 0) {
    chosen = ctx.mDrawPenAtt.Pen;
    result = DRAWGRAPH_STATUS_PEN_CHOSEN;
  } else if (ctx.mDragging == 1) {
    chosen = PenAt(ctx, ctx.mPick.Index);
    result = chosen != nullptr ? DRAWGRAPH_STATUS_PEN_CHOSEN : DRAWGRAPH_STATUS_NOTHING;
  } else if (ctx.mDrawSta == DRAW_STA_IDLE && ctx.mDrawPenType == 0) {
    PickState own;
    const CanvasAttribute& c = ctx.mCanvas;
    FindNearestPen(ctx, ctx.mCurPt, &own, c.Left, c.Top, c.Right, c.Bottom);
    if (own.Index != -1 && own.Distance < kHitDistance) {
      chosen = PenAt(ctx, own.Index);
      result = DRAWGRAPH_STATUS_PEN_CHOSEN;
    }
  }
  if (out != nullptr) *out = chosen;
  return result;
}

}  // namespace qz::measure
