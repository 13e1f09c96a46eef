/*
 * Arms, cancels and deletes pens, queues their erase, draw and highlight commands, and picks
 * random pen colours. NewDrawPen appends an incomplete pen and makes it the pen under construction
 * through ctx.mDrawPenAtt. CancelDrawPen flags that pen deleted, may report the cancel state
 * through the callback, and ends in ClearDrawPen, which resets the draw, drag and pick state.
 * Changes to completed pens are not drawn here: they are pushed to mClearCmds, mDrawCmds or
 * mHighlightCmds for the drawing cycle to carry out. ForgetPlacedSides must run before CurDrawPen
 * is cleared, since it rebuilds the record of the last live figure from those points.
 */
#include "measure/pen_lifecycle.h"

#include <chrono>
#include <cstring>
#include <random>

#include "measure/debug_trace.h"
#include "measure/measurement.h"
#include "measure/pen_catalogue.h"

namespace qz::measure {

COLORREF RandomPenColor(COLORREF colorKey, uint32_t seed) {
  // A generator of our own: seeding the C library's would change the host's sequence.
  std::minstd_rand gen(seed);
  // Each draw is reduced mod 256 to one byte, with the first draw in the highest byte; e.g. draws
  // 300, 5 and 17 give 0x2C0511.
  const uint32_t r1 = gen() % 256, r2 = gen() % 256, r3 = gen() % 256;
  const COLORREF c = r1 << 16 | r2 << 8 | r3;
  // A result equal to the key's low 24 bits is replaced by 0x010101.
  return c == (colorKey & 0xFFFFFF) ? 0x010101 : c;
}

COLORREF RandomPenColor(COLORREF colorKey) {
  // The steady clock's millisecond count is truncated to 32 bits, so two calls in the same
  // millisecond give the same colour.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  return RandomPenColor(colorKey, static_cast<uint32_t>(ms));
}

// While a line type is placed, the record of the last live figure holds only
// its moving side (the placed sides are drawn over themselves every cycle).
// When the pen stops being placed, completed or cancelled, the next cycle must
// take the whole live figure off: the record grows back to every placed point
// and the last live point.
namespace {
void ForgetPlacedSides(MeasureContext& ctx) {
  const PenDrawRecord& rec = ctx.mDrawnRec;
  const bool lineType = rec.Type == PEN_TYPE_LINE || rec.Type == PEN_TYPE_POLYLINE || rec.Type == PEN_TYPE_POLYGON ||
                        rec.Type == PEN_TYPE_UNIT_CONVERSION;
  // Acts only for the line types, outside a drag, with a live point recorded and at least two
  // placed points; e.g. placed A and B with live C gives A, B, C.
  if (!lineType || rec.Dragging != 0 || ctx.mDrawnPts.empty() || ctx.CurDrawPen.size() < 2) return;
  const MeasurePoint live = ctx.mDrawnPts.back();
  ctx.mDrawnPts = ctx.CurDrawPen;
  ctx.mDrawnPts.push_back(live);
}
}  // namespace

void NewDrawPen(MeasureContext& ctx, int32_t type, const PenAttribute& attr) {
  ctx.mDrawPenType = type;
  // A fresh record: nothing of the previous pen (label size, text, bounds) carries over.
  ctx.mDrawPenAtt = PenData{};
  ctx.mDrawPenAtt.Attr = attr;
  // An mRandomColor of 1 overrides the given colour; any other value keeps it.
  if (ctx.mRandomColor == 1) ctx.mDrawPenAtt.Attr.Color = RandomPenColor(ctx.mColorKey);
  ctx.mDrawPenAtt.Type = static_cast<uint8_t>(type);
  ctx.mDrawPenAtt.Canvas = ctx.mCanvas;
  std::memcpy(ctx.mDrawPenAtt.UnitName, ctx.mUnitName, sizeof ctx.mUnitName);
  ctx.mDrawPenAtt.Scale = ctx.mScale;
  ctx.mDrawSta = DRAW_STA_IDLE;
  ctx.CurDrawPen.clear();
  ctx.mCurPenDot.clear();
  MeasurePen* pen = AppendPen(ctx);
  ctx.mDrawPenAtt.Pen = pen;
  ctx.mDrawPenAtt.Complete = 0;
  ctx.mDrawPenAtt.Deleted = 0;
  ctx.mDrawPenAtt.Refs.clear();
  // The pen gets its own copy of mDrawPenAtt; later changes to mDrawPenAtt do not reach the pen
  // until it is copied again.
  pen->Data = ctx.mDrawPenAtt;
  pen->Points.clear();
  pen->KeyPoints.clear();
  DebugTraceW("Creat:%p\n", static_cast<void*>(pen));
}

int ClearDrawPen(MeasureContext& ctx) {
  if (ctx.mInit == 0) return DRAWGRAPH_STATUS_NOT_INIT;
  // Must come before CurDrawPen is cleared, because it reads the placed points.
  ForgetPlacedSides(ctx);
  // The pen stays in mPens; only the construction state is reset here.
  ctx.CurDrawPen.clear();
  ctx.mDrawPenAtt.Refs.clear();
  std::memset(&ctx.mDrawPenAtt.Measure, 0, sizeof ctx.mDrawPenAtt.Measure);
  ctx.mDrawSta = DRAW_STA_IDLE;
  ctx.mDrawPenType = 0;
  ctx.mDrawPenAtt.Type = 0;
  ctx.mDragging = 0;
  ctx.mDragDot = -1;
  ctx.mDragKind = DRAG_NONE;
  ctx.mPick.Picked = 0;
  ctx.mPick.WordsHit = 0;
  ctx.mClickCount = 0;
  ctx.mCurPenSta = PEN_STATE_IDLE;
  return 0;
}

void CancelDrawPen(MeasureContext& ctx, bool reportEmpty) {
  // Nothing is reported unless a catalogue type is being drawn, but ClearDrawPen still runs.
  if (IsCatalogueType(ctx.mDrawPenType)) {
    // The pen being drawn is found by its handle: a callback may have appended others since.
    ctx.mDrawPenAtt.Deleted = 1;
    if (MeasurePen* pen = PenAt(ctx, FindPenIndex(ctx, ctx.mDrawPenAtt.Pen))) pen->Data.Deleted = 1;
    ctx.mCurPenSta = PEN_STATE_CANCEL;
    if (HasPenCallback(ctx)) {
      const int lines = BuildMeasureOut(ctx, ctx.CurDrawPen, ctx.mDrawPenAtt);
      const bool markText = ctx.mDrawPenType == PEN_TYPE_MARK_TEXT && reportEmpty;
      // A pen without result lines is not reported, except a Mark text pen when reportEmpty is
      // set.
      if (lines > 0 || markText) {
        DebugTraceW("cancel callback:%d,mCurPenSta:%d\n", ctx.mDrawPenType, ctx.mCurPenSta);
        FirePenCallback(ctx, PEN_STATE_CANCEL);
      }
    }
  }
  ClearDrawPen(ctx);
}

int CreatePenBody(MeasureContext& ctx, int32_t penType, const PenAttribute& attr, MeasurePen** out) {
  // An unfinished pen is cancelled first, even when the new type is then refused, so a bad type
  // still ends the current construction.
  if (ctx.mDrawPenType != 0) CancelDrawPen(ctx);
  if (!IsCatalogueType(penType)) return DRAWGRAPH_STATUS_BAD_ARGUMENT;
  NewDrawPen(ctx, penType, attr);
  ctx.mToolType = penType;
  ctx.mCurPenAtt = attr;
  if (out != nullptr) *out = ctx.mDrawPenAtt.Pen;
  return 0;
}

int SetUnitConversionBody(MeasureContext& ctx, const PenAttribute& attr) {
  // Switches the construction to this type in place: no pen is appended, and the placed points are
  // dropped so the line restarts.
  ctx.mDrawPenType = PEN_TYPE_UNIT_CONVERSION;
  ctx.mDrawPenAtt.Type = PEN_TYPE_UNIT_CONVERSION;
  ctx.mDrawPenAtt.Attr = attr;
  ctx.mDrawSta = DRAW_STA_IDLE;
  ForgetPlacedSides(ctx);
  ctx.CurDrawPen.clear();
  return 0;
}

int CancelPenBody(MeasureContext& ctx, int32_t index) {
  MeasurePen* pen = PenAt(ctx, index);
  if (pen == nullptr) return DRAWGRAPH_STATUS_BAD_ARGUMENT;
  // Only the incomplete pen under construction takes this path; any other pen is queued for
  // erasing with its current attributes.
  if (pen->Data.Complete == 0 && IsCatalogueType(ctx.mDrawPenType) && ctx.mDrawPenAtt.Pen == pen) {
    // The pen under construction: cancelling it ends its construction too, or
    // the next press would complete it again.
    CancelDrawPen(ctx);
    return 0;
  }
  ctx.mClearCmds.push_back(PenCommand{1, index, pen->Data.Attr, 1});
  const size_t n = ctx.mPens.size();
  for (size_t i = 0; i < n; ++i) {
    MeasurePen* other = ctx.mPens[i];
    if (other == pen || other->Data.Type != PEN_TYPE_OBJECT_DISTANCE) continue;
    if (other->Data.Complete != 1 || other->Data.Deleted != 0) continue;
    const auto& refs = other->Data.Refs;
    // Only the first two references are checked: refs[0], and refs[1] when there are exactly two;
    // e.g. refs {3, 7} match index 7.
    const bool refers = (!refs.empty() && refs[0] == index) || (refs.size() == 2 && refs[1] == index);
    if (!refers) continue;
    // Hidden dependants go too: a distance to a deleted pen means nothing.
    ctx.mClearCmds.push_back(PenCommand{1, static_cast<int32_t>(i), other->Data.Attr, 1});
    other->Data.Drawn = 0;
    other->Data.Deleted = 1;
  }
  pen->Data.Deleted = 1;
  return 0;
}

int SetPenHighlightBody(MeasureContext& ctx, MeasurePen* penHandle, int32_t highlight) {
  // An empty mPens gives no context before the handle is looked up; an incomplete pen is accepted
  // but nothing is queued.
  if (ctx.mPens.empty()) return DRAWGRAPH_STATUS_NO_CONTEXT;
  const int32_t index = FindPenIndex(ctx, penHandle);
  MeasurePen* pen = PenAt(ctx, index);
  if (pen == nullptr || pen->Data.Deleted != 0) return DRAWGRAPH_STATUS_BAD_ARGUMENT;
  if (pen->Data.Complete != 1) return 0;
  // Any value other than 1 means off.
  const int32_t command = highlight == 1 ? HIGHLIGHT_ON : HIGHLIGHT_OFF;
  bool queued = false;
  for (HighlightCommand& h : ctx.mHighlightCmds) {
    // An active command of the same kind makes the request a duplicate; an active opposite one is
    // deactivated, e.g. a queued ON is switched off when OFF is asked for and OFF is appended.
    if (h.PenIndex != index || h.Active == 0) continue;
    if (h.Command == command) {
      queued = true;
    } else {
      h.Active = 0;
    }
  }
  if (!queued) ctx.mHighlightCmds.push_back(HighlightCommand{index, command, 1});
  return 0;
}

int SetPenAttributeBody(MeasureContext& ctx, int32_t index, const PenAttribute& given) {
  MeasurePen* pen = PenAt(ctx, index);
  if (pen == nullptr || pen->Data.Deleted != 0) return DRAWGRAPH_STATUS_BAD_ARGUMENT;
  PenAttribute attr = given;
  // Any non-zero Visible or ShowText counts as on.
  attr.Visible = attr.Visible != 0 ? 1 : 0;
  attr.ShowText = attr.ShowText != 0 ? 1 : 0;
  PenData& d = pen->Data;
  if (d.Complete != 1) {
    // For an incomplete pen only the pen under construction with no placed points takes the
    // attributes, and the call returns 0 either way.
    if (ctx.mDrawPenType != 0 && ctx.mDrawPenAtt.Pen == pen && ctx.CurDrawPen.empty()) ctx.mDrawPenAtt.Attr = attr;
    return 0;
  }
  // The erase command carries the attributes the figure was drawn with, not the new ones.
  const PenAttribute old = d.Attr;
  bool erase = false;
  bool draw = false;
  if (d.Attr.Visible == 0 && attr.Visible == 1) {
    d.Attr.Visible = 1;
    draw = true;
  } else if (d.Attr.Visible == 1 && attr.Visible == 0) {
    d.Attr.Visible = 0;
    erase = true;
  }
  if (d.Attr.ShowText == 1 && attr.ShowText == 0) {
    d.Attr.ShowText = 0;
    erase = true;
  } else if (d.Attr.ShowText == 0 && attr.ShowText == 1 && d.Attr.Visible == 1) {
    d.Attr.ShowText = 1;
    draw = true;
  }
  // Colour and width changes on a hidden pen are dropped, not stored.
  if (d.Attr.Color != attr.Color && d.Attr.Visible == 1) {
    d.Attr.Color = attr.Color;
    draw = true;
  }
  if (d.Attr.Width != attr.Width && d.Attr.Visible == 1) {
    // A thinner line, or any width change of an Object distance pen, is also erased; e.g. width 4
    // to 2 erases and draws, 2 to 4 only draws.
    if (attr.Width < d.Attr.Width || d.Type == PEN_TYPE_OBJECT_DISTANCE) erase = true;
    d.Attr.Width = attr.Width;
    draw = true;
  }
  if (erase) ctx.mClearCmds.push_back(PenCommand{1, index, old, 1});
  if (draw && d.Complete == 1 && d.Deleted == 0) ctx.mDrawCmds.push_back(PenCommand{1, index, d.Attr, 1});
  return 0;
}

}  // namespace qz::measure
