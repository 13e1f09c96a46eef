/*
 * Turns the setting's text into a name list and applies it to the provider's adapters;
 * GigeAdapters reads the environment again on each call.
 */
#include "platform/net/adapter_allow_list.h"

#include <algorithm>
#include <cstdlib>

#include "platform/net/net_provider.h"

namespace qz::net {

std::vector<std::string> ParseAdapterAllowList(const char* value) {
  std::vector<std::string> names;
  if (value == nullptr) return names;
  std::string current;
  // Example: " cam0,,lo " yields {"cam0", "lo"}: each separator ends the current name, and empty
  // names are skipped.
  for (const char* p = value;; ++p) {
    const char c = *p;
    if (c == '\0' || c == ',' || c == ' ' || c == '\t') {
      if (!current.empty()) names.push_back(current);
      current.clear();
      if (c == '\0') break;
    } else {
      current += c;
    }
  }
  return names;
}

std::vector<NetAdapter> FilterGigeAdapters(const std::vector<NetAdapter>& all,
                                           const std::vector<std::string>& allowed) {
  std::vector<NetAdapter> kept;
  for (const NetAdapter& a : all) {
    if (allowed.empty()) {
      if (a.type == ADAPTER_TYPE_ETHERNET || a.type == ADAPTER_TYPE_WIRELESS) kept.push_back(a);
      continue;
    }
    // Each adapter is tested once, so a name listed twice still admits its adapter once; the
    // output keeps the order of all, not of the list.
    if (std::find(allowed.begin(), allowed.end(), a.name) == allowed.end()) continue;
    NetAdapter admitted = a;
    // Only the copy is retyped; other types are kept as they are.
    if (admitted.type == ADAPTER_TYPE_LOOPBACK) admitted.type = ADAPTER_TYPE_ETHERNET;
    kept.push_back(admitted);
  }
  return kept;
}

std::vector<NetAdapter> GigeAdapters() {
  return FilterGigeAdapters(CurrentNet().Adapters(), ParseAdapterAllowList(std::getenv(kGigeAdaptersSetting)));
}

}  // namespace qz::net
