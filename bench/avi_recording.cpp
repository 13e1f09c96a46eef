// Recording of video-device frames into AVI files (the measurement program's
// CAviWriter through CAviRecorder, as its streaming thread calls it) at 1080p and
// at 20 megapixels, against plain sequential write() of the same bytes (each
// frame's chunk header and rows) into a file on the same tmpfs folder.
//
// Fairness: the frames and the plain side's file-order copy are allocated and
// touched before timing; both sides write a fresh file per repetition (opened and
// completed outside the timed region: the AVI's name reservation, header, index
// and final header; the plain file's open and close), after one untimed warm-up
// round; each repetition writes the same number of frames; the two sides take
// turns within each of 11 repetitions (bench/turns.h) and the summary gives each
// side's median with its spread. Allocations made while frames are written are
// counted (the goal is none per frame).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "apps/measurement/video/avi_recorder.h"
#include "bench/turns.h"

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

const std::vector<uint8_t>& FrameOf(const Size& s) {
  auto& f = g_frames[s.name];
  if (f.empty()) {
    f.resize(static_cast<size_t>(s.width) * s.height * 3);
    for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
  }
  return f;
}

constexpr int kRepetitions = 11;

void Compare(const Size& s) {
  const std::vector<uint8_t>& frame = FrameOf(s);
  const std::string folder = g_dir + "/avi-" + s.name;
  quantora::RecordTarget target;
  target.folder = folder;
  target.name = "bench";
  target.measuredFps = 30;
  std::unique_ptr<quantora::CAviRecorder> recorder;
  uint64_t allocations = 0;

  // One frame chunk in file order: header and rows bottom-up (1920 x 3 and
  // 5472 x 3 need no row padding), as the AVI side writes it.
  std::vector<uint8_t> chunk(8 + frame.size());
  std::memcpy(chunk.data(), "00db", 4);
  const size_t row = static_cast<size_t>(s.width) * 3;
  for (int y = 0; y < s.height; ++y) {
    std::memcpy(chunk.data() + 8 + row * static_cast<size_t>(y), frame.data() + row * static_cast<size_t>(s.height - 1 - y), row);
  }
  const std::string path = g_dir + "/plain-" + s.name + ".bin";
  int fd = -1;
  const std::vector<uint8_t> header(2048, 0);

  const std::string ours = std::string("ours/avi ") + s.name;
  const std::string plain = std::string("plain/write ") + s.name;
  qzbench::Turns turns;
  turns.Add(
      ours,
      [&] {
        const uint64_t before = g_allocations.load();
        bool ok = true;
        for (int i = 1; i < s.frames; ++i) {
          ok = recorder->Frame(target, frame.data(), frame.size(), s.width, s.height, 0, 1700000000) && ok;
        }
        allocations = g_allocations.load() - before;
        return ok;
      },
      [&] {
        if (recorder) recorder->Stop();
        std::filesystem::remove_all(folder);
        recorder = std::make_unique<quantora::CAviRecorder>();
        // The file is opened (name reserved, header written) by the first frame:
        // that frame is written untimed.
        recorder->Frame(target, frame.data(), frame.size(), s.width, s.height, 0, 1700000000);
      });
  turns.Add(
      plain,
      [&] {
        bool ok = true;
        for (int i = 1; i < s.frames; ++i) {
          size_t done = 0;
          while (done < chunk.size()) {
            const ssize_t n = ::write(fd, chunk.data() + done, chunk.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
          }
          ok = ok && done == chunk.size();
        }
        return ok;
      },
      [&] {
        if (fd >= 0) ::close(fd);
        std::filesystem::remove(path);
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        (void)!::write(fd, header.data(), header.size());
        (void)!::write(fd, chunk.data(), chunk.size());  // the AVI side's first frame, untimed too
      });
  turns.Run(kRepetitions);
  if (recorder) recorder->Stop();
  recorder.reset();
  if (fd >= 0) ::close(fd);
  turns.Print(std::string(s.name) + ", " + std::to_string(s.frames - 1) + " frames per repetition");
  std::printf("  AVI throughput share %.2f (plain write() / ours; goal >= 0.90); allocations while writing %d frames: "
              "%llu\n",
              turns.Median(plain) / turns.Median(ours), s.frames - 1, static_cast<unsigned long long>(allocations));
}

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
  for (const Size& s : kSizes) Compare(s);
  std::filesystem::remove_all(g_dir);
  benchmark::Shutdown();
  return 0;
}
