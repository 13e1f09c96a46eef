#pragma once
// GVSP stream packets: the 8-byte header every packet starts with, the image leader,
// the trailer, and the records the packet filter driver exchanges with the receiver
// (stream set-up, resend parameters, the 44-byte header in front of each frame).
// Pure builders and parsers; every parser checks the length it is given.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace gige {

constexpr size_t kGvspHeaderBytes = 8;
constexpr size_t kGvspLeaderBytes = 44;   // header + image leader fields
constexpr size_t kGvspTrailerBytes = 16;  // header + payload type, reserved, size y
// Receive buffer of the socket receiver: one datagram of the largest packet size.
constexpr size_t kGvspPacketBufferBytes = 9200;
// IP (20) + UDP (8) + GVSP header (8): what a packet size holds besides image data.
constexpr uint32_t kGvspPacketOverhead = 36;
constexpr uint32_t kIpUdpHeaderBytes = 28;

// Packet status: 0 and 0x0100 (a resent packet) are good.
constexpr uint16_t GVSP_STATUS_SUCCESS = 0x0000;
constexpr uint16_t GVSP_STATUS_RESENT = 0x0100;
constexpr uint16_t GVSP_STATUS_PACKET_UNAVAILABLE = 0x800C;
inline bool GvspStatusGood(uint16_t status) { return status == GVSP_STATUS_SUCCESS || status == GVSP_STATUS_RESENT; }

enum GvspFormat : uint8_t {
  GVSP_FORMAT_LEADER = 1,
  GVSP_FORMAT_TRAILER = 2,
  GVSP_FORMAT_PAYLOAD = 3,
  GVSP_FORMAT_ALL_IN = 4,
  GVSP_FORMAT_H264 = 5,
  GVSP_FORMAT_MULTI_ZONE = 6,
};

constexpr uint16_t GVSP_PAYLOAD_IMAGE = 0x0001;
constexpr uint16_t GVSP_PAYLOAD_IMAGE_EXTENDED_CHUNK = 0x4001;

struct GvspHeader {
  uint16_t status = 0;
  uint16_t blockId = 0;
  uint8_t format = 0;
  uint32_t packetId = 0;  // 24 bits
};

struct GvspLeader {
  uint16_t payloadType = GVSP_PAYLOAD_IMAGE;
  uint64_t timeStamp = 0;
  uint32_t pixelFormat = 0;
  uint32_t sizeX = 0;
  uint32_t sizeY = 0;
  uint32_t offsetX = 0;
  uint32_t offsetY = 0;
  uint16_t paddingX = 0;
  uint16_t paddingY = 0;
};

// False for fewer than 8 bytes.
bool ParseGvspHeader(const uint8_t* data, size_t length, GvspHeader* out);
void WriteGvspHeader(uint8_t out[kGvspHeaderBytes], const GvspHeader& h);
// The leader fields behind the header; false for fewer than 44 bytes.
bool ParseGvspLeader(const uint8_t* data, size_t length, GvspLeader* out);
// Header and leader: 44 bytes.
void BuildGvspLeader(uint8_t out[kGvspLeaderBytes], uint16_t status, uint16_t blockId, uint32_t packetId,
                     const GvspLeader& leader);
// Header and an image trailer: 16 bytes.
void BuildGvspTrailer(uint8_t out[kGvspTrailerBytes], uint16_t status, uint16_t blockId, uint32_t packetId,
                      uint32_t sizeY);

// Packets a block of frameBytes takes with `payload` image bytes per packet: the
// payload packets plus leader and trailer. 0 for a payload of 0.
uint32_t GvspPacketsForFrame(uint32_t frameBytes, uint32_t payload);

// ---- packet filter driver records ----

constexpr size_t kFilterStreamInfoBytes = 20;
constexpr size_t kFilterResendParamBytes = 12;
constexpr size_t kFilterFrameHeaderBytes = 44;

struct FilterStreamInfo {
  uint16_t localPort = 0;    // host order
  uint32_t cameraIp = 0;     // network order
  uint32_t payloadSize = 0;
};
void EncodeFilterStreamInfo(uint8_t out[kFilterStreamInfoBytes], const FilterStreamInfo& info);
bool DecodeFilterStreamInfo(const uint8_t* data, size_t length, FilterStreamInfo* out);

struct FilterResendParam {
  uint32_t percent = 0;
  uint32_t intervalMs = 0;
  uint32_t maxRequests = 0;
};
void EncodeFilterResendParam(uint8_t out[kFilterResendParamBytes], const FilterResendParam& p);
bool DecodeFilterResendParam(const uint8_t* data, size_t length, FilterResendParam* out);

// The 44 bytes the driver puts in front of each frame: the fields the receiver reads.
struct FilterFrameHeader {
  uint16_t blockId = 0;
  uint64_t timeStamp = 0;
};
void EncodeFilterFrameHeader(uint8_t out[kFilterFrameHeaderBytes], const FilterFrameHeader& h);
bool DecodeFilterFrameHeader(const uint8_t* data, size_t length, FilterFrameHeader* out);

}  // namespace gige

// One received datagram: a buffer of fixed capacity, reused for every datagram, and
// the header fields of the last one received into it.
class CGVSPPacket {
 public:
  explicit CGVSPPacket(size_t capacity = gige::kGvspPacketBufferBytes);
  // A copy owns a new buffer of the same capacity with the received bytes.
  CGVSPPacket(const CGVSPPacket& other);
  CGVSPPacket& operator=(const CGVSPPacket&) = delete;

  uint8_t* Data() { return mData.get(); }
  const uint8_t* Data() const { return mData.get(); }
  size_t Capacity() const { return mCapacity; }
  size_t Length() const { return mLength; }
  // Records the received length and reads the header; false (length kept, fields
  // zeroed) when the datagram is shorter than a header or longer than the buffer.
  bool SetLength(size_t length);
  // Copies a datagram in (cut to the capacity) and reads its header.
  bool Assign(const uint8_t* data, size_t length);

  uint16_t Status() const { return mHeader.status; }
  uint16_t BlockId() const { return mHeader.blockId; }
  uint8_t Format() const { return mHeader.format; }
  uint32_t PacketId() const { return mHeader.packetId; }
  const gige::GvspHeader& Header() const { return mHeader; }

 private:
  std::unique_ptr<uint8_t[]> mData;
  size_t mCapacity;
  size_t mLength = 0;
  gige::GvspHeader mHeader;
};

