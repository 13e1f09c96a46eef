#pragma once
// A GigE stream receiver, owned by its CGigeCamera while a stream is open. Both
// kinds (through the packet filter, over a plain socket) share the stream socket:
// it gives the stream a local UDP port, and one byte sent from it to the camera's
// stream source port opens the path through firewalls on the way.
#include <atomic>
#include <cstdint>

#include "camera/gige/common_socket.h"
#include "camera/gige/socket_address.h"

class CGigeCamera;
class FrameWriter;

class CGVSPReceiver {
 public:
  // camera may be null for a receiver driven without a camera (tests, benchmarks).
  CGVSPReceiver(CGigeCamera* camera, const YQComponent::SocketAddress& streamEndpoint);
  CGVSPReceiver() : CGVSPReceiver(nullptr, YQComponent::SocketAddress()) {}
  virtual ~CGVSPReceiver();
  CGVSPReceiver(const CGVSPReceiver&) = delete;
  CGVSPReceiver& operator=(const CGVSPReceiver&) = delete;

  // Payload bytes per stream packet.
  virtual int Prepare(int payloadSize) = 0;
  virtual int Release() = 0;
  virtual int Open(FrameWriter* writer) = 0;
  virtual int Close() = 0;
  virtual int Start() = 0;
  virtual int Stop() = 0;
  virtual int SetReadRequestCount(int count) = 0;
  virtual int GetReadRequestCount(int* count) = 0;
  // Stores the four values: enable, percentage limit, interval ms, maximum requests.
  virtual int SetResendParam(int enable, int percent, int intervalMs, int maxRequests);

  // Opens the stream socket on a free port and sends the one-byte dummy packet: 0 or
  // -1 (socket closed again).
  int OpenStreamSocket();
  void CloseStreamSocket();
  // Local UDP port of the stream socket (host order), 0 until opened.
  uint16_t LocalPort() const { return mLocalPort; }
  const YQComponent::SocketAddress& StreamEndpoint() const { return mStreamEndpoint; }

  int ResendEnable() const { return mResendEnable.load(); }
  int ResendPercent() const { return mResendPercent.load(); }
  int ResendInterval() const { return mResendInterval.load(); }
  int ResendMaxRequests() const { return mResendMax.load(); }

 protected:
  // Sends one zero byte to the camera's stream port; true when it went out (and when
  // the camera gave no source port, so there is nowhere to send it).
  bool SendDummyPacket();

  CGigeCamera* mCamera;
  YQComponent::SocketAddress mStreamEndpoint;
  YQComponent::UDP mStreamSocket;
  uint16_t mLocalPort = 0;
  std::atomic<int> mResendEnable{1};
  std::atomic<int> mResendPercent{0};
  std::atomic<int> mResendInterval{30};
  std::atomic<int> mResendMax{3};
};
