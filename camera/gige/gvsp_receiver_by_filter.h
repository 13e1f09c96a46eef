#pragma once
// GVSP through the packet-filter driver: the driver reassembles each block and
// returns it whole (a 44-byte header, then the image) as the result of one
// overlapped read. A fixed number of reads (1..10) stay queued, each straight into a
// frame-pool slot; their completions arrive on the workers of the completion pool.
//
// Locks: the receiver lock guards the request lists and counters; the frame pool's
// locks are taken inside it. Close never waits while holding it.
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

#include "camera/frame_buffer.h"
#include "camera/gige/gvsp_block.h"
#include "camera/gige/gvsp_block_gap.h"
#include "camera/gige/gvsp_receiver.h"
#include "camera/io_pool.h"
#include "platform/gigefilter/gige_filter.h"
#include "platform/iocp/overlapped.h"

// One queued read: the overlapped record the driver completes and the slot it fills.
struct GvspReadRequest {
  qz::iocp::Overlapped mOverlapped{};
  std::shared_ptr<CFrameBuffer> mFrame;
};

class CGVSPReceiverByFilter : public CIOObject, public CGVSPReceiver {
 public:
  static constexpr int kDefaultRequestCount = 6;
  static constexpr int kMaxRequestCount = 10;
  // Drivers from this version on take the resend-off and resend-parameter calls.
  static constexpr uint32_t kResendControlVersion = 0x01020000;

  // host: the camera's side for the stream (null: the camera itself, then required).
  // readRequestCount 0 means 6.
  CGVSPReceiverByFilter(CGigeCamera* camera, const YQComponent::SocketAddress& streamEndpoint,
                        int readRequestCount, CIOPoolMgr* pool, GvspStreamHost* host = nullptr);
  ~CGVSPReceiverByFilter() override;

  int Prepare(int payloadSize) override;
  int Release() override;
  int Open(FrameWriter* writer) override;
  int Close() override;
  int Start() override;
  int Stop() override;
  int SetReadRequestCount(int count) override;
  int GetReadRequestCount(int* count) override;
  int SetResendParam(int enable, int percent, int intervalMs, int maxRequests) override;
  int OnIoComplete(uint32_t bytes, qz::iocp::Overlapped* overlapped) override;

  // Driver helpers: 0, or -13 after a failed call (-4 / -6 where stated).
  int GetDriverVersion();
  int SetStreamInfo();
  int EnableResend();
  int DisableResend();  // -4 for drivers before kResendControlVersion
  int SetDriverResendParam(int percent, int intervalMs, int maxRequests);  // -6 above 100 %, -4 old driver
  int StopDriverStream();

  bool Running() const { return mRunning.load(); }
  bool Failed() const { return mFailed.load(); }
  uint32_t DriverVersion() const { return mVersion; }
  size_t PendingCount() const;
  size_t FreeCount() const;
  uint16_t LastBlockId() const;

 private:
  using RequestList = std::list<std::unique_ptr<GvspReadRequest>>;
  int Control(uint32_t code, const void* in, uint32_t inLength, void* out, uint32_t outLength, const char* failure);
  void PostReadsLocked();
  void CloseHandlesLocked();

  std::unique_ptr<GvspStreamHost> mCameraHost;
  GvspStreamHost* mHost;
  CIOPoolMgr* mPool;
  std::unique_ptr<qz::gigefilter::FilterFile> mFilter;
  uint32_t mVersion = 0;
  FrameWriter* mWriter = nullptr;
  RequestList mFree;
  RequestList mPending;
  mutable std::mutex mLock;
  std::atomic<bool> mRunning{false};
  std::atomic<bool> mFailed{false};
  uint32_t mReadSize = 0;
  uint32_t mOutstanding = 0;
  uint32_t mPayloadSize = 0;
  uint16_t mLastBlock = 0;
  bool mAnyBlock = false;  // a block of this stream has been handed on
  gige::GvspLostFrames mLostFrames;
  int mRequestCount;
};
