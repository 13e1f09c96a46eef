/*
 * Writes and reads measuring project files. A file holds a signature string, a version string, the
 * picture as a complete BMP preceded by its byte size, then the unit, the zoom and the record
 * count. After these comes each record's fixed encoded block, followed by its raw result lines and
 * points. EncodeProject checks every input before it builds the bytes in one buffer, and
 * SaveProjectFile writes them through the atomic file writer. DecodeProject checks each field
 * against the bytes left and fills its outputs only once the whole file has passed; both loaders
 * first read the file whole, up to a size cap.
 */
#include "apps/measurement/project_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "apps/measurement/archive_stream.h"
#include "apps/measurement/atomic_file_writer.h"
#include "apps/measurement/bmp_codec.h"
#include "measure/measure_out_codec.h"
#include "measure/pen_records.h"

namespace quantora {
namespace {

using qz::measure::kMeasureOutFileSize;
using qz::measure::kPointFileSize;
using qz::measure::kResultLineFileSize;

// True only when a zero character appears somewhere inside the fixed array, so that the text ends
// inside it.
template <size_t N>
bool Terminated(const char16_t (&text)[N]) {
  for (char16_t c : text) {
    if (c == 0) return true;
  }
  return false;
}

bool UnitUsable(const CUnit& unit) {
  // Each of the three scale values must be finite and strictly positive; e.g. a unit with mLength
  // 0 is refused, on saving and on loading alike.
  for (double v : {unit.mPixelCount, unit.mLength, unit.mPixelsPerUnit}) {
    if (!std::isfinite(v) || !(v > 0.0)) return false;
  }
  return true;
}

bool CountsUsable(int32_t lineCount, int32_t pointCount) {
  // Negative counts and counts above the caps are refused, which also bounds every byte size that
  // is later multiplied from them.
  return lineCount >= 0 && lineCount <= kMaxResultLines && pointCount >= 0 &&
         pointCount <= qz::measure::kMaxRecordPoints;
}

// The texts of a record and its lines end inside their arrays, so nothing that
// shows them reads past a record.
bool TextsTerminated(const tMeasureOut& rec, const MeasureResultLine* lines, int32_t lineCount) {
  if (!Terminated(rec.TypeName.Name) || !Terminated(rec.Coord.Text)) return false;
  for (int32_t i = 0; i < lineCount; ++i) {
    if (!Terminated(lines[i].Text)) return false;
  }
  return true;
}

bool RecordStorable(const tMeasureOut& rec) {
  if (!CountsUsable(rec.LineCount, rec.PointCount)) return false;
  // A positive count whose array is null is refused before any line is read.
  if ((rec.LineCount > 0 && rec.Lines == nullptr) || (rec.PointCount > 0 && rec.Points == nullptr)) return false;
  return TextsTerminated(rec, rec.Lines, rec.LineCount);
}

void Append(std::vector<uint8_t>* out, const void* data, size_t length) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + length);
}

}  // namespace

bool EncodeProject(const Picture& picture, const CUnit& unit, int32_t zoom, const tMeasureOut* records,
                   int32_t count, std::vector<uint8_t>* out) {
  // A count of 0 with null records is accepted and stores no records.
  if (out == nullptr || count < 0 || (count > 0 && records == nullptr)) return false;
  if (zoom < kProjectMinZoom || zoom > kProjectMaxZoom || !UnitUsable(unit)) return false;
  const size_t bmpSize = BmpSize(picture);
  // The BMP size is stored in a 32-bit field, so a picture whose BMP is larger than UINT32_MAX
  // bytes cannot be saved; a size of 0 means BmpSize refused the picture.
  if (bmpSize == 0 || bmpSize > UINT32_MAX) return false;
  size_t recordBytes = 0;
  // All records are checked and their sizes summed before any byte is built, so one bad record
  // fails the whole call and leaves out untouched.
  for (int32_t i = 0; i < count; ++i) {
    if (!RecordStorable(records[i])) return false;
    recordBytes += kMeasureOutFileSize + static_cast<size_t>(records[i].LineCount) * kResultLineFileSize +
                   static_cast<size_t>(records[i].PointCount) * kPointFileSize;
  }
  // The head and the tail are serialised separately, so the BMP can be appended between them
  // straight from the picture.
  qz::app::ArchiveWriter head;
  head.String(kProjectSignature);
  head.String(kProjectVersion);
  head.U32(static_cast<uint32_t>(bmpSize));
  qz::app::ArchiveWriter tail;
  unit.Serialize(tail);
  tail.I32(zoom);
  tail.I32(count);

  std::vector<uint8_t> bytes;
  bytes.reserve(head.Data().size() + bmpSize + tail.Data().size() + recordBytes);
  Append(&bytes, head.Data().data(), head.Data().size());
  AppendBmp(picture, &bytes);
  Append(&bytes, tail.Data().data(), tail.Data().size());
  uint8_t encoded[kMeasureOutFileSize];
  for (int32_t i = 0; i < count; ++i) {
    const tMeasureOut& rec = records[i];
    // Each record is stored as its fixed encoded block, then LineCount lines of
    // kResultLineFileSize bytes each, then PointCount points of kPointFileSize bytes each, all
    // copied straight from the record's arrays.
    qz::measure::EncodeMeasureOut(rec, encoded);
    Append(&bytes, encoded, sizeof encoded);
    if (rec.LineCount > 0) Append(&bytes, rec.Lines, static_cast<size_t>(rec.LineCount) * kResultLineFileSize);
    if (rec.PointCount > 0) Append(&bytes, rec.Points, static_cast<size_t>(rec.PointCount) * kPointFileSize);
  }
  *out = std::move(bytes);
  return true;
}

