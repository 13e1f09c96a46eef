#pragma once
// GVCP command and acknowledge headers (8 bytes each, big-endian fields), the
// standard command codes and the port setting.
#include <cstddef>
#include <cstdint>

namespace gige {

constexpr uint8_t kGvcpKey = 0x42;
constexpr uint8_t kGvcpFlagAckRequired = 0x01;
constexpr uint8_t kGvcpFlagBroadcastAck = 0x10;
constexpr size_t kGvcpHeaderBytes = 8;
// Largest GVCP datagram this system builds or accepts, so a payload is at most 1016 bytes.
constexpr size_t kGvcpBufferBytes = 1024;
constexpr size_t kGvcpMaxPayload = kGvcpBufferBytes - kGvcpHeaderBytes;

enum GvcpCommand : uint16_t {
  GVCP_DISCOVERY_CMD = 0x0002,
  GVCP_DISCOVERY_ACK = 0x0003,
  GVCP_FORCEIP_CMD = 0x0004,
  GVCP_FORCEIP_ACK = 0x0005,
  GVCP_PACKETRESEND_CMD = 0x0040,
  GVCP_READREG_CMD = 0x0080,
  GVCP_READREG_ACK = 0x0081,
  GVCP_WRITEREG_CMD = 0x0082,
  GVCP_WRITEREG_ACK = 0x0083,
  GVCP_READMEM_CMD = 0x0084,
  GVCP_READMEM_ACK = 0x0085,
};

// Acknowledge status words a camera may send.
enum GvcpStatus : uint16_t {
  GVCP_STATUS_SUCCESS = 0x0000,
  GVCP_STATUS_NOT_IMPLEMENTED = 0x8001,
  GVCP_STATUS_INVALID_PARAMETER = 0x8002,
  GVCP_STATUS_INVALID_ADDRESS = 0x8003,
  GVCP_STATUS_WRITE_PROTECT = 0x8004,
  GVCP_STATUS_BAD_ALIGNMENT = 0x8005,
  GVCP_STATUS_ACCESS_DENIED = 0x8006,
  GVCP_STATUS_BUSY = 0x8007,
  GVCP_STATUS_ERROR = 0x8FFF,
};

struct GvcpCommandHeader {
  uint8_t flags = kGvcpFlagAckRequired;
  uint16_t command = 0;
  uint16_t length = 0;  // payload bytes
  uint16_t requestId = 0;
};

struct GvcpAckHeader {
  uint16_t status = 0;
  uint16_t answer = 0;
  uint16_t length = 0;  // reply data bytes
  uint16_t ackId = 0;
};

// Writes the 8-byte command header.
void WriteCommandHeader(uint8_t* out, const GvcpCommandHeader& h);
// Reads a command header; false when shorter than 8 bytes or without the key byte.
bool ReadCommandHeader(const uint8_t* data, size_t length, GvcpCommandHeader* h);
void WriteAckHeader(uint8_t* out, const GvcpAckHeader& h);
// Reads an acknowledge header; false when shorter than 8 bytes.
bool ReadAckHeader(const uint8_t* data, size_t length, GvcpAckHeader* h);

// The GVCP port of cameras: the setting QZCAM_GVCP_PORT (environment) when it holds
// a port number 1..65535, else 13956.
constexpr uint16_t kDefaultGvcpPort = 13956;
constexpr const char* kGvcpPortSetting = "QZCAM_GVCP_PORT";
uint16_t GvcpPort();
// The same rule for a given setting value (null or unusable -> 13956).
uint16_t GvcpPortFromSetting(const char* value);

}  // namespace gige
