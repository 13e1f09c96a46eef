#pragma once
// The address a simulated GigE camera holds on its own link. A camera that lives in
// a network namespace of its own (another "host" behind a veth pair) must hold its
// address on that link for the kernel to deliver its traffic and answer ARP for it;
// when FORCEIP gives it a new address, it moves there like a camera's own network
// stack would. Runs in the network namespace of the calling thread.
#include <cstdint>
#include <string>

namespace qzsim {

// Adds newIp/newMask to the interface, then removes oldIp/oldMask from it (when
// oldIp is not 0). Addresses in network order. False when the interface is unknown
// or the new address could not be added.
bool MoveLinkAddress(const std::string& interfaceName, uint32_t oldIp, uint32_t oldMask, uint32_t newIp,
                     uint32_t newMask);

}  // namespace qzsim
