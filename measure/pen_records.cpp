#include "measure/pen_records.h"

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "measure/debug_trace.h"
#include "measure/key_points.h"
#include "measure/label_text.h"
#include "measure/measurement.h"
#include "measure/pen_bounds.h"
#include "measure/pen_catalogue.h"
#include "measure/pen_lifecycle.h"
#include "measure/text16.h"

namespace qz::measure {
namespace {

void Remeasure(MeasureContext& ctx, const PointList& points, PenData& data, const CanvasAttribute& canvas) {
  MeasurePenData(ctx, points, data, data.Measure, 1, View16(ctx.mUnitName), ctx.mScale, canvas);
  std::memcpy(data.UnitName, ctx.mUnitName, sizeof data.UnitName);
  data.Scale = ctx.mScale;
}

bool IsLive(const MeasurePen& pen) { return pen.Data.Complete == 1 && pen.Data.Deleted == 0; }

// Reports every completed, undeleted pen with state 5 (pens a callback adds are not walked).
void ReportAllUpdated(MeasureContext& ctx) {
  const size_t n = ctx.mPens.size();
  bool any = false;
  for (size_t i = 0; i < n && !any; ++i) any = IsLive(*ctx.mPens[i]);
  if (!any || !HasPenCallback(ctx)) return;
  ctx.mCurPenSta = PEN_STATE_UPDATE;
  for (size_t i = 0; i < n && i < ctx.mPens.size(); ++i) {
    MeasurePen* pen = ctx.mPens[i];
    if (!IsLive(*pen)) continue;
    if (BuildMeasureOut(ctx, pen->Points, pen->Data) > 0) FirePenCallback(ctx, PEN_STATE_UPDATE);
  }
}

bool Finite(MeasurePoint p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

// Why a loaded record cannot be used, or null when it can (references aside).
const char* RecordFault(const tMeasureOut& r) {
  const int32_t type = r.TypeName.TypeId;
  if (!IsCatalogueType(type)) return "type";
  if (r.PointCount < MinimumPoints(type) || r.PointCount > kMaxRecordPoints) return "point count";
  if (r.Points == nullptr) return "points";
  for (int32_t i = 0; i < r.PointCount; ++i) {
    if (!Finite(r.Points[i])) return "point value";
  }
  if (!Finite(r.WordsPt)) return "label anchor";
  if (r.LineCount < 0 || r.LineCount > 18 || (r.LineCount > 0 && r.Lines == nullptr)) return "lines";
  if (type == PEN_TYPE_MARK_TEXT) {
    if (r.LineCount < 1) return "mark text";
    const size_t len = Length16(r.Lines[0].Text, 128);
    if (len == 0 || len > 31) return "mark text";
  }
  if (type == PEN_TYPE_OBJECT_DISTANCE && r.PointCount > 3) return "point count";
  return nullptr;
}

// A reference position held in a point's x: a whole number naming another record.
bool ReferencePosition(double x, int32_t count, int32_t self, int32_t* out) {
  if (!std::isfinite(x) || x < 0 || x >= count || x != std::floor(x)) return false;
  const int32_t pos = static_cast<int32_t>(x);
  if (pos == self) return false;
  *out = pos;
  return true;
}

// Types that can be measured against (the press refuses the others).
bool Referable(int32_t type) { return IsCatalogueType(type) && (type < 12 || type > 15); }

}  // namespace

int GetPenMeasureMessageBody(MeasureContext& ctx, int32_t index, tMeasureOut* out) {
  MeasurePen* pen = PenAt(ctx, index);
  if (pen == nullptr || out == nullptr) return DRAWGRAPH_STATUS_BAD_ARGUMENT;
  if (BuildMeasureOut(ctx, pen->Points, pen->Data) == 0) return DRAWGRAPH_STATUS_NO_CONTEXT;
  *out = ctx.mMeasureOut;
  return 0;
}

int GetAllPensMeasureMessageBody(MeasureContext& ctx, tMeasureOut** out, int32_t* countOut) {
  if (out == nullptr || countOut == nullptr) return DRAWGRAPH_STATUS_BAD_ARGUMENT;
  size_t live = 0;
  for (const MeasurePen* pen : ctx.mPens) live += IsLive(*pen) ? 1 : 0;
  if (live == 0) {
    *countOut = 0;
    return 0;
  }
  // The arrays of the previous call are reused: they stay valid until this one.
  ctx.mAllOut.resize(live);
  ctx.mAllOutLines.resize(live);
  ctx.mAllOutPoints.resize(live);
  std::unordered_map<const MeasurePen*, int32_t> position;
  position.reserve(live);
  std::vector<int32_t> distances;  // slots of Object distance records
  PenData scratch;  // each pen measured with the current unit, the pen itself left alone
  int32_t slot = 0;
  const size_t n = ctx.mPens.size();
  for (size_t i = 0; i < n; ++i) {
    const MeasurePen& pen = *ctx.mPens[i];
    if (!IsLive(pen)) continue;
    // A pen measured with the current unit and scale holds current values
    // (every change of points, canvas or unit measures the pens it touches).
    const PenData* data = &pen.Data;
    if (pen.Data.Scale != ctx.mScale ||
        std::memcmp(pen.Data.UnitName, ctx.mUnitName, sizeof ctx.mUnitName) != 0) {
      scratch = pen.Data;
      Remeasure(ctx, pen.Points, scratch, scratch.Canvas);
      data = &scratch;
    }
    PointList& points = ctx.mAllOutPoints[static_cast<size_t>(slot)];
    points = pen.Points;
    if (BuildMeasureOut(ctx, points, *data) == 0) continue;
    tMeasureOut& rec = ctx.mAllOut[static_cast<size_t>(slot)];
    rec = ctx.mMeasureOut;
    auto& lines = ctx.mAllOutLines[static_cast<size_t>(slot)];
    lines.assign(ctx.mOutLines.begin(), ctx.mOutLines.begin() + rec.LineCount);
    rec.Lines = lines.data();
    position.emplace(pen.Data.Pen, slot);
    if (pen.Data.Type == PEN_TYPE_OBJECT_DISTANCE) distances.push_back(slot);
    ++slot;
  }
  // Reference points carry the positions of the referenced pens' records (a
  // pen listed later included); -1 for a pen without a record.
  for (int32_t s : distances) {
    tMeasureOut& rec = ctx.mAllOut[static_cast<size_t>(s)];
    const MeasurePen* od = rec.Pen;
    PointList& points = ctx.mAllOutPoints[static_cast<size_t>(s)];
    const auto& refs = od->Data.Refs;
    for (size_t r = 0; r < refs.size() && r + 1 < points.size(); ++r) {
      const MeasurePen* target = PenAt(ctx, refs[r]);
      auto it = target != nullptr ? position.find(target) : position.end();
      points[r + 1].X = it != position.end() ? it->second : -1;
      if (it == position.end()) DebugTraceW("GetAll: reference %zu of record %d has no record\n", r, s);
    }
  }
  *countOut = slot;
  *out = ctx.mAllOut.data();
  return 0;
}

int LoadPensMeasureMessageBody(MeasureContext& ctx, const tMeasureOut* records, int32_t count) {
  if (count < 0 || (count > 0 && records == nullptr)) return DRAWGRAPH_STATUS_BAD_ARGUMENT;
  ClearDrawPen(ctx);
  for (MeasurePen* pen : ctx.mPens) pen->Data.Deleted = 1;

  // Which records can be used: their own fields first, then the references of
  // the Object distance records, which must name usable records of other types.
  std::vector<char> usable(static_cast<size_t>(count), 0);
  std::vector<std::vector<int32_t>> refRecords(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const char* fault = RecordFault(records[i]);
    if (fault != nullptr) {
      DebugTraceW("Load: record %d skipped (%s)\n", i, fault);
      continue;
    }
    usable[static_cast<size_t>(i)] = 1;
  }
  for (int32_t i = 0; i < count; ++i) {
    const tMeasureOut& r = records[i];
    if (!usable[static_cast<size_t>(i)] || r.TypeName.TypeId != PEN_TYPE_OBJECT_DISTANCE) continue;
    std::vector<int32_t>& refs = refRecords[static_cast<size_t>(i)];
    for (int32_t k = 1; k < r.PointCount; ++k) {
      int32_t pos = -1;
      if (!ReferencePosition(r.Points[k].X, count, i, &pos) || !usable[static_cast<size_t>(pos)] ||
          !Referable(records[pos].TypeName.TypeId)) {
        refs.clear();
        break;
      }
      refs.push_back(pos);
    }
    if (refs.empty()) {
      usable[static_cast<size_t>(i)] = 0;
      DebugTraceW("Load: record %d skipped (reference)\n", i);
    }
  }

  // Pens for the usable records in record order: the pen with the record's
  // handle is brought back (once), otherwise a new one is appended.
  std::vector<MeasurePen*> penOf(static_cast<size_t>(count), nullptr);
  std::unordered_set<const MeasurePen*> reused;
  // At most one new pen per usable record: the list and its index grow once.
  size_t usableCount = 0;
  for (char u : usable) usableCount += u != 0 ? 1 : 0;
  ctx.mPens.reserve(ctx.mPens.size() + usableCount);
  ctx.mPenIndex.reserve(ctx.mPens.size() + usableCount);
  for (int32_t i = 0; i < count; ++i) {
    if (!usable[static_cast<size_t>(i)]) continue;
    MeasurePen* pen = PenAt(ctx, FindPenIndex(ctx, records[i].Pen));
    if (pen == nullptr || !reused.insert(pen).second) pen = AppendPen(ctx);
    penOf[static_cast<size_t>(i)] = pen;
  }

  const CanvasAttribute canvas = ctx.mCanvas;
  auto store = [&](int32_t i) {
    const tMeasureOut& r = records[i];
    MeasurePen* pen = penOf[static_cast<size_t>(i)];
    PenData d;
    d.Type = static_cast<uint8_t>(r.TypeName.TypeId);
    d.Attr = r.Attr;
    d.WordsPt = r.WordsPt;
    d.Pen = pen;
    d.Complete = 1;
    d.Deleted = 0;
    d.Drawn = 0;
    d.Canvas = canvas;
    std::memcpy(d.UnitName, ctx.mUnitName, sizeof d.UnitName);
    d.Scale = ctx.mScale;
    PointList points(r.Points, r.Points + r.PointCount);
    if (d.Type == PEN_TYPE_MARK_TEXT) CopyText16(d.MarkText, View16(r.Lines[0].Text, 128));
    if (d.Type == PEN_TYPE_OBJECT_DISTANCE) {
      const auto& refs = refRecords[static_cast<size_t>(i)];
      for (size_t k = 0; k < refs.size(); ++k) {
        const int32_t index = FindPenIndex(ctx, penOf[static_cast<size_t>(refs[k])]);
        d.Refs.push_back(index);
        points[k + 1].X = index;
      }
    }
    pen->KeyPoints = BuildKeyPoints(canvas.Left, canvas.Top, canvas.Right, canvas.Bottom, points, d);
    MeasurePenData(ctx, points, d, d.Measure, 1, View16(ctx.mUnitName), ctx.mScale, canvas);
    d.Bounds = CalcPenBounds(ctx, points, d);
    CalcWordsSize(CurrentDc(ctx), d, d.Measure, View16(d.UnitName));
    pen->Points = std::move(points);
    pen->Data = std::move(d);
  };
  // Object distance pens measure against their references' bounds: they come last.
  for (int32_t i = 0; i < count; ++i) {
    if (usable[static_cast<size_t>(i)] && records[i].TypeName.TypeId != PEN_TYPE_OBJECT_DISTANCE) store(i);
  }
  for (int32_t i = 0; i < count; ++i) {
    if (usable[static_cast<size_t>(i)] && records[i].TypeName.TypeId == PEN_TYPE_OBJECT_DISTANCE) store(i);
  }
  ReportAllUpdated(ctx);
  return 0;
}

int SetCanvasAttributeBody(MeasureContext& ctx, const CanvasAttribute& canvas, double scale,
                           const char16_t* unitName) {
  if (ctx.mDrawPenType != 0 && ctx.mDrawSta == DRAW_STA_PLACING) return DRAWGRAPH_STATUS_NO_CONTEXT;
  ctx.mCanvas = canvas;
  CopyText16(ctx.mUnitName, std::u16string_view(unitName, Length16(unitName, 127)));
  ctx.mScale = scale;
  if (ctx.mDrawPenType != 0) {
    ctx.mDrawPenAtt.Canvas = canvas;
    std::memcpy(ctx.mDrawPenAtt.UnitName, ctx.mUnitName, sizeof ctx.mUnitName);
    ctx.mDrawPenAtt.Scale = scale;
  }
  if (!ctx.mPens.empty()) {
    ctx.mOldPens.clear();
    for (const MeasurePen* pen : ctx.mPens) {
      if (pen->Data.Complete == 1) ctx.mOldPens.push_back(*pen);
    }
    ctx.mEraseOld = 1;
    ctx.mDirty = 1;
  }
  auto sameRect = [&](const CanvasAttribute& c) {
    return c.Left == canvas.Left && c.Top == canvas.Top && c.Right == canvas.Right && c.Bottom == canvas.Bottom;
  };
  const size_t n = ctx.mPens.size();
  std::vector<char> moved(n, 0);
  for (size_t i = 0; i < n; ++i) {
    MeasurePen& pen = *ctx.mPens[i];
    if (pen.Data.Complete != 1 || sameRect(pen.Data.Canvas)) continue;
    pen.KeyPoints = RescaleKeyPoints(pen.KeyPoints, pen.Data, canvas.Left, canvas.Top, canvas.Right, canvas.Bottom,
                                     canvas.Width, canvas.Height);
    RescalePenPoints(pen.Points, pen.Data, canvas.Width, canvas.Height);
    pen.Data.Canvas = canvas;
    moved[i] = 1;
  }
  // Bounds and values: Object distance pens after the pens they refer to.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < n; ++i) {
      MeasurePen& pen = *ctx.mPens[i];
      if (pen.Data.Complete != 1 || (pen.Data.Type == PEN_TYPE_OBJECT_DISTANCE) != (pass == 1)) continue;
      if (moved[i]) pen.Data.Bounds = CalcPenBounds(ctx, pen.Points, pen.Data);
      Remeasure(ctx, pen.Points, pen.Data, canvas);
    }
  }
  ReportAllUpdated(ctx);
  return 0;
}

}  // namespace qz::measure
