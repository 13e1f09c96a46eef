#pragma once
// Several bound sockets waited on at once, in short slices so the caller can check
// its stop flag between waits.
#include <vector>

#include "camera/gige/common_socket.h"

namespace YQComponent {

class SocketSet {
 public:
  // Sockets taking part in one wait (distinct handles, in list order).
  static constexpr size_t kMaxWaited = 64;
  // Length of one wait.
  static constexpr int kSliceMs = 100;

  // Appends a copy; throws when the socket is not open or not bound.
  void add(const UDP& socket);
  void clear() { mSockets.clear(); }
  size_t size() const { return mSockets.size(); }

  // Waits one slice; takes one datagram from the first readable socket in list order.
  // The first argument plays no part (the slice is fixed). Returns the length, 0 when
  // nothing came; *handleOut (when given) is the receiving socket's handle. A
  // datagram longer than *size is thrown away and counted (0 is returned).
  int receive_timeout(int unused, SocketAddress& from, void* buffer, int* size, int* handleOut);
  // Datagrams thrown away for being longer than the buffer.
  uint64_t oversize_drops() const { return mOversizeDrops; }

 private:
  std::vector<UDP> mSockets;
  uint64_t mOversizeDrops = 0;
};

}  // namespace YQComponent
