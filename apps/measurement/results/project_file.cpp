/*
 * Writes and reads project files laid out as a head (signature, version, BMP length), then the
 * picture as a BMP, then a tail (unit, zoom, record count, then each record's encoded fixed part
 * followed by its raw lines and points). PrepareProject checks everything a save would store
 * before producing the head and tail. EncodeProject joins them with the BMP in memory, while
 * SaveProjectFile passes them and the picture's own rows as pieces to an atomic writer. Loading
 * runs DecodeHead and DecodeTail on bytes in memory or on an open file, and fills the caller's
 * outputs only after every check has passed.
 */
#include "apps/measurement/results/project_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "apps/shared/archive_stream.h"
#include "apps/shared/atomic_file_writer.h"
#include "apps/measurement/results/bmp_codec.h"
#include "measure/measure_out_codec.h"
#include "measure/pen_records.h"
#include "platform/file/regular_file.h"

namespace quantora {
namespace {

using qz::measure::kMeasureOutFileSize;
using qz::measure::kPointFileSize;
using qz::measure::kResultLineFileSize;

template <size_t N>
bool Terminated(const char16_t (&text)[N]) {
  // A null anywhere in the array counts, not only in the last element.
  for (char16_t c : text) {
    if (c == 0) return true;
  }
  return false;
}

bool UnitUsable(const CUnit& unit) {
  for (double v : {unit.mPixelCount, unit.mLength, unit.mPixelsPerUnit}) {
    // The negated comparison also refuses NaN; zero, negative and infinite values are refused too.
    if (!std::isfinite(v) || !(v > 0.0)) return false;
  }
  return true;
}

bool CountsUsable(int32_t lineCount, int32_t pointCount) {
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
  // A null array is allowed only with a count of zero.
  if ((rec.LineCount > 0 && rec.Lines == nullptr) || (rec.PointCount > 0 && rec.Points == nullptr)) return false;
  return TextsTerminated(rec, rec.Lines, rec.LineCount);
}

void Append(std::vector<uint8_t>* out, const void* data, size_t length) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + length);
}

// Checks what a save would store; the bytes before the picture's BMP and those
// after it come back.
bool PrepareProject(const Picture& picture, const CUnit& unit, int32_t zoom, const tMeasureOut* records,
                    int32_t count, std::vector<uint8_t>* head, std::vector<uint8_t>* tail) {
  if (count < 0 || (count > 0 && records == nullptr)) return false;
  if (zoom < kProjectMinZoom || zoom > kProjectMaxZoom || !UnitUsable(unit)) return false;
  const size_t bmpSize = BmpSize(picture);
  // The length must fit the U32 written in the head; a zero size is refused as well.
  if (bmpSize == 0 || bmpSize > UINT32_MAX) return false;
  size_t recordBytes = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (!RecordStorable(records[i])) return false;
    // This is the exact size of the records' part of the tail, used to reserve it: a record of 3
    // lines and 2 points adds kMeasureOutFileSize plus 3 line sizes plus 2 point sizes.
    recordBytes += kMeasureOutFileSize + static_cast<size_t>(records[i].LineCount) * kResultLineFileSize +
                   static_cast<size_t>(records[i].PointCount) * kPointFileSize;
  }
  qz::app::ArchiveWriter headWriter;
  // These are written in the order DecodeHead reads them back.
  headWriter.String(kProjectSignature);
  headWriter.String(kProjectVersion);
  headWriter.U32(static_cast<uint32_t>(bmpSize));
  qz::app::ArchiveWriter tailWriter;
  // Item 4, the BMP, goes between the head and the tail.
  unit.Serialize(tailWriter);
  tailWriter.I32(zoom);
  tailWriter.I32(count);
  *head = headWriter.Data();
  *tail = tailWriter.Data();
  tail->reserve(tail->size() + recordBytes);
  uint8_t encoded[kMeasureOutFileSize];
  for (int32_t i = 0; i < count; ++i) {
    const tMeasureOut& rec = records[i];
    qz::measure::EncodeMeasureOut(rec, encoded);
    Append(tail, encoded, sizeof encoded);
    // Lines and points go out as their in-memory bytes, and DecodeTail copies them back into the
    // structs with memcpy.
    if (rec.LineCount > 0) Append(tail, rec.Lines, static_cast<size_t>(rec.LineCount) * kResultLineFileSize);
    if (rec.PointCount > 0) Append(tail, rec.Points, static_cast<size_t>(rec.PointCount) * kPointFileSize);
  }
  return true;
}

