#pragma once
// A large drawing for the measurement benchmarks: n pens spread over a canvas,
// cycling through the fifteen types, each Object distance pen referring to the
// latest Line and Crosshair before it, labels placed beside their pens. The
// records point into arrays the struct owns.
#include <deque>
#include <vector>

#include "measure/drawgraph.h"

namespace qzbench {

struct Records {
  std::vector<tMeasureOut> records;
  std::deque<std::vector<MeasurePoint>> points;
  std::deque<std::vector<MeasureResultLine>> lines;
};

inline Records MixedRecords(int n, int w, int h) {
  Records r;
  int lastLine = -1, lastCross = -1;
  for (int i = 0; i < n; ++i) {
    const double x = (i * 37) % (w - 120) + 20, y = (i * 53) % (h - 120) + 20;
    int type = i % 15 + 1;
    if (type == PEN_TYPE_OBJECT_DISTANCE && (lastLine < 0 || lastCross < 0)) type = PEN_TYPE_LINE;
    std::vector<MeasurePoint> p;
    switch (type) {
      case PEN_TYPE_CROSSHAIR:
      case PEN_TYPE_MARK_TEXT:
        p = {{x, y}};
        break;
      case PEN_TYPE_POLYLINE:
      case PEN_TYPE_POLYGON:
        p = {{x, y}, {x + 40, y + 5}, {x + 35, y + 45}, {x - 5, y + 30}};
        break;
      case PEN_TYPE_OBJECT_DISTANCE:
        p = {{x, y}, {double(lastLine), 0}, {double(lastCross), 0}};
        break;
      default:
        p = {{x, y}, {x + 50, y + 20}, {x + 20, y + 45}};
        if (type == PEN_TYPE_LINE || type == PEN_TYPE_RECTANGLE || type == PEN_TYPE_TWO_DOT_CIRCLE ||
            type == PEN_TYPE_MARK_ARROW) {
          p.resize(2);
        }
        break;
    }
    if (type == PEN_TYPE_LINE) lastLine = i;
    if (type == PEN_TYPE_CROSSHAIR) lastCross = i;
    tMeasureOut rec{};
    rec.TypeName.TypeId = type;
    rec.Attr = PenAttribute{0x0000FF, 2, {0, 0, 0}, 1, 1};
    rec.Present = 1;
    rec.WordsPt = {x + 10, y + 10};
    r.points.push_back(std::move(p));
    rec.Points = r.points.back().data();
    rec.PointCount = static_cast<int32_t>(r.points.back().size());
    if (type == PEN_TYPE_MARK_TEXT) {
      MeasureResultLine line{};
      line.Text[0] = u'M';
      line.Text[1] = u'k';
      r.lines.push_back({line});
      rec.Lines = r.lines.back().data();
      rec.LineCount = 1;
    }
    r.records.push_back(rec);
  }
  return r;
}

}  // namespace qzbench
