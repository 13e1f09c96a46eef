/*
 * Reads and writes the 8-byte GVSP header, the leader and trailer layouts, and the filter-driver
 * records. CGVSPPacket owns a fixed-capacity buffer whose header is parsed again each time its
 * length is set. GVSP fields are big-endian, while the driver records mix little-endian 32-bit
 * fields with big-endian ports.
 */
#include "camera/gige/gvsp_packet.h"

#include <algorithm>
#include <cstring>

#include "camera/gige/big_endian.h"

namespace gige {
namespace {

// Little-endian helpers, used only for the filter-driver records.
void PutLe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
uint32_t GetLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// The driver takes the frame size field of the stream record as a fixed 9000.
constexpr uint16_t kFilterStreamPacketField = 9000;

}  // namespace

// Layout: a 16-bit status, a 16-bit block id, one format byte and a 24-bit packet id. The bytes 00
// 00 00 07 03 00 01 2C give block 7, format 3 and id 300.
bool ParseGvspHeader(const uint8_t* d, size_t length, GvspHeader* out) {
  if (d == nullptr || out == nullptr || length < kGvspHeaderBytes) return false;
  out->status = GetBe16(d);
  out->blockId = GetBe16(d + 2);
  out->format = d[4];
  out->packetId = static_cast<uint32_t>(d[5]) << 16 | static_cast<uint32_t>(d[6]) << 8 | d[7];
  return true;
}

// Only the low 24 bits of the packet id are written.
void WriteGvspHeader(uint8_t out[kGvspHeaderBytes], const GvspHeader& h) {
  PutBe16(out, h.status);
  PutBe16(out + 2, h.blockId);
  out[4] = h.format;
  out[5] = static_cast<uint8_t>(h.packetId >> 16);
  out[6] = static_cast<uint8_t>(h.packetId >> 8);
  out[7] = static_cast<uint8_t>(h.packetId);
}

// The header and format are not checked. The stamp is read high word first, from offset 12.
bool ParseGvspLeader(const uint8_t* d, size_t length, GvspLeader* out) {
  if (d == nullptr || out == nullptr || length < kGvspLeaderBytes) return false;
  out->payloadType = GetBe16(d + 10);
  out->timeStamp = static_cast<uint64_t>(GetBe32(d + 12)) << 32 | GetBe32(d + 16);
  out->pixelFormat = GetBe32(d + 20);
  out->sizeX = GetBe32(d + 24);
  out->sizeY = GetBe32(d + 28);
  out->offsetX = GetBe32(d + 32);
  out->offsetY = GetBe32(d + 36);
  out->paddingX = GetBe16(d + 40);
  out->paddingY = GetBe16(d + 42);
  return true;
}

// Zero-filling first leaves bytes 8 and 9 and any trailing bytes at zero.
void BuildGvspLeader(uint8_t out[kGvspLeaderBytes], uint16_t status, uint16_t blockId, uint32_t packetId,
                     const GvspLeader& l) {
  std::memset(out, 0, kGvspLeaderBytes);
  WriteGvspHeader(out, {status, blockId, GVSP_FORMAT_LEADER, packetId});
  PutBe16(out + 10, l.payloadType);
  PutBe32(out + 12, static_cast<uint32_t>(l.timeStamp >> 32));
  PutBe32(out + 16, static_cast<uint32_t>(l.timeStamp));
  PutBe32(out + 20, l.pixelFormat);
  PutBe32(out + 24, l.sizeX);
  PutBe32(out + 28, l.sizeY);
  PutBe32(out + 32, l.offsetX);
  PutBe32(out + 36, l.offsetY);
  PutBe16(out + 40, l.paddingX);
  PutBe16(out + 42, l.paddingY);
}

void BuildGvspTrailer(uint8_t out[kGvspTrailerBytes], uint16_t status, uint16_t blockId, uint32_t packetId,
                      uint32_t sizeY) {
  std::memset(out, 0, kGvspTrailerBytes);
  WriteGvspHeader(out, {status, blockId, GVSP_FORMAT_TRAILER, packetId});
  PutBe16(out + 10, GVSP_PAYLOAD_IMAGE);
  PutBe32(out + 12, sizeY);
}

// Example: 10000 bytes in 1440-byte payloads give 7 payload packets and 9 in all. A zero payload
// size gives 0, and the 64-bit sum avoids overflow.
uint32_t GvspPacketsForFrame(uint32_t frameBytes, uint32_t payload) {
  if (payload == 0) return 0;
  return static_cast<uint32_t>((static_cast<uint64_t>(frameBytes) + payload - 1) / payload + 2);
}

}  // namespace gige

