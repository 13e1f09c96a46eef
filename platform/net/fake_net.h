#pragma once
// A network provider for tests: adapters and ARP answers come from tables, and every
// probe is recorded.
#include <mutex>
#include <vector>

#include "platform/net/net_provider.h"

namespace qz::net {

struct FakeArpRow {
  uint32_t source;   // network order; 0 matches any source
  uint32_t target;   // network order
  int result;        // an ArpResult or any other code to report
  uint8_t mac[6];
};

struct ArpProbeCall {
  uint32_t source;
  uint32_t target;
};

class FakeNet : public NetProvider {
 public:
  FakeNet() = default;
  FakeNet(std::vector<NetAdapter> adapters, std::vector<FakeArpRow> arp,
          int defaultResult = ARP_NO_ANSWER);

  std::vector<NetAdapter> Adapters() override;
  // The first matching row's result, else the default.
  int ArpProbe(uint32_t source, uint32_t target, uint8_t mac[6], uint32_t timeoutMs) override;

  void SetAdapters(std::vector<NetAdapter> adapters);
  void SetArpTable(std::vector<FakeArpRow> rows, int defaultResult = ARP_NO_ANSWER);
  std::vector<ArpProbeCall> Probes() const;

 private:
  mutable std::mutex mMutex;
  std::vector<NetAdapter> mAdapters;
  std::vector<FakeArpRow> mArp;
  int mDefault = ARP_NO_ANSWER;
  std::vector<ArpProbeCall> mProbes;
};

}  // namespace qz::net
