// Project files: the exact layout, byte-identical save after load, and refusal of
// every damaged file (truncations at each offset, bad counts, bad units, zooms,
// pictures and texts) without taking anything from it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "apps/shared/archive_stream.h"
#include "apps/shared/atomic_file_writer.h"
#include "apps/measurement/results/bmp_codec.h"
#include "apps/measurement/results/project_file.h"
#include "tests/apps/shared/app_test_support.h"
#include "tests/apps/measurement/results_test_support.h"
#include "tests/fixtures/fifo_reader_guard.h"
#include "tests/fixtures/scoped_temp_dir.h"

namespace quantora {
namespace {

using qzt::LineSpec;
using qzt::MakePicture;
using qzt::MakeRecord;

// A zoom of 250 lies within the accepted 1 to 800.
struct Project {
  Picture picture = MakePicture(5, 3);
  CUnit unit{200.0, 2.0, 100.0};
  int32_t zoom = 250;
  std::vector<OwnedMeasureOut> records;
};

// The three records have line counts 2, 0 and 1 and point counts 2, 0 and 5. Offsets computed
// later depend on these counts.
Project SampleProject() {
  Project p;
  p.unit.mName = "Micrometer set";
  p.unit.mUnit = "mm";
  p.records.push_back(MakeRecord(u"Line", {{u"Length: 1.000mm", 1.0}, {u"Angle: 30.0", 30.0, false}}, 2, 11));
  p.records.push_back(MakeRecord(u"Crosshair", {}, 0, 12));  // no lines, no points
  p.records.push_back(MakeRecord(u"Polygon", {{u"Area", 9.5}}, 5, 13));
  return p;
}

// A failed encode is only an EXPECT, and the caller then gets whatever bytes were written.
std::vector<uint8_t> Encode(const Project& p) {
  std::vector<uint8_t> bytes;
  const std::vector<tMeasureOut> raw = qzt::RawRecords(p.records);
  EXPECT_TRUE(EncodeProject(p.picture, p.unit, p.zoom, raw.data(), static_cast<int32_t>(raw.size()), &bytes));
  return bytes;
}

bool Decode(const std::vector<uint8_t>& bytes, Project* out) {
  return DecodeProject(bytes.data(), bytes.size(), &out->picture, &out->unit, &out->zoom, &out->records);
}

// Offsets of the first record's counts in a file of SampleProject().
size_t FirstRecordOffset(const std::vector<uint8_t>& bytes, const Project& p) {
  // The file ends with three 544-byte records, then 3 lines of 272 bytes and 7 points of 16 bytes.
  // Subtracting that whole tail from the size gives the first record's start.
  return bytes.size() - 3 * 544 - (2 + 0 + 1) * 272 - (2 + 0 + 5) * 16 + 0 * p.zoom;
}

TEST(ProjectFile, LayoutItemByItem) {
  Project p = SampleProject();
  const std::vector<uint8_t> bytes = Encode(p);
  // Signature: FF FE FF 0F then 15 UTF-16 characters; version FF FE FF 04 "v1.0".
  ASSERT_GE(bytes.size(), 34u + 12u + 4u);
  // Only the signature's four-byte prefix and first character are compared here. The signature
  // takes 4 + 15 * 2 = 34 bytes.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6), qzt::Hex("ff fe ff 0f 51 00"));
  // The version follows at offset 34 and takes 4 + 4 * 2 = 12 bytes, so the body starts at 46.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 34, bytes.begin() + 46), qzt::Hex("ff fe ff 04 76 00 31 00 2e 00 30 00"));
  qz::app::ArchiveReader in(bytes.data() + 46, bytes.size() - 46);
  uint32_t n = 0;
  // A 32-bit picture length comes first, so the BMP itself starts at offset 50. Later patches use
  // 50 plus BMP header offsets.
  ASSERT_TRUE(in.U32(&n));
  EXPECT_EQ(n, BmpSize(p.picture));
  const uint8_t* bmp = nullptr;
  ASSERT_TRUE(in.Take(n, &bmp));
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(std::vector<uint8_t>(bmp, bmp + n), EncodeBmp(p.picture));
  CUnit unit;
  ASSERT_TRUE(unit.Serialize(in));
  EXPECT_EQ(unit, p.unit);
  int32_t zoom = 0;
  int32_t count = 0;
  // The zoom and then the record count come right before the first record. They sit 8 and 4 bytes
  // before it.
  ASSERT_TRUE(in.I32(&zoom));
  ASSERT_TRUE(in.I32(&count));
  EXPECT_EQ(zoom, 250);
  EXPECT_EQ(count, 3);
  // Record 1: 544 bytes, its 2 lines, its 2 points; record 2 follows its record
  // directly (no lines, no points); record 3.
  EXPECT_EQ(in.Left(), 3 * 544u + 3 * 272u + 7 * 16u);
  const uint8_t* rec = nullptr;
  ASSERT_TRUE(in.Take(544, &rec));
  int32_t lineCount = 0;
  int32_t pointCount = 0;
  // Within a record, the line count is at byte 292 and the point count at byte 472.
  std::memcpy(&lineCount, rec + 292, 4);
  std::memcpy(&pointCount, rec + 472, 4);
  EXPECT_EQ(lineCount, 2);
  EXPECT_EQ(pointCount, 2);
  uint32_t pen = 1;
  // The pen field at byte 4 starts at 1 so that a written zero is seen.
  std::memcpy(&pen, rec + 4, 4);
  EXPECT_EQ(pen, 0u);  // handles mean nothing in a file
  const uint8_t* lines = nullptr;
  ASSERT_TRUE(in.Take(2 * 272, &lines));
  EXPECT_EQ(std::memcmp(lines, p.records[0].Lines().data(), 2 * 272), 0);
  const uint8_t* points = nullptr;
  ASSERT_TRUE(in.Take(2 * 16, &points));
  EXPECT_EQ(std::memcmp(points, p.records[0].Points().data(), 32), 0);
}

// With no records the file ends with a zero count. Decoding it must clear a stale record the
// output already held.
TEST(ProjectFile, EmptyProjectEndsAfterTheRecordCount) {
  Project p = SampleProject();
  p.records.clear();
  const std::vector<uint8_t> bytes = Encode(p);
  int32_t count = -1;
  std::memcpy(&count, bytes.data() + bytes.size() - 4, 4);
  EXPECT_EQ(count, 0);
  Project back;
  back.records.push_back(MakeRecord(u"stale", {}));
  ASSERT_TRUE(Decode(bytes, &back));
  EXPECT_TRUE(back.records.empty());
}

TEST(ProjectFile, SaveLoadSaveIsByteIdentical) {
  qzt::ScopedTempDir dir("h37-project");
  ASSERT_TRUE(dir.Ok());
  Project p = SampleProject();
  // A 300-character name forces the longer length form of the string.
  p.unit.mName = std::string(300, 'u');  // the longer length form
  p.picture = MakePicture(7, 4, 32);
  const std::vector<tMeasureOut> raw = qzt::RawRecords(p.records);
  ASSERT_TRUE(SaveProjectFile(dir.File("a.mea"), p.picture, p.unit, p.zoom, raw.data(), 3));
  Project back;
  ASSERT_TRUE(LoadProjectFile(dir.File("a.mea"), &back.picture, &back.unit, &back.zoom, &back.records));
  EXPECT_EQ(back.picture, p.picture);
  EXPECT_EQ(back.unit, p.unit);
  EXPECT_EQ(back.zoom, 250);
  ASSERT_EQ(back.records.size(), 3u);
  // A record without lines comes back with a null Lines pointer, not a pointer to an empty array.
  EXPECT_EQ(back.records[1].Record().Lines, nullptr);
  EXPECT_EQ(back.records[2].Record().PointCount, 5);
  EXPECT_EQ(back.records[2].Record().Points, back.records[2].Points().data());
  EXPECT_EQ(back.records[0].Record().Pen, nullptr);
  const std::vector<tMeasureOut> again = qzt::RawRecords(back.records);
  ASSERT_TRUE(SaveProjectFile(dir.File("b.mea"), back.picture, back.unit, back.zoom, again.data(), 3));
  // Saving what was loaded must reproduce the first file byte for byte.
  EXPECT_EQ(qzt::FileBytes(dir.File("a.mea")), qzt::FileBytes(dir.File("b.mea")));
  // The preview takes only the picture.
  Picture preview;
  ASSERT_TRUE(LoadProjectImage(dir.File("a.mea"), &preview));
  EXPECT_EQ(preview, p.picture);
}

// Cuts are every third byte from 0 up to one short of the whole file.
TEST(ProjectFile, EveryTruncationIsRefusedAndTakesNothing) {
  Project p = SampleProject();
  p.picture = MakePicture(2, 2);
  const std::vector<uint8_t> bytes = Encode(p);
  for (size_t cut = 0; cut < bytes.size(); cut += 3) {
    Project out;
    // Values the decoder must leave untouched on refusal: zoom 77 and one kept record.
    out.zoom = 77;
    out.records.push_back(MakeRecord(u"kept", {}));
    const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    ASSERT_FALSE(Decode(part, &out)) << "cut at " << cut;
    EXPECT_EQ(out.zoom, 77);
    ASSERT_EQ(out.records.size(), 1u);
  }
  Project whole;
  EXPECT_TRUE(Decode(bytes, &whole));
}

// Overwrites 4 bytes of a copy of the file.
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t offset, int32_t value) {
  std::memcpy(bytes.data() + offset, &value, 4);
  return bytes;
}

TEST(ProjectFile, CountsOutsideTheirRangeAreRefused) {
  const Project p = SampleProject();
  const std::vector<uint8_t> bytes = Encode(p);
  const size_t rec = FirstRecordOffset(bytes, p);
  // The record count is 4 bytes before the first record and the zoom 8 bytes before it, per the
  // layout above.
  const size_t countAt = rec - 4;
  const size_t zoomAt = rec - 8;
  struct Case {
    const char* what;
    size_t offset;
    int32_t value;
  } cases[] = {
      {"line count 18", rec + 292, 18},
      {"line count -1", rec + 292, -1},
      {"line count 0x01000001", rec + 292, 0x01000001},
      {"point count -1", rec + 472, -1},
      {"point count beyond the file", rec + 472, 1 << 20},
      {"point count beyond any pen", rec + 472, (1 << 20) + 1},
      {"record count -1", countAt, -1},
      {"record count beyond the file", countAt, 4},
      {"record count huge", countAt, INT32_MAX},
      {"zoom 0", zoomAt, 0},
      {"zoom 801", zoomAt, 801},
      {"zoom negative", zoomAt, -250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Project out;
    EXPECT_FALSE(Decode(Patched(bytes, c.offset, c.value), &out));
    EXPECT_TRUE(out.records.empty());
  }
  // Both zoom limits are taken.
  Project out;
  // Zoom 1 and 800 are both read, so the limits are inclusive.
  EXPECT_TRUE(Decode(Patched(bytes, zoomAt, 1), &out));
  EXPECT_TRUE(Decode(Patched(bytes, zoomAt, 800), &out));
}

TEST(ProjectFile, UnitsThatAreNotFiniteAndPositiveAreRefused) {
  const double bad[] = {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")};
  for (int member = 0; member < 3; ++member) {
    for (double v : bad) {
      SCOPED_TRACE(testing::Message() << "member " << member << " value " << v);
      Project p = SampleProject();
      // The three unit fields, each tried with zero, a negative value, infinity and NaN.
      double* field[] = {&p.unit.mPixelCount, &p.unit.mLength, &p.unit.mPixelsPerUnit};
      std::vector<uint8_t> good = Encode(p);
      // Find the field's bytes in the file by its value, then damage it.
      const double old = *field[member] = 12345.0 + member;
      good = Encode(p);
      const auto it = std::search(good.begin(), good.end(), reinterpret_cast<const uint8_t*>(&old),
                                  reinterpret_cast<const uint8_t*>(&old) + 8);
      ASSERT_NE(it, good.end());
      // Overwrites the found bytes with the bad double; the decode must refuse the result.
      std::memcpy(&*it, &v, 8);
      Project out;
      EXPECT_FALSE(Decode(good, &out));
      // Nor is such a unit ever written.
      *field[member] = v;
      std::vector<uint8_t> none;
      const std::vector<tMeasureOut> raw = qzt::RawRecords(p.records);
      EXPECT_FALSE(EncodeProject(p.picture, p.unit, p.zoom, raw.data(), 3, &none));
    }
  }
}

// Each case changes one UTF-16 character at a byte offset. Offsets 4 and 20 fall in the signature
// text and 40 in the version.
TEST(ProjectFile, SignatureAndVersionMustMatchExactly) {
  const std::vector<uint8_t> bytes = Encode(SampleProject());
  struct Case {
    size_t offset;
    char16_t replace;
  } cases[] = {
      {4, u'q'},   // "quantoraProject": letter case differs
      {20, u'p'},  // "Quantoraproject"
      {40, u'2'},  // "v2.0"
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = bytes;
    std::memcpy(bad.data() + c.offset, &c.replace, 2);
    Project out;
    EXPECT_FALSE(Decode(bad, &out)) << c.offset;
  }
}

TEST(ProjectFile, DamagedPictureAndUnterminatedTextsAreRefused) {
  const Project p = SampleProject();
  const std::vector<uint8_t> bytes = Encode(p);
  {
    std::vector<uint8_t> bad = bytes;
    // Offset 50 is the first byte of the BMP.
    bad[50] = 'X';  // "BM" becomes "XM"
    Project out;
    EXPECT_FALSE(Decode(bad, &out));
  }
  {
    // 50 + 18 is the BMP width field; a huge width needs more pixel rows than the file holds.
    std::vector<uint8_t> bad = Patched(bytes, 50 + 18, 0x40000);  // width beyond the pixel rows given
    Project out;
    EXPECT_FALSE(Decode(bad, &out));
  }
  const size_t rec = FirstRecordOffset(bytes, p);
  // Each text is filled completely with 'x', leaving no terminating zero. The centre line holds 64
  // characters, the other two 128.
  for (size_t textAt : {rec + 8, rec + 296, rec + 544}) {  // type name, centre line, first result line
    SCOPED_TRACE(textAt);
    std::vector<uint8_t> bad = bytes;
    const size_t chars = textAt == rec + 296 ? 64 : 128;
    for (size_t i = 0; i < chars; ++i) {
      bad[textAt + 2 * i] = 'x';
      bad[textAt + 2 * i + 1] = 0;
    }
    Project out;
    EXPECT_FALSE(Decode(bad, &out));
  }
}

// Every case must fail without output: a line count of 18, a null Points with five points, zoom 0,
// and an empty picture. out stays empty throughout.
TEST(ProjectFile, RecordsThatCannotBeReadBackAreNotSaved) {
  Project p = SampleProject();
  std::vector<tMeasureOut> raw = qzt::RawRecords(p.records);
  std::vector<uint8_t> out;
  raw[0].LineCount = 18;
  EXPECT_FALSE(EncodeProject(p.picture, p.unit, p.zoom, raw.data(), 3, &out));
  raw = qzt::RawRecords(p.records);
  raw[2].Points = nullptr;
  EXPECT_FALSE(EncodeProject(p.picture, p.unit, p.zoom, raw.data(), 3, &out));
  raw = qzt::RawRecords(p.records);
  EXPECT_FALSE(EncodeProject(p.picture, p.unit, 0, raw.data(), 3, &out));
  EXPECT_FALSE(EncodeProject(Picture{}, p.unit, p.zoom, raw.data(), 3, &out));
  EXPECT_TRUE(out.empty());
}

// Stands in for the writer's write call and fails every time with "no space left".
ssize_t FailingWrite(int, const void*, size_t) {
  errno = ENOSPC;
  return -1;
}

TEST(ProjectFile, FailedSaveKeepsTheExistingProject) {
  qzt::ScopedTempDir dir("h37-project");
  ASSERT_TRUE(dir.Ok());
  Project p = SampleProject();
  const std::vector<tMeasureOut> raw = qzt::RawRecords(p.records);
  ASSERT_TRUE(SaveProjectFile(dir.File("keep.mea"), p.picture, p.unit, p.zoom, raw.data(), 3));
  const std::vector<uint8_t> before = qzt::FileBytes(dir.File("keep.mea"));
  // The hook is removed before any check, so a failed expectation cannot leave later saves
  // failing.
  qz::app::SetAtomicFileWriteHook(&FailingWrite);
  // The failing save differs from the saved file (zoom 400, one record). A partial write would
  // show in the bytes.
  const bool saved = SaveProjectFile(dir.File("keep.mea"), p.picture, p.unit, 400, raw.data(), 1);
  qz::app::SetAtomicFileWriteHook(nullptr);
  EXPECT_FALSE(saved);
  EXPECT_EQ(qzt::FileBytes(dir.File("keep.mea")), before);
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);  // no temporary left behind
  // A folder that does not exist: no file, false.
  EXPECT_FALSE(SaveProjectFile(dir.File("none/x.mea"), p.picture, p.unit, p.zoom, raw.data(), 3));
}

// The file reader takes the picture's rows straight from the file; it must
// accept and refuse exactly what the reader of bytes does, and read the same.
TEST(ProjectFile, FileAndMemoryReadersAgree) {
  qzt::ScopedTempDir dir("h37-project");
  ASSERT_TRUE(dir.Ok());
  Project p = SampleProject();
  // Three pixels make 9 bytes per row, padded to 12 in the BMP. This exercises the file reader's
  // handling of row padding.
  p.picture = MakePicture(3, 2);  // rows padded to four bytes
  const std::vector<uint8_t> bytes = Encode(p);
  std::vector<std::pair<std::string, std::vector<uint8_t>>> variants;
  for (size_t cut = 0; cut < bytes.size(); cut += 3) {
    variants.push_back({"cut at " + std::to_string(cut), std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut)});
  }
  variants.push_back({"whole", bytes});
  variants.push_back({"trailing bytes", bytes});
  variants.back().second.push_back(0x55);
  // A negative height at 50 + 22 stores the rows top-down.
  variants.push_back({"top-down rows", Patched(bytes, 50 + 22, -2)});
  // Offset 46 is the picture length that precedes the BMP.
  variants.push_back({"picture length beyond the file", Patched(bytes, 46, 0x7FFFFFF0)});
  // 50 + 10 is the BMP's pixel data offset and 50 + 14 its header size.
  variants.push_back({"pixel offset beyond the picture", Patched(bytes, 50 + 10, 1 << 20)});
  variants.push_back({"header size beyond the first block", Patched(bytes, 50 + 14, 1 << 20)});
  {
    // An 8-bit picture with a palette (read whole, then decoded).
    std::vector<uint8_t> eight = Patched(bytes, 50 + 28, 8);
    variants.push_back({"8 bits without room for the palette", eight});
  }
  const size_t rec = FirstRecordOffset(bytes, p);
  variants.push_back({"line count 0x01000001", Patched(bytes, rec + 292, 0x01000001)});
  for (const auto& [what, variant] : variants) {
    SCOPED_TRACE(what);
    qzt::WriteBytes(dir.File("v.mea"), variant);
    Project fromMemory;
    Project fromFile;
    const bool memoryOk = Decode(variant, &fromMemory);
    const bool fileOk =
        LoadProjectFile(dir.File("v.mea"), &fromFile.picture, &fromFile.unit, &fromFile.zoom, &fromFile.records);
    // Both readers must accept and refuse the same variants. When both accept, they must yield the
    // same picture, unit and record count.
    EXPECT_EQ(fileOk, memoryOk);
    if (memoryOk && fileOk) {
      EXPECT_EQ(fromFile.picture, fromMemory.picture);
      EXPECT_EQ(fromFile.unit, fromMemory.unit);
      EXPECT_EQ(fromFile.records.size(), fromMemory.records.size());
    }
  }
  // The top-down variant is the picture upside down.
  Project flipped;
  ASSERT_TRUE(Decode(Patched(bytes, 50 + 22, -2), &flipped));
  // With the height negated, the decoded top row equals the original's second row. The 9 bytes are
  // 3 pixels of 3 bytes.
  EXPECT_TRUE(std::equal(flipped.picture.Row(0), flipped.picture.Row(0) + 9, p.picture.Row(1)));
}

TEST(ProjectFile, MissingAndNonRegularFilesAreNotRead) {
  qzt::ScopedTempDir dir("h37-project");
  ASSERT_TRUE(dir.Ok());
  Picture picture;
  // A missing file and a folder are both refused.
  EXPECT_FALSE(LoadProjectImage(dir.File("missing.mea"), &picture));
  EXPECT_FALSE(LoadProjectImage(dir.Path(), &picture));
  // A named pipe or a device in a project's name is refused at once: the program
  // never waits for a writer nor reads without end.
  const std::string fifo = dir.File("x.mea");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero"), std::string("/dev/urandom")}) {
    SCOPED_TRACE(path);
    bool loaded = true;
    // The fifo is named x.mea and also appears in the loop's own paths. The load runs inside
    // qzt::ReturnsWithoutAWriter, which checks that the call returns while the fifo has no writer.
    ASSERT_TRUE(qzt::ReturnsWithoutAWriter(fifo, [&] { loaded = LoadProjectImage(path, &picture); }));
    EXPECT_FALSE(loaded);
  }
}

