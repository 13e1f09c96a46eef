// Snapshot files and AVI recording of a 20-megapixel BGR8 smooth scene, written to
// a folder on tmpfs so the disk does not dominate, against OpenCV's imwrite with
// matched settings (JPEG quality 90; PNG at zlib level 6, the level libpng uses
// by default and so ours) and, for AVI frames, against plain sequential write() of
// the same bytes into a file on the same tmpfs.
//
// Fairness: the image and every output buffer are allocated and touched before
// timing; each case runs 10 repetitions of one write after an untimed warm-up
// write, and the summary compares medians. Each side writes a new file per
// repetition (the AVI and the plain file are reopened untimed), so both pay the
// same page-cache growth. File sizes are printed so the comparison is of like
// compressions.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "camera/media_types.h"
#include "control/bmp_writer.h"
#include "control/jpeg_writer.h"
#include "control/png_writer.h"
#include "platform/avi/avi_writer.h"

#ifdef QZCAM_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#endif

namespace {

constexpr int kWidth = 5472;
constexpr int kHeight = 3648;

std::string g_dir;
std::vector<uint8_t> g_image;  // BGR8, top-down

void MakeScene() {
  g_image.resize(static_cast<size_t>(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* p = &g_image[(static_cast<size_t>(y) * kWidth + x) * 3];
      p[0] = static_cast<uint8_t>(128 + 100 * std::sin(x * 0.002 + y * 0.001));
      p[1] = static_cast<uint8_t>(x * 255 / kWidth);
      p[2] = static_cast<uint8_t>(y * 255 / kHeight);
    }
  }
}

uint64_t SizeOf(const std::string& path) {
  std::error_code ec;
  return std::filesystem::file_size(path, ec);
}

std::map<std::string, uint64_t> g_sizes;

template <typename Write>
void RunWrite(benchmark::State& state, const std::string& name, Write write) {
  const std::string path = g_dir + "/" + name;
  write(path);  // warm-up: libraries loaded, page cache of the folder grown
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(path);
    state.ResumeTiming();
    if (!write(path)) state.SkipWithError("write failed");
  }
  g_sizes[name] = SizeOf(path);
}

void RunAvi(benchmark::State& state) {
  const std::string path = g_dir + "/rec.avi";
  qz::avi::AviWriter warm;
  warm.Open(path, kWidth, kHeight, 10.0);
  warm.AddFrame(g_image.data(), kWidth * 3);
  warm.Close();
  for (auto _ : state) {
    state.PauseTiming();
    qz::avi::AviWriter writer;
    writer.Open(path, kWidth, kHeight, 10.0);
    state.ResumeTiming();
    if (writer.AddFrame(g_image.data(), kWidth * 3) != 0) state.SkipWithError("frame write failed");
    state.PauseTiming();
    writer.Close();
    state.ResumeTiming();
  }
}

