/*
 * Checks the network layer without real interfaces: parsing and applying the adapter allow list,
 * the FakeNet provider installed through ScopedNetProvider, and the ARP packet builder and reply
 * check. The allow-list tests feed fixed adapter vectors to FilterGigeAdapters. The FakeNet test
 * sets the allow-list setting in the environment, reads it through GigeAdapters, and routes
 * ArpProbe through CurrentNet() to the fake's table.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/net/adapter_allow_list.h"
#include "platform/net/arp_probe.h"
#include "platform/net/fake_net.h"

using namespace qz::net;

namespace {

// Builds an adapter with only index, name and type set; every other field keeps NetAdapter's
// defaults.
NetAdapter Adapter(uint32_t index, const char* name, uint32_t type) {
  NetAdapter a;
  a.index = index;
  a.name = name;
  a.type = type;
  return a;
}

TEST(AdapterAllowList, ParsesNames) {
  struct Case {
    const char* value;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {nullptr, {}},
      {"", {}},
      {" , ", {}},
      {"lo", {"lo"}},
      {"eth0,lo", {"eth0", "lo"}},
      {" eth0  veth1,,lo ", {"eth0", "veth1", "lo"}},
  };
  // Commas and runs of spaces both separate names, and empty pieces are dropped; a null value is
  // printed as "(null)" because streaming a null char pointer is undefined.
  for (const Case& c : cases) EXPECT_EQ(ParseAdapterAllowList(c.value), c.names) << (c.value ? c.value : "(null)");
}

TEST(AdapterAllowList, DefaultRuleAndAdmittedLoopback) {
  const std::vector<NetAdapter> all = {
      Adapter(1, "lo", ADAPTER_TYPE_LOOPBACK), Adapter(2, "eth0", ADAPTER_TYPE_ETHERNET),
      Adapter(3, "wlan0", ADAPTER_TYPE_WIRELESS), Adapter(4, "tun0", ADAPTER_TYPE_OTHER)};
  struct Case {
    std::vector<std::string> allowed;
    std::vector<std::string> kept;
    std::vector<uint32_t> types;
  };
  // Types are compared as the raw numbers FilterGigeAdapters hands back, not as the input
  // constants. With no list, loopback and the OTHER-typed adapter are both dropped.
  const Case cases[] = {
      {{}, {"eth0", "wlan0"}, {6, 71}},
      {{"lo"}, {"lo"}, {6}},  // loopback offered as Ethernet when listed
      {{"wlan0", "lo"}, {"lo", "wlan0"}, {6, 71}},  // adapter order, not list order
      {{"nothing"}, {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> kept;
    std::vector<uint32_t> types;
    for (const NetAdapter& a : FilterGigeAdapters(all, c.allowed)) {
      kept.push_back(a.name);
      types.push_back(a.type);
    }
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(types, c.types);
  }
}

TEST(FakeNet, InstalledProviderServesTheSettingAndArpTable) {
  // The first ARP entry has source 0 yet still answers the probe sent from a real source below.
  // The second answers only its own source and returns its result code unchanged, so the third
  // probe, from another source, gets ARP_NO_ANSWER.
  FakeNet fake({Adapter(1, "lo", ADAPTER_TYPE_LOOPBACK), Adapter(2, "eth0", ADAPTER_TYPE_ETHERNET)},
               {{0, inet_addr("192.0.2.5"), ARP_ANSWERED, {1, 2, 3, 4, 5, 6}},
                {inet_addr("192.0.2.1"), inet_addr("192.0.2.6"), 1168, {}}});
  ScopedNetProvider scoped(fake);
  // The setting is read on each GigeAdapters call, so unsetting it right after changes the very
  // next result.
  setenv(kGigeAdaptersSetting, "lo", 1);
  auto adapters = GigeAdapters();
  unsetenv(kGigeAdaptersSetting);
  ASSERT_EQ(adapters.size(), 1u);
  EXPECT_EQ(adapters[0].name, "lo");
  EXPECT_EQ(GigeAdapters().size(), 1u);  // setting gone: eth0 only
  EXPECT_EQ(GigeAdapters()[0].name, "eth0");

  uint8_t mac[6] = {};
  const uint32_t src = inet_addr("192.0.2.1");
  EXPECT_EQ(CurrentNet().ArpProbe(src, inet_addr("192.0.2.5"), mac, 10), ARP_ANSWERED);
  EXPECT_EQ(mac[5], 6);
  EXPECT_EQ(CurrentNet().ArpProbe(src, inet_addr("192.0.2.6"), nullptr, 10), 1168);
  EXPECT_EQ(CurrentNet().ArpProbe(inet_addr("192.0.2.2"), inet_addr("192.0.2.6"), nullptr, 10), ARP_NO_ANSWER);
  // The fake records every probe in call order, unanswered ones included.
  ASSERT_EQ(fake.Probes().size(), 3u);
  EXPECT_EQ(fake.Probes()[2].source, inet_addr("192.0.2.2"));
}

TEST(ArpPacket, RequestLayoutAndReplyCheck) {
  const uint8_t mac[6] = {0x02, 0, 0, 0, 0, 0x01};
  ArpPacket p = BuildArpRequest(mac, inet_addr("192.0.2.1"), inet_addr("192.0.2.2"));
  const auto* b = reinterpret_cast<const uint8_t*>(&p);
  // Expected header bytes in network order: hardware type 1, protocol 0x0800, address lengths 6
  // and 4, and operation 1 for a request.
  const uint8_t head[8] = {0, 1, 8, 0, 6, 4, 0, 1};
  EXPECT_EQ(std::memcmp(b, head, 8), 0);
  // In the packed ARP layout, offset 8 is the sender MAC's first byte, 14 the sender IP's first
  // byte and 27 the target IP's last byte.
  EXPECT_EQ(b[8], 0x02);
  EXPECT_EQ(b[14], 192);
  EXPECT_EQ(b[27], 2);

  // A reply is made from the request by changing the operation and copying the target address into
  // the sender field, so IsArpReplyFrom must check both.
  ArpPacket reply = p;
  reply.operation = htons(2);
  std::memcpy(reply.senderIp, p.targetIp, 4);
  uint8_t owner[6] = {};
  EXPECT_TRUE(IsArpReplyFrom(reinterpret_cast<uint8_t*>(&reply), sizeof(reply), inet_addr("192.0.2.2"), owner));
  // A 27-byte buffer ends one byte short of the full packet and must be refused.
  EXPECT_FALSE(IsArpReplyFrom(reinterpret_cast<uint8_t*>(&reply), 27, inet_addr("192.0.2.2"), owner));
  EXPECT_FALSE(IsArpReplyFrom(reinterpret_cast<uint8_t*>(&reply), sizeof(reply), inet_addr("192.0.2.3"), owner));
  EXPECT_FALSE(IsArpReplyFrom(b, sizeof(p), inet_addr("192.0.2.2"), owner));  // a request
}

}  // namespace
