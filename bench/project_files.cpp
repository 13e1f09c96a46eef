// Project files and the Excel export at their sizes of use.
//
// 1. Saving plus loading a project of 1,000 pens with a 20-megapixel picture,
//    against writing and reading the same bytes (the finished file, built once
//    before timing) with plain write() and read(). Both sides write a new file per
//    repetition in the same folder on tmpfs (/dev/shm), so the disk does not
//    dominate and fsync, which both call, costs nothing there. Neither side reads
//    into fresh pages: the reference reads into a buffer allocated and touched
//    before timing, and the allocator is told to keep freed memory (mallopt), so
//    the picture the project reader allocates lands in pages the warm-up round
//    already touched (a first touch of 60 MB costs more than the reading). The
//    picture, the records and the reference bytes are made before timing; the
//    sides take turns within each of 11 repetitions after an untimed warm-up
//    round (bench/turns.h), and the summary gives medians with their spread.
// 2. The Excel export of 10,000 records with a 5-megapixel picture: median time of
//    11 repetitions, and the process's peak resident size once the export ran
//    (this case runs first, before anything of the 20-megapixel case exists, so
//    the peak is the export's and its inputs').
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apps/measurement/results/excel_export.h"
#include "apps/measurement/results/project_file.h"
#include "bench/turns.h"

namespace {

std::string g_dir;

quantora::Picture MakePicture(int w, int h) {
  quantora::Picture p;
  p.Allocate(w, h, 24);
  for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<uint8_t>(i * 31 / 7);
  return p;
}

template <size_t N>
void SetText(char16_t (&dst)[N], const char* text) {
  std::memset(dst, 0, sizeof dst);
  for (size_t i = 0; text[i] != 0 && i + 1 < N; ++i) dst[i] = static_cast<char16_t>(text[i]);
}

std::vector<quantora::OwnedMeasureOut> MakeRecords(int count) {
  std::vector<quantora::OwnedMeasureOut> records;
  for (int i = 0; i < count; ++i) {
    tMeasureOut rec;
    std::memset(&rec, 0, sizeof rec);
    SetText(rec.TypeName.Name, "Polyline");
    rec.TypeName.Valid = 1;
    rec.Present = 1;
    rec.Attr.Visible = 1;
    std::vector<MeasureResultLine> lines(4);
    for (size_t k = 0; k < lines.size(); ++k) {
      std::memset(&lines[k], 0, sizeof lines[k]);
      SetText(lines[k].Text, "Length: 123.456mm");
      lines[k].Value = 123.456 + i + static_cast<double>(k);
      lines[k].Valid = 1;
    }
    std::vector<MeasurePoint> points(8);
    for (size_t k = 0; k < points.size(); ++k) points[k] = {i + 0.5 * static_cast<double>(k), 2.0 * i};
    records.emplace_back().Assign(rec, std::move(lines), std::move(points));
  }
  return records;
}

std::vector<tMeasureOut> Raw(const std::vector<quantora::OwnedMeasureOut>& owned) {
  std::vector<tMeasureOut> raw;
  for (const auto& o : owned) raw.push_back(o.Record());
  return raw;
}

double PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

double g_exportPeakMb = 0.0;
uint64_t g_projectBytes = 0;

constexpr int kRepetitions = 11;

void RunExcelExport() {
  const quantora::Picture picture = MakePicture(2592, 1944);
  const std::vector<quantora::OwnedMeasureOut> records = MakeRecords(10000);
  const std::vector<tMeasureOut> raw = Raw(records);
  quantora::ExcelExportSource source;
  source.measuredPicture = &picture;
  source.pixelsPerUnit = 10.0;
  source.unit = "mm";
  source.records = raw.data();
  source.count = static_cast<int32_t>(raw.size());
  const std::string path = g_dir + "/export.xlsx";
  qzbench::Turns turns;
  turns.Add("ours/excel export 10000 records",
            [&] { return quantora::ExportToExcel(path, source) == quantora::ExcelExportResult::kWritten; });
  turns.Run(kRepetitions);
  g_exportPeakMb = PeakRssMb();
  turns.Print("Excel export of 10,000 records with a 5 MP picture");
  std::printf("  median %.0f ms (goal < 2000), peak resident %.0f MB (goal < 300)\n",
              turns.Median("ours/excel export 10000 records"), g_exportPeakMb);
}

struct ProjectInput {
  quantora::Picture picture = MakePicture(5472, 3648);
  std::vector<quantora::OwnedMeasureOut> records = MakeRecords(1000);
  std::vector<tMeasureOut> raw = Raw(records);
  quantora::CUnit unit{100.0, 10.0, 10.0};
};

void RunProjectFiles() {
  ProjectInput in;
  const std::string path = g_dir + "/project.mea";
  const std::string plainPath = g_dir + "/plain.bin";
  std::vector<uint8_t> bytes;
  quantora::EncodeProject(in.picture, in.unit, 100, in.raw.data(), 1000, &bytes);
  std::vector<uint8_t> back(bytes.size(), 1);  // the reference's read buffer, touched
  qzbench::Turns turns;
  turns.Add(
      "ours/project save+load",
      [&] {
        quantora::Picture picture;
        quantora::CUnit unit;
        int32_t zoom = 0;
        std::vector<quantora::OwnedMeasureOut> records;
        return quantora::SaveProjectFile(path, in.picture, in.unit, 100, in.raw.data(), 1000) &&
               quantora::LoadProjectFile(path, &picture, &unit, &zoom, &records) && records.size() == 1000;
      },
      [&] { std::filesystem::remove(path); });
  turns.Add(
      "plain/write+read same bytes",
      [&] {
        const int out = ::open(plainPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        size_t done = 0;
        while (done < bytes.size()) {
          const ssize_t n = ::write(out, bytes.data() + done, bytes.size() - done);
          if (n <= 0) break;
          done += static_cast<size_t>(n);
        }
        ::fsync(out);
        ::close(out);
        const int fd = ::open(plainPath.c_str(), O_RDONLY);
        size_t got = 0;
        while (got < back.size()) {
          const ssize_t n = ::read(fd, back.data() + got, back.size() - got);
          if (n <= 0) break;
          got += static_cast<size_t>(n);
        }
        ::close(fd);
        return got == bytes.size() && done == bytes.size();
      },
      [&] { std::filesystem::remove(plainPath); });
  turns.Run(kRepetitions);
  g_projectBytes = std::filesystem::file_size(path);
  turns.Print("project of 1,000 pens and a 20 MP picture");
  std::printf("  project file: %.1f MB\n", g_projectBytes / 1e6);
  turns.Ratio("ours/project save+load", "plain/write+read same bytes", "<= 1.5");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  char pattern[] = "/dev/shm/qzcam-project-files-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  g_dir = pattern;
  // Freed memory stays with the allocator, so a buffer allocated again reuses
  // pages already touched (see the top of the file).
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  RunExcelExport();  // first: the peak resident size is the export's
  RunProjectFiles();
  std::filesystem::remove_all(g_dir);
  return 0;
}