// Items 1 to 3: the signature, the version and the picture's length.
bool DecodeHead(qz::app::ArchiveReader& in, uint32_t* bmpSize) {
  std::string signature;
  std::string version;
  // Compared exactly: a signature in other letter case is another format.
  if (!in.String(&signature) || signature != kProjectSignature) return false;
  // The version must match exactly as well.
  if (!in.String(&version) || version != kProjectVersion) return false;
  return in.U32(bmpSize);
}

// Items 5 to 12: the unit, the zoom and the records.
bool DecodeTail(qz::app::ArchiveReader& in, CUnit* unit, int32_t* zoom, std::vector<OwnedMeasureOut>* records) {
  CUnit readUnit;
  int32_t readZoom = 0;
  int32_t count = 0;
  if (!readUnit.Serialize(in) || !UnitUsable(readUnit)) return false;
  if (!in.I32(&readZoom) || readZoom < kProjectMinZoom || readZoom > kProjectMaxZoom) return false;
  if (!in.I32(&count) || count < 0) return false;
  // This is checked before reserve, so a damaged count cannot ask for more records than the
  // remaining bytes could hold: a count of one million with a few kilobytes left is refused here.
  if (static_cast<uint64_t>(count) * kMeasureOutFileSize > in.Left()) return false;
  std::vector<OwnedMeasureOut> readRecords;
  if (records != nullptr) readRecords.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* raw = nullptr;
    tMeasureOut rec;
    if (!in.Take(kMeasureOutFileSize, &raw) || !qz::measure::DecodeMeasureOut(raw, kMeasureOutFileSize, &rec)) {
      return false;
    }
    if (!CountsUsable(rec.LineCount, rec.PointCount)) return false;
    const uint64_t lineBytes = static_cast<uint64_t>(rec.LineCount) * kResultLineFileSize;
    const uint64_t pointBytes = static_cast<uint64_t>(rec.PointCount) * kPointFileSize;
    // This is checked here so the two Takes below stay inside what is left and need no check of
    // their own.
    if (lineBytes + pointBytes > in.Left()) return false;
    const uint8_t* lineData = nullptr;
    const uint8_t* pointData = nullptr;
    in.Take(static_cast<size_t>(lineBytes), &lineData);
    in.Take(static_cast<size_t>(pointBytes), &pointData);
    std::vector<MeasureResultLine> lines(static_cast<size_t>(rec.LineCount));
    if (lineBytes > 0) std::memcpy(lines.data(), lineData, static_cast<size_t>(lineBytes));
    // Texts are checked in the copied lines, before the record is kept.
    if (!TextsTerminated(rec, lines.data(), rec.LineCount)) return false;
    // Without a records output, every record is still read and checked, just not kept.
    if (records == nullptr) continue;
    std::vector<MeasurePoint> points(static_cast<size_t>(rec.PointCount));
    if (pointBytes > 0) std::memcpy(points.data(), pointData, static_cast<size_t>(pointBytes));
    readRecords.emplace_back().Assign(rec, std::move(lines), std::move(points));
  }
  // Outputs are written only here, so a refused file leaves the caller's values as they were.
  if (unit != nullptr) *unit = std::move(readUnit);
  if (zoom != nullptr) *zoom = readZoom;
  if (records != nullptr) *records = std::move(readRecords);
  return true;
}

}  // namespace

