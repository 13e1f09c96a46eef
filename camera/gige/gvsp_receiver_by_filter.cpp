/*
 * Turns the packet-filter driver's reads into frames for a FrameWriter: each completed overlapped
 * read holds one block, a 44-byte header and then the image. Requests move from the free list to
 * the pending list when PostReadsLocked gives them a frame slot, and back when OnIoComplete has
 * committed or dropped that frame, all under mLock. Calls run Prepare, Open, Start, then Stop,
 * Close, Release; the destructor repeats the last three, and Close waits until every pending read
 * has come back.
 */
#include "camera/gige/gvsp_receiver_by_filter.h"

#include <algorithm>
#include <cerrno>

#include "camera/frame_bucket.h"
#include "camera/frame_writer.h"
#include "camera/gige/gvsp_block_gap.h"
#include "camera/gige/gvsp_camera_host.h"
#include "camera/gige/gvsp_packet.h"
#include "camera/status_codes.h"
#include "platform/debugout/debug_trace.h"
#include "platform/clock/clock.h"

using namespace gige;
using namespace qz::gigefilter;

namespace {
// Pause between Close's checks of the pending list.
constexpr uint32_t kClosePauseMs = 10;
// Reads complete on any worker of the completion pool, so a frame may be handled
// after a newer one; it can be no more blocks behind than there are reads, with
// room for frames lost in between. Farther behind is the wrap of the block id.
constexpr uint16_t kLateBlocks = 64;

// The block is the last one again or at most kLateBlocks behind it.
bool IsLateBlock(uint16_t last, uint16_t id) { return static_cast<uint16_t>(last - id) <= kLateBlocks; }
}  // namespace

// A GvspCameraHost is made only when no host is given and a camera is; mHost, declared after
// mCameraHost, can use it. With both null mHost stays null and Open refuses. A count of 0 becomes
// 6, others are held to 1..10: 25 gives 10.
CGVSPReceiverByFilter::CGVSPReceiverByFilter(CGigeCamera* camera, const YQComponent::SocketAddress& streamEndpoint,
                                             int readRequestCount, CIOPoolMgr* pool, GvspStreamHost* host)
    : CGVSPReceiver(camera, streamEndpoint),
      mCameraHost(host == nullptr && camera != nullptr ? std::make_unique<GvspCameraHost>(camera) : nullptr),
      mHost(host != nullptr ? host : mCameraHost.get()),
      mPool(pool),
      mRequestCount(readRequestCount == 0 ? kDefaultRequestCount
                                          : std::clamp(readRequestCount, 1, kMaxRequestCount)) {}

// Stop first so no more reads are posted, Close next so every cancelled read has completed before
// the requests are freed, Release last.
CGVSPReceiverByFilter::~CGVSPReceiverByFilter() {
  Stop();
  Close();
  Release();
}

// Only the free list is topped up to the request count, never shrunk; each overlapped record's
// user field points back at its request, which keeps its address as it moves between lists.
int CGVSPReceiverByFilter::Prepare(int payloadSize) {
  std::lock_guard<std::mutex> lock(mLock);
  mPayloadSize = payloadSize > 0 ? static_cast<uint32_t>(payloadSize) : 0;
  while (mFree.size() < static_cast<size_t>(mRequestCount)) {
    auto request = std::make_unique<GvspReadRequest>();
    request->mOverlapped.user = request.get();
    mFree.push_back(std::move(request));
  }
  return CAMERA_STATUS_SUCCESS;
}

int CGVSPReceiverByFilter::Release() {
  std::lock_guard<std::mutex> lock(mLock);
  mFree.clear();
  return CAMERA_STATUS_SUCCESS;
}

// A missing filter and a failed call both give CAMERA_STATUS_FILE_CREATE_FAILED.
int CGVSPReceiverByFilter::Control(uint32_t code, const void* in, uint32_t inLength, void* out, uint32_t outLength,
                                   const char* failure) {
  if (mFilter && mFilter->Control(code, in, inLength, out, outLength, nullptr)) return CAMERA_STATUS_SUCCESS;
  DebugTraceA("filter ioctl failed, control code %u\r\n", code);
  DebugTraceA("%s", failure);
  return CAMERA_STATUS_FILE_CREATE_FAILED;
}

int CGVSPReceiverByFilter::GetDriverVersion() {
  uint32_t version = 0;
  const int status = Control(IOCTL_GVSP_FILTER_GET_VERSION, nullptr, 0, &version, sizeof(version),
                             "get filter version failed\n");
  // On failure the version is 0, below kResendControlVersion, so DisableResend and
  // SetDriverResendParam then return UNSUPPORTED without calling the driver.
  mVersion = status == CAMERA_STATUS_SUCCESS ? version : 0;
  return status;
}

