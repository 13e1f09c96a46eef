/*
 * An in-memory net provider for tests: set adapters and a scripted ARP table, with each probe
 * recorded. One mutex guards all state, so tests may change it while probes run.
 */
#include "platform/net/fake_net.h"

#include <cstring>

namespace qz::net {

FakeNet::FakeNet(std::vector<NetAdapter> adapters, std::vector<FakeArpRow> arp, int defaultResult)
    : mAdapters(std::move(adapters)), mArp(std::move(arp)), mDefault(defaultResult) {}

std::vector<NetAdapter> FakeNet::Adapters() {
  std::lock_guard<std::mutex> lock(mMutex);
  return mAdapters;
}

int FakeNet::ArpProbe(uint32_t source, uint32_t target, uint8_t mac[6], uint32_t) {
  std::lock_guard<std::mutex> lock(mMutex);
  // Recorded before the lookup, so probes that fall through to the default are counted too.
  mProbes.push_back({source, target});
  for (const FakeArpRow& row : mArp) {
    // Rows are tried in order and the first match wins; a row with source 0 matches any source.
    if (row.target != target || (row.source != 0 && row.source != source)) continue;
    // The MAC is copied only for an answered row; the timeout argument is ignored.
    if (row.result == ARP_ANSWERED && mac != nullptr) std::memcpy(mac, row.mac, 6);
    return row.result;
  }
  return mDefault;
}

void FakeNet::SetAdapters(std::vector<NetAdapter> adapters) {
  std::lock_guard<std::mutex> lock(mMutex);
  mAdapters = std::move(adapters);
}

void FakeNet::SetArpTable(std::vector<FakeArpRow> rows, int defaultResult) {
  std::lock_guard<std::mutex> lock(mMutex);
  mArp = std::move(rows);
  mDefault = defaultResult;
}

std::vector<ArpProbeCall> FakeNet::Probes() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mProbes;
}

}  // namespace qz::net
