// How fast the simulator draws its scene, against a plain copy of the same bytes:
// the simulated cameras render every frame on one core, so a 20 MP frame must take
// well under the 50 ms of its 20 frames a second. Each repetition times both sides in
// turn on warmed buffers.
#include <benchmark/benchmark.h>

#include <chrono>

#include <cstring>
#include <vector>

#include "sim/frame_generator.h"

namespace {

struct Size {
  uint32_t width, height, bytesPerPixel;
};
constexpr Size kSizes[] = {{1920, 1080, 1}, {3072, 2048, 1}, {3072, 2048, 2}, {5472, 3648, 1}};

void BM_RenderScene(benchmark::State& state) {
  const Size s = kSizes[state.range(0)];
  const qzsim::FrameLayout layout{s.width, s.height, s.bytesPerPixel};
  std::vector<uint8_t> out(layout.ImageBytes());
  std::vector<uint8_t> source(out.size(), 0x5A);
  uint32_t frame = 0;
  qzsim::RenderScene(out.data(), out.size(), layout, frame, 0.8);  // warm
  double renderSeconds = 0, copySeconds = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    qzsim::RenderScene(out.data(), out.size(), layout, ++frame, 0.8);
    benchmark::DoNotOptimize(out.data());
    auto t1 = std::chrono::steady_clock::now();
    std::memcpy(out.data(), source.data(), out.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    auto t2 = std::chrono::steady_clock::now();
    renderSeconds += std::chrono::duration<double>(t1 - t0).count();
    copySeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["render_ms"] = renderSeconds / n * 1e3;
  state.counters["memcpy_ms"] = copySeconds / n * 1e3;
  state.counters["render_per_memcpy"] = copySeconds > 0 ? renderSeconds / copySeconds : 0;
  state.counters["frames_per_s"] = renderSeconds > 0 ? n / renderSeconds : 0;
  state.SetLabel(std::to_string(s.width) + "x" + std::to_string(s.height) + "x" + std::to_string(s.bytesPerPixel));
}
BENCHMARK(BM_RenderScene)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