bool EncodeProject(const Picture& picture, const CUnit& unit, int32_t zoom, const tMeasureOut* records,
                   int32_t count, std::vector<uint8_t>* out) {
  std::vector<uint8_t> head;
  std::vector<uint8_t> tail;
  if (out == nullptr || !PrepareProject(picture, unit, zoom, records, count, &head, &tail)) return false;
  std::vector<uint8_t> bytes;
  // This reserves room for the head, BMP and tail together.
  bytes.reserve(head.size() + BmpSize(picture) + tail.size());
  Append(&bytes, head.data(), head.size());
  AppendBmp(picture, &bytes);
  Append(&bytes, tail.data(), tail.size());
  *out = std::move(bytes);
  return true;
}

bool DecodeProject(const uint8_t* data, size_t size, Picture* picture, CUnit* unit, int32_t* zoom,
                   std::vector<OwnedMeasureOut>* records) {
  if (data == nullptr) return false;
  qz::app::ArchiveReader in(data, size);
  uint32_t bmpSize = 0;
  const uint8_t* bmp = nullptr;
  // The BMP bytes are always taken, so the tail is read from the right position.
  if (!DecodeHead(in, &bmpSize) || !in.Take(bmpSize, &bmp)) return false;
  Picture readPicture;
  // The BMP is decoded only when the caller asks for the picture.
  if (picture != nullptr && !DecodeBmp(bmp, bmpSize, &readPicture)) return false;
  if (!DecodeTail(in, unit, zoom, records)) return false;
  if (picture != nullptr) *picture = std::move(readPicture);
  return true;
}

bool SaveProjectFile(const std::string& path, const Picture& picture, const CUnit& unit, int32_t zoom,
                     const tMeasureOut* records, int32_t count) {
  std::vector<uint8_t> head;
  std::vector<uint8_t> tail;
  if (!PrepareProject(picture, unit, zoom, records, count, &head, &tail)) return false;
  // The picture's rows go to the file from the picture itself, bottom row first.
  const std::vector<uint8_t> bmpHeader = BmpHeader(picture);
  // BMP rows end on four-byte boundaries, and the padding after each row comes from kZeros: for
  // example, 1 byte follows the 15-byte row of a 24-bit picture five pixels wide.
  static const uint8_t kZeros[4] = {0, 0, 0, 0};
  const size_t padding = BmpRowPadding(picture);
  std::vector<qz::app::FilePiece> pieces;
  // This reserves pieces for the head, BMP header and tail, plus a row and possibly a padding
  // piece for each row.
  pieces.reserve(3 + 2 * static_cast<size_t>(picture.height));
  pieces.push_back({head.data(), head.size()});
  pieces.push_back({bmpHeader.data(), bmpHeader.size()});
  // No copy of the pixels is made; each piece points into the picture's buffer.
  for (int32_t y = picture.height - 1; y >= 0; --y) {
    pieces.push_back({picture.Row(y), picture.Stride()});
    if (padding > 0) pieces.push_back({kZeros, padding});
  }
  pieces.push_back({tail.data(), tail.size()});
  // A status of 0 from the atomic writer means success.
  return qz::app::WriteFileAtomically(path, pieces.data(), pieces.size()) == 0;
}

