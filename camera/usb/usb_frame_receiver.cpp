/*
 * Keeps a fixed set of read requests moving between an idle list and a pending list, both guarded
 * by one lock. PostReads gives each idle request a frame slot from the writer and queues a read.
 * OnIoComplete runs on a completion worker: it finds the request, commits or drops its frame, puts
 * the request back on the idle list and queues new reads while running. The expected order is
 * CreateRequests, AttachWriter, Start, then Stop, WaitIdle and FreeRequests. Stop only cancels the
 * reads; WaitIdle waits until the cancelled completions have brought every request back.
 */
#include "camera/usb/usb_frame_receiver.h"

#include <algorithm>
#include <cstring>

#include "camera/frame_bucket.h"
#include "camera/frame_writer.h"
#include "camera/status_codes.h"
#include "camera/usb/usb_transport_records.h"
#include "camera/wq_device.h"
#include "platform/debugout/debug_trace.h"
#include "platform/clock/clock.h"
#include "platform/usbdrv/usb_driver.h"

namespace {
constexpr uint32_t kWaitIdlePauseMs = 10;
}  // namespace

// Example: requestCount 0 gives 6, 15 gives 10 and -3 gives 1. readSize is the smallest slot
// capacity a read needs. expectedFrameBytes is the exact byte count a good completion must report.
CUsbFrameReceiver::CUsbFrameReceiver(CWQDevice* device, qz::usbdrv::UsbFile* stream,
                                     uint32_t expectedFrameBytes, uint32_t readSize,
                                     uint32_t headerSize, int requestCount)
    : mDevice(device),
      mStream(stream),
      mExpectedFrameBytes(expectedFrameBytes),
      mReadSize(readSize),
      mHeaderSize(headerSize),
      mRequestCount(requestCount == 0 ? kDefaultRequestCount
                                      : std::clamp(requestCount, 1, kMaxRequestCount)) {}

CUsbFrameReceiver::~CUsbFrameReceiver() = default;

// Pending requests are counted too, so calling this while reads from an earlier run are still
// finishing only tops the total up to the request count. Each request stores a pointer to itself
// in the user field of its overlapped record.
void CUsbFrameReceiver::CreateRequests() {
  std::lock_guard<std::mutex> lock(mLock);
  while (mFree.size() + mPending.size() < static_cast<size_t>(mRequestCount)) {
    auto request = std::make_unique<UsbReadRequest>();
    request->mOverlapped.user = request.get();
    mFree.push_back(std::move(request));
  }
}

// Only the idle list is cleared; requests still pending stay on the list where OnIoComplete looks
// for them.
void CUsbFrameReceiver::FreeRequests() {
  std::lock_guard<std::mutex> lock(mLock);
  mFree.clear();
}

void CUsbFrameReceiver::AttachWriter(FrameWriter* writer) {
  std::lock_guard<std::mutex> lock(mLock);
  mWriter = writer;
  // The status is reset so that a device-lost status from an earlier run does not carry into this
  // one.
  if (mWriter != nullptr) mWriter->Bucket().SetStatus(CAMERA_STATUS_SUCCESS);
}

int CUsbFrameReceiver::Start() {
  std::lock_guard<std::mutex> lock(mLock);
  // Frame numbers set at posting restart at 0 for each run.
  mFrameCounter = 0;
  // Reads posted here complete on pool workers, which wait for the receiver lock
  // and so see the running flag set below.
  PostReads();
  mRunning = true;
  mFailed = false;
  return CAMERA_STATUS_SUCCESS;
}

void CUsbFrameReceiver::Stop() {
  std::lock_guard<std::mutex> lock(mLock);
  // A second Stop returns early, so CancelIo is issued once per run.
  if (!mRunning.load()) return;
  // The flag is cleared before cancelling, so the cancelled completions neither mark the device
  // failed nor queue new reads.
  mRunning = false;
  mStream->CancelIo();
  DebugTraceA("Stop usb stream\r\n");
}

// The lock is released while sleeping so that completion workers can take it and move their
// requests off the pending list; holding it throughout would keep the list from ever emptying.
void CUsbFrameReceiver::WaitIdle() {
  std::unique_lock<std::mutex> lock(mLock);
  while (!mPending.empty()) {
    lock.unlock();
    qz::SleepMs(kWaitIdlePauseMs);
    lock.lock();
  }
}

int CUsbFrameReceiver::SetRequestCount(int count) {
  std::lock_guard<std::mutex> lock(mLock);
  if (mRunning.load()) return CAMERA_STATUS_BUSY;
  if (count < 1 || count > kMaxRequestCount) return CAMERA_STATUS_BAD_ARGUMENT;
  mRequestCount = count;
  // Stopped, so every request is idle (reads still finishing after a stop stay
  // on the pending list and are not counted here).
  while (mFree.size() > static_cast<size_t>(count)) mFree.pop_back();
  while (mFree.size() < static_cast<size_t>(count)) {
    auto request = std::make_unique<UsbReadRequest>();
    request->mOverlapped.user = request.get();
    mFree.push_back(std::move(request));
  }
  return CAMERA_STATUS_SUCCESS;
}

