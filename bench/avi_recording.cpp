// Recording of video-device frames into AVI files (the measurement program's
// CAviWriter through CAviRecorder, as its streaming thread calls it) at 1080p and
// at 20 megapixels, against plain sequential write() of the same bytes (each
// frame's chunk header and rows) into a file on the same tmpfs folder.
//
// Fairness: the frames and the plain side's file-order copy are allocated and
// touched before timing; both sides write a fresh file per repetition (opened and
// completed outside the timed region: the AVI's name reservation, header, index
// and final header; the plain file's open and close), after one untimed warm-up
// repetition; each repetition writes the same number of frames; 10 repetitions,
// medians compared. Allocations made while frames are written are counted (the
// goal is none per frame).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "apps/measurement/avi_recorder.h"

namespace {

std::atomic<uint64_t> g_allocations{0};

struct Size {
  const char* name;
  int width;
  int height;
  int frames;  // per repetition
};
constexpr Size kSizes[] = {{"1080p", 1920, 1080, 30}, {"20MP", 5472, 3648, 4}};

std::string g_dir;
std::map<std::string, std::vector<uint8_t>> g_frames;
std::map<std::string, uint64_t> g_frameAllocations;

const std::vector<uint8_t>& FrameOf(const Size& s) {
  auto& f = g_frames[s.name];
  if (f.empty()) {
    f.resize(static_cast<size_t>(s.width) * s.height * 3);
    for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
  }
  return f;
}

void RunRecorder(benchmark::State& state, const Size& s) {
  const std::vector<uint8_t>& frame = FrameOf(s);
  const std::string folder = g_dir + "/avi-" + s.name;
  quantora::RecordTarget target;
  target.folder = folder;
  target.name = "bench";
  target.measuredFps = 30;
  auto repetition = [&](bool timed) {
    if (timed) state.PauseTiming();
    std::filesystem::remove_all(folder);
    quantora::CAviRecorder recorder;
    // The file is opened (name reserved, header written) by the first frame:
    // that frame is written untimed.
    recorder.Frame(target, frame.data(), frame.size(), s.width, s.height, 0, 1700000000);
    const uint64_t before = g_allocations.load();
    if (timed) state.ResumeTiming();
    for (int i = 1; i < s.frames; ++i) {
      if (!recorder.Frame(target, frame.data(), frame.size(), s.width, s.height, 0, 1700000000)) {
        state.SkipWithError("frame write failed");
      }
    }
    if (timed) state.PauseTiming();
    g_frameAllocations[std::string("ours/avi ") + s.name] = g_allocations.load() - before;
    recorder.Stop();
    if (timed) state.ResumeTiming();
  };
  repetition(false);
  for (auto _ : state) repetition(true);
}

void RunPlain(benchmark::State& state, const Size& s) {
  const std::vector<uint8_t>& frame = FrameOf(s);
  // One frame chunk in file order: header and rows bottom-up (1920 x 3 and
  // 5472 x 3 need no row padding), as the AVI side writes it.
  std::vector<uint8_t> chunk(8 + frame.size());
  std::memcpy(chunk.data(), "00db", 4);
  const size_t row = static_cast<size_t>(s.width) * 3;
  for (int y = 0; y < s.height; ++y) {
    std::memcpy(chunk.data() + 8 + row * static_cast<size_t>(y), frame.data() + row * static_cast<size_t>(s.height - 1 - y), row);
  }
  const std::string path = g_dir + "/plain-" + s.name + ".bin";
  auto repetition = [&](bool timed) {
    if (timed) state.PauseTiming();
    std::filesystem::remove(path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<uint8_t> header(2048, 0);
    (void)!::write(fd, header.data(), header.size());
    (void)!::write(fd, chunk.data(), chunk.size());  // the AVI side's first frame, untimed too
    if (timed) state.ResumeTiming();
    for (int i = 1; i < s.frames; ++i) {
      size_t done = 0;
      while (done < chunk.size()) {
        const ssize_t n = ::write(fd, chunk.data() + done, chunk.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
    }
    if (timed) state.PauseTiming();
    ::close(fd);
    if (timed) state.ResumeTiming();
  };
  repetition(false);
  for (auto _ : state) repetition(true);
}

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.aggregate_name == "median") mMedians[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Summary() const {
    std::printf("\n%-24s %10s\n", "median of 10 runs", "ms");
    for (const auto& [name, ms] : mMedians) std::printf("%-24s %10.2f\n", name.c_str(), ms);
    for (const Size& s : kSizes) {
      const std::string ours = std::string("ours/avi ") + s.name;
      const std::string plain = std::string("plain/write ") + s.name;
      if (mMedians.count(ours) && mMedians.count(plain)) {
        std::printf("%-8s AVI throughput share %.2f (plain write() / ours; goal >= 0.90); allocations while writing "
                    "%d frames: %llu\n",
                    s.name, mMedians.at(plain) / mMedians.at(ours), s.frames - 1,
                    static_cast<unsigned long long>(g_frameAllocations.count(ours) ? g_frameAllocations.at(ours) : 0));
      }
    }
  }

 private:
  std::map<std::string, double> mMedians;
};

}  // namespace

// Replacement allocation functions that count; they pair malloc with free
// themselves, which GCC cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  char pattern[] = "/dev/shm/qzcam-avirec-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  g_dir = pattern;
  for (const Size& s : kSizes) {
    benchmark::RegisterBenchmark((std::string("ours/avi ") + s.name).c_str(),
                                 [s](benchmark::State& st) { RunRecorder(st, s); })
        ->Unit(benchmark::kMillisecond)->Repetitions(10)->Iterations(1)->UseRealTime()->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark((std::string("plain/write ") + s.name).c_str(),
                                 [s](benchmark::State& st) { RunPlain(st, s); })
        ->Unit(benchmark::kMillisecond)->Repetitions(10)->Iterations(1)->UseRealTime()->ReportAggregatesOnly(true);
  }
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.Summary();
  std::filesystem::remove_all(g_dir);
  benchmark::Shutdown();
  return 0;
}
