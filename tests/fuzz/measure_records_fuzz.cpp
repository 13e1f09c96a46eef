// Fuzzes the measure-record decoder and the pen loader with input laid out like
// a project file's pen records: each 544-byte record followed by its result
// lines and its points (arrays are given only when the input holds all of
// them, as a project reader would). Loaded pens are taken out again and loaded
// into the same and into a fresh context, and re-measured on another canvas.
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "measure/drawgraph.h"
#include "measure/measure_out_codec.h"
#include "platform/gdi/recording_dc.h"

namespace {

template <typename T>
T* TakeArray(const uint8_t* data, size_t size, size_t* pos, int32_t count, int32_t limit,
             std::deque<std::vector<T>>* storage) {
  if (count <= 0 || count > limit) return nullptr;
  const size_t bytes = static_cast<size_t>(count) * sizeof(T);
  if (size - *pos < bytes) return nullptr;
  storage->emplace_back(static_cast<size_t>(count));
  std::memcpy(storage->back().data(), data + *pos, bytes);
  *pos += bytes;
  return storage->back().data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<tMeasureOut> records;
  std::deque<std::vector<MeasureResultLine>> lines;
  std::deque<std::vector<MeasurePoint>> points;
  size_t pos = 0;
  while (size - pos >= qz::measure::kMeasureOutFileSize && records.size() < 64) {
    tMeasureOut r;
    qz::measure::DecodeMeasureOut(data + pos, size - pos, &r);
    pos += qz::measure::kMeasureOutFileSize;
    r.Lines = TakeArray(data, size, &pos, r.LineCount, 32, &lines);
    r.Points = TakeArray(data, size, &pos, r.PointCount, 256, &points);
    records.push_back(r);
  }
  MeasureContext* ctx = nullptr;
  if (DrawGraphInit(&ctx) != 0) return 0;
  DrawGraphSetCanvasAttribute(ctx, CanvasAttribute{0, 0, 640, 480, 640, 480}, 1.5, u"mm");
  DrawGraphLoadPensMeasureMessage(ctx, records.data(), static_cast<int32_t>(records.size()));
  {
    // The loaded pens drawn (and a second cycle erasing nothing).
    qz::gdi::RecordingDc dc;
    DrawGraphUpdatePoint(ctx, 100, 100);
    DrawGraphOnDraw(ctx, &dc, 1);
    DrawGraphOnDraw(ctx, &dc, 0);
  }
  tMeasureOut* all = nullptr;
  int32_t count = 0;
  DrawGraphGetAllPensMeasureMessage(ctx, &all, &count);
  // Own copies: loading replaces the arrays the records point into.
  std::vector<tMeasureOut> again(all, all + count);
  for (tMeasureOut& r : again) {
    lines.emplace_back(r.Lines, r.Lines + r.LineCount);
    r.Lines = lines.back().data();
    points.emplace_back(r.Points, r.Points + r.PointCount);
    r.Points = points.back().data();
  }
  DrawGraphLoadPensMeasureMessage(ctx, again.data(), count);
  MeasureContext* fresh = nullptr;
  DrawGraphInit(&fresh);
  DrawGraphLoadPensMeasureMessage(fresh, again.data(), count);
  DrawGraphSetCanvasAttribute(fresh, CanvasAttribute{0, 0, 1280, 960, 1280, 960}, 3.0, u"um");
  for (tMeasureOut& r : again) {
    tMeasureOut one;
    DrawGraphGetPenMeasureMessage(r.Pen, &one);
  }
  DrawGraphUnInitAll();
  return 0;
}