int CGVSPReceiverByFilter::SetStreamInfo() {
  uint8_t info[kFilterStreamInfoBytes];
  // Needs the socket open for its local port and Prepare for the payload size, which is 0
  // otherwise.
  EncodeFilterStreamInfo(info, {LocalPort(), mStreamEndpoint.ip(), mPayloadSize});
  return Control(IOCTL_GVSP_FILTER_SET_STREAM, info, sizeof(info), nullptr, 0, "Set GVSP stream info failed.\r\n");
}

int CGVSPReceiverByFilter::EnableResend() {
  return Control(IOCTL_GVSP_FILTER_RESEND_ON, nullptr, 0, nullptr, 0, "the filter don't support packet resend\r\n");
}

int CGVSPReceiverByFilter::DisableResend() {
  if (mVersion < kResendControlVersion) return CAMERA_STATUS_UNSUPPORTED;
  return Control(IOCTL_GVSP_FILTER_RESEND_OFF, nullptr, 0, nullptr, 0, "the filter don't support packet resend\r\n");
}

int CGVSPReceiverByFilter::SetDriverResendParam(int percent, int intervalMs, int maxRequests) {
  // The percentage is checked before the version, so 150 gives BAD_ARGUMENT even with an old
  // driver.
  if (percent > 100) return CAMERA_STATUS_BAD_ARGUMENT;
  if (mVersion < kResendControlVersion) return CAMERA_STATUS_UNSUPPORTED;
  uint8_t param[kFilterResendParamBytes];
  EncodeFilterResendParam(param, {static_cast<uint32_t>(percent), static_cast<uint32_t>(intervalMs),
                                  static_cast<uint32_t>(maxRequests)});
  return Control(IOCTL_GVSP_FILTER_RESEND_PARAM, param, sizeof(param), nullptr, 0,
                 "the filter set resend param failed\n");
}

int CGVSPReceiverByFilter::StopDriverStream() {
  return Control(IOCTL_GVSP_FILTER_STOP, nullptr, 0, nullptr, 0, "Stop gvsp stream filter failed.\r\n");
}

// Order matters: the socket first so SetStreamInfo has a local port, the pool association so this
// filter's completions reach OnIoComplete, the version before the resend choice because
// DisableResend depends on it. A failed association drops the filter as it leaves scope.
int CGVSPReceiverByFilter::Open(FrameWriter* writer) {
  if (mHost == nullptr || mPool == nullptr) return CAMERA_STATUS_NOT_INITIALIZED;
  if (OpenStreamSocket() != CAMERA_STATUS_SUCCESS) return CAMERA_STATUS_FILE_CREATE_FAILED;
  std::unique_ptr<FilterFile> filter = OpenFilter(kFilterPath);
  if (!filter) {
    DebugTraceA("Open GVSP filter failed, errno %u\r\n", qz::gigefilter::LastError());
    CloseStreamSocket();
    return CAMERA_STATUS_FAILED;
  }
  if (!mPool->Associate(*filter, this)) {
    DebugTraceA("GVSP attach completion port failed\r\n");
    CloseStreamSocket();
    return CAMERA_STATUS_FILE_CREATE_FAILED;
  }
  {
    std::lock_guard<std::mutex> lock(mLock);
    mFilter = std::move(filter);
  }
  GetDriverVersion();
  if (SetStreamInfo() != CAMERA_STATUS_SUCCESS) {
    std::lock_guard<std::mutex> lock(mLock);
    CloseHandlesLocked();
    return CAMERA_STATUS_FILE_CREATE_FAILED;
  }
  if (mHost->IsResendSupported()) {
    EnableResend();
  } else {
    DisableResend();
  }
  std::lock_guard<std::mutex> lock(mLock);
  // Resets the bucket status that a failed read sets to device lost.
  if (writer != nullptr) writer->Bucket().SetStatus(CAMERA_STATUS_SUCCESS);
  mWriter = writer;
  return CAMERA_STATUS_SUCCESS;
}

void CGVSPReceiverByFilter::CloseHandlesLocked() {
  mFilter.reset();  // cancels the reads the driver has not taken
  CloseStreamSocket();
}

