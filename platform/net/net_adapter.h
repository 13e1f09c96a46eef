#pragma once
// The host's network adapters as the GigE side sees them.
#include <cstdint>
#include <string>
#include <vector>

namespace qz::net {

// Adapter kinds, numbered as the GigE code compares them.
enum AdapterType : uint32_t {
  ADAPTER_TYPE_OTHER = 1,
  ADAPTER_TYPE_ETHERNET = 6,
  ADAPTER_TYPE_LOOPBACK = 24,
  ADAPTER_TYPE_WIRELESS = 71,
};

struct Ipv4Entry {
  uint32_t address = 0;  // network byte order
  uint32_t mask = 0;     // network byte order
};

struct NetAdapter {
  uint32_t index = 0;      // the system's interface index
  std::string name;        // interface name; also serves as the adapter description
  uint32_t type = ADAPTER_TYPE_OTHER;
  uint8_t mac[6] = {};
  std::vector<Ipv4Entry> addresses;  // in the order the system lists them
  uint32_t gateway = 0;    // default gateway through this adapter, network order; 0 none
};

}  // namespace qz::net
