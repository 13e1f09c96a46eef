/*
 * Brings a drawing layer up to date once per draw cycle. OnDrawBody first erases what is about to
 * move: the figure drawn live last cycle, a dragged pen and the Object distance pens referring to
 * it. ApplyPendingChanges then erases old-canvas and cleared pens and draws queued ones, the hover
 * pass runs, and the cycle returns early when nothing changed. Otherwise every shown pen is
 * redrawn, the pen being placed and the dragged pen are drawn on top, and the pen under work is
 * reported to the host through BuildMeasureOut and FirePenCallback.
 */
#include "measure/on_draw.h"

#include <cstring>

#include "measure/debug_trace.h"
#include "measure/hover.h"
#include "measure/interaction.h"
#include "measure/key_points.h"
#include "measure/measurement.h"
#include "measure/pen_bounds.h"
#include "measure/pen_renderer.h"
#include "measure/text16.h"

namespace qz::measure {
namespace {

// Compares only the canvas rectangle; Width and Height are not part of the test.
bool SameRect(const CanvasAttribute& a, const CanvasAttribute& b) {
  return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

std::string TypeNameOf(const MeasureContext& ctx) { return Utf16ToUtf8(View16(ctx.mMeasureOut.TypeName.Name)); }

bool RefersTo(const MeasureContext& ctx, const PenData& od, const MeasurePen* pen) {
  const auto& r = od.Refs;
  return (!r.empty() && PenAt(ctx, r[0]) == pen) || (r.size() == 2 && PenAt(ctx, r[1]) == pen);
}

// Draws a copy of a pen statically with another attribute and, for an Object
// distance pen, its references first: normally, or highlighted in the
// reference colour of refColour without labels.
void DrawWithAttribute(MeasureContext& ctx, gdi::Dc* dc, int32_t index, const PenAttribute& attr, bool refsHighlighted) {
  const MeasurePen* pen = PenAt(ctx, index);
  if (pen == nullptr) return;
  if (pen->Data.Type == PEN_TYPE_OBJECT_DISTANCE) {
    // The references are copied, so the loop does not walk the pen's own vector while
    // DrawStoredPen runs with the mutable context.
    const std::vector<int32_t> refs = pen->Data.Refs;
    for (int32_t ref : refs) {
      const MeasurePen* r = PenAt(ctx, ref);
      // References that are incomplete or deleted are skipped, but the pen itself is still drawn
      // afterwards.
      if (r == nullptr || r->Data.Complete != 1 || r->Data.Deleted != 0) continue;
      if (refsHighlighted) {
        PenAttribute a = r->Data.Attr;
        a.Color = ReferenceColour(attr.Color);
        a.ShowText = 0;
        DrawStoredPen(ctx, dc, ref, 1, &a);
      } else {
        DrawStoredPen(ctx, dc, ref, 0);
      }
    }
  }
  DrawStoredPen(ctx, dc, index, 0, &attr);
}

}  // namespace

// The canvas comes from the context, not from data.Canvas, so a pen saved under another canvas is
// erased in the current one.
PenDrawRecord RecordOf(const MeasureContext& ctx, const PenData& data) {
  PenDrawRecord rec;
  MakePenDrawRecord(&rec, &data);
  rec.Canvas = ctx.mCanvas;
  return rec;
}

int ApplyPendingChanges(MeasureContext& ctx, gdi::Dc* dc) {
  PenRenderer& renderer = RendererOf(ctx);
  // A canvas change: the pens as they were, brought to the new canvas, are erased.
  if (ctx.mEraseOld != 0) {
    // A moved-from vector is valid but unspecified, so it is cleared to leave mOldPens empty for
    // the next change. The erase works on local copies, so rescaling never touches the stored
    // pens.
    std::vector<MeasurePen> old = std::move(ctx.mOldPens);
    ctx.mOldPens.clear();
    ctx.mEraseOld = 0;
    const CanvasAttribute& c = ctx.mCanvas;
    for (MeasurePen& copy : old) {
      if (!IsShown(copy)) continue;
      // Only pens saved under a different canvas rectangle are rescaled. Their key points and
      // bounds are rebuilt so the erase covers where they now lie.
      if (!SameRect(copy.Data.Canvas, c)) {
        copy.KeyPoints = RescaleKeyPoints(copy.KeyPoints, copy.Data, c.Left, c.Top, c.Right, c.Bottom, c.Width, c.Height);
        RescalePenPoints(copy.Points, copy.Data, c.Width, c.Height);
        copy.Data.Bounds = CalcPenBounds(ctx, copy.Points, copy.Data);
      }
      renderer.ErasePen(ctx, dc, RecordOf(ctx, copy.Data), &copy.KeyPoints, 1);
    }
  }
  int result = 0;
  if (!ctx.mClearCmds.empty()) {
    // A callback may queue more: those wait for the next cycle.
    const std::vector<PenCommand> clear = std::move(ctx.mClearCmds);
    ctx.mClearCmds.clear();
    for (const PenCommand& cmd : clear) {
      const MeasurePen* pen = PenAt(ctx, cmd.PenIndex);
      if (pen == nullptr) continue;
      PenDrawRecord rec = RecordOf(ctx, pen->Data);
      rec.Attr = cmd.Attr;
      renderer.ErasePen(ctx, dc, rec, &pen->KeyPoints, 1);
      // Any pending command for the cleared pen is made invisible, so the pending loop below skips
      // it instead of drawing the pen back.
      for (PenCommand& pending : ctx.mPendingCmds) {
        if (pending.PenIndex == cmd.PenIndex) pending.Attr.Visible = 0;
      }
      // A deleted pen is reported as cancelled and any other as updated. The callback fires only
      // when BuildMeasureOut yields at least one result line.
      const int32_t state = pen->Data.Deleted != 0 ? PEN_STATE_CANCEL : PEN_STATE_UPDATE;
      ctx.mCurPenSta = state;
      if (HasPenCallback(ctx) && BuildMeasureOut(ctx, pen->Points, pen->Data) > 0) {
        DebugTraceW(state == PEN_STATE_CANCEL ? "cancle7 callback:%s,mCurPenSta:%d\n" : "updata7 callback:%s,mCurPenSta:%d\n",
                    TypeNameOf(ctx).c_str(), state);
        FirePenCallback(ctx, state);
      }
    }
    result = 1;
  }
  if (!ctx.mDrawCmds.empty()) {
    // Pens drawn with a new attribute changed the layer as much as erased ones.
    result = 1;
    // Pending commands are drawn with plain references first, then draw commands with highlighted
    // references, so the highlighted copies are drawn last.
    const std::vector<PenCommand> pending = std::move(ctx.mPendingCmds);
    ctx.mPendingCmds.clear();
    for (const PenCommand& cmd : pending) {
      const MeasurePen* pen = PenAt(ctx, cmd.PenIndex);
      if (pen == nullptr || pen->Data.Complete != 1 || pen->Data.Deleted != 0 || cmd.Attr.Visible != 1) continue;
      DrawWithAttribute(ctx, dc, cmd.PenIndex, cmd.Attr, false);
    }
    const std::vector<PenCommand> draw = std::move(ctx.mDrawCmds);
    ctx.mDrawCmds.clear();
    for (const PenCommand& cmd : draw) {
      const MeasurePen* pen = PenAt(ctx, cmd.PenIndex);
      if (pen == nullptr || pen->Data.Complete != 1 || pen->Data.Deleted != 0 || cmd.Attr.Visible != 1) continue;
      DrawWithAttribute(ctx, dc, cmd.PenIndex, cmd.Attr, true);
      ctx.mCurPenSta = PEN_STATE_UPDATE;
      pen = PenAt(ctx, cmd.PenIndex);
      if (pen != nullptr && HasPenCallback(ctx) && BuildMeasureOut(ctx, pen->Points, pen->Data) > 0) {
        DebugTraceW("updata3 callback:%s,mCurPenSta:%d\n", TypeNameOf(ctx).c_str(), ctx.mCurPenSta);
        FirePenCallback(ctx, PEN_STATE_UPDATE);
      }
    }
  }
  return result;
}

int OnDrawBody(MeasureContext& ctx, gdi::Dc* dc, int32_t redrawAll) {
  // Without a device context there is no layer to bring up to date.
  if (dc == nullptr) return DRAWGRAPH_STATUS_BAD_ARGUMENT;
  SetDc(ctx, dc);
  PenRenderer& renderer = RendererOf(ctx);
  bool changed = redrawAll != 0;
  bool erased = false;
  int32_t chosen = -1;

  // The figure drawn live in the last cycle is erased with its saved record. Setting erased forces
  // the full redraw below.
  if (!ctx.mDrawnPts.empty()) {
    renderer.ErasePen(ctx, dc, CopyPenDrawRecord(ctx.mDrawnRec), &ctx.mCurPenDot, 0);
    erased = true;
  }

  // The dragged pen (a pen deleted while dragged ends its drag).
  MeasurePen* dragged = nullptr;
  if (ctx.mDragging == 1) {
    dragged = PenAt(ctx, ctx.mPick.Index);
    if (dragged == nullptr || dragged->Data.Deleted != 0) {
      ctx.mDragging = 0;
      dragged = nullptr;
    }
  }
  if (dragged != nullptr) {
    renderer.ErasePen(ctx, dc, RecordOf(ctx, dragged->Data), &dragged->KeyPoints, 1);
    // A label drag (DRAG_WORD) leaves the Object distance pens that refer to the dragged pen in
    // place; any other drag erases them as well.
    if (ctx.mDragKind != DRAG_WORD) {
      const size_t n = ctx.mPens.size();
      for (size_t i = 0; i < n; ++i) {
        MeasurePen* od = ctx.mPens[i];
        if (od == dragged || od->Data.Type != PEN_TYPE_OBJECT_DISTANCE || !IsShown(*od)) continue;
        if (!RefersTo(ctx, od->Data, dragged)) continue;
        // Taken off until the drag ends (its completion measures it again).
        renderer.ErasePen(ctx, dc, RecordOf(ctx, od->Data), &od->KeyPoints, 1);
        od->Data.Drawn = 1;
      }
    }
    changed = true;
  }

  if (ApplyPendingChanges(ctx, dc) == 1) changed = true;

  // h tells what the hover pass did, and chosen receives the pen it drew, which is used only when
  // notifyOnly is set.
  const int h = HoverPass(ctx, dc, &chosen, redrawAll);
  bool notifyOnly = false;
  // The layer is left alone only when nothing was erased or changed, no pen is being placed and
  // the context is not dirty. In that case a hover that did nothing returns UNCHANGED, and one
  // that drew skips the redraw but still notifies.
  if (!changed && !erased && ctx.mDrawSta != DRAW_STA_PLACING && ctx.mDirty == 0) {
    if (h == kHoverNothing) return DRAWGRAPH_STATUS_UNCHANGED;
    if (h == kHoverDrew) {
      DebugTraceW("Choose OBJ OK!!!\n");
      notifyOnly = true;
    }
  }

  if (!notifyOnly) {
    ctx.mDirty = 0;
    const size_t n = ctx.mPens.size();
    // The size is checked again on every turn, so the loop stops if the pen list shrinks while
    // drawing.
    for (size_t i = 0; i < n && i < ctx.mPens.size(); ++i) {
      const int32_t index = static_cast<int32_t>(i);
      MeasurePen* pen = ctx.mPens[i];
      if (dragged != nullptr && pen == dragged) continue;
      if (!IsShown(*pen)) continue;
      if (pen->Data.Type == PEN_TYPE_MARK_TEXT && pen->Data.Bounds.Right - pen->Data.Bounds.Left < 10.0) {
        // Its text box needs a device context to be measured.
        SetDc(ctx, dc);
        pen->Data.Bounds = CalcPenBounds(ctx, pen->Points, pen->Data);
      }
      // The pen under the cursor and pens under a high-light command keep
      // their style: the hover pass does not draw them when nothing moved,
      // and what was erased above may have crossed them.
      int style = 0;
      // The picked pen gets style 1 when nothing is dragged. Otherwise a pen matching any active
      // HIGHLIGHT_ON command gets style 2.
      if (ctx.mPick.Picked == 1 && ctx.mPick.Index == index && dragged == nullptr) {
        style = 1;
      } else {
        for (const HighlightCommand& cmd : ctx.mHighlightCmds) {
          if (cmd.PenIndex == index && cmd.Command == HIGHLIGHT_ON && cmd.Active != 0) style = 2;
        }
      }
      if (style == 0) {
        DrawStoredPen(ctx, dc, index, 0);
      } else {
        DrawPenWithReferences(ctx, dc, index, style);
      }
    }
    // The pen being placed and then the dragged pen are drawn after all the others, so they lie on
    // top.
    if (ctx.mDrawSta == DRAW_STA_PLACING && ctx.mDrawPenType != 0) {
      renderer.DrawPen(ctx, dc, ctx.mCanvas, View16(ctx.mUnitName), ctx.mScale, &ctx.CurDrawPen, &ctx.mDrawPenAtt,
                       &ctx.mCurPenDot, 1, 1, 0);
    }
    if (dragged != nullptr) {
      // DrawPen receives copies, so whatever it does with them leaves the stored pen unchanged.
      // The last two flags are swapped for a label drag.
      PointList points = dragged->Points;
      PenData data = dragged->Data;
      PointList keys = dragged->KeyPoints;
      const bool word = ctx.mDragKind == DRAG_WORD;
      renderer.DrawPen(ctx, dc, ctx.mCanvas, View16(ctx.mUnitName), ctx.mScale, &points, &data, &keys, 1, word ? 0 : 1,
                       word ? 1 : 0);
    }
  }

  if (HasPenCallback(ctx)) {
    // The reported pen is the one being placed, else the picked or dragged pen, else in a
    // notify-only cycle the pen the hover pass drew. The state is DRAWING while placing or
    // dragging and UPDATE otherwise, and Unit conversion pens are never reported.
    const bool placing = ctx.mDrawSta == DRAW_STA_PLACING && ctx.mDrawPenType != 0;
    int32_t state = PEN_STATE_UPDATE;
    const PointList* points = nullptr;
    const PenData* data = nullptr;
    if (placing) {
      state = PEN_STATE_DRAWING;
      points = &ctx.CurDrawPen;
      data = &ctx.mDrawPenAtt;
    } else {
      if (ctx.mDragging == 1) state = PEN_STATE_DRAWING;
      int32_t index = -1;
      if (ctx.mPick.Picked == 1 || ctx.mDragging == 1) {
        index = ctx.mPick.Index;
      } else if (notifyOnly) {
        index = chosen;
      }
      if (const MeasurePen* pen = PenAt(ctx, index)) {
        points = &pen->Points;
        data = &pen->Data;
      }
    }
    ctx.mCurPenSta = state;
    if (data != nullptr && data->Type != PEN_TYPE_UNIT_CONVERSION && BuildMeasureOut(ctx, *points, *data) > 0) {
      DebugTraceW(state == PEN_STATE_DRAWING ? "drawing5 callback:%s,mCurPenSta:%d\n" : "updata5 callback:%s,mCurPenSta:%d\n",
                  TypeNameOf(ctx).c_str(), state);
      FirePenCallback(ctx, state);
    }
  }
  return DRAWGRAPH_STATUS_DRAWN;
}

}  // namespace qz::measure
