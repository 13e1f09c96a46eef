#pragma once
// One ARP request on an Ethernet adapter, answered or timed out.
#include <cstdint>

#include "platform/net/net_adapter.h"

namespace qz::net {

// Broadcasts "who has target, tell source" on the adapter and waits up to timeoutMs
// for the owner's reply. ARP_ANSWERED (MAC stored when given), ARP_NO_ANSWER,
// ARP_NOT_SUPPORTED when the request cannot be sent (the adapter has no Ethernet link
// layer, or the packet socket cannot be made, bound or sent on), or ARP_GEN_FAILURE
// when receiving fails after the request went out.
int SendArpRequest(const NetAdapter& adapter, uint32_t source, uint32_t target, uint8_t mac[6],
                   uint32_t timeoutMs);

// Wire form of an Ethernet/IPv4 ARP packet (28 bytes, after the link header).
#pragma pack(push, 1)
struct ArpPacket {
  uint16_t hardwareType;   // 1 Ethernet (big-endian)
  uint16_t protocolType;   // 0x0800 IPv4
  uint8_t hardwareLength;  // 6
  uint8_t protocolLength;  // 4
  uint16_t operation;      // 1 request, 2 reply
  uint8_t senderMac[6];
  uint8_t senderIp[4];
  uint8_t targetMac[6];
  uint8_t targetIp[4];
};
#pragma pack(pop)
static_assert(sizeof(ArpPacket) == 28);

ArpPacket BuildArpRequest(const uint8_t senderMac[6], uint32_t source, uint32_t target);
// True when `bytes` is an Ethernet/IPv4 ARP reply from `target`; copies its MAC.
bool IsArpReplyFrom(const uint8_t* bytes, size_t length, uint32_t target, uint8_t mac[6]);

}  // namespace qz::net
