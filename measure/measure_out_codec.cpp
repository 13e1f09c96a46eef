/*
 * Writes and reads the 544-byte file form of tMeasureOut by copying each field to or from a fixed
 * byte offset, so the file layout does not depend on the native struct's padding or pointer size.
 * Encoding starts from an all-zero buffer and fills the three 4-byte pointer slots with 0.
 * Decoding starts from an all-zero record, reads the same fields back, and leaves Pen, Lines and
 * Points null.
 */
#include "measure/measure_out_codec.h"

#include <bit>
#include <cstring>

namespace qz::measure {
namespace {

// memcpy stores each field in native byte order, so the little-endian file form holds only on
// little-endian hosts; the build stops otherwise.
static_assert(std::endian::native == std::endian::little, "records are stored little-endian");

// Byte offsets in the file form; kPen, kLines and kPoints are the 4-byte pointer slots. Example:
// kTypeName 8 plus sizeof(PenTypeName) 264 gives kWordsPt 272, as checked below.
constexpr size_t kReserved0 = 0;
constexpr size_t kPen = 4;
constexpr size_t kTypeName = 8;
constexpr size_t kWordsPt = 272;
constexpr size_t kLines = 288;
constexpr size_t kLineCount = 292;
constexpr size_t kCoord = 296;
constexpr size_t kAttr = 448;
constexpr size_t kPresent = 464;
constexpr size_t kPoints = 468;
constexpr size_t kPointCount = 472;
constexpr size_t kReserved = 476;
// 476 plus the 68 reserved bytes ends exactly at 544.
static_assert(kReserved + sizeof(tMeasureOut::Reserved) == kMeasureOutFileSize);
static_assert(kCoord + sizeof(MeasureCoordLine) == kAttr && kAttr + sizeof(PenAttribute) == kPresent);
static_assert(kTypeName + sizeof(PenTypeName) == kWordsPt);

// memcpy copies raw bytes at any offset, so the unaligned offsets need no special handling.
template <typename T>
void Put(uint8_t* out, size_t offset, const T& value) {
  std::memcpy(out + offset, &value, sizeof value);
}
template <typename T>
void Get(const uint8_t* in, size_t offset, T& value) {
  std::memcpy(&value, in + offset, sizeof value);
}

}  // namespace

void EncodeMeasureOut(const tMeasureOut& rec, uint8_t* out) {
  std::memset(out, 0, kMeasureOutFileSize);
  Put(out, kReserved0, rec.Reserved0);
  Put(out, kPen, uint32_t{0});
  Put(out, kTypeName, rec.TypeName);
  Put(out, kWordsPt, rec.WordsPt);
  Put(out, kLines, uint32_t{0});
  Put(out, kLineCount, rec.LineCount);
  Put(out, kCoord, rec.Coord);
  Put(out, kAttr, rec.Attr);
  Put(out, kPresent, rec.Present);
  Put(out, kPoints, uint32_t{0});
  Put(out, kPointCount, rec.PointCount);
  Put(out, kReserved, rec.Reserved);
}

bool DecodeMeasureOut(const uint8_t* data, size_t size, tMeasureOut* rec) {
  // A buffer longer than 544 bytes is accepted, and only its first 544 bytes are read.
  if (data == nullptr || size < kMeasureOutFileSize || rec == nullptr) return false;
  std::memset(rec, 0, sizeof *rec);
  Get(data, kReserved0, rec->Reserved0);
  Get(data, kTypeName, rec->TypeName);
  Get(data, kWordsPt, rec->WordsPt);
  Get(data, kLineCount, rec->LineCount);
  Get(data, kCoord, rec->Coord);
  Get(data, kAttr, rec->Attr);
  Get(data, kPresent, rec->Present);
  Get(data, kPointCount, rec->PointCount);
  Get(data, kReserved, rec->Reserved);
  rec->Pen = nullptr;
  rec->Lines = nullptr;
  rec->Points = nullptr;
  return true;
}

}  // namespace qz::measure
