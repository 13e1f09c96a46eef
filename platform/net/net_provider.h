#pragma once
// Access to the host network for the GigE side: adapter list and ARP probe. The
// system implementation reads the live host; tests install a table-driven fake.
#include <cstdint>
#include <vector>

#include "platform/net/net_adapter.h"

namespace qz::net {

// Results of an ARP probe.
enum ArpResult : int {
  ARP_ANSWERED = 0,      // a host owns the address
  ARP_NO_ANSWER = 67,    // nobody answered within the time-out
  ARP_GEN_FAILURE = 31,  // the answer could not be received
  ARP_NOT_SUPPORTED = 50,  // the adapter cannot send ARP (no Ethernet link layer, or no packet socket)
  ARP_BAD_SOURCE = 87,   // the source address belongs to no usable adapter
};

class NetProvider {
 public:
  virtual ~NetProvider() = default;
  // Every adapter of the host, in index order, with real types.
  virtual std::vector<NetAdapter> Adapters() = 0;
  // Asks who owns `target` from the adapter holding `source` (both network order).
  // On ARP_ANSWERED the owner's MAC is stored when `mac` is given.
  virtual int ArpProbe(uint32_t source, uint32_t target, uint8_t mac[6], uint32_t timeoutMs) = 0;
};

// The live host.
NetProvider& SystemNet();
// The provider in force: the installed one, else the live host.
NetProvider& CurrentNet();
// Installs a provider for the whole process (null restores the live host); returns
// the previous one. The caller keeps it alive while installed.
NetProvider* SetNetProvider(NetProvider* provider);

class ScopedNetProvider {
 public:
  explicit ScopedNetProvider(NetProvider& provider) : mPrevious(SetNetProvider(&provider)) {}
  ~ScopedNetProvider() { SetNetProvider(mPrevious); }
  ScopedNetProvider(const ScopedNetProvider&) = delete;
  ScopedNetProvider& operator=(const ScopedNetProvider&) = delete;

 private:
  NetProvider* mPrevious;
};

// Default ARP wait.
constexpr uint32_t kArpTimeoutMs = 1000;

}  // namespace qz::net
