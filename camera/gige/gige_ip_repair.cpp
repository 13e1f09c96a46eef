// Moving a camera that sits on another subnet into the host adapter's subnet.
#include <arpa/inet.h>

#include <future>
#include <memory>

#include "camera/gige/gige_camera.h"
#include "camera/address_repair_prompt.h"
#include "camera/status_codes.h"
#include "platform/debugout/debug_trace.h"
#include "platform/net/net_provider.h"

int CGigeCamera::RepairIpConflict() {
  gige::DiscoveryAck ack = DiscoveryAckCopy();
  uint32_t adapterIp = 0, adapterMask = 0, adapterGateway = 0;
  FindAdapterAddress(ack.CurrentIp(), ack.SubnetMask(), mAdapterDescription.c_str(), &adapterIp, &adapterMask,
                     &adapterGateway);

  // The question runs on a task of its own while the opening thread waits for it,
  // unless the opening thread is the one that shows questions: it must not wait for
  // a task that waits for it.
  std::shared_ptr<CWQDevice> self = weak_from_this().lock();
  std::unique_ptr<AddressRepairPrompt> prompt = CreateAddressRepairPrompt();
  AddressRepairPrompt* asker = prompt.get();
  const int answer = asker->AsksOnCallingThread()
                         ? asker->ConfirmAddressRepair(self)
                         : std::async(std::launch::async, [asker, self] { return asker->ConfirmAddressRepair(self); }).get();
  if (answer != AddressRepairPrompt::kYes) return CAMERA_STATUS_SUCCESS;

  // Without an adapter address there is no subnet to move the camera into.
  if (adapterIp == 0 || adapterMask == 0) return CAMERA_STATUS_SUCCESS;
  const uint32_t hostMask = ntohl(adapterMask);
  const uint32_t hosts = ~hostMask;
  const uint32_t subnet = ntohl(adapterIp) & hostMask;
  qz::net::NetProvider& net = qz::net::CurrentNet();
  // The search may take a second a probe: on a window thread it runs beside it.
  asker->RunAddressSearch([&] {
    for (uint32_t n = hosts / 2 + 1; n < hosts; ++n) {
      if ((n & hosts) == 0) continue;
      const uint32_t candidate = htonl(subnet | n);
      uint8_t mac[6];
      const int result = net.ArpProbe(adapterIp, candidate, mac, qz::net::kArpTimeoutMs);
      if (result == qz::net::ARP_ANSWERED) continue;  // the address is taken
      if (result != qz::net::ARP_NO_ANSWER) {
        DebugTraceA("Send ARP failed, ret = %u\r\n", static_cast<unsigned>(result));
        // An adapter that cannot send ARP at all (a loopback adapter has no link layer)
        // fails every candidate the same way: the rest of its subnet, millions of
        // addresses on a /8, would be tried for nothing.
        if (result == qz::net::ARP_NOT_SUPPORTED || result == qz::net::ARP_BAD_SOURCE) {
          DebugTraceA("ARP cannot be sent on this adapter, the camera IP stays as it is\r\n");
          break;
        }
        continue;
      }
      const uint8_t* octet = reinterpret_cast<const uint8_t*>(&candidate);
      DebugTraceA("Force set camera IP to %d.%d.%d.%d\r\n", octet[0], octet[1], octet[2], octet[3]);
      if (ForceIp(true, candidate, adapterMask, adapterGateway) != CAMERA_STATUS_SUCCESS) break;
      net.ArpProbe(adapterIp, candidate, mac, qz::net::kArpTimeoutMs);
      SetControlAddress(candidate);
      break;
    }
  });
  return CAMERA_STATUS_SUCCESS;
}
