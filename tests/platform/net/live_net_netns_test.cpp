/*
 * Checks the network provider against real kernel interfaces. Each test builds a veth pair with
 * qzt::VethPair, then compares SystemNet() results with what the kernel reports. Adapters() is
 * checked field by field against ioctl and if_nametoindex results. ArpProbe is run over a table of
 * cases that are answered, unanswered, refused for a bad source, or unsupported on loopback.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

#include "platform/net/net_provider.h"
#include "tests/sim/gige/netns_veth.h"

using namespace qz::net;

namespace {

// Returns a pointer into the given vector, so it is valid only while that vector lives; nullptr
// when no adapter has the name.
const NetAdapter* Find(const std::vector<NetAdapter>& list, const std::string& name) {
  for (const NetAdapter& a : list) {
    if (a.name == name) return &a;
  }
  return nullptr;
}

// Reads the hardware address straight from the kernel with SIOCGIFHWADDR, giving a value that does
// not come from the provider; mac is written only when the ioctl succeeds.
bool HardwareAddress(const std::string& name, uint8_t mac[6]) {
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  ifreq req = {};
  // The request is zeroed, so copying at most IFNAMSIZ - 1 bytes leaves the name terminated.
  std::strncpy(req.ifr_name, name.c_str(), IFNAMSIZ - 1);
  bool ok = ioctl(s, SIOCGIFHWADDR, &req) == 0;
  close(s);
  if (ok) std::memcpy(mac, req.ifr_hwaddr.sa_data, 6);
  return ok;
}

TEST(LiveNet, ListsLoopbackAndVethWithAddressesAndGateway) {
  qzt::VethPair veth("qzt-a", "qzt-b", "192.0.2.1", "192.0.2.2");
  ASSERT_TRUE(veth.ok);
  // The default route gives qzt-a a gateway that the provider must report for that adapter.
  ASSERT_TRUE(qzt::VethPair::Run("ip route add default via 192.0.2.254 dev qzt-a"));
  const auto adapters = SystemNet().Adapters();
  const NetAdapter* lo = Find(adapters, "lo");
  const NetAdapter* a = Find(adapters, "qzt-a");
  ASSERT_NE(lo, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(lo->type, ADAPTER_TYPE_LOOPBACK);
  ASSERT_FALSE(lo->addresses.empty());
  EXPECT_EQ(lo->addresses[0].address, inet_addr("127.0.0.1"));
  EXPECT_EQ(lo->addresses[0].mask, inet_addr("255.0.0.0"));
  EXPECT_EQ(a->type, ADAPTER_TYPE_ETHERNET);
  EXPECT_EQ(a->index, if_nametoindex("qzt-a"));
  ASSERT_EQ(a->addresses.size(), 1u);
  EXPECT_EQ(a->addresses[0].address, inet_addr("192.0.2.1"));
  EXPECT_EQ(a->addresses[0].mask, inet_addr("255.255.255.0"));
  EXPECT_EQ(a->gateway, inet_addr("192.0.2.254"));
  uint8_t mac[6];
  ASSERT_TRUE(HardwareAddress("qzt-a", mac));
  EXPECT_EQ(std::memcmp(a->mac, mac, 6), 0);
  // Adapters must come back sorted by strictly increasing interface index.
  for (size_t i = 1; i < adapters.size(); ++i) EXPECT_LT(adapters[i - 1].index, adapters[i].index);
}

TEST(LiveNet, ArpProbeOverVeth) {
  qzt::VethPair veth("qzt-a", "qzt-b", "192.0.2.1", "192.0.2.2");
  ASSERT_TRUE(veth.ok);
  // Both ends live in this namespace: let the peer answer a request whose sender
  // address is local to it.
  ASSERT_TRUE(qzt::VethPair::Run("sh -c 'echo 1 > /proc/sys/net/ipv4/conf/qzt-b/accept_local'"));
  uint8_t peer[6];
  ASSERT_TRUE(HardwareAddress("qzt-b", peer));
  struct Case {
    const char* source;
    const char* target;
    int result;
  };
  const Case cases[] = {
      {"192.0.2.1", "192.0.2.2", ARP_ANSWERED},
      {"192.0.2.1", "192.0.2.77", ARP_NO_ANSWER},
      {"198.51.100.1", "192.0.2.2", ARP_BAD_SOURCE},  // no adapter holds the source
      {"127.0.0.1", "127.0.0.2", ARP_NOT_SUPPORTED},  // loopback has no ARP
  };
  for (const Case& c : cases) {
    uint8_t mac[6] = {};
    // The target is streamed into the failure message so a failing case names itself.
    EXPECT_EQ(SystemNet().ArpProbe(inet_addr(c.source), inet_addr(c.target), mac, 300), c.result) << c.target;
    if (c.result == ARP_ANSWERED) {
      EXPECT_EQ(std::memcmp(mac, peer, 6), 0);
    }
  }
}

}  // namespace