void RunPlainWrite(benchmark::State& state) {
  // The same bytes as one AVI frame chunk, already in file order.
  std::vector<uint8_t> frame(static_cast<size_t>(kWidth) * kHeight * 3 + 8, 0);
  std::copy(g_image.begin(), g_image.end(), frame.begin() + 8);
  const std::string path = g_dir + "/plain.bin";
  for (auto _ : state) {
    state.PauseTiming();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::pwrite(fd, frame.data(), 2048, 0);
    ::lseek(fd, 2048, SEEK_SET);
    state.ResumeTiming();
    size_t done = 0;
    while (done < frame.size()) {
      const ssize_t n = ::write(fd, frame.data() + done, frame.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    state.PauseTiming();
    ::close(fd);
    state.ResumeTiming();
  }
}

void Register() {
  auto add = [](const std::string& name, auto fn) {
    benchmark::RegisterBenchmark(name.c_str(), fn)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(10)
        ->Iterations(1)
        ->UseRealTime()
        ->ReportAggregatesOnly(true);
  };
  add("ours/jpeg q90", [](benchmark::State& s) {
    RunWrite(s, "ours.jpg", [](const std::string& p) {
      return WriteJpegFile(g_image.data(), p, kWidth, kHeight, CAMERA_MEDIA_TYPE_BGR8) == 0;
    });
  });
  add("ours/png", [](benchmark::State& s) {
    RunWrite(s, "ours.png", [](const std::string& p) {
      return WritePngImage(g_image.data(), p, kWidth, kHeight, CAMERA_MEDIA_TYPE_BGR8) == 0;
    });
  });
  add("ours/bmp", [](benchmark::State& s) {
    RunWrite(s, "ours.bmp", [](const std::string& p) {
      return WriteBmpFile(g_image.data(), p, kWidth, kHeight, CAMERA_MEDIA_TYPE_BGR8) == 0;
    });
  });
#ifdef QZCAM_HAVE_OPENCV
  add("opencv/jpeg q90", [](benchmark::State& s) {
    const cv::Mat m(kHeight, kWidth, CV_8UC3, g_image.data());
    RunWrite(s, "cv.jpg", [&](const std::string& p) { return cv::imwrite(p, m, {cv::IMWRITE_JPEG_QUALITY, 90}); });
  });
  add("opencv/png", [](benchmark::State& s) {
    const cv::Mat m(kHeight, kWidth, CV_8UC3, g_image.data());
    RunWrite(s, "cv.png", [&](const std::string& p) {
      return cv::imwrite(p, m, {cv::IMWRITE_PNG_COMPRESSION, 6, cv::IMWRITE_PNG_STRATEGY, cv::IMWRITE_PNG_STRATEGY_DEFAULT});
    });
  });
  add("opencv/bmp", [](benchmark::State& s) {
    const cv::Mat m(kHeight, kWidth, CV_8UC3, g_image.data());
    RunWrite(s, "cv.bmp", [&](const std::string& p) { return cv::imwrite(p, m); });
  });
#endif
  add("ours/avi frame", RunAvi);
  add("plain/write frame bytes", RunPlainWrite);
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
    std::printf("\n%-28s %10s\n", "median of 10 runs", "ms");
    for (const auto& [name, ms] : mMedians) std::printf("%-28s %10.1f\n", name.c_str(), ms);
    std::printf("\nfile sizes:");
    for (const auto& [name, bytes] : g_sizes) std::printf(" %s %.1f MB", name.c_str(), bytes / 1e6);
    std::printf("\n");
    auto ratio = [&](const char* ours, const char* ref, const char* goal) {
      if (mMedians.count(ours) && mMedians.count(ref)) {
        std::printf("%-28s %6.2f  (%s / %s; goal %s)\n", "time ratio", mMedians.at(ours) / mMedians.at(ref), ours,
                    ref, goal);
      }
    };
    ratio("ours/jpeg q90", "opencv/jpeg q90", "<= 1.15");
    ratio("ours/png", "opencv/png", "<= 1.2");
    ratio("ours/bmp", "opencv/bmp", "<= 1.1");
    if (mMedians.count("ours/avi frame") && mMedians.count("plain/write frame bytes")) {
      std::printf("%-28s %6.2f  (plain write() / ours per frame; goal >= 0.90)\n", "AVI throughput share",
                  mMedians.at("plain/write frame bytes") / mMedians.at("ours/avi frame"));
    }
  }

 private:
  std::map<std::string, double> mMedians;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  char pattern[] = "/dev/shm/qzcam-writers-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  g_dir = pattern;
  MakeScene();
  std::printf("image %dx%d BGR8 (%.1f MP), smooth scene, folder %s (tmpfs)\n", kWidth, kHeight,
              kWidth * static_cast<double>(kHeight) / 1e6, g_dir.c_str());
  Register();
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.Summary();
  std::filesystem::remove_all(g_dir);
  return 0;
}
