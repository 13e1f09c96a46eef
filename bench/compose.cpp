// Composition of a measuring view's layers (ComposeLayers) against a plain memcpy
// of the composed canvas's bytes, at 1920 x 1080 and at 20 MP (5472 x 3648).
//
// Fairness: every surface is allocated and written once before timing, so no
// first-touch page faults fall inside either loop; both loops run the same number
// of bytes of destination; each benchmark is repeated ten times and the median is
// reported. The goal is ComposeLayers at most three times the memcpy at 1920 x 1080
// (the picture at zoom 100 plus the measure layer keyed on black, where a few pens
// were drawn in a 600 x 400 part of it, which is all of it that is read; the
// "full measure" variant reads the whole measure layer, as after pens all over the
// canvas; the "all layers" variant adds grid, rulers and scale bar).
#include <benchmark/benchmark.h>

#include <QImage>

#include <cstring>
#include <vector>

#include "apps/measurement/layer_compose.h"

namespace {

using quantora::BlackSurface;
using quantora::ComposeOptions;
using quantora::LayerSurfaces;

QImage Pattern(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) row[x] = 0xFF000000u | static_cast<uint32_t>((x * 7 + y * 13) & 0xFFFFFF);
  }
  return image;
}

// A measure layer mostly black with a few drawn lines, as after a few pens.
QImage MeasureLayer(int w, int h) {
  QImage image = BlackSurface(w, h);
  for (int y = 100; y < h; y += 97) {
    auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) row[x] = 0xFFFF0000u;
  }
  return image;
}

LayerSurfaces Layers(int w, int h) {
  LayerSurfaces l;
  l.image = Pattern(w, h);
  l.grid = MeasureLayer(w, h);
  l.measure = MeasureLayer(w, h);
  l.composed = BlackSurface(w, h);
  l.scaleBar = Pattern(quantora::kScaleBarWidth, quantora::kScaleBarHeight);
  l.hRuler = MeasureLayer(w, quantora::kRulerThickness);
  l.vRuler = MeasureLayer(quantora::kRulerThickness, h);
  return l;
}

void BM_Memcpy(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0)) * state.range(1) * 4;
  std::vector<uint8_t> src(bytes, 1), dst(bytes, 2);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}

void Compose(benchmark::State& state, bool all, QRect measureDirty) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  LayerSurfaces layers = Layers(w, h);
  layers.measureDirty = measureDirty;
  ComposeOptions o;
  o.grid = o.rulers = o.scaleBar = all;
  o.clientWidth = 1600;
  o.clientHeight = 900;
  quantora::ComposeLayers(&layers, o);  // warm
  for (auto _ : state) {
    quantora::ComposeLayers(&layers, o);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * w * h * 4);
}

void BM_ComposeLayers(benchmark::State& state) { Compose(state, false, QRect(400, 300, 600, 400)); }
void BM_ComposeLayersFullMeasure(benchmark::State& state) { Compose(state, false, QRect()); }
void BM_ComposeAllLayers(benchmark::State& state) { Compose(state, true, QRect()); }

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({1920, 1080})->Args({5472, 3648})->Repetitions(10)->ReportAggregatesOnly(true)->Unit(
      benchmark::kMicrosecond);
}

BENCHMARK(BM_Memcpy)->Apply(Sizes);
BENCHMARK(BM_ComposeLayers)->Apply(Sizes);
BENCHMARK(BM_ComposeLayersFullMeasure)->Apply(Sizes);
BENCHMARK(BM_ComposeAllLayers)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
