#pragma once
// Streams raw frames from a USB camera's stream pipe into the frame pool. A fixed
// number of overlapped reads (1..10) stay queued at the driver, each reading
// straight into a frame-pool slot; their completions arrive on the workers of the
// completion pool and become frames (or lost frames) in the pool.
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

#include "camera/frame_buffer.h"
#include "camera/io_pool.h"
#include "platform/iocp/overlapped.h"

class CWQDevice;
class FrameWriter;
namespace qz::usbdrv {
class UsbFile;
}

// One queued read: the overlapped record the driver completes, and the slot it fills.
struct UsbReadRequest {
  qz::iocp::Overlapped mOverlapped{};
  std::shared_ptr<CFrameBuffer> mFrame;
};

class CUsbFrameReceiver : public CIOObject {
 public:
  static constexpr int kDefaultRequestCount = 6;
  static constexpr int kMaxRequestCount = 10;

  // device: answers GetFrameInfo for each good frame (not owned); stream: the pipe
  // (not owned, outlives the receiver's reads); requestCount 0 means 6, other
  // values are clamped to 1..10.
  CUsbFrameReceiver(CWQDevice* device, qz::usbdrv::UsbFile* stream, uint32_t expectedFrameBytes,
                    uint32_t readSize, uint32_t headerSize, int requestCount);
  ~CUsbFrameReceiver() override;
  CUsbFrameReceiver(const CUsbFrameReceiver&) = delete;
  CUsbFrameReceiver& operator=(const CUsbFrameReceiver&) = delete;

  // Makes request-count idle requests.
  void CreateRequests();
  // Deletes the idle requests; call only when nothing is pending.
  void FreeRequests();
  // The pool the frames go to; clears its status word.
  void AttachWriter(FrameWriter* writer);
  // Queues the reads and starts delivering frames.
  int Start();
  // Cancels the queued reads; their completions are neither counted nor reported.
  void Stop();
  // Returns once every queued read has completed (call after Stop).
  void WaitIdle();
  // 0; -28 while running; -6 outside 1..10.
  int SetRequestCount(int count);
  int RequestCount() const;
  bool Running() const { return mRunning.load(); }
  bool Failed() const { return mFailed.load(); }
  size_t PendingCount() const;
  size_t FreeCount() const;

  int OnIoComplete(uint32_t bytes, qz::iocp::Overlapped* overlapped) override;

 private:
  using RequestList = std::list<std::unique_ptr<UsbReadRequest>>;
  // Queues reads while idle requests and free slots last. Receiver lock held.
  void PostReads();
  void CompleteGoodFrame(CFrameBuffer& frame, uint32_t bytes);

  CWQDevice* const mDevice;
  qz::usbdrv::UsbFile* const mStream;
  FrameWriter* mWriter = nullptr;
  RequestList mFree;
  RequestList mPending;
  mutable std::mutex mLock;
  std::atomic<bool> mRunning{false};
  std::atomic<bool> mFailed{false};
  uint32_t mFrameCounter = 0;
  const uint32_t mExpectedFrameBytes;
  const uint32_t mReadSize;
  const uint32_t mHeaderSize;
  uint32_t mOutstanding = 0;
  int mRequestCount;
};