int CGVSPReceiverByFilter::Start() {
  FrameHead head{};
  if (mHost != nullptr) mHost->GetFrameInfo(&head);
  std::lock_guard<std::mutex> lock(mLock);
  // Each read is one frame's data plus the driver's 44-byte header: 2073600 data bytes give
  // 2073644; a negative size counts as 0.
  mReadSize = static_cast<uint32_t>(std::max(head.mDataBytes, 0)) + static_cast<uint32_t>(kFilterFrameHeaderBytes);
  // Reads are posted before the driver starts; without Open's writer and filter or Prepare's
  // requests none are.
  PostReadsLocked();
  mLastBlock = 0;
  mAnyBlock = false;
  mRunning = true;
  mFailed = false;
  // A failed start is only logged; Start still reports success.
  if (mFilter && !mFilter->Control(IOCTL_GVSP_FILTER_START, nullptr, 0, nullptr, 0, nullptr)) {
    DebugTraceA("filter ioctl failed, control code %u\r\n", static_cast<unsigned>(IOCTL_GVSP_FILTER_START));
    DebugTraceA("Start gvsp stream filter failed.\r\n");
  }
  return CAMERA_STATUS_SUCCESS;
}

int CGVSPReceiverByFilter::Stop() {
  std::lock_guard<std::mutex> lock(mLock);
  if (!mRunning.load()) return CAMERA_STATUS_SUCCESS;
  StopDriverStream();
  // Cleared before cancelling so the completions of cancelled reads do not post new ones.
  mRunning = false;
  if (mFilter) mFilter->CancelIo();
  DebugTraceA("Stop gvsp stream\r\n");
  return CAMERA_STATUS_SUCCESS;
}

int CGVSPReceiverByFilter::Close() {
  std::unique_lock<std::mutex> lock(mLock);
  mFilter.reset();
  // The reads cancelled by the close still complete on the pool's workers, which
  // need the lock: it is given up for each pause.
  while (!mPending.empty()) {
    lock.unlock();
    qz::SleepMs(kClosePauseMs);
    lock.lock();
  }
  CloseStreamSocket();
  return CAMERA_STATUS_SUCCESS;
}

int CGVSPReceiverByFilter::SetReadRequestCount(int count) {
  std::lock_guard<std::mutex> lock(mLock);
  // Unlike the constructor, 0 is refused here.
  if (mRunning.load()) return CAMERA_STATUS_BUSY;
  if (count < 1 || count > kMaxRequestCount) return CAMERA_STATUS_BAD_ARGUMENT;
  mRequestCount = count;
  while (mFree.size() > static_cast<size_t>(count)) mFree.pop_back();
  while (mFree.size() < static_cast<size_t>(count)) {
    auto request = std::make_unique<GvspReadRequest>();
    request->mOverlapped.user = request.get();
    mFree.push_back(std::move(request));
  }
  return CAMERA_STATUS_SUCCESS;
}

int CGVSPReceiverByFilter::GetReadRequestCount(int* count) {
  if (count == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  std::lock_guard<std::mutex> lock(mLock);
  *count = mRequestCount;
  return CAMERA_STATUS_SUCCESS;
}

int CGVSPReceiverByFilter::SetResendParam(int enable, int percent, int intervalMs, int maxRequests) {
  std::lock_guard<std::mutex> lock(mLock);
  // Driver refusals are ignored; success is always returned.
  CGVSPReceiver::SetResendParam(enable, percent, intervalMs, maxRequests);
  if (enable != 0) {
    EnableResend();
  } else {
    DisableResend();
  }
  SetDriverResendParam(percent, intervalMs, maxRequests);
  return CAMERA_STATUS_SUCCESS;
}

size_t CGVSPReceiverByFilter::PendingCount() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mPending.size();
}

size_t CGVSPReceiverByFilter::FreeCount() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mFree.size();
}

uint16_t CGVSPReceiverByFilter::LastBlockId() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mLastBlock;
}

void CGVSPReceiverByFilter::PostReadsLocked() {
  if (mWriter == nullptr || !mFilter) return;
  while (!mFree.empty()) {
    // When the pool has no slot left, the remaining requests stay free until a completion posts
    // again.
    std::shared_ptr<CFrameBuffer> frame = mWriter->AcquireFrame();
    if (!frame) return;  // the pending reads keep the stream going
    if (!frame->EnsureCapacity(mReadSize)) {
      mWriter->DropFrame(frame);
      return;
    }
    frame->mReceivedSize = mReadSize;
    frame->mDataOffset = 0;
    GvspReadRequest& request = *mFree.front();
    request.mFrame = frame;
    // The driver writes straight into the slot; an immediate or queued (ERROR_IO_PENDING) read
    // counts as posted, any other error returns the slot and leaves the request free.
    if (!mFilter->Read(frame->Data(), mReadSize, &request.mOverlapped)) {
      const uint32_t error = qz::gigefilter::LastError();
      if (error != qz::iocp::ERROR_IO_PENDING) {
        DebugTraceW(L"------ReadFile err:%d---------\n", static_cast<int>(error));
        DebugTraceA("%p: Prepare to read gvsp frame failed\r\n", static_cast<void*>(this));
        mWriter->DropFrame(frame);
        request.mFrame.reset();
        return;
      }
    }
    mPending.splice(mPending.end(), mFree, mFree.begin());
    ++mOutstanding;
  }
}

