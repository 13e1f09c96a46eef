#pragma once
// Which adapters the GigE side may use. The setting QZCAM_GIGE_ADAPTERS (environment)
// lists interface names separated by commas or spaces. Unset or empty: every Ethernet
// and IEEE 802.11 adapter. Set: only the listed ones, and a listed loopback is
// offered as an Ethernet adapter -- that is how simulated cameras on the loopback
// interface are reached.
#include <string>
#include <vector>

#include "platform/net/net_adapter.h"

namespace qz::net {

constexpr const char* kGigeAdaptersSetting = "QZCAM_GIGE_ADAPTERS";

// The names of a setting value; empty for an unset or blank value.
std::vector<std::string> ParseAdapterAllowList(const char* value);

// Applies an allow-list (empty = default rule) to an adapter list, keeping order.
std::vector<NetAdapter> FilterGigeAdapters(const std::vector<NetAdapter>& all,
                                           const std::vector<std::string>& allowed);

// The adapters of the provider in force, filtered by the setting.
std::vector<NetAdapter> GigeAdapters();

}  // namespace qz::net