int CUsbFrameReceiver::RequestCount() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mRequestCount;
}

size_t CUsbFrameReceiver::PendingCount() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mPending.size();
}

size_t CUsbFrameReceiver::FreeCount() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mFree.size();
}

// Stops at the first failure and leaves the remaining requests idle: the writer has no frame, the
// slot cannot grow to readSize, or a read fails with anything other than pending. A request moves
// to the pending list only once its read is queued, so each pass uses the front of the idle list.
void CUsbFrameReceiver::PostReads() {
  if (mWriter == nullptr) return;
  while (!mFree.empty()) {
    std::shared_ptr<CFrameBuffer> frame = mWriter->AcquireFrame();
    if (!frame) return;  // the pending reads keep the stream going
    if (frame->Capacity() < mReadSize && !frame->EnsureCapacity(mReadSize)) {
      mWriter->DropFrame(frame);
      return;
    }
    UsbReadRequest& request = *mFree.front();
    frame->mExpectedSize = mExpectedFrameBytes;
    frame->mReceivedSize = 0;
    frame->mFrameNumber = mFrameCounter++;
    request.mFrame = frame;
    // The read asks for the whole slot capacity, clamped to 32 bits, not just the expected frame
    // size.
    const uint32_t capacity = static_cast<uint32_t>(std::min<size_t>(frame->Capacity(), UINT32_MAX));
    if (!mStream->Read(frame->Data(), capacity, &request.mOverlapped)) {
      const uint32_t error = qz::usbdrv::LastError();
      if (error != qz::iocp::ERROR_IO_PENDING) {
        DebugTraceW(L"------ReadFile err:%d---------\n", static_cast<int>(error));
        DebugTraceA("%p: Prepare to read usb frame failed\r\n", static_cast<void*>(this));
        mWriter->DropFrame(frame);
        // The request goes back to idle without a frame, so it does not keep holding a slot that
        // was already dropped.
        request.mFrame.reset();
        return;
      }
    }
    mPending.splice(mPending.end(), mFree, mFree.begin());
    ++mOutstanding;
  }
}

// With a 16-byte header, the camera's time stamp and frame number replace the ones set at posting,
// and the pixels start after the header. Otherwise the frame takes the counter's current value,
// which counts the reads posted this run, and the host clock in microseconds.
void CUsbFrameReceiver::CompleteGoodFrame(CFrameBuffer& frame, uint32_t bytes) {
  FrameHead head{};
  mDevice->GetFrameInfo(&head);
  uint64_t stamp = 0;
  if (mHeaderSize == 16 &&
      qz::usb::ParseUsbFrameHeader(frame.Data(), bytes, &stamp, &frame.mFrameNumber)) {
    frame.mDataOffset = 16;  // the pixels follow the camera's header
  } else {
    frame.mFrameNumber = mFrameCounter;
    stamp = qz::NowUs();
    frame.mDataOffset = 0;
  }
  frame.mFrameHead = head;
  // The 64-bit stamp is stored low word first.
  frame.mTimeStamp[0] = static_cast<uint32_t>(stamp);
  frame.mTimeStamp[1] = static_cast<uint32_t>(stamp >> 32);
  frame.mReceivedSize = bytes;
}

int CUsbFrameReceiver::OnIoComplete(uint32_t bytes, qz::iocp::Overlapped* overlapped) {
  std::lock_guard<std::mutex> lock(mLock);
  if (mOutstanding > 0) --mOutstanding;
  auto it = std::find_if(mPending.begin(), mPending.end(), [&](const auto& r) {
    return &r->mOverlapped == overlapped;
  });
  if (it == mPending.end()) return 0;  // not one of ours
  UsbReadRequest& request = **it;
  const uintptr_t status = overlapped->Internal;
  std::shared_ptr<CFrameBuffer> frame = std::move(request.mFrame);
  if (frame && mWriter != nullptr) {
    // A frame is good only when the byte count equals expectedFrameBytes exactly and the status is
    // success. For example, a short read with a success status is dropped and counted as lost, but
    // it does not mark the device failed.
    if (bytes == mExpectedFrameBytes && status == qz::iocp::STATUS_SUCCESS) {
      CompleteGoodFrame(*frame, bytes);
      mWriter->CommitFrame(frame);
    } else {
      mWriter->DropFrame(frame);
      // A cancelled read carries no bytes and is no lost frame.
      if (bytes != 0) mWriter->Bucket().AddLostFrame();
    }
  }
  frame.reset();
  // The request returns to the idle list on every path, so the combined size of both lists stays
  // unchanged.
  mFree.splice(mFree.end(), mPending, it);
  if (mRunning.load() && status != qz::iocp::STATUS_SUCCESS &&
      status != qz::iocp::STATUS_CANCELLED) {
    // The device stopped answering: the next frame wait reports the loss.
    mFailed = true;
    if (mWriter != nullptr) mWriter->Bucket().SetStatus(CAMERA_STATUS_DEVICE_LOST);
  }
  // Once the receiver has failed, no more reads are queued and the stream drains as the pending
  // reads complete.
  if (mRunning.load() && !mFailed.load()) PostReads();
  return 0;
}
