#pragma once
// One MeasureContext per drawing surface: its pens, the pen under construction,
// the queues of the drawing passes, the catalogue and the callbacks. Its address
// is the context handle.
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "measure/measure_records.h"
#include "measure/pen_catalogue.h"
#include "measure/pen_data.h"
#include "measure/pen_draw_record.h"
#include "platform/gdi/gdi_types.h"

namespace qz::gdi {
class Dc;
}
namespace qz::measure {
class PenRenderer;
}

struct MeasureContext {
  std::recursive_mutex lock;

  CanvasAttribute mCanvas{};
  DrawGraphCallback mPenCallback = nullptr;
  intptr_t mPenUser = 0;
  int32_t mCurPenSta = PEN_STATE_IDLE;
  DrawGraphUnitCovCallback mUnitCallback = nullptr;
  intptr_t mUnitUser = 0;

  MeasurePoint mCurPt{};
  int32_t mDrawPenType = 0;  // 0 none, 1..15, 255 calibration line
  int32_t mToolType = 0;     // sticky tool
  PenAttribute mCurPenAtt{};
  int32_t mRandomColor = 0;
  int32_t mDrawSta = qz::measure::DRAW_STA_IDLE;
  int32_t mInit = 0;
  qz::measure::PenData mDrawPenAtt;

  qz::measure::PickState mPick;
  qz::measure::PickState mLastPick;
  struct PickedFlags {
    int32_t Picked = 0;
    int32_t WordsHit = 0;
  } mLastPicked;

  int32_t mDragging = 0;
  int32_t mDragDot = -1;
  int32_t mDragKind = qz::measure::DRAG_NONE;
  MeasurePoint mDragPt{};

  qz::measure::PointList CurDrawPen;
  std::vector<MeasurePen*> mPens;  // owned; never shrinks, so indexes stay
  std::unordered_map<const MeasurePen*, int32_t> mPenIndex;
  qz::measure::PointList mCurPenDot;

  PenTypeInfo mPenTypes[qz::measure::kPenTypeCount]{};
  int32_t mPenTypeCount = 0;

  double mUnitPixels = 0.0;
  char16_t mUnitName[128]{};
  double mScale = 1.0;

  tMeasureOut mMeasureOut{};
  std::vector<MeasureResultLine> mOutLines;  // the 18-line buffer behind mMeasureOut.Lines
  std::vector<tMeasureOut> mAllOut;
  std::vector<std::vector<MeasureResultLine>> mAllOutLines;
  std::vector<qz::measure::PointList> mAllOutPoints;  // the points mAllOut records point to

  // Label font: created by the drawing on first use.
  bool mHasFont = false;
  qz::gdi::Font mFont;

  int32_t mEraseOld = 0;
  COLORREF mColorKey = 0;
  std::vector<qz::measure::HighlightCommand> mHighlightCmds;
  std::vector<qz::measure::PenCommand> mClearCmds;
  std::vector<qz::measure::PenCommand> mDrawCmds;
  std::vector<qz::measure::PenCommand> mPendingCmds;
  std::vector<MeasurePen> mOldPens;

  int32_t mTextOk = 0;
  void* mParentWnd = nullptr;
  // The device context of the last on-draw cycle: the host's, so it is used only
  // while it still exists (CurrentDc).
  qz::gdi::Dc* mDC = nullptr;
  std::weak_ptr<const void> mDCAlive;
  int32_t mDirty = 0;
  int32_t mClickCount = 0;

  qz::measure::PointList mDrawnPts;
  qz::measure::PenDrawRecord mDrawnRec;

  int32_t mArrowWidth = 0;
  double mArrowLength = 0.0;
  double mArrowHeadLength = 0.0;
  double mArrowHeadAngle = 0.0;

  // Draws the pens; null: the library's GDI renderer.
  qz::measure::PenRenderer* renderer = nullptr;

  // Exports running on this context (callbacks may re-enter), and whether it was
  // unregistered meanwhile: it is then destroyed when the outermost one returns.
  int32_t activeCalls = 0;
  bool unregistered = false;

  MeasureContext();
  ~MeasureContext();
  MeasureContext(const MeasureContext&) = delete;
  MeasureContext& operator=(const MeasureContext&) = delete;
};

namespace qz::measure {

// Resets a new context: empty lists and queues, default pen attribute, unit
// "Pixel" at scale 1, the catalogue, the result buffer, the arrow constants, and
// finally mInit.
void ResetContext(MeasureContext& ctx);

// Index of a pen handle in mPens, -1 when null or absent.
int32_t FindPenIndex(const MeasureContext& ctx, const MeasurePen* pen);
// Appends a new pen and indexes it.
MeasurePen* AppendPen(MeasureContext& ctx);
// The pen at an index, null when out of range.
MeasurePen* PenAt(const MeasureContext& ctx, int64_t index);

// A pen that takes part in drawing and picking: completed, not deleted, visible.
inline bool IsShown(const MeasurePen& pen) {
  return pen.Data.Complete == 1 && pen.Data.Deleted == 0 && pen.Data.Attr.Visible == 1;
}

// Keeps the device context of an on-draw cycle; CurrentDc gives it back while it
// exists, null once the host has destroyed it.
void SetDc(MeasureContext& ctx, gdi::Dc* dc);
gdi::Dc* CurrentDc(const MeasureContext& ctx);

// Calls the pen callback with mMeasureOut (skipped once the context is unregistered).
void FirePenCallback(MeasureContext& ctx, int32_t state);
// Whether a pen callback may be made.
inline bool HasPenCallback(const MeasureContext& ctx) { return ctx.mPenCallback != nullptr && !ctx.unregistered; }

}  // namespace qz::measure
