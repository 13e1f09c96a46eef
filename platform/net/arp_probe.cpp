/*
 * Builds and checks ARP packets, and runs one request over a Linux packet socket bound to the
 * adapter's interface index, polling until a matching reply arrives or the deadline passes.
 */
#include "platform/net/arp_probe.h"

#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <netpacket/packet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/clock/clock.h"
#include "platform/net/net_provider.h"

namespace qz::net {

ArpPacket BuildArpRequest(const uint8_t senderMac[6], uint32_t source, uint32_t target) {
  // Value-initialised, so targetMac is all zero.
  ArpPacket p = {};
  p.hardwareType = htons(1);
  p.protocolType = htons(ETH_P_IP);
  p.hardwareLength = 6;
  p.protocolLength = 4;
  p.operation = htons(1);
  std::memcpy(p.senderMac, senderMac, 6);
  // The addresses are copied byte for byte, so they go on the wire in the order the caller stores
  // them.
  std::memcpy(p.senderIp, &source, 4);
  std::memcpy(p.targetIp, &target, 4);
  return p;
}

bool IsArpReplyFrom(const uint8_t* bytes, size_t length, uint32_t target, uint8_t mac[6]) {
  if (bytes == nullptr || length < sizeof(ArpPacket)) return false;
  ArpPacket p;
  // Copied into a local struct so the packed fields are read without unaligned access.
  std::memcpy(&p, bytes, sizeof(p));
  // A reply must be Ethernet/IPv4 with operation 2 and come from the target's IP; any other ARP
  // traffic on the link is rejected.
  if (ntohs(p.hardwareType) != 1 || ntohs(p.protocolType) != ETH_P_IP || p.hardwareLength != 6 ||
      p.protocolLength != 4 || ntohs(p.operation) != 2 || std::memcmp(p.senderIp, &target, 4) != 0) {
    return false;
  }
  if (mac != nullptr) std::memcpy(mac, p.senderMac, 6);
  return true;
}

int SendArpRequest(const NetAdapter& adapter, uint32_t source, uint32_t target, uint8_t mac[6],
                   uint32_t timeoutMs) {
  if (adapter.type != ADAPTER_TYPE_ETHERNET && adapter.type != ADAPTER_TYPE_WIRELESS) return ARP_NOT_SUPPORTED;
  // SOCK_DGRAM makes the kernel add and strip the Ethernet header, so only the 28-byte ARP body is
  // sent and received.
  int s = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_ARP));
  if (s < 0) return ARP_NOT_SUPPORTED;
  sockaddr_ll link = {};
  link.sll_family = AF_PACKET;
  link.sll_protocol = htons(ETH_P_ARP);
  link.sll_ifindex = static_cast<int>(adapter.index);
  if (::bind(s, reinterpret_cast<sockaddr*>(&link), sizeof(link)) != 0) {
    ::close(s);
    return ARP_NOT_SUPPORTED;
  }
  const ArpPacket request = BuildArpRequest(adapter.mac, source, target);
  link.sll_halen = 6;
  // An all-ones link address sends the request as a broadcast.
  std::memset(link.sll_addr, 0xFF, 6);
  if (::sendto(s, &request, sizeof(request), 0, reinterpret_cast<sockaddr*>(&link), sizeof(link)) !=
      static_cast<ssize_t>(sizeof(request))) {
    ::close(s);
    return ARP_NOT_SUPPORTED;
  }
  const uint64_t deadline = NowMs() + timeoutMs;
  int result = ARP_NO_ANSWER;
  for (;;) {
    const uint64_t now = NowMs();
    // Example: with timeoutMs 100, an unrelated reply at 40 ms is discarded and poll waits again
    // with about 60 ms left.
    const int wait = now >= deadline ? 0 : static_cast<int>(deadline - now);
    pollfd p = {s, POLLIN, 0};
    int ready = ::poll(&p, 1, wait);
    // A signal restarts the wait with the time remaining, not the full timeout.
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    uint8_t frame[64];
    ssize_t got = ::recv(s, frame, sizeof(frame), MSG_DONTWAIT);
    if (got < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      result = ARP_GEN_FAILURE;
      break;
    }
    if (IsArpReplyFrom(frame, static_cast<size_t>(got), target, mac)) {
      result = ARP_ANSWERED;
      break;
    }
    // Once the deadline has passed, one non-blocking check is made and the loop ends.
    if (wait == 0) break;
  }
  ::close(s);
  return result;
}

}  // namespace qz::net
