// Measurement library: the nearest-pen test and the record exchange of a large
// drawing.
//
// Fairness: the pens (10,000 of all fifteen types, Object distance pens
// referring to earlier pens) are built and loaded before any timing. The
// nearest-pen test and its reference, a plain loop of 10,000 point-segment
// distances over segments prepared in a flat array, run on the same sequence of
// cursor positions, each call timed over 64 cursors per iteration. Get-all and
// load are timed per call with the records prepared in advance (load goes into
// a context created before the timed region). Every case runs 12 repetitions;
// the summary gives medians and the ratios the library is held to.
#include <benchmark/benchmark.h>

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

namespace {

using qz::measure::PickState;

constexpr int kCanvas = 4000;
constexpr int kCursors = 64;

struct Records {
  std::vector<tMeasureOut> records;
  std::deque<std::vector<MeasurePoint>> points;
  std::deque<std::vector<MeasureResultLine>> lines;
};

// n pens spread over the canvas, cycling through the fifteen types.
Records MixedRecords(int n) {
  Records r;
  int lastLine = -1, lastCross = -1;
  for (int i = 0; i < n; ++i) {
    const double x = (i * 37) % (kCanvas - 100) + 20, y = (i * 53) % (kCanvas - 100) + 20;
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
    r.points.push_back(std::move(p));
    rec.Points = r.points.back().data();
    rec.PointCount = static_cast<int32_t>(r.points.back().size());
    if (type == PEN_TYPE_MARK_TEXT) {
      MeasureResultLine line{};
      line.Text[0] = u'M';
      r.lines.push_back({line});
      rec.Lines = r.lines.back().data();
      rec.LineCount = 1;
    }
    r.records.push_back(rec);
  }
  return r;
}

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

void RunNearest(benchmark::State& state) {
  const Records r = MixedRecords(10000);
  MeasureContext* ctx = LoadedContext(r);
  const auto cursors = Cursors();
  for (auto _ : state) {
    for (const MeasurePoint& c : cursors) {
      PickState pick;
      qz::measure::FindNearestPen(*ctx, c, &pick, 0, 0, kCanvas, kCanvas);
      benchmark::DoNotOptimize(pick);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCursors);
  DrawGraphUnInit(ctx);
}

void RunSegmentLoop(benchmark::State& state) {
  std::vector<MeasurePoint> q(10000), e(10000);
  for (int i = 0; i < 10000; ++i) {
    q[i] = {double((i * 37) % kCanvas), double((i * 53) % kCanvas)};
    e[i] = {q[i].X + 50, q[i].Y + 20};
  }
  const auto cursors = Cursors();
  for (auto _ : state) {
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
  }
  state.SetItemsProcessed(state.iterations() * kCursors);
}

void RunGetAll(benchmark::State& state, int n) {
  const Records r = MixedRecords(n);
  MeasureContext* ctx = LoadedContext(r);
  for (auto _ : state) {
    tMeasureOut* out = nullptr;
    int32_t count = 0;
    DrawGraphGetAllPensMeasureMessage(ctx, &out, &count);
    benchmark::DoNotOptimize(out);
  }
  DrawGraphUnInit(ctx);
}

void RunLoad(benchmark::State& state, int n) {
  const Records r = MixedRecords(n);
  for (auto _ : state) {
    MeasureContext* ctx = nullptr;
    DrawGraphInit(&ctx);
    const auto t0 = std::chrono::steady_clock::now();
    DrawGraphLoadPensMeasureMessage(ctx, r.records.data(), static_cast<int32_t>(r.records.size()));
    const auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    DrawGraphUnInit(ctx);
  }
}

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.aggregate_name == "median") medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Summary() const {
    auto at = [&](const char* name) { return medians_.count(name) ? medians_.at(name) : 0.0; };
    std::printf("\nmedian of 12 runs\n");
    const double nearest = at("find/nearest pen, 10000 pens") / kCursors;
    const double loop = at("reference/point-segment loop, 10000 segments") / kCursors;
    std::printf("%-46s %10.1f us per call (limit 1000)\n", "nearest pen, 10000 pens", nearest);
    std::printf("%-46s %10.1f us per call\n", "plain point-segment loop, 10000", loop);
    if (loop > 0) std::printf("%-46s %10.2f (limit 4)\n", "ratio nearest / loop", nearest / loop);
    const double g10 = at("records/get all 10000"), g20 = at("records/get all 20000");
    const double l10 = at("records/load 10000"), l20 = at("records/load 20000");
    std::printf("%-46s %10.2f ms (limit 50)\n", "get all, 10000 pens", g10);
    std::printf("%-46s %10.2f ms\n", "get all, 20000 pens", g20);
    if (g10 > 0) std::printf("%-46s %10.2f (limit 2.2)\n", "ratio get all 20000 / 10000", g20 / g10);
    std::printf("%-46s %10.2f ms (limit 50)\n", "load, 10000 pens", l10);
    std::printf("%-46s %10.2f ms\n", "load, 20000 pens", l20);
    if (l10 > 0) std::printf("%-46s %10.2f (limit 2.2)\n", "ratio load 20000 / 10000", l20 / l10);
  }

 private:
  std::map<std::string, double> medians_;
};

void Register() {
  auto add = [](const char* name, auto fn, benchmark::TimeUnit unit) {
    return benchmark::RegisterBenchmark(name, fn)->Unit(unit)->Repetitions(12)->ReportAggregatesOnly(true);
  };
  add("find/nearest pen, 10000 pens", RunNearest, benchmark::kMicrosecond)->MinTime(0.05);
  add("reference/point-segment loop, 10000 segments", RunSegmentLoop, benchmark::kMicrosecond)->MinTime(0.05);
  add("records/get all 10000", [](benchmark::State& s) { RunGetAll(s, 10000); }, benchmark::kMillisecond)
      ->Iterations(5);
  add("records/get all 20000", [](benchmark::State& s) { RunGetAll(s, 20000); }, benchmark::kMillisecond)
      ->Iterations(5);
  add("records/load 10000", [](benchmark::State& s) { RunLoad(s, 10000); }, benchmark::kMillisecond)
      ->Iterations(5)
      ->UseManualTime();
  add("records/load 20000", [](benchmark::State& s) { RunLoad(s, 20000); }, benchmark::kMillisecond)
      ->Iterations(5)
      ->UseManualTime();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Register();
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.Summary();
  benchmark::Shutdown();
  return 0;
}
