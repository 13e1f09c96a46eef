#pragma once
// Interface of a GigE stream receiver, owned by its CGigeCamera while a stream is
// open. The receivers themselves (through the packet filter or over a plain socket)
// implement it.
#include <cstdint>

class FrameWriter;

class CGVSPReceiver {
 public:
  virtual ~CGVSPReceiver() = default;
  // Payload bytes per stream packet.
  virtual int Prepare(int payloadSize) = 0;
  virtual int Release() = 0;
  virtual int Open(FrameWriter* writer) = 0;
  virtual int Close() = 0;
  virtual int Start() = 0;
  virtual int Stop() = 0;
  virtual int SetReadRequestCount(int count) = 0;
  virtual int GetReadRequestCount(int* count) = 0;
  virtual int SetResendParam(int enable, int percent, int intervalMs, int maxRequests) {
    (void)enable, (void)percent, (void)intervalMs, (void)maxRequests;
    return 0;
  }
};
