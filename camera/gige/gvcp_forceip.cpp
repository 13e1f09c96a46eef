/*
 * Builds and parses the FORCEIP packet: an 8-byte command header, then a 56-byte payload. The MAC
 * is split as 2 + 4 bytes, and the IP, mask and gateway sit at fixed payload offsets.
 */
#include "camera/gige/gvcp_forceip.h"

#include <cstring>

#include "camera/gige/gvcp_header.h"

namespace gige {
namespace {
// Payload offsets.
constexpr size_t kMacHighAt = 2;
constexpr size_t kMacLowAt = 4;
constexpr size_t kIpAt = 20;
constexpr size_t kMaskAt = 36;
constexpr size_t kGatewayAt = 52;
}  // namespace

void BuildForceIpPacket(uint8_t out[kForceIpPacketBytes], const ForceIpRequest& r, uint16_t requestId) {
  // Zeroing first leaves every byte between the fields 0.
  std::memset(out, 0, kForceIpPacketBytes);
  WriteCommandHeader(out, {kForceIpFlags, GVCP_FORCEIP_CMD, static_cast<uint16_t>(kForceIpPayloadBytes), requestId});
  uint8_t* p = out + kGvcpHeaderBytes;
  std::memcpy(p + kMacHighAt, r.mac, 2);
  std::memcpy(p + kMacLowAt, r.mac + 2, 4);
  // The addresses are already in network order, so their bytes are copied as stored with no swap;
  // parsing mirrors this.
  std::memcpy(p + kIpAt, &r.ip, 4);
  std::memcpy(p + kMaskAt, &r.mask, 4);
  std::memcpy(p + kGatewayAt, &r.gateway, 4);
}

bool ParseForceIpPayload(const uint8_t* p, size_t length, ForceIpRequest* out) {
  if (p == nullptr || length < kForceIpPayloadBytes) return false;
  std::memcpy(out->mac, p + kMacHighAt, 2);
  std::memcpy(out->mac + 2, p + kMacLowAt, 4);
  std::memcpy(&out->ip, p + kIpAt, 4);
  std::memcpy(&out->mask, p + kMaskAt, 4);
  std::memcpy(&out->gateway, p + kGatewayAt, 4);
  return true;
}

}  // namespace gige
