// Measurement library: the nearest-pen test and the record exchange of a large
// drawing.
//
// Fairness: the pens (10,000 of all fifteen types, Object distance pens
// referring to earlier pens) are built and loaded before any timing. The
// nearest-pen test and its reference, a plain loop of 10,000 point-segment
// distances over segments prepared in a flat array, run on the same sequence of
// cursor positions, each repetition timing 64 cursors; the two take turns within
// each of 15 repetitions after an untimed warm-up round (bench/turns.h). Get-all
// and load are timed per call with the records prepared in advance (load goes
// into a context created outside the timed call), 10,000 and 20,000 pens taking
// turns the same way. The summary gives each side's median with its spread, and
// the ratios the library is held to.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "measure/context_registry.h"
#include "measure/drawgraph.h"
#include "measure/geometry.h"
#include "measure/nearest_pen.h"
#include "bench/mixed_pen_records.h"
#include "bench/turns.h"

namespace {

using qz::measure::PickState;
using qzbench::MixedRecords;
using qzbench::Records;

constexpr int kCanvas = 4000;
constexpr int kCursors = 64;


MeasureContext* LoadedContext(const Records& r) {
  MeasureContext* ctx = nullptr;
  DrawGraphInit(&ctx);
  DrawGraphSetCanvasAttribute(ctx, CanvasAttribute{0, 0, kCanvas, kCanvas, kCanvas, kCanvas}, 1.0, u"px");
  DrawGraphLoadPensMeasureMessage(ctx, r.records.data(), static_cast<int32_t>(r.records.size()));
  return ctx;
}

std::vector<MeasurePoint> Cursors() {
  std::vector<MeasurePoint> c;
  for (int i = 0; i < kCursors; ++i) c.push_back({double((i * 613) % kCanvas), double((i * 389) % kCanvas)});
  return c;
}

constexpr int kRepetitions = 15;

void CompareNearest() {
  const Records r = MixedRecords(10000, kCanvas, kCanvas);
  MeasureContext* ctx = LoadedContext(r);
  const auto cursors = Cursors();
  std::vector<MeasurePoint> q(10000), e(10000);
  for (int i = 0; i < 10000; ++i) {
    q[i] = {double((i * 37) % kCanvas), double((i * 53) % kCanvas)};
    e[i] = {q[i].X + 50, q[i].Y + 20};
  }
  qzbench::Turns turns;
  turns.Add("nearest pen, 10000 pens", [&] {
    for (const MeasurePoint& c : cursors) {
      PickState pick;
      qz::measure::FindNearestPen(*ctx, c, &pick, 0, 0, kCanvas, kCanvas);
      benchmark::DoNotOptimize(pick);
    }
    return true;
  });
  turns.Add("plain point-segment loop, 10000", [&] {
    for (const MeasurePoint& c : cursors) {
      double best = 4294967295.0;
      int index = -1;
      for (int i = 0; i < 10000; ++i) {
        const double d = qz::measure::PointSegmentDistance(c, q[i], e[i]);
        if (d < best) {
          best = d;
          index = i;
        }
      }
      benchmark::DoNotOptimize(index);
    }
    return true;
  });
  turns.Run(kRepetitions);
  turns.Print("64 cursors over 10,000 pens");
  const double nearest = turns.Median("nearest pen, 10000 pens") * 1000.0 / kCursors;
  const double loop = turns.Median("plain point-segment loop, 10000") * 1000.0 / kCursors;
  std::printf("  %-44s %10.1f us per call (limit 1000)\n", "nearest pen, 10000 pens", nearest);
  std::printf("  %-44s %10.1f us per call\n", "plain point-segment loop, 10000", loop);
  if (loop > 0) std::printf("  %-44s %10.2f (limit 4)\n", "ratio nearest / loop", nearest / loop);
  DrawGraphUnInit(ctx);
}

void PrintScaling(const qzbench::Turns& turns, const std::string& name) {
  const double t10 = turns.Median(name + ", 10000 pens"), t20 = turns.Median(name + ", 20000 pens");
  std::printf("  %-44s %10.2f ms (limit 50)\n", (name + ", 10000 pens").c_str(), t10);
  if (t10 > 0) std::printf("  %-44s %10.2f (limit 2.2)\n", (name + ", ratio 20000 / 10000").c_str(), t20 / t10);
}

// 10,000 and 20,000 pens taken out in turns, so both sizes meet the same load
// of the machine.
void CompareGetAll() {
  const Records small = MixedRecords(10000, kCanvas, kCanvas), large = MixedRecords(20000, kCanvas, kCanvas);
  MeasureContext* a = LoadedContext(small);
  MeasureContext* b = LoadedContext(large);
  qzbench::Turns turns;
  for (MeasureContext* ctx : {a, b}) {
    turns.Add(ctx == a ? "records/get all, 10000 pens" : "records/get all, 20000 pens", [ctx] {
      tMeasureOut* out = nullptr;
      int32_t count = 0;
      DrawGraphGetAllPensMeasureMessage(ctx, &out, &count);
      benchmark::DoNotOptimize(out);
      return true;
    });
  }
  turns.Run(kRepetitions);
  turns.Print("all pens' records taken out");
  PrintScaling(turns, "records/get all");
  DrawGraphUnInit(a);
  DrawGraphUnInit(b);
}

// The same for loading into a fresh context (created outside the timed call).
void CompareLoad() {
  const Records small = MixedRecords(10000, kCanvas, kCanvas), large = MixedRecords(20000, kCanvas, kCanvas);
  MeasureContext* contexts[2] = {nullptr, nullptr};
  qzbench::Turns turns;
  for (int k = 0; k < 2; ++k) {
    const Records* r = k == 0 ? &small : &large;
    MeasureContext** ctx = &contexts[k];
    turns.Add(
        k == 0 ? "records/load, 10000 pens" : "records/load, 20000 pens",
        [r, ctx] {
          DrawGraphLoadPensMeasureMessage(*ctx, r->records.data(), static_cast<int32_t>(r->records.size()));
          return true;
        },
        [ctx] {
          if (*ctx != nullptr) DrawGraphUnInit(*ctx);
          *ctx = nullptr;
          DrawGraphInit(ctx);
        });
  }
  turns.Run(kRepetitions);
  for (MeasureContext* ctx : contexts) {
    if (ctx != nullptr) DrawGraphUnInit(ctx);
  }
  turns.Print("records loaded into a fresh context");
  PrintScaling(turns, "records/load");
}

}  // namespace

int main() {
  CompareNearest();
  CompareGetAll();
  CompareLoad();
  return 0;
}