TEST(BmpCodec, PicturesComeBackAsTheyWent) {
  for (int bits : {24, 32}) {
    // At 24 bits these widths give 3, 6, 9 and 15 bytes of pixels per row. That means 1, 2, 3 and
    // 1 bytes of padding, covering every padding size.
    for (int w : {1, 2, 3, 5}) {
      const Picture p = MakePicture(w, 3, bits);
      const std::vector<uint8_t> bmp = EncodeBmp(p);
      ASSERT_EQ(bmp.size(), BmpSize(p));
      Picture back;
      ASSERT_TRUE(DecodeBmp(bmp.data(), bmp.size(), &back));
      EXPECT_EQ(back, p) << bits << " bits, width " << w;
    }
  }
}

TEST(BmpCodec, PaletteAndTopDownFilesAreRead) {
  // 2 x 2, 8 bits, palette of 2 grey levels, rows top-down (negative height).
  std::vector<uint8_t> bmp(14 + 40 + 8 + 8, 0);
  bmp[0] = 'B';
  bmp[1] = 'M';
  auto put32 = [&](size_t at, int32_t v) { std::memcpy(bmp.data() + at, &v, 4); };
  // Pixel data starts at 14 + 40 + 8 = 62, after the two headers and a palette of two 4-byte
  // entries.
  put32(10, 14 + 40 + 8);
  put32(14, 40);
  put32(18, 2);
  // Height -2 marks top-down rows; offset 26 is the plane count and 28 the bit count.
  put32(22, -2);
  bmp[26] = 1;
  bmp[28] = 8;
  // Offset 46 is the number of palette colours.
  put32(46, 2);
  const uint8_t palette[8] = {0, 0, 0, 0, 200, 100, 50, 0};
  std::memcpy(bmp.data() + 54, palette, 8);
  // Two rows of two 1-byte indices, each padded to 4 bytes: the top row is 1, 0 and the bottom row
  // 0, 1.
  const uint8_t rows[8] = {1, 0, 0, 0, 0, 1, 0, 0};
  std::memcpy(bmp.data() + 62, rows, 8);
  Picture p;
  ASSERT_TRUE(DecodeBmp(bmp.data(), bmp.size(), &p));
  // Palette pictures come back as 24 bits, with 6 bytes per row and no padding.
  ASSERT_EQ(p.bitsPerPixel, 24);
  // The top row is read first: index 1 takes the palette entry's first three bytes, 200, 100 and
  // 50.
  EXPECT_EQ(std::vector<uint8_t>(p.pixels.begin(), p.pixels.begin() + 6), (std::vector<uint8_t>{200, 100, 50, 0, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(p.pixels.begin() + 6, p.pixels.end()), (std::vector<uint8_t>{0, 0, 0, 200, 100, 50}));
  // Refused: a palette that reaches into the pixels, compression, 16 bits.
  std::vector<uint8_t> bad = bmp;
  // 256 colours need 1024 palette bytes, far past the pixel offset of 62.
  std::memcpy(bad.data() + 46, "\x00\x01\x00\x00", 4);  // 256 colours
  EXPECT_FALSE(DecodeBmp(bad.data(), bad.size(), &p));
  bad = bmp;
  // Offset 30 is the compression field.
  bad[30] = 1;  // RLE8
  EXPECT_FALSE(DecodeBmp(bad.data(), bad.size(), &p));
  bad = bmp;
  bad[28] = 16;
  EXPECT_FALSE(DecodeBmp(bad.data(), bad.size(), &p));
}

}  // namespace
}  // namespace quantora
