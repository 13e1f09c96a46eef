#pragma once
// Simulated GigE cameras on "another host": a peer network namespace reached from
// the test's namespace over veth links. The code under test sees the links' near
// ends as ordinary Ethernet adapters; the cameras answer from the far ends.
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "camera/gige/gvcp_header.h"
#include "sim/gige/sim_gige_camera.h"
#include "sim/gige/sim_gige_network.h"
#include "tests/camera/peer_netns.h"
#include "tests/sim/gige/gige_rig.h"
#include "tests/sim/gige/netns_veth.h"

namespace qzt {

inline qzsim::SimGigeCameraConfig PeerCamera(const char* ip, const char* serial, const char* userName = "cam") {
  qzsim::SimGigeCameraConfig c;
  c.ip = inet_addr(ip);
  c.mask = inet_addr("255.255.255.0");
  c.gateway = 0;
  c.serialNumber = serial;
  c.userName = userName;
  c.mac[4] = static_cast<uint8_t>(serial[0]);
  c.mac[5] = static_cast<uint8_t>(inet_addr(ip) >> 24);
  return c;
}

struct GigePeer {
  PeerNamespace ns;
  std::vector<std::unique_ptr<VethPair>> links;
  std::unique_ptr<qzsim::SimGigeNetwork> network;
  std::vector<std::unique_ptr<qzsim::SimGigeCamera>> cameras;
  bool ok = true;

  ~GigePeer() {
    cameras.clear();
    network.reset();
  }

  // A link: `host` (with address hostAddress/24) stays here, `far` moves to the peer
  // with the given addresses (a.b.c.d, /24 each).
  void Link(const std::string& host, const std::string& far, const std::string& hostAddress,
            const std::vector<std::string>& farAddresses) {
    links.push_back(std::make_unique<VethPair>(host, far, hostAddress, ""));
    ok = ok && ns.ok() && links.back()->ok && ns.Adopt(far);
    for (const std::string& a : farAddresses) ok = ok && ns.Shell("ip addr add " + a + "/24 dev " + far);
    ok = ok && ns.Shell("ip link set " + far + " up");
  }
  void StartNetwork() {
    ns.Run([&] { network = std::make_unique<qzsim::SimGigeNetwork>(); });
    ok = ok && network->Running();
  }
  qzsim::SimGigeCamera* Add(const qzsim::SimGigeCameraConfig& config) {
    ns.Run([&] { cameras.push_back(std::make_unique<qzsim::SimGigeCamera>(config, GigeHardware(), network.get())); });
    ok = ok && cameras.back()->Running();
    return cameras.back().get();
  }
  // Waits until a GVCP command to ip reaches the peer and its answer comes back, so
  // the link is known to carry traffic both ways before discovery starts.
  static bool Reachable(const char* ip, int timeoutMs = 5000) {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(gige::GvcpPort());
    to.sin_addr.s_addr = inet_addr(ip);
    uint8_t command[12] = {};
    gige::WriteCommandHeader(command, {gige::kGvcpFlagAckRequired, gige::GVCP_READREG_CMD, 4, 1});
    bool answered = false;
    for (int waited = 0; waited < timeoutMs && !answered; waited += 200) {
      sendto(s, command, sizeof(command), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
      pollfd p = {s, POLLIN, 0};
      uint8_t reply[64];
      answered = poll(&p, 1, 200) == 1 && recv(s, reply, sizeof(reply), 0) > 0;
    }
    close(s);
    return answered;
  }

  // The camera stops answering (it leaves the wire).
  void Remove(qzsim::SimGigeCamera* camera) {
    for (auto it = cameras.begin(); it != cameras.end(); ++it) {
      if (it->get() == camera) {
        cameras.erase(it);
        return;
      }
    }
  }
};

}  // namespace qzt
