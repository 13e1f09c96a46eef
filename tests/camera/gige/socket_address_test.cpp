/*
 * Checks the socket address value type. Its bytes copy straight into a sockaddr_in with family,
 * network-order port, address and zeroed padding. It builds from text, from a network-order
 * address value or by default, and replacing its address keeps the port.
 */
#include "camera/gige/socket_address.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>

using YQComponent::SocketAddress;

TEST(SocketAddress, LaidOutAsTheStackEndpoint) {
  SocketAddress a(13956, "192.0.2.7");
  sockaddr_in raw;
  // The memcpy comparison holds only while the address has exactly the sockaddr_in layout.
  std::memcpy(&raw, &a, sizeof(raw));
  EXPECT_EQ(raw.sin_family, AF_INET);
  EXPECT_EQ(raw.sin_port, htons(13956));
  EXPECT_EQ(raw.sin_addr.s_addr, inet_addr("192.0.2.7"));
  const unsigned char zero[8] = {};
  EXPECT_EQ(std::memcmp(raw.sin_zero, zero, 8), 0);
}

TEST(SocketAddress, BuildsFromTextValueAndDefault) {
  struct Case {
    SocketAddress address;
    const char* text;
    uint16_t port;
  };
  const uint32_t value = inet_addr("10.1.2.3");
  const Case cases[] = {
      {SocketAddress(), "0.0.0.0", 0},
      {SocketAddress(80, "127.0.0.9"), "127.0.0.9", 80},
      {SocketAddress(1, "x"), "255.255.255.255", 1},  // not an address
      {SocketAddress(value, 3956), "10.1.2.3", 3956},
      {SocketAddress(htonl(0xC0A80001), 7), "192.168.0.1", 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.address.to_string(), c.text);
    EXPECT_EQ(c.address.port(), c.port);
  }
}

TEST(SocketAddress, SetIpKeepsThePort) {
  SocketAddress a(13956, "127.0.0.2");
  EXPECT_EQ(a.set_ip("127.0.0.3"), "127.0.0.3");
  EXPECT_EQ(a.port(), 13956);
  EXPECT_EQ(a.set_ip(inet_addr("192.0.2.200")), "192.0.2.200");
  EXPECT_EQ(a.ip(), inet_addr("192.0.2.200"));
  EXPECT_EQ(a.port(), 13956);
}
