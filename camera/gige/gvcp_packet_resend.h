#pragma once
// PACKETRESEND: asks the camera to send stream packets again; never acknowledged.
#include <cstddef>
#include <cstdint>

namespace gige {

constexpr size_t kPacketResendPayloadBytes = 12;
constexpr size_t kPacketResendPacketBytes = 20;

struct PacketResendRequest {
  uint16_t streamChannel;
  uint16_t blockId;
  uint32_t firstPacket;
  uint32_t lastPacket;
};

void BuildPacketResendPacket(uint8_t out[kPacketResendPacketBytes], const PacketResendRequest& r);
bool ParsePacketResendPayload(const uint8_t* payload, size_t length, PacketResendRequest* out);

}  // namespace gige