// ---------------------------------------------------------------- CGVSPPacket

CGVSPPacket::CGVSPPacket(size_t capacity) : mData(new uint8_t[capacity]()), mCapacity(capacity) {}

// The new buffer is not zeroed, and only the valid bytes are copied.
CGVSPPacket::CGVSPPacket(const CGVSPPacket& other)
    : mData(new uint8_t[other.mCapacity]), mCapacity(other.mCapacity), mLength(other.mLength),
      mHeader(other.mHeader) {
  std::memcpy(mData.get(), other.mData.get(), std::min(mLength, mCapacity));
}

// The length is stored even when it exceeds the capacity, in which case the header stays cleared
// and the result is false.
bool CGVSPPacket::SetLength(size_t length) {
  mLength = length;
  mHeader = {};
  if (length > mCapacity) return false;
  return gige::ParseGvspHeader(mData.get(), length, &mHeader);
}

// Data is clipped to the capacity. A null pointer sets the length to zero, so the header parse
// fails.
bool CGVSPPacket::Assign(const uint8_t* data, size_t length) {
  const size_t n = std::min(length, mCapacity);
  if (n > 0 && data != nullptr) std::memcpy(mData.get(), data, n);
  return SetLength(data != nullptr ? n : 0);
}

namespace gige {

// ---------------------------------------------------------------- filter driver records

void EncodeFilterStreamInfo(uint8_t out[kFilterStreamInfoBytes], const FilterStreamInfo& info) {
  std::memset(out, 0, kFilterStreamInfoBytes);
  PutLe32(out, 1);
  PutBe16(out + 4, kFilterStreamPacketField);
  PutBe16(out + 6, info.localPort);
  std::memcpy(out + 8, &info.cameraIp, 4);  // already in network order
  PutLe32(out + 16, info.payloadSize);
}

// Only the port, address and payload size are read. The leading word and the fixed field are
// skipped.
bool DecodeFilterStreamInfo(const uint8_t* d, size_t length, FilterStreamInfo* out) {
  if (d == nullptr || out == nullptr || length < kFilterStreamInfoBytes) return false;
  out->localPort = GetBe16(d + 6);
  std::memcpy(&out->cameraIp, d + 8, 4);
  out->payloadSize = GetLe32(d + 16);
  return true;
}

void EncodeFilterResendParam(uint8_t out[kFilterResendParamBytes], const FilterResendParam& p) {
  PutLe32(out, p.percent);
  PutLe32(out + 4, p.intervalMs);
  PutLe32(out + 8, p.maxRequests);
}

bool DecodeFilterResendParam(const uint8_t* d, size_t length, FilterResendParam* out) {
  if (d == nullptr || out == nullptr || length < kFilterResendParamBytes) return false;
  out->percent = GetLe32(d);
  out->intervalMs = GetLe32(d + 4);
  out->maxRequests = GetLe32(d + 8);
  return true;
}

// Block id and stamp sit at the same offsets as in a GVSP header and leader.
void EncodeFilterFrameHeader(uint8_t out[kFilterFrameHeaderBytes], const FilterFrameHeader& h) {
  std::memset(out, 0, kFilterFrameHeaderBytes);
  PutBe16(out + 2, h.blockId);
  PutBe32(out + 12, static_cast<uint32_t>(h.timeStamp >> 32));
  PutBe32(out + 16, static_cast<uint32_t>(h.timeStamp));
}

bool DecodeFilterFrameHeader(const uint8_t* d, size_t length, FilterFrameHeader* out) {
  if (d == nullptr || out == nullptr || length < kFilterFrameHeaderBytes) return false;
  out->blockId = GetBe16(d + 2);
  out->timeStamp = static_cast<uint64_t>(GetBe32(d + 12)) << 32 | GetBe32(d + 16);
  return true;
}

}  // namespace gige