bool DecodeProject(const uint8_t* data, size_t size, Picture* picture, CUnit* unit, int32_t* zoom,
                   std::vector<OwnedMeasureOut>* records) {
  if (data == nullptr) return false;
  qz::app::ArchiveReader in(data, size);
  std::string signature;
  std::string version;
  // Compared exactly: a signature in other letter case is another format.
  if (!in.String(&signature) || signature != kProjectSignature) return false;
  // Only this exact version is read; a file with any other version fails to load.
  if (!in.String(&version) || version != kProjectVersion) return false;
  uint32_t bmpSize = 0;
  const uint8_t* bmp = nullptr;
  if (!in.U32(&bmpSize) || !in.Take(bmpSize, &bmp)) return false;
  Picture readPicture;
  // When no picture is wanted, the BMP bytes are skipped without being decoded.
  if (picture != nullptr && !DecodeBmp(bmp, bmpSize, &readPicture)) return false;

  CUnit readUnit;
  int32_t readZoom = 0;
  int32_t count = 0;
  // A unit that is read but is not usable fails the load, just as it would fail a save.
  if (!readUnit.Serialize(in) || !UnitUsable(readUnit)) return false;
  if (!in.I32(&readZoom) || readZoom < kProjectMinZoom || readZoom > kProjectMaxZoom) return false;
  if (!in.I32(&count) || count < 0) return false;
  // The fixed blocks alone must fit in the bytes left before anything is reserved, so a huge count
  // cannot cause a huge reservation; e.g. a count of 1,000,000 with only 10 kB left fails here.
  if (static_cast<uint64_t>(count) * kMeasureOutFileSize > in.Left()) return false;

  std::vector<OwnedMeasureOut> readRecords;
  if (records != nullptr) readRecords.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* raw = nullptr;
    tMeasureOut rec;
    if (!in.Take(kMeasureOutFileSize, &raw) || !qz::measure::DecodeMeasureOut(raw, kMeasureOutFileSize, &rec)) {
      return false;
    }
    // The counts are checked before any size is derived from them, which keeps the 64-bit products
    // small.
    if (!CountsUsable(rec.LineCount, rec.PointCount)) return false;
    const uint64_t lineBytes = static_cast<uint64_t>(rec.LineCount) * kResultLineFileSize;
    const uint64_t pointBytes = static_cast<uint64_t>(rec.PointCount) * kPointFileSize;
    // The lines and the points together must fit in the bytes left, so the two Take calls below
    // are given sizes that fit.
    if (lineBytes + pointBytes > in.Left()) return false;
    const uint8_t* lineData = nullptr;
    const uint8_t* pointData = nullptr;
    in.Take(static_cast<size_t>(lineBytes), &lineData);
    in.Take(static_cast<size_t>(pointBytes), &pointData);
    std::vector<MeasureResultLine> lines(static_cast<size_t>(rec.LineCount));
    if (lineBytes > 0) std::memcpy(lines.data(), lineData, static_cast<size_t>(lineBytes));
    // The texts are checked on the copied lines; a record whose text runs to the end of its array
    // fails the whole load.
    if (!TextsTerminated(rec, lines.data(), rec.LineCount)) return false;
    // When no record output is wanted, every record is still checked in full, but its points are
    // not copied.
    if (records == nullptr) continue;
    std::vector<MeasurePoint> points(static_cast<size_t>(rec.PointCount));
    if (pointBytes > 0) std::memcpy(points.data(), pointData, static_cast<size_t>(pointBytes));
    readRecords.emplace_back().Assign(rec, std::move(lines), std::move(points));
  }
  // The outputs are written only here, after every check has passed, so a failed load leaves all
  // of them as they were.
  if (picture != nullptr) *picture = std::move(readPicture);
  if (unit != nullptr) *unit = std::move(readUnit);
  if (zoom != nullptr) *zoom = readZoom;
  if (records != nullptr) *records = std::move(readRecords);
  return true;
}

bool ReadWholeFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>* out) {
  // O_CLOEXEC keeps the descriptor from being inherited by any process started while the file is
  // open.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // Only regular files of at most maxBytes are read; the size comes from fstat on the open
  // descriptor, so it describes the same file that is then read.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
      static_cast<uint64_t>(st.st_size) > maxBytes) {
    close(fd);
    return false;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
  size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
    // A read interrupted by a signal is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;  // an error, or the file shrank while being read
      break;
    }
    done += static_cast<size_t>(n);
  }
  close(fd);
  // out is replaced only after the whole file has been read.
  if (ok) *out = std::move(bytes);
  return ok;
}

bool SaveProjectFile(const std::string& path, const Picture& picture, const CUnit& unit, int32_t zoom,
                     const tMeasureOut* records, int32_t count) {
  std::vector<uint8_t> bytes;
  if (!EncodeProject(picture, unit, zoom, records, count, &bytes)) return false;
  // The atomic writer signals success with a zero return.
  return qz::app::WriteFileAtomically(path, bytes.data(), bytes.size()) == 0;
}

bool LoadProjectFile(const std::string& path, Picture* picture, CUnit* unit, int32_t* zoom,
                     std::vector<OwnedMeasureOut>* records) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, kMaxProjectFileBytes, &bytes)) return false;
  return DecodeProject(bytes.data(), bytes.size(), picture, unit, zoom, records);
}

bool LoadProjectImage(const std::string& path, Picture* picture) {
  if (picture == nullptr) return false;
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, kMaxProjectFileBytes, &bytes)) return false;
  // The whole file is checked as the project document would, so a preview never
  // shows the picture of a project that cannot be opened.
  CUnit unit;
  int32_t zoom = 0;
  return DecodeProject(bytes.data(), bytes.size(), picture, &unit, &zoom, nullptr);
}

}  // namespace quantora
