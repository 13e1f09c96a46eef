// Composition of a measuring view's layers (ComposeLayers) against a plain memcpy
// of the composed canvas's bytes, at 1920 x 1080 and at 20 MP (5472 x 3648).
//
// Fairness: every surface is allocated and written once before timing, so no
// first-touch page faults fall inside either loop; both loops run the same number
// of bytes of destination; after an untimed warm-up round the four sides take
// turns within each of 21 repetitions (bench/turns.h), and each side's median is
// reported with its spread. The goal is ComposeLayers at most three times the memcpy at 1920 x 1080
// (the picture at zoom 100 plus the measure layer keyed on black, where a few pens
// were drawn in a 600 x 400 part of it, which is all of it that is read; the
// "full measure" variant reads the whole measure layer, as after pens all over the
// canvas; the "all layers" variant adds grid, rulers and scale bar).
#include <benchmark/benchmark.h>

#include <QImage>

#include <cstring>
#include <string>
#include <vector>

#include "apps/measurement/shell/layer_compose.h"
#include "bench/turns.h"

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

void CompareAt(int w, int h) {
  const size_t bytes = static_cast<size_t>(w) * h * 4;
  std::vector<uint8_t> src(bytes, 1), dst(bytes, 2);
  struct Variant {
    const char* name;
    bool all;
    QRect measureDirty;
  };
  const Variant variants[] = {{"ComposeLayers", false, QRect(400, 300, 600, 400)},
                              {"ComposeLayers full measure", false, QRect()},
                              {"ComposeLayers all layers", true, QRect()}};
  std::vector<LayerSurfaces> layers;
  layers.reserve(3);
  qzbench::Turns turns;
  turns.Add("memcpy", [&] {
    std::memcpy(dst.data(), src.data(), bytes);
    benchmark::ClobberMemory();
    return true;
  });
  for (const Variant& v : variants) {
    layers.push_back(Layers(w, h));
    LayerSurfaces* l = &layers.back();
    l->measureDirty = v.measureDirty;
    ComposeOptions o;
    o.grid = o.rulers = o.scaleBar = v.all;
    o.clientWidth = 1600;
    o.clientHeight = 900;
    turns.Add(v.name, [l, o] {
      quantora::ComposeLayers(l, o);
      benchmark::ClobberMemory();
      return true;
    });
  }
  turns.Run(21);
  turns.Print(std::to_string(w) + " x " + std::to_string(h));
  turns.Ratio("ComposeLayers", "memcpy", w == 1920 ? "<= 3" : "");
}

}  // namespace

int main() {
  CompareAt(1920, 1080);
  CompareAt(5472, 3648);
  return 0;
}
