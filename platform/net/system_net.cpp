// The live host's adapters (getifaddrs, /sys/class/net, /proc/net/route) and ARP.
#include <ifaddrs.h>
#include <net/if_arp.h>
#include <netpacket/packet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/net/arp_probe.h"
#include "platform/net/net_provider.h"

namespace qz::net {
namespace {

// /sys/class/net shows the namespace sysfs was mounted in, which need not be ours:
// trust it only when its index agrees with the one the kernel gave us.
bool SysfsDescribes(const std::string& name, uint32_t index) {
  // A missing or unreadable ifindex file, or text that is not a number, fails the extraction, so
  // the answer is false just as for a mismatched index.
  std::ifstream in("/sys/class/net/" + name + "/ifindex");
  uint32_t sysIndex = 0;
  return static_cast<bool>(in >> sysIndex) && sysIndex == index;
}

// Wireless is decided only from sysfs, and only after SysfsDescribes agrees on the index. Either
// the wireless entry or phy80211/name opening is enough.
bool IsWireless(const std::string& name, uint32_t index) {
  if (!SysfsDescribes(name, index)) return false;
  std::ifstream probe("/sys/class/net/" + name + "/wireless");
  std::ifstream phy("/sys/class/net/" + name + "/phy80211/name");
  return probe.good() || phy.good();
}

// Default gateways per interface name from the kernel's route table (this namespace's).
std::map<std::string, uint32_t> DefaultGateways() {
  // Maps interface name to gateway. Only the first default route listed for a name is kept,
  // because later ones are skipped by the count check.
  std::map<std::string, uint32_t> gateways;
  std::ifstream in("/proc/net/route");
  std::string line;
  std::getline(in, line);  // column titles
  // Each route line is read as name, destination, gateway and flags, with the three numbers in
  // hex. A line that does not parse that way is skipped, not treated as an error.
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    unsigned long destination = 0, gateway = 0, flags = 0;
    if (!(fields >> name >> std::hex >> destination >> gateway >> flags)) continue;
    constexpr unsigned long kGatewayFlag = 0x2;
    // The table prints the network-order words in host order, so they read back as is.
    if (destination == 0 && (flags & kGatewayFlag) != 0 && gateways.count(name) == 0) {
      gateways[name] = static_cast<uint32_t>(gateway);
    }
  }
  return gateways;
}

class LiveNet : public NetProvider {
 public:
  std::vector<NetAdapter> Adapters() override {
    std::vector<NetAdapter> adapters;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return adapters;
    // Finds the adapter by name or appends a new one. The index from if_nametoindex is replaced
    // once an AF_PACKET entry is seen. The returned reference is used only until the next call,
    // since push_back can move the elements.
    auto entryFor = [&](const char* name) -> NetAdapter& {
      for (NetAdapter& a : adapters) {
        if (a.name == name) return a;
      }
      NetAdapter a;
      a.name = name;
      a.index = if_nametoindex(name);
      adapters.push_back(a);
      return adapters.back();
    };
    for (ifaddrs* p = list; p != nullptr; p = p->ifa_next) {
      if (p->ifa_name == nullptr || p->ifa_addr == nullptr) continue;
      NetAdapter& a = entryFor(p->ifa_name);
      // The link-level entry gives the index, the MAC (only for six-byte addresses) and the type.
      // Hardware types other than loopback and Ethernet keep ADAPTER_TYPE_OTHER.
      if (p->ifa_addr->sa_family == AF_PACKET) {
        const auto* link = reinterpret_cast<const sockaddr_ll*>(p->ifa_addr);
        a.index = static_cast<uint32_t>(link->sll_ifindex);
        if (link->sll_halen == 6) std::memcpy(a.mac, link->sll_addr, 6);
        if (link->sll_hatype == ARPHRD_LOOPBACK) {
          a.type = ADAPTER_TYPE_LOOPBACK;
        } else if (link->sll_hatype == ARPHRD_ETHER) {
          a.type = ADAPTER_TYPE_ETHERNET;
        }
      } else if (p->ifa_addr->sa_family == AF_INET) {
        Ipv4Entry e;
        e.address = reinterpret_cast<const sockaddr_in*>(p->ifa_addr)->sin_addr.s_addr;
        if (p->ifa_netmask != nullptr) e.mask = reinterpret_cast<const sockaddr_in*>(p->ifa_netmask)->sin_addr.s_addr;
        a.addresses.push_back(e);
      }
    }
    // The list is freed only after every name and address has been copied out of it.
    freeifaddrs(list);
    const auto gateways = DefaultGateways();
    for (NetAdapter& a : adapters) {
      // Only adapters already typed Ethernet are checked, because Wi-Fi links report ARPHRD_ETHER
      // at the link level.
      if (a.type == ADAPTER_TYPE_ETHERNET && IsWireless(a.name, a.index)) a.type = ADAPTER_TYPE_WIRELESS;
      auto g = gateways.find(a.name);
      if (g != gateways.end()) a.gateway = g->second;
    }
    std::sort(adapters.begin(), adapters.end(),
              [](const NetAdapter& x, const NetAdapter& y) { return x.index < y.index; });
    return adapters;
  }

  int ArpProbe(uint32_t source, uint32_t target, uint8_t mac[6], uint32_t timeoutMs) override {
    // Rebuilds the adapter list on every probe. The first adapter holding `source` exactly sends
    // the request, and its result is returned as is.
    for (const NetAdapter& a : Adapters()) {
      for (const Ipv4Entry& e : a.addresses) {
        if (e.address == source) return SendArpRequest(a, source, target, mac, timeoutMs);
      }
    }
    return ARP_BAD_SOURCE;
  }
};

// The installed provider; null means the live host.
std::atomic<NetProvider*> g_provider{nullptr};

}  // namespace

NetProvider& SystemNet() {
  // A function-local static, built on first use and shared by every caller.
  static LiveNet net;
  return net;
}

NetProvider& CurrentNet() {
  // The acquire load pairs with the exchange in SetNetProvider, so a provider set up before
  // installation is seen fully built.
  NetProvider* p = g_provider.load(std::memory_order_acquire);
  return p ? *p : SystemNet();
}

NetProvider* SetNetProvider(NetProvider* provider) {
  return g_provider.exchange(provider, std::memory_order_acq_rel);
}

}  // namespace qz::net
