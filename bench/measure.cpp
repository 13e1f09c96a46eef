// Measurement library: the nearest-pen test and the record exchange of a large
// drawing.
//
// Fairness: the pens (10,000 of all fifteen types, Object distance pens
// referring to earlier pens) are built and loaded before any timing. The
// nearest-pen test and its reference, a plain loop of 10,000 point-segment
// distances over segments prepared in a flat array, run on the same sequence of
// cursor positions, each call timed over 64 cursors per iteration; both run 12
// repetitions and the summary gives medians. Get-all and load are timed per
// call with the records prepared in advance (load goes into a context created
// outside the timed call), 10,000 and 20,000 pens in turns so that both sizes
// meet the same load of the machine, the medians of 15 calls each after one
// warming call. The summary gives the ratios the library is held to.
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

void RunNearest(benchmark::State& state) {
  const Records r = MixedRecords(10000, kCanvas, kCanvas);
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

double MedianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// 10,000 and 20,000 pens taken out in turns, so both sizes meet the same load
// of the machine: medians of 15 calls each, after one warming call each.
void RunGetAllScaling(benchmark::State& state) {
  const Records small = MixedRecords(10000, kCanvas, kCanvas), large = MixedRecords(20000, kCanvas, kCanvas);
  MeasureContext* a = LoadedContext(small);
  MeasureContext* b = LoadedContext(large);
  std::vector<double> ta, tb;
  for (auto _ : state) {
    for (int round = -1; round < 15; ++round) {
      for (MeasureContext* ctx : {a, b}) {
        tMeasureOut* out = nullptr;
        int32_t count = 0;
        const auto t0 = std::chrono::steady_clock::now();
        DrawGraphGetAllPensMeasureMessage(ctx, &out, &count);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(out);
        if (round >= 0) (ctx == a ? ta : tb).push_back(Seconds(t0, t1));
      }
    }
  }
  state.counters["ms_10000"] = MedianOf(ta) * 1e3;
  state.counters["ms_20000"] = MedianOf(tb) * 1e3;
  DrawGraphUnInit(a);
  DrawGraphUnInit(b);
}

// The same for loading into a fresh context (created outside the timed call).
void RunLoadScaling(benchmark::State& state) {
  const Records small = MixedRecords(10000, kCanvas, kCanvas), large = MixedRecords(20000, kCanvas, kCanvas);
  std::vector<double> ta, tb;
  for (auto _ : state) {
    for (int round = -1; round < 15; ++round) {
      for (const Records* r : {&small, &large}) {
        MeasureContext* ctx = nullptr;
        DrawGraphInit(&ctx);
        const auto t0 = std::chrono::steady_clock::now();
        DrawGraphLoadPensMeasureMessage(ctx, r->records.data(), static_cast<int32_t>(r->records.size()));
        const auto t1 = std::chrono::steady_clock::now();
        if (round >= 0) (r == &small ? ta : tb).push_back(Seconds(t0, t1));
        DrawGraphUnInit(ctx);
      }
    }
  }
  state.counters["ms_10000"] = MedianOf(ta) * 1e3;
  state.counters["ms_20000"] = MedianOf(tb) * 1e3;
}

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name = run.run_name.function_name;
      if (run.aggregate_name == "median") medians_[name] = run.GetAdjustedRealTime();
      if (run.aggregate_name.empty()) {
        for (const auto& [key, counter] : run.counters) counters_[name][key] = counter.value;
      }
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
    for (const char* name : {"records/get all", "records/load"}) {
      if (!counters_.count(name)) continue;
      const auto& c = counters_.at(name);
      const double t10 = c.at("ms_10000"), t20 = c.at("ms_20000");
      std::printf("%-46s %10.2f ms (limit 50)\n", (std::string(name) + ", 10000 pens").c_str(), t10);
      std::printf("%-46s %10.2f ms\n", (std::string(name) + ", 20000 pens").c_str(), t20);
      if (t10 > 0) std::printf("%-46s %10.2f (limit 2.2)\n", (std::string(name) + ", ratio 20000 / 10000").c_str(), t20 / t10);
    }
  }

 private:
  std::map<std::string, double> medians_;
  std::map<std::string, std::map<std::string, double>> counters_;
};

void Register() {
  auto add = [](const char* name, auto fn, benchmark::TimeUnit unit) {
    return benchmark::RegisterBenchmark(name, fn)->Unit(unit)->Repetitions(12)->ReportAggregatesOnly(true);
  };
  add("find/nearest pen, 10000 pens", RunNearest, benchmark::kMicrosecond)->MinTime(0.05);
  add("reference/point-segment loop, 10000 segments", RunSegmentLoop, benchmark::kMicrosecond)->MinTime(0.05);
  benchmark::RegisterBenchmark("records/get all", RunGetAllScaling)->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark("records/load", RunLoadScaling)->Unit(benchmark::kMillisecond)->Iterations(1);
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
