/*
 * Builds and parses the 20-byte PACKETRESEND packet: a header with flags 0 and request id 0, then
 * channel, block id, first and last packet, all big-endian.
 */
#include "camera/gige/gvcp_packet_resend.h"

#include "camera/gige/big_endian.h"
#include "camera/gige/gvcp_header.h"

namespace gige {

void BuildPacketResendPacket(uint8_t out[kPacketResendPacketBytes], const PacketResendRequest& r) {
  // No acknowledge is asked for and the request id stays 0.
  WriteCommandHeader(out, {0x00, GVCP_PACKETRESEND_CMD, static_cast<uint16_t>(kPacketResendPayloadBytes), 0});
  uint8_t* p = out + kGvcpHeaderBytes;
  PutBe16(p, r.streamChannel);
  PutBe16(p + 2, r.blockId);
  // Packet ids are 32-bit at payload offsets 4 and 8; the block id is only 16 bits.
  PutBe32(p + 4, r.firstPacket);
  PutBe32(p + 8, r.lastPacket);
}

bool ParsePacketResendPayload(const uint8_t* p, size_t length, PacketResendRequest* out) {
  if (p == nullptr || length < kPacketResendPayloadBytes) return false;
  out->streamChannel = GetBe16(p);
  out->blockId = GetBe16(p + 2);
  out->firstPacket = GetBe32(p + 4);
  out->lastPacket = GetBe32(p + 8);
  return true;
}

}  // namespace gige
