/*
 * Runs one broadcast listener for all simulated cameras of the process. The constructor binds a
 * UDP socket on any address and the GVCP port, and only on success starts a thread that polls it.
 * That thread hands each datagram to every registered camera under the list mutex. Because the
 * mutex is held during the hand-out, Unregister returns only after a broadcast in progress has
 * left the camera.
 */
#include "sim/gige/sim_gige_network.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "camera/gige/gvcp_header.h"
#include "sim/gige/sim_gige_camera.h"

namespace qzsim {

SimGigeNetwork::SimGigeNetwork(uint16_t port) : mPort(port != 0 ? port : gige::GvcpPort()) {
  int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  // On a failed socket or bind, mSocket stays -1 and no thread starts, so Running() is false.
  if (s < 0) return;
  int one = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  setsockopt(s, SOL_SOCKET, SO_BROADCAST, &one, sizeof(one));
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_port = htons(mPort);
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
    ::close(s);
    return;
  }
  mSocket = s;
  mThread = std::jthread([this](std::stop_token stop) { Serve(stop); });
}

SimGigeNetwork::~SimGigeNetwork() {
  if (mThread.joinable()) {
    mThread.request_stop();
    mThread.join();
  }
  if (mSocket >= 0) ::close(mSocket);
}

void SimGigeNetwork::Register(SimGigeCamera* camera) {
  std::lock_guard<std::mutex> lock(mMutex);
  mCameras.push_back(camera);
}

void SimGigeNetwork::Unregister(SimGigeCamera* camera) {
  std::lock_guard<std::mutex> lock(mMutex);
  mCameras.erase(std::remove(mCameras.begin(), mCameras.end(), camera), mCameras.end());
}

void SimGigeNetwork::Serve(std::stop_token stop) {
  uint8_t buffer[2048];
  while (!stop.stop_requested()) {
    pollfd p = {mSocket, POLLIN, 0};
    // The 20 ms poll bounds how long a stop request waits; a time-out or poll error just loops.
    if (::poll(&p, 1, 20) <= 0) continue;
    sockaddr_in from = {};
    socklen_t fromLength = sizeof(from);
    const ssize_t got = ::recvfrom(mSocket, buffer, sizeof(buffer), MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (got <= 0) continue;
    mBroadcasts.fetch_add(1);
    std::lock_guard<std::mutex> lock(mMutex);
    // Each camera sees the same buffer in registration order, with the sender's address still in
    // network order.
    for (SimGigeCamera* camera : mCameras) {
      camera->HandleBroadcast(buffer, static_cast<size_t>(got), from.sin_addr.s_addr, ntohs(from.sin_port));
    }
  }
}

}  // namespace qzsim