int CGVSPReceiverByFilter::OnIoComplete(uint32_t bytes, qz::iocp::Overlapped* overlapped) {
  std::lock_guard<std::mutex> lock(mLock);
  // Requests are matched by the address of their overlapped record; a completion not in the
  // pending list is logged and ignored.
  auto it = std::find_if(mPending.begin(), mPending.end(),
                         [&](const auto& r) { return &r->mOverlapped == overlapped; });
  if (it == mPending.end()) {
    DebugTraceA("it is not frame overlap.\r\n");
    return 0;
  }
  if (mOutstanding > 0) --mOutstanding;
  GvspReadRequest& request = **it;
  const uintptr_t status = overlapped->Internal;
  std::shared_ptr<CFrameBuffer> frame = std::move(request.mFrame);
  if (frame && mWriter != nullptr) {
    FilterFrameHeader header;
    // Only a read of exactly the posted size whose header decodes is a whole block; anything
    // shorter, including a cancelled read with 0 bytes, is not.
    const bool whole = bytes == mReadSize && DecodeFilterFrameHeader(frame->Data(), bytes, &header);
    // Late check in 16-bit wrap: with last 100, id 40 gives 60 and id 100 gives 0, both dropped;
    // id 101 gives 65535 and is taken; with last 5, id 65500 gives 41 and is dropped.
    if (whole && mAnyBlock && IsLateBlock(mLastBlock, header.blockId)) {
      // Older than the frame handed on last: readers never get it after the newer
      // one, and its id lay in the gap already counted (or it came twice).
      mWriter->DropFrame(frame);
    } else if (whole) {
      FrameHead head{};
      mHost->GetFrameInfo(&head);
      // The camera's tick count becomes nanoseconds by the stream's model code, then is stored as
      // low and high 32-bit halves.
      const uint64_t stamp = GvspStampNs(mHost->StreamModelCode(), header.timeStamp);
      frame->mFrameHead = head;
      frame->mTimeStamp[0] = static_cast<uint32_t>(stamp);
      frame->mTimeStamp[1] = static_cast<uint32_t>(stamp >> 32);
      frame->mFrameNumber = header.blockId;
      frame->mDataOffset = static_cast<uint32_t>(kFilterFrameHeaderBytes);
      frame->mExpectedSize = frame->mReceivedSize = bytes - static_cast<uint32_t>(kFilterFrameHeaderBytes);
      const uint16_t id = header.blockId, last = mLastBlock;
      // The first block starts the sequence; the bucket gets the count HandedOn returns, while the
      // trace prints gap.lost.
      const GvspBlockGap gap = GvspGapBetween(!mAnyBlock, last, id);
      mAnyBlock = true;
      const uint32_t uncounted = mLostFrames.HandedOn(gap);
      if (!gap.inSequence) {
        mWriter->Bucket().AddLostFrames(uncounted);
        DebugTraceA(">>>>>>>>>>>>>>>>>>>>>> last block id %u, cur block id %u, lost frame num %u\r\n",
                    static_cast<unsigned>(last), static_cast<unsigned>(id), gap.lost);
      }
      // Only committed blocks move the sequence, so late and broken reads never set it back.
      mLastBlock = id;
      mWriter->CommitFrame(frame);
    } else {
      mWriter->DropFrame(frame);
      // A cancelled read carries no bytes and is no lost frame.
      if (bytes != 0) {
        // A non-empty read that was no whole block counts as one lost frame.
        mWriter->Bucket().AddLostFrame();
        mLostFrames.ThrownAway();
      }
    }
  }
  frame.reset();
  mFree.splice(mFree.end(), mPending, it);
  // A failure other than cancellation while running marks the stream failed and the bucket device
  // lost; from then on no reads are posted until Start clears the flag.
  if (mRunning.load() && status != qz::iocp::STATUS_SUCCESS && status != qz::iocp::STATUS_CANCELLED) {
    mFailed = true;
    if (mWriter != nullptr) mWriter->Bucket().SetStatus(CAMERA_STATUS_DEVICE_LOST);
  }
  if (mRunning.load() && !mFailed.load()) PostReadsLocked();
  return 0;
}
