#pragma once
// FORCEIP: a broadcast that gives the camera with a given MAC a new address.
#include <cstddef>
#include <cstdint>

namespace gige {

constexpr size_t kForceIpPayloadBytes = 56;
constexpr size_t kForceIpPacketBytes = 64;
constexpr uint8_t kForceIpFlags = 0x11;  // acknowledge required, acknowledge by broadcast

struct ForceIpRequest {
  uint8_t mac[6];
  uint32_t ip;       // network order
  uint32_t mask;     // network order
  uint32_t gateway;  // network order
};

// The whole 64-byte packet with request id `requestId`.
void BuildForceIpPacket(uint8_t out[kForceIpPacketBytes], const ForceIpRequest& r, uint16_t requestId);
// Reads the payload (behind the header); false when shorter than 56 bytes.
bool ParseForceIpPayload(const uint8_t* payload, size_t length, ForceIpRequest* out);

}  // namespace gige