namespace {

bool ReadAt(int fd, uint64_t offset, void* data, size_t length) {
  auto* bytes = static_cast<uint8_t*>(data);
  while (length > 0) {
    // pread reads at the offset without moving the file position; an interrupted call is retried,
    // and a short read continues from where it stopped.
    const ssize_t n = pread(fd, bytes, length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // an error, or the file shrank while being read
    bytes += n;
    offset += static_cast<uint64_t>(n);
    length -= static_cast<size_t>(n);
  }
  return true;
}

// Reads a project from an open file: the head and the BMP headers from its
// start, the picture's rows straight into the picture, then the rest. The same
// checks as DecodeProject, in the same order; a file whose headers do not fit
// the first block is read whole and decoded in memory.
bool LoadProjectFromFile(int fd, uint64_t size, Picture* picture, CUnit* unit, int32_t* zoom,
                         std::vector<OwnedMeasureOut>* records) {
  constexpr size_t kFirstBlock = 64 * 1024;
  // The first block is at most 64 KiB, or the whole file when it is smaller.
  std::vector<uint8_t> first(static_cast<size_t>(std::min<uint64_t>(size, kFirstBlock)));
  if (!ReadAt(fd, 0, first.data(), first.size())) return false;
  qz::app::ArchiveReader in(first);
  uint32_t bmpSize = 0;
  BmpLayout layout;
  const bool headFits = DecodeHead(in, &bmpSize);
  // This is where the BMP starts within the file.
  const uint64_t bmpStart = in.Position();
  // A BMP length running past the end of the file is refused before anything is allocated for it.
  if (headFits && bmpSize > size - bmpStart) return false;
  // Only the part of the BMP within the first block is parsed, with the declared length alongside;
  // 8-bit pictures always take the whole-file path.
  const bool bmpFits =
      headFits && ParseBmpHeader(first.data() + bmpStart,
                                 static_cast<size_t>(std::min<uint64_t>(bmpSize, first.size() - bmpStart)), bmpSize,
                                 &layout) &&
      layout.bits != 8;
  if (!bmpFits) {
    // Refused, or laid out so that the short path does not apply: decide on the
    // whole file.
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // The whole-file buffer is at most kMaxProjectFileBytes, checked in LoadProject before this
    // function runs.
    return ReadAt(fd, 0, bytes.data(), bytes.size()) &&
           DecodeProject(bytes.data(), bytes.size(), picture, unit, zoom, records);
  }
  Picture readPicture;
  if (picture != nullptr) {
    // The pixels are not cleared first, since every row is read over them below.
    if (!readPicture.Allocate(layout.width, layout.height, PictureBits(layout), false)) return false;
    const uint64_t rows = bmpStart + layout.pixelOffset;
    for (int32_t y = 0; y < layout.height; ++y) {
      // In a bottom-up BMP, picture row 0 is the last file row: for height 4, row 0 comes from
      // file row 3.
      const uint64_t fileRow = static_cast<uint64_t>(layout.topDown ? y : layout.height - 1 - y);
      // layout.stride steps over each file row with its padding; only the picture's unpadded
      // Stride is read.
      if (!ReadAt(fd, rows + fileRow * layout.stride, readPicture.Row(y), readPicture.Stride())) return false;
    }
  }
  // The tail follows the declared BMP length, not the last pixel row read.
  const uint64_t tailStart = bmpStart + bmpSize;
  // This cannot underflow, since the check above keeps bmpStart + bmpSize within size.
  std::vector<uint8_t> tail(static_cast<size_t>(size - tailStart));
  if (!ReadAt(fd, tailStart, tail.data(), tail.size())) return false;
  qz::app::ArchiveReader tailIn(tail);
  if (!DecodeTail(tailIn, unit, zoom, records)) return false;
  if (picture != nullptr) *picture = std::move(readPicture);
  return true;
}

bool LoadProject(const std::string& path, Picture* picture, CUnit* unit, int32_t* zoom,
                 std::vector<OwnedMeasureOut>* records) {
  // Only a regular file, opened without waiting: a named pipe, a device or a folder
  // in the project's place is refused at once.
  const int fd = qz::file::OpenRegularFile(path);
  if (fd < 0) return false;
  struct stat st {};
  // The size limit is checked before LoadProjectFromFile allocates any buffer from it; a negative
  // size is refused.
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
            static_cast<uint64_t>(st.st_size) <= kMaxProjectFileBytes;
  ok = ok && LoadProjectFromFile(fd, static_cast<uint64_t>(st.st_size), picture, unit, zoom, records);
  // The file is closed on every path once it is open.
  close(fd);
  return ok;
}

}  // namespace

bool LoadProjectFile(const std::string& path, Picture* picture, CUnit* unit, int32_t* zoom,
                     std::vector<OwnedMeasureOut>* records) {
  return LoadProject(path, picture, unit, zoom, records);
}

bool LoadProjectImage(const std::string& path, Picture* picture) {
  if (picture == nullptr) return false;
  // The whole file is checked as the project document would, so a preview never
  // shows the picture of a project that cannot be opened.
  CUnit unit;
  int32_t zoom = 0;
  // A null records output makes DecodeTail check every record without keeping any; the unit and
  // zoom go to locals.
  return LoadProject(path, picture, &unit, &zoom, nullptr);
}

}  // namespace quantora
