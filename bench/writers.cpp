// Snapshot files and AVI recording of a 20-megapixel BGR8 smooth scene, written to
// a folder on tmpfs so the disk does not dominate, against OpenCV's imwrite with
// matched settings (JPEG quality 90; PNG at zlib level 6, the level libpng uses
// by default and so ours) and, for AVI frames, against plain sequential write() of
// the same bytes into a file on the same tmpfs.
//
// Fairness: the image and every output buffer (the plain side's frame bytes in
// file order among them) are allocated and touched once, before timing. Each pair
// of sides runs an untimed warm-up round (libraries loaded, the folder's page
// cache grown, both sources read once), then takes turns within each of 11
// repetitions (bench/turns.h). Each side writes a new file per repetition: the
// old one is removed, and the AVI and the plain file are opened (header written)
// untimed, so both pay the same page-cache growth. The summary gives each side's
// median and spread; file sizes are printed so the comparison is of like
// compressions.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "camera/media_types.h"
#include "control/bmp_writer.h"
#include "control/jpeg_writer.h"
#include "control/png_writer.h"
#include "platform/avi/avi_writer.h"
#include "bench/turns.h"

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
constexpr int kRepetitions = 11;

// One snapshot format, ours against OpenCV's, taking turns.
void CompareFiles(const char* title, const std::string& ourName, std::function<bool(const std::string&)> ours,
                  const std::string& refName, std::function<bool(const std::string&)> reference) {
  const std::string ourPath = g_dir + "/" + ourName;
  const std::string refPath = g_dir + "/" + refName;
  qzbench::Turns turns;
  turns.Add(
      "ours/" + ourName, [&] { return ours(ourPath); }, [&] { std::filesystem::remove(ourPath); });
  turns.Add(
      "opencv/" + refName, [&] { return reference(refPath); }, [&] { std::filesystem::remove(refPath); });
  turns.Run(kRepetitions);
  turns.Print(title);
  turns.Ratio("ours/" + ourName, "opencv/" + refName);
  g_sizes[ourName] = SizeOf(ourPath);
  g_sizes[refName] = SizeOf(refPath);
}

// One AVI frame against write() of the same bytes, taking turns.
void CompareAviFrame() {
  const std::string aviPath = g_dir + "/rec.avi";
  const std::string plainPath = g_dir + "/plain.bin";
  // The same bytes as one AVI frame chunk, already in file order, made once.
  std::vector<uint8_t> frame(static_cast<size_t>(kWidth) * kHeight * 3 + 8, 0);
  std::copy(g_image.begin(), g_image.end(), frame.begin() + 8);
  std::unique_ptr<qz::avi::AviWriter> writer;
  int fd = -1;
  qzbench::Turns turns;
  turns.Add(
      "ours/avi frame",
      [&] { return writer->AddFrame(g_image.data(), kWidth * 3) == 0; },
      [&] {
        if (writer) writer->Close();  // the index and header: not part of a frame's cost
        std::filesystem::remove(aviPath);
        writer = std::make_unique<qz::avi::AviWriter>();
        writer->Open(aviPath, kWidth, kHeight, 10.0);
      });
  turns.Add(
      "plain/write frame bytes",
      [&] {
        size_t done = 0;
        while (done < frame.size()) {
          const ssize_t n = ::write(fd, frame.data() + done, frame.size() - done);
          if (n <= 0) break;
          done += static_cast<size_t>(n);
        }
        return done == frame.size();
      },
      [&] {
        if (fd >= 0) ::close(fd);
        std::filesystem::remove(plainPath);
        fd = ::open(plainPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::pwrite(fd, frame.data(), 2048, 0);
        ::lseek(fd, 2048, SEEK_SET);
      });
  turns.Run(kRepetitions);
  if (writer) writer->Close();
  if (fd >= 0) ::close(fd);
  turns.Print("one 20 MP AVI frame against write() of its bytes");
  const double share = turns.Median("plain/write frame bytes") / turns.Median("ours/avi frame");
  std::printf("  %-34s %10.2f  goal >= 0.90\n", "AVI throughput share (plain / ours)", share);
}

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
  CompareFiles(
      "JPEG quality 90", "ours.jpg",
      [](const std::string& p) { return WriteJpegFile(g_image.data(), p, kWidth, kHeight, CAMERA_MEDIA_TYPE_BGR8) == 0; },
#ifdef QZCAM_HAVE_OPENCV
      "cv.jpg",
      [](const std::string& p) {
        const cv::Mat m(kHeight, kWidth, CV_8UC3, g_image.data());
        return cv::imwrite(p, m, {cv::IMWRITE_JPEG_QUALITY, 90});
      }
#else
      "none", [](const std::string&) { return false; }
#endif
  );
  CompareFiles(
      "PNG", "ours.png",
      [](const std::string& p) { return WritePngImage(g_image.data(), p, kWidth, kHeight, CAMERA_MEDIA_TYPE_BGR8) == 0; },
#ifdef QZCAM_HAVE_OPENCV
      "cv.png",
      [](const std::string& p) {
        const cv::Mat m(kHeight, kWidth, CV_8UC3, g_image.data());
        return cv::imwrite(p, m,
                           {cv::IMWRITE_PNG_COMPRESSION, 6, cv::IMWRITE_PNG_STRATEGY, cv::IMWRITE_PNG_STRATEGY_DEFAULT});
      }
#else
      "none", [](const std::string&) { return false; }
#endif
  );
  CompareFiles(
      "BMP", "ours.bmp",
      [](const std::string& p) { return WriteBmpFile(g_image.data(), p, kWidth, kHeight, CAMERA_MEDIA_TYPE_BGR8) == 0; },
#ifdef QZCAM_HAVE_OPENCV
      "cv.bmp",
      [](const std::string& p) {
        const cv::Mat m(kHeight, kWidth, CV_8UC3, g_image.data());
        return cv::imwrite(p, m);
      }
#else
      "none", [](const std::string&) { return false; }
#endif
  );
  CompareAviFrame();
  std::printf("\nfile sizes:");
  for (const auto& [name, bytes] : g_sizes) std::printf(" %s %.1f MB", name.c_str(), bytes / 1e6);
  std::printf("\n");
  std::filesystem::remove_all(g_dir);
  return 0;
}
