#pragma once
// GVSP over a plain UDP socket: one receive thread per open stream reads datagrams
// from the camera's stream source only, hands them to the block assembler, asks for
// missing packets, and while no data flows keeps the path and the camera alive
// (a dummy packet every 60 s, a heartbeat read every 3 s).
#include <time.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "camera/gige/gvsp_block.h"
#include "camera/gige/gvsp_packet.h"
#include "camera/gige/gvsp_receiver.h"
#include "camera/gige/gvsp_stream_assembler.h"

class CGVSPReceiverBySocket : public CGVSPReceiver {
 public:
  static constexpr int kReceiveSliceMs = 30;
  // Datagrams taken from the socket by one system call.
  static constexpr size_t kBatch = 64;
  static constexpr uint64_t kDummyIntervalMs = 60000;
  static constexpr uint64_t kHeartbeatIntervalMs = 3000;

  // host: what the assembler asks of the camera; null means the camera itself
  // (which must then be given). blockCount 0 means 6.
  CGVSPReceiverBySocket(CGigeCamera* camera, const YQComponent::SocketAddress& streamEndpoint, int blockCount,
                        GvspStreamHost* host = nullptr);
  ~CGVSPReceiverBySocket() override;

  int Prepare(int payloadSize) override;
  int Release() override;
  int Open(FrameWriter* writer) override;
  int Close() override;
  int Start() override;
  int Stop() override;
  int SetReadRequestCount(int count) override;
  int GetReadRequestCount(int* count) override;
  int SetResendParam(int enable, int percent, int intervalMs, int maxRequests) override;

  bool Running() const { return mRunning.load(); }
  // Datagrams dropped: longer than the packet buffer, or not from the camera's
  // stream source.
  uint64_t OversizeDrops() const { return mOversize.load(); }
  uint64_t ForeignDrops() const { return mForeign.load(); }
  uint64_t PacketsReceived() const { return mPackets.load(); }
  // CPU time the receive thread used in its last run (known once it ended).
  uint64_t ThreadCpuNs() const { return mThreadCpuNs.load(); }
  // CPU time the receive thread has used so far while it runs (0 when it does not).
  uint64_t ThreadCpuNowNs() const;
  // Stream statistics; read them while the thread is stopped.
  const GvspStreamAssembler& Assembler() const { return mAssembler; }

 private:
  void ReceiveThread(std::stop_token stop);
  void OnIdle(uint64_t* lastDummyMs, uint64_t* lastHeartbeatMs);

  // Receives up to kBatch datagrams without waiting; their count, 0 when none was
  // queued, -1 for a failure of the socket.
  int ReceiveBatch(int fd);

  std::unique_ptr<GvspStreamHost> mCameraHost;
  GvspStreamHost* mHost;
  GvspStreamAssembler mAssembler;
  // One buffer per datagram of a batch, made once at Prepare: streaming allocates
  // nothing, and every payload is copied once, from here into its frame.
  std::vector<std::unique_ptr<CGVSPPacket>> mBuffers;
  std::unique_ptr<struct BatchHeaders> mBatch;
  std::jthread mThread;
  std::atomic<bool> mRunning{false};
  std::atomic<uint64_t> mOversize{0};
  std::atomic<uint64_t> mForeign{0};
  std::atomic<uint64_t> mPackets{0};
  std::atomic<uint64_t> mThreadCpuNs{0};
  std::atomic<clockid_t> mThreadClock{0};
  std::atomic<bool> mThreadClockSet{false};
};
