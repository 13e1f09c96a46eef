/*
 * Runs each press of the measuring tool. TrigerStep records the point and arms a new pen from the
 * sticky tool when nothing is armed or picked. It then hands the press to FirstPress or LaterPress
 * by mDrawSta, and completes the pen with EndDrawPen and ClearDrawPen once the state reaches DONE.
 * A Construction snapshot taken before any warning, dialog or callback stops the press if the host
 * changed the pen under construction meanwhile. UpdatePointBody follows the cursor between
 * presses. TrigerCompleteBody ends a polyline or polygon, or cancels any other pen still being
 * placed.
 */
#include "measure/press_step.h"

#include <cmath>
#include <cstring>

#include "measure/debug_trace.h"
#include "measure/drag.h"
#include "measure/interaction.h"
#include "measure/key_points.h"
#include "measure/label_text.h"
#include "measure/measure_strings.h"
#include "measure/measure_ui.h"
#include "measure/measurement.h"
#include "measure/pen_bounds.h"
#include "measure/pen_catalogue.h"
#include "measure/pen_lifecycle.h"
#include "measure/text16.h"

namespace qz::measure {
namespace {

// Types that complete on their second, or their third, press.
bool CompletesOnSecond(int32_t t) {
  return t == PEN_TYPE_LINE || t == PEN_TYPE_RECTANGLE || t == PEN_TYPE_TWO_DOT_CIRCLE || t == PEN_TYPE_MARK_ARROW ||
         t == PEN_TYPE_UNIT_CONVERSION;
}
// These are counted by mClickCount, which FirstPress sets to 1 and each LaterPress raises, so the
// third press makes it 3.
bool CompletesOnThird(int32_t t) {
  return t == PEN_TYPE_PARALLEL_LINE || t == PEN_TYPE_PERPENDICULAR || t == PEN_TYPE_THREE_DOT_CIRCLE ||
         t == PEN_TYPE_THREE_DOT_ARC || t == PEN_TYPE_ELLIPSE || t == PEN_TYPE_INCLUDED_ANGLE;
}
// Pens an Object distance cannot measure against.
bool NotReferable(int32_t t) { return t >= PEN_TYPE_INCLUDED_ANGLE && t <= PEN_TYPE_OBJECT_DISTANCE; }

void ObjectDistanceMessage(MeasureContext& ctx, uint32_t id) {
  CurrentMeasureUi().Warn(ctx.mParentWnd, LoadMeasureString(IDS_OBJECT_DISTANCE), LoadMeasureString(id));
}

// The pen under construction, as it stood before the host's event loop ran
// (a modal window lets the host call in): the press goes on only while it is
// still the same.
struct Construction {
  int32_t type;
  MeasurePen* pen;
  // The pen is compared by type and handle, so a pen cancelled or replaced during a warning,
  // dialog or callback no longer matches.
  bool Same(const MeasureContext& ctx) const { return ctx.mDrawPenType == type && ctx.mDrawPenAtt.Pen == pen; }
};

// Grows the box to take in p. For example, {10,10,10,10} widened by (4,20) becomes {4,10,10,20}.
void Widen(PenBounds& b, MeasurePoint p) {
  b.Left = std::min(b.Left, p.X);
  b.Top = std::min(b.Top, p.Y);
  b.Right = std::max(b.Right, p.X);
  b.Bottom = std::max(b.Bottom, p.Y);
}

// The first press on an armed pen. False when the press ended early.
bool FirstPress(MeasureContext& ctx) {
  const int32_t type = ctx.mDrawPenType;
  const Construction before{type, ctx.mDrawPenAtt.Pen};
  // Ordinary pens take the press as their first point and go straight to placing.
  if (type != PEN_TYPE_OBJECT_DISTANCE) {
    ctx.CurDrawPen.push_back(ctx.mCurPt);
    ctx.mDrawSta = DRAW_STA_PLACING;
  } else if (ctx.mPick.Picked == 1) {
    ctx.CurDrawPen.clear();
    ctx.CurDrawPen.push_back(ctx.mCurPt);
    const int32_t index = ctx.mPick.Index;
    const MeasurePen* target = PenAt(ctx, index);
    if (target != nullptr && IsShown(*target)) {
      if (NotReferable(target->Data.Type)) {
        ObjectDistanceMessage(ctx, IDS_OBJECT_NOT_SUPPORTED);
      } else {
        ctx.mDrawPenAtt.Refs.clear();
        ctx.mDrawPenAtt.Refs.push_back(index);
        ctx.mDrawSta = DRAW_STA_PLACING;
      }
    }
  } else {
    // With nothing picked the state also stays idle, so the next press tries again.
    ObjectDistanceMessage(ctx, IDS_NO_MATCHING_OBJECT);
  }
  // Mark text asks for its text right after the first press. AcceptMarkText is the OK check, and
  // the cancel action cancels the pen if one is still armed.
  if (type == PEN_TYPE_MARK_TEXT) {
    MeasureContext* self = &ctx;
    const bool ok = CurrentMeasureUi().MarkTextDialog(
        ctx.mParentWnd, [self](void* dialog, std::u16string_view text) { return AcceptMarkText(*self, dialog, text); },
        [self] {
          if (self->mDrawPenType != 0) CancelDrawPen(*self);
        });
    // When the dialog fails, the accepted-text flag is reset and the pen is cancelled.
    if (!ok) {
      ctx.mTextOk = 0;
      if (ctx.mDrawPenType != 0) CancelDrawPen(ctx);
      return false;
    }
  }
  // The dialog may have let the host cancel or replace the pen.
  if (!before.Same(ctx)) return false;
  // The START callback is never fired for a deleted pen or for the calibration line. It is only
  // fired when a callback is set and the pen list is not empty.
  if (ctx.mDrawPenAtt.Deleted == 0 && type != PEN_TYPE_UNIT_CONVERSION) {
    ctx.mCurPenSta = PEN_STATE_START;
    if (HasPenCallback(ctx) && !ctx.mPens.empty()) {
      BuildMeasureOut(ctx, ctx.CurDrawPen, ctx.mDrawPenAtt);
      PenTypeName& name = ctx.mMeasureOut.TypeName;
      // The type name is written only when a catalogue entry has this type. When several entries
      // match, the last one wins.
      for (int i = 0; i < ctx.mPenTypeCount; ++i) {
        if (ctx.mPenTypes[i].Type == type) {
          std::memcpy(name.Name, ctx.mPenTypes[i].Name, sizeof name.Name);
          name.TypeId = type;
          name.Valid = 1;
        }
      }
      DebugTraceW("start callback:%s,mCurPenSta:%d\n", Utf16ToUtf8(View16(name.Name)).c_str(), ctx.mCurPenSta);
      FirePenCallback(ctx, PEN_STATE_START);
      // The callback may itself have cancelled or replaced the pen.
      if (!before.Same(ctx)) return false;
    }
    ctx.mCurPenSta = PEN_STATE_DRAWING;
  }
  // The bounds start as a point at the press, and Widen grows them on later presses.
  ctx.mDrawPenAtt.Bounds = {ctx.mCurPt.X, ctx.mCurPt.Y, ctx.mCurPt.X, ctx.mCurPt.Y};
  ctx.mClickCount = 1;
  return true;
}

// A later press on the pen being placed. False when the press ended early.
bool LaterPress(MeasureContext& ctx) {
  const int32_t type = ctx.mDrawPenType;
  const Construction before{type, ctx.mDrawPenAtt.Pen};
  // These types keep a single point, which each press replaces. All other types add a point per
  // press.
  if (type == PEN_TYPE_CROSSHAIR || type == PEN_TYPE_MARK_TEXT || type == PEN_TYPE_OBJECT_DISTANCE) {
    if (ctx.CurDrawPen.empty()) {
      ctx.CurDrawPen.push_back(ctx.mCurPt);
    } else {
      ctx.CurDrawPen[0] = ctx.mCurPt;
    }
  } else {
    ctx.CurDrawPen.push_back(ctx.mCurPt);
  }
  Widen(ctx.mDrawPenAtt.Bounds, ctx.mCurPt);
  ++ctx.mClickCount;
  if (CompletesOnSecond(type)) {
    ctx.mDrawSta = DRAW_STA_DONE;
  } else if (CompletesOnThird(type)) {
    if (ctx.mClickCount == 3) ctx.mDrawSta = DRAW_STA_DONE;
  } else if (type == PEN_TYPE_CROSSHAIR) {
    // A crosshair's bounds are the whole canvas, and it completes on its second press.
    ctx.mDrawPenAtt.Bounds = {double(ctx.mCanvas.Left), double(ctx.mCanvas.Top), double(ctx.mCanvas.Right),
                              double(ctx.mCanvas.Bottom)};
    ctx.mDrawSta = DRAW_STA_DONE;
  } else if (type == PEN_TYPE_MARK_TEXT) {
    // Mark text completes only once its text was accepted. The flag is used up here.
    if (ctx.mTextOk == 1) {
      ctx.mTextOk = 0;
      ctx.mDrawSta = DRAW_STA_DONE;
    }
  } else if (type == PEN_TYPE_OBJECT_DISTANCE) {
    // The pen is marked done and dirty first. A refusal rolls both back to placing and clean, then
    // warns. Picking the pen already held as the first reference is refused.
    ctx.mDrawSta = DRAW_STA_DONE;
    ctx.mDirty = 1;
    if (ctx.mPick.Picked == 1) {
      const int32_t index = ctx.mPick.Index;
      const MeasurePen* target = PenAt(ctx, index);
      if (target != nullptr && target->Data.Deleted == 0 && IsShown(*target)) {
        auto refuse = [&](uint32_t id) {
          ctx.mDrawSta = DRAW_STA_PLACING;
          ctx.mDirty = 0;
          ObjectDistanceMessage(ctx, id);
        };
        if (NotReferable(target->Data.Type)) {
          refuse(IDS_OBJECT_NOT_SUPPORTED);
        } else if (!ctx.mDrawPenAtt.Refs.empty() && ctx.mDrawPenAtt.Refs[0] == index) {
          refuse(IDS_NO_MATCHING_OBJECT);
        } else {
          ctx.mDrawPenAtt.Refs.push_back(index);
        }
        // The warning may have let the host change the pen under construction.
        if (!before.Same(ctx)) return false;
      }
    }
  }
  return true;
}

}  // namespace

bool AcceptMarkText(MeasureContext& ctx, void* dialog, std::u16string_view text) {
  // Text is cut to 255 characters first. Anything over kMaxMarkText still gets the too-long
  // warning, so a 300-character text is cut to 255 and then refused.
  if (text.size() > 255) text = text.substr(0, 255);
  if (text.empty()) {
    CurrentMeasureUi().Warn(dialog, LoadMeasureString(IDS_TEXT_INPUT_CAPTION), LoadMeasureString(IDS_TEXT_EMPTY));
    return false;
  }
  if (text.size() > static_cast<size_t>(kMaxMarkText)) {
    CurrentMeasureUi().Warn(dialog, LoadMeasureString(IDS_TEXT_INPUT_CAPTION), LoadMeasureString(IDS_TEXT_TOO_LONG));
    return false;
  }
  // The copy is bounded by the MarkText field and always ends with a terminator.
  CopyText16(ctx.mDrawPenAtt.MarkText, text);
  ctx.mTextOk = 1;
  return true;
}

// The calibration line needs a unit callback, a registered context and two points. For example,
// (0,0) to (3,4) gives 5 pixels, which is stored in mUnitPixels and passed to the callback.
void EndDrawPen(MeasureContext& ctx) {
  if (ctx.mDrawPenType == PEN_TYPE_UNIT_CONVERSION) {
    if (ctx.mUnitCallback == nullptr || ctx.unregistered || ctx.CurDrawPen.size() < 2) return;
    const MeasurePoint a = ctx.CurDrawPen[0], b = ctx.CurDrawPen[1];
    const double length = std::sqrt((a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y));
    // A line shorter than a pixel calibrates nothing: the host would divide by it.
    if (!(length >= 1.0)) return;
    ctx.mUnitPixels = length;
    ctx.mUnitCallback(&ctx, length, ctx.mUnitUser);
    return;
  }
  PenData& d = ctx.mDrawPenAtt;
  const CanvasAttribute& c = ctx.mCanvas;
  // The order matters. Key points and bounds come first, then the measurement, then the label
  // position, then the label size, which depends on the measured text and unit.
  ctx.mCurPenDot = BuildKeyPoints(c.Left, c.Top, c.Right, c.Bottom, ctx.CurDrawPen, d);
  d.Bounds = CalcPenBounds(ctx, ctx.CurDrawPen, d);
  MeasurePenData(ctx, ctx.CurDrawPen, d, d.Measure, 1, View16(d.UnitName), d.Scale, c);
  const int32_t type = d.Type;
  if (!ctx.CurDrawPen.empty() &&
      (type == PEN_TYPE_CROSSHAIR || type == PEN_TYPE_MARK_ARROW || type == PEN_TYPE_MARK_TEXT)) {
    // Crosshair, arrow and text labels sit at the first point. Other labels sit at the centre of
    // the bounds, so bounds {10,20,30,60} give (20,40).
    d.WordsPt = ctx.CurDrawPen[0];
  } else {
    d.WordsPt = {(d.Bounds.Left + d.Bounds.Right) / 2.0, (d.Bounds.Top + d.Bounds.Bottom) / 2.0};
  }
  CalcWordsSize(CurrentDc(ctx), d, d.Measure, View16(d.UnitName));
  if (type == PEN_TYPE_OBJECT_DISTANCE) {
    // Up to two reference indices are appended as points with Y 0. For example, refs {3,7} add
    // (3,0) and (7,0).
    for (size_t i = 0; i < d.Refs.size() && i < 2; ++i) ctx.CurDrawPen.push_back({double(d.Refs[i]), 0});
  }
  d.Complete = 1;
  // The canvas, unit and scale in force are stored with the pen.
  d.Canvas = ctx.mCanvas;
  std::memcpy(d.UnitName, ctx.mUnitName, sizeof d.UnitName);
  d.Scale = ctx.mScale;
  // The pen being drawn, by its handle: a callback may have appended others since it was armed.
  MeasurePen* pen = PenAt(ctx, FindPenIndex(ctx, d.Pen));
  if (pen == nullptr) return;
  pen->Points = ctx.CurDrawPen;
  pen->Data = d;
  pen->KeyPoints = ctx.mCurPenDot;
  ctx.mCurPenSta = PEN_STATE_END;
  // The END callback fires only when BuildMeasureOut reports a positive count.
  if (HasPenCallback(ctx) && BuildMeasureOut(ctx, pen->Points, pen->Data) > 0) {
    DebugTraceW("end callback:%d,mCurPenSta:%d\n", type, ctx.mCurPenSta);
    FirePenCallback(ctx, PEN_STATE_END);
  }
}

int TrigerStep(MeasureContext& ctx, int32_t x, int32_t y, MeasurePen** createdOut) {
  ctx.mCurPt = {double(x), double(y)};
  if (createdOut != nullptr) *createdOut = nullptr;
  // The sticky tool arms a new pen only when none is armed and no pen is picked. createdOut
  // receives its handle, or null.
  if (ctx.mDrawPenType == 0 && ctx.mToolType != 0 && ctx.mPick.Picked == 0) {
    NewDrawPen(ctx, ctx.mToolType, ctx.mCurPenAtt);
    if (createdOut != nullptr) *createdOut = ctx.mDrawPenAtt.Pen;
  }
  // Each call handles one press. FirstPress only reaches placing, so a pen can complete only on a
  // later press.
  if (ctx.mDrawPenType != 0 && ctx.mDrawSta == DRAW_STA_IDLE) {
    if (!FirstPress(ctx)) return 0;
  } else if (ctx.mDrawPenType != 0 && ctx.mDrawSta == DRAW_STA_PLACING) {
    if (!LaterPress(ctx)) return 0;
  }
  if (ctx.mDrawPenType != 0 && ctx.mDrawSta == DRAW_STA_DONE) {
    EndDrawPen(ctx);
    ClearDrawPen(ctx);
  }
  // With no pen under construction, a picked pen is dragged. A hit on its label starts a label
  // drag from the press point, and any other hit goes to StartDrag.
  if (ctx.mDrawPenType == 0 && ctx.mPick.Picked == 1) {
    if (ctx.mPick.WordsHit == 1) {
      ctx.mDragging = 1;
      ctx.mDragKind = DRAG_WORD;
      ctx.mDragPt = ctx.mCurPt;
    } else {
      StartDrag(ctx);
    }
  }
  return 0;
}

int UpdatePointBody(MeasureContext& ctx, int32_t x, int32_t y) {
  ctx.mCurPt = {double(x), double(y)};
  // The drag point follows the cursor only during a point drag while no pen is being placed.
  if (ctx.mDrawSta != DRAW_STA_PLACING && ctx.mDragging == 1 && ctx.mDragKind == DRAG_POINT) ctx.mDragPt = ctx.mCurPt;
  return 0;
}

int TrigerCompleteBody(MeasureContext& ctx) {
  if (ctx.mDrawSta == DRAW_STA_PLACING) {
    // A polyline or polygon ends with the points placed so far, while any other pen being placed
    // is cancelled.
    if (ctx.mDrawPenType == PEN_TYPE_POLYLINE || ctx.mDrawPenType == PEN_TYPE_POLYGON) {
      EndDrawPen(ctx);
      ClearDrawPen(ctx);
    } else {
      CancelDrawPen(ctx, false);
    }
    return 0;
  }
  // When nothing is being placed, the construction state is cleared and the nothing status is
  // returned.
  ClearDrawPen(ctx);
  return DRAWGRAPH_STATUS_NOTHING;
}

}  // namespace qz::measure
