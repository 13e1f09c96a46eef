/*
 * Polls the set's sockets for one kSliceMs slice and takes at most one datagram per call, from the
 * first readable socket in the order they were added. A handle that repeats is polled once, and
 * sockets beyond the first kMaxWaited distinct handles are not polled at all.
 */
#include "camera/gige/socket_set.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace YQComponent {

void SocketSet::add(const UDP& socket) {
  if (!socket.is_open()) throw SocketException("[receive_timeout] Not open");
  if (!socket.is_bound()) throw SocketException("[receive_timeout] Make the socket listening before receiving");
  mSockets.push_back(socket);
}

int SocketSet::receive_timeout(int, SocketAddress& from, void* buffer, int* size, int* handleOut) {
  // A missing size, or one outside 0..kMaxDatagram, goes to ThrowReceiveSizeLimit before any wait.
  if (size == nullptr || *size > kMaxDatagram || *size < 0) ThrowReceiveSizeLimit(buffer, size ? *size : -1);
  std::vector<pollfd> waited;
  waited.reserve(std::min(mSockets.size(), kMaxWaited));
  for (const UDP& s : mSockets) {
    if (waited.size() == kMaxWaited) break;
    const bool seen = std::any_of(waited.begin(), waited.end(),
                                  [&](const pollfd& p) { return p.fd == s.handle(); });
    if (!seen) waited.push_back({s.handle(), POLLIN, 0});
  }
  int ready;
  do {
    // A signal restarts poll with a full slice; any other poll failure throws.
    ready = ::poll(waited.data(), waited.size(), kSliceMs);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) throw SocketException("[receive_timeout] select() return SOCKET_ERROR");
  if (ready == 0) return 0;
  // pollfds are in list order, so the first readable one is the earliest added.
  for (const pollfd& p : waited) {
    if ((p.revents & (POLLIN | POLLERR)) == 0) continue;
    const int got = ReceiveDatagram(p.fd, from, buffer, *size);
    // When a readable socket yields no datagram, the next readable socket in the list is tried.
    if (got == kNoDatagram) continue;
    if (got == kDatagramTooLong) {
      // Thrown away and counted; the caller's next wait goes on with the rest.
      ++mOversizeDrops;
      return 0;
    }
    *size = got;
    if (handleOut != nullptr) *handleOut = p.fd;
    return got;
  }
  return 0;
}

}  // namespace YQComponent
