/*
 * Moves an IPv4 address on a network interface through rtnetlink. ChangeAddress builds one
 * fixed-layout add or delete request, sends it to the kernel, waits up to kAnswerWaitMs for the
 * acknowledgement and succeeds only when the kernel's error code is 0. MoveLinkAddress adds the
 * new address first and deletes the old one afterwards, so the interface holds at least one of the
 * two addresses throughout the move.
 */
#include "sim/gige/sim_link_address.h"

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <bit>
#include <cstring>

namespace qzsim {
namespace {

constexpr int kAnswerWaitMs = 1000;

// One address request: the interface address record with its local and peer
// address attributes (the same for an Ethernet link).
struct AddressRequest {
  nlmsghdr header;
  ifaddrmsg address;
  rtattr localAttribute;
  uint32_t local;
  rtattr addressAttribute;
  uint32_t peer;
};
// The fields must lie back to back with no padding, because the struct is sent as is as one
// netlink message: a header, an ifaddrmsg and two 4-byte attributes.
static_assert(sizeof(AddressRequest) == NLMSG_LENGTH(sizeof(ifaddrmsg)) + 2 * RTA_LENGTH(4));

// Sends one RTM_NEWADDR / RTM_DELADDR and waits for the kernel's answer.
bool ChangeAddress(uint16_t type, unsigned index, uint32_t ip, uint32_t mask) {
  const int s = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (s < 0) return false;
  AddressRequest r = {};
  r.header.nlmsg_len = sizeof(r);
  r.header.nlmsg_type = type;
  // NLM_F_ACK makes the kernel send the answer that is awaited below; for an add, CREATE with
  // REPLACE lets the request succeed whether or not the address is already present.
  r.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK | (type == RTM_NEWADDR ? NLM_F_CREATE | NLM_F_REPLACE : 0);
  r.header.nlmsg_seq = 1;
  r.address.ifa_family = AF_INET;
  r.address.ifa_prefixlen = static_cast<uint8_t>(std::popcount(mask));
  r.address.ifa_scope = RT_SCOPE_UNIVERSE;
  r.address.ifa_index = index;
  r.localAttribute.rta_type = IFA_LOCAL;
  r.localAttribute.rta_len = RTA_LENGTH(4);
  r.local = ip;
  r.addressAttribute.rta_type = IFA_ADDRESS;
  r.addressAttribute.rta_len = RTA_LENGTH(4);
  r.peer = ip;
  // A zeroed sockaddr_nl, whose nl_pid is 0, addresses the kernel itself.
  sockaddr_nl kernel = {};
  kernel.nl_family = AF_NETLINK;
  bool ok = ::sendto(s, &r, sizeof(r), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof(kernel)) ==
            static_cast<ssize_t>(sizeof(r));
  if (ok) {
    alignas(nlmsghdr) uint8_t answer[512];
    pollfd p = {s, POLLIN, 0};
    ok = ::poll(&p, 1, kAnswerWaitMs) == 1;
    const ssize_t got = ok ? ::recv(s, answer, sizeof(answer), 0) : -1;
    const auto* h = reinterpret_cast<const nlmsghdr*>(answer);
    // The kernel acknowledges with an NLMSG_ERROR message whose error is 0; a short read, a
    // timeout or a negative error all count as failure.
    ok = got >= static_cast<ssize_t>(NLMSG_LENGTH(sizeof(nlmsgerr))) && NLMSG_OK(h, static_cast<size_t>(got)) &&
         h->nlmsg_type == NLMSG_ERROR && static_cast<const nlmsgerr*>(NLMSG_DATA(h))->error == 0;
  }
  ::close(s);
  return ok;
}

}  // namespace

bool MoveLinkAddress(const std::string& interfaceName, uint32_t oldIp, uint32_t oldMask, uint32_t newIp,
                     uint32_t newMask) {
  const unsigned index = if_nametoindex(interfaceName.c_str());
  if (index == 0 || newIp == 0) return false;
  if (!ChangeAddress(RTM_NEWADDR, index, newIp, ntohl(newMask))) return false;
  // The delete's result is ignored, because the move is already complete once the new address is
  // in. It is skipped when the address is unchanged, since deleting would remove the address just
  // added.
  if (oldIp != 0 && oldIp != newIp) ChangeAddress(RTM_DELADDR, index, oldIp, ntohl(oldMask));
  return true;
}

}  // namespace qzsim
