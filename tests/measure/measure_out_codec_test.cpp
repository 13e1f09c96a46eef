// The 544-byte file form of a measure record.
#include "measure/measure_out_codec.h"

#include <gtest/gtest.h>

#include <cstring>

#include "measure/text16.h"

namespace qz::measure {
namespace {

// Reads a T at any byte offset by copying, so unaligned fields such as the doubles at 272 can be
// checked without an aligned cast.
template <typename T>
T At(const uint8_t* b, size_t offset) {
  T v;
  std::memcpy(&v, b + offset, sizeof v);
  return v;
}

// Fills each field with a recognisable value. Pen holds a nonzero address, so a zero at offset 4
// shows the encoder wrote no pointer. Reserved[0] and Reserved[67] mark the ends of the reserved
// block, at bytes 476 and 543, the last byte of the record.
tMeasureOut Sample() {
  tMeasureOut r{};
  r.Reserved0 = 0;
  r.Pen = reinterpret_cast<MeasurePen*>(uintptr_t{0x7f0012345678});
  CopyText16(r.TypeName.Name, u"Two-dot circle");
  r.TypeName.TypeId = 8;
  r.TypeName.Valid = 1;
  r.WordsPt = {12.5, -3.25};
  r.LineCount = 3;
  CopyText16(r.Coord.Text, u"Center point:(1.000,2.000)mm");
  r.Coord.X = 1;
  r.Coord.Y = 2;
  r.Coord.Valid = 1;
  r.Attr = PenAttribute{0x00112233, 7, {0xAA, 0xBB, 0xCC}, 1, 0};
  r.Present = 1;
  r.PointCount = 2;
  r.Reserved[0] = 9;
  r.Reserved[67] = 8;
  return r;
}

TEST(MeasureOutCodec, FieldsAtTheirOffsets) {
  uint8_t b[kMeasureOutFileSize];
  EncodeMeasureOut(Sample(), b);
  EXPECT_EQ(At<int32_t>(b, 0), 0);
  EXPECT_EQ(At<uint32_t>(b, 4), 0u);  // no address in the file
  EXPECT_EQ(At<char16_t>(b, 8), u'T');
  EXPECT_EQ(At<int32_t>(b, 264), 8);
  EXPECT_EQ(At<int32_t>(b, 268), 1);
  EXPECT_EQ(At<double>(b, 272), 12.5);
  EXPECT_EQ(At<double>(b, 280), -3.25);
  EXPECT_EQ(At<uint32_t>(b, 288), 0u);
  EXPECT_EQ(At<int32_t>(b, 292), 3);
  EXPECT_EQ(At<char16_t>(b, 296), u'C');
  EXPECT_EQ(At<double>(b, 424), 1.0);
  EXPECT_EQ(At<int32_t>(b, 440), 1);
  // The attribute's colour, width and first byte of its three-byte array are packed at 448, 452
  // and 453.
  EXPECT_EQ(At<uint32_t>(b, 448), 0x00112233u);
  EXPECT_EQ(b[452], 7);
  EXPECT_EQ(b[453], 0xAA);
  EXPECT_EQ(At<int32_t>(b, 456), 1);
  EXPECT_EQ(At<int32_t>(b, 460), 0);
  EXPECT_EQ(At<int32_t>(b, 464), 1);
  EXPECT_EQ(At<uint32_t>(b, 468), 0u);
  EXPECT_EQ(At<int32_t>(b, 472), 2);
  EXPECT_EQ(b[476], 9);
  EXPECT_EQ(b[543], 8);
}

TEST(MeasureOutCodec, RoundTripAndShortInput) {
  uint8_t b[kMeasureOutFileSize];
  const tMeasureOut in = Sample();
  EncodeMeasureOut(in, b);
  tMeasureOut out;
  // Filling the output with 0x5A makes each checked field prove that the decoder wrote it; the
  // pointer fields must come back null.
  std::memset(&out, 0x5A, sizeof out);
  ASSERT_TRUE(DecodeMeasureOut(b, sizeof b, &out));
  EXPECT_EQ(out.Pen, nullptr);
  EXPECT_EQ(out.Lines, nullptr);
  EXPECT_EQ(out.Points, nullptr);
  EXPECT_EQ(std::memcmp(&out.TypeName, &in.TypeName, sizeof in.TypeName), 0);
  EXPECT_EQ(std::memcmp(&out.Coord, &in.Coord, sizeof in.Coord), 0);
  EXPECT_EQ(std::memcmp(&out.Attr, &in.Attr, sizeof in.Attr), 0);
  EXPECT_EQ(std::memcmp(out.Reserved, in.Reserved, sizeof in.Reserved), 0);
  EXPECT_EQ(out.WordsPt.Y, -3.25);
  EXPECT_EQ(out.LineCount, 3);
  EXPECT_EQ(out.PointCount, 2);
  EXPECT_EQ(out.Present, 1);
  // One byte short of the record size, or a null buffer, is rejected.
  EXPECT_FALSE(DecodeMeasureOut(b, kMeasureOutFileSize - 1, &out));
  EXPECT_FALSE(DecodeMeasureOut(nullptr, kMeasureOutFileSize, &out));
}

}  // namespace
}  // namespace qz::measure
