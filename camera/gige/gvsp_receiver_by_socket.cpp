/*
 * Receives GVSP packets over the plain stream socket on a thread of its own and passes them to the
 * block assembler, which builds the frames. Prepare makes one packet buffer per batch slot and
 * points the system call's records at them, Open opens the socket and attaches the writer, Start
 * launches the thread and Stop joins it. The thread polls in slices, drains the socket a batch per
 * recvmmsg call, keeps only packets from the camera's address, and uses idle slices for resend
 * checks, dummy packets and heartbeats.
 */
#include "camera/gige/gvsp_receiver_by_socket.h"

#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>

#include <cerrno>
#include <ctime>

#include "camera/gige/gige_camera.h"
#include "camera/gige/gvsp_camera_host.h"
#include "camera/status_codes.h"
#include "platform/debugout/debug_trace.h"
#include "platform/clock/clock.h"

using namespace gige;

using YQComponent::SocketAddress;

CGVSPReceiverBySocket::CGVSPReceiverBySocket(CGigeCamera* camera, const SocketAddress& streamEndpoint,
                                             int blockCount, GvspStreamHost* host)
    : CGVSPReceiver(camera, streamEndpoint),
      mCameraHost(host == nullptr && camera != nullptr ? std::make_unique<GvspCameraHost>(camera) : nullptr),
      mHost(host != nullptr ? host : mCameraHost.get()),
      mAssembler(mHost, blockCount) {}

// Stop joins the thread before Close shuts the socket and Release frees the buffers it reads into.
CGVSPReceiverBySocket::~CGVSPReceiverBySocket() {
  Stop();
  Close();
  Release();
}

// The system call's records for one batch: message headers, their buffers and the
// senders' addresses.
struct BatchHeaders {
  // Index i of the three arrays describes the same datagram.
  mmsghdr messages[CGVSPReceiverBySocket::kBatch];
  iovec buffers[CGVSPReceiverBySocket::kBatch];
  sockaddr_in senders[CGVSPReceiverBySocket::kBatch];
};

int CGVSPReceiverBySocket::Prepare(int payloadSize) {
  if (mHost == nullptr) return CAMERA_STATUS_NOT_INITIALIZED;
  mBuffers.clear();
  for (size_t i = 0; i < kBatch; ++i) mBuffers.push_back(std::make_unique<CGVSPPacket>(kGvspPacketBufferBytes));
  mBatch = std::make_unique<BatchHeaders>();
  // Message i receives into mBuffers[i] and records its sender in senders[i]; the thread relies on
  // that pairing.
  for (size_t i = 0; i < kBatch; ++i) {
    BatchHeaders& b = *mBatch;
    b.buffers[i] = {mBuffers[i]->Data(), mBuffers[i]->Capacity()};
    msghdr& m = b.messages[i].msg_hdr;
    m.msg_name = &b.senders[i];
    m.msg_namelen = sizeof(b.senders[i]);
    m.msg_iov = &b.buffers[i];
    m.msg_iovlen = 1;
  }
  // A packet never holds more image data than fits the receive buffer.
  const int most = static_cast<int>(kGvspPacketBufferBytes - kGvspHeaderBytes);
  // With the 9200-byte buffer the cap is 9192: a request of 9216 is cut to 9192, while 0 or less
  // is refused after the buffers are already rebuilt.
  if (payloadSize > most) payloadSize = most;
  if (payloadSize <= 0) return CAMERA_STATUS_BAD_ARGUMENT;
  return mAssembler.Prepare(static_cast<uint32_t>(payloadSize));
}

int CGVSPReceiverBySocket::Release() {
  mBuffers.clear();
  mBatch.reset();
  mAssembler.Release();
  return CAMERA_STATUS_SUCCESS;
}

int CGVSPReceiverBySocket::Open(FrameWriter* writer) {
  if (OpenStreamSocket() != CAMERA_STATUS_SUCCESS) return CAMERA_STATUS_FILE_CREATE_FAILED;
  mAssembler.Attach(writer);
  return CAMERA_STATUS_SUCCESS;
}

int CGVSPReceiverBySocket::Close() {
  CloseStreamSocket();
  // Does not stop the thread; the destructor runs Stop first.
  mAssembler.DropActive();
  return CAMERA_STATUS_SUCCESS;
}

int CGVSPReceiverBySocket::Start() {
  if (mRunning.load()) return CAMERA_STATUS_SUCCESS;
  // Needs Prepare for the buffers and Open for the socket.
  if (mBuffers.empty() || !mStreamSocket.is_open()) return CAMERA_STATUS_NOT_INITIALIZED;
  // Counters are reset before the thread exists, so it never sees them change.
  mAssembler.ResetCounters();
  mRunning = true;
  mThread = std::jthread([this](std::stop_token stop) { ReceiveThread(stop); });
  return CAMERA_STATUS_SUCCESS;
}

int CGVSPReceiverBySocket::Stop() {
  if (!mThread.joinable()) {
    mRunning = false;
    return CAMERA_STATUS_SUCCESS;
  }
  mRunning = false;
  // The thread checks the stop token after each poll slice and between batches, so the join waits
  // about one slice plus any batch or idle work in hand.
  mThread.request_stop();
  mThread.join();
  // An empty thread makes the next Stop take the first branch.
  mThread = std::jthread();
  return CAMERA_STATUS_SUCCESS;
}

int CGVSPReceiverBySocket::SetReadRequestCount(int count) {
  if (mRunning.load()) return CAMERA_STATUS_BUSY;
  return mAssembler.SetBlockCount(count);
}

int CGVSPReceiverBySocket::GetReadRequestCount(int* count) {
  if (count == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  *count = mAssembler.BlockCount();
  return CAMERA_STATUS_SUCCESS;
}

int CGVSPReceiverBySocket::SetResendParam(int enable, int percent, int intervalMs, int maxRequests) {
  CGVSPReceiver::SetResendParam(enable, percent, intervalMs, maxRequests);
  mAssembler.SetResendParams({enable, percent, intervalMs, maxRequests});
  return CAMERA_STATUS_SUCCESS;
}

// Runs only when a poll slice passed without data, so under steady traffic resend checks, dummy
// packets and heartbeats wait for a quiet slice.
void CGVSPReceiverBySocket::OnIdle(uint64_t* lastDummyMs, uint64_t* lastHeartbeatMs) {
  mAssembler.CheckResendAll();
  const uint64_t now = qz::NowMs();
  // Unsigned millisecond differences; the dummy packet keeps the path to the camera open, and its
  // failures are ignored.
  if (now - *lastDummyMs >= kDummyIntervalMs) {
    try {
      SendDummyPacket();
    } catch (const YQComponent::SocketException&) {
      // The next data or the next dummy packet will tell.
    }
    *lastDummyMs = now;
  }
  if (now - *lastHeartbeatMs >= kHeartbeatIntervalMs) {
    if (mCamera != nullptr) mCamera->CheckHeartbeat(0);
    *lastHeartbeatMs = now;
  }
}

uint64_t CGVSPReceiverBySocket::ThreadCpuNowNs() const {
  // 0 while no thread clock is known: before the thread set it, after it ended, or when
  // pthread_getcpuclockid failed. 2 s and 500 ns read as 2000000500.
  if (!mThreadClockSet.load()) return 0;
  timespec t = {};
  if (clock_gettime(mThreadClock.load(), &t) != 0) return 0;
  return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

int CGVSPReceiverBySocket::ReceiveBatch(int fd) {
  BatchHeaders& b = *mBatch;
  for (;;) {
    // Non-blocking: an interrupted call is retried, an empty queue gives 0, and any other error
    // gives -1, which ends the thread.
    const int n = ::recvmmsg(fd, b.messages, static_cast<unsigned>(kBatch), MSG_DONTWAIT, nullptr);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
  }
}

void CGVSPReceiverBySocket::ReceiveThread(std::stop_token stop) {
  // On every exit the thread's total CPU time goes to mThreadCpuNs.
  struct CpuTime {
    std::atomic<uint64_t>& out;
    ~CpuTime() {
      timespec t = {};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
      out = static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
    }
  } cpu{mThreadCpuNs};
  clockid_t clock = 0;
  if (pthread_getcpuclockid(pthread_self(), &clock) == 0) {
    mThreadClock = clock;
    mThreadClockSet = true;
  }
  // Cleared on exit, before the CPU time is stored, so ThreadCpuNowNs no longer reads this
  // thread's clock.
  struct ClockGone {
    std::atomic<bool>& set;
    ~ClockGone() { set = false; }
  } clockGone{mThreadClockSet};
  uint64_t lastDummy = qz::NowMs(), lastHeartbeat = lastDummy;
  const int fd = mStreamSocket.handle();
  const uint32_t cameraIp = mStreamEndpoint.ip();
  const uint16_t cameraPort = mStreamEndpoint.port();
  BatchHeaders& b = *mBatch;
  while (!stop.stop_requested()) {
    pollfd p = {fd, POLLIN, 0};
    // Waits at most one slice; a timeout is an idle slice.
    const int ready = ::poll(&p, 1, kReceiveSliceMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      DebugTraceA("gvsp receive error\r\n");
      return;
    }
    if (ready == 0) {
      OnIdle(&lastDummy, &lastHeartbeat);
      continue;
    }
    // Take everything queued, a batch per system call, before polling again.
    while (!stop.stop_requested()) {
      const int n = ReceiveBatch(fd);
      if (n < 0) {
        DebugTraceA("gvsp receive error\r\n");
        return;
      }
      if (n == 0) break;
      uint64_t packets = 0, oversize = 0, foreign = 0;
      for (int i = 0; i < n; ++i) {
        const msghdr& m = b.messages[i].msg_hdr;
        const size_t got = b.messages[i].msg_len;
        CGVSPPacket& packet = *mBuffers[static_cast<size_t>(i)];
        // A datagram that did not fit is dropped and counted; its packet comes again
        // through a resend, and the stream goes on.
        if ((m.msg_flags & MSG_TRUNC) != 0 || got > packet.Capacity()) {
          ++oversize;
          continue;
        }
        const sockaddr_in& from = b.senders[i];
        // Addresses compare in network order as the endpoint holds them; the port is checked only
        // when the camera gave one.
        if (from.sin_addr.s_addr != cameraIp || (cameraPort != 0 && ntohs(from.sin_port) != cameraPort)) {
          ++foreign;
          continue;
        }
        ++packets;
        // Counted as a packet, but one shorter than a GVSP header reaches no assembler.
        if (!packet.SetLength(got)) continue;
        mAssembler.HandlePacket(packet);
      }
      // The counters are shared with other threads: one update per batch.
      // The system call rewrote what it filled in; the next batch starts afresh.
      for (int i = 0; i < n; ++i) {
        // Restores the full address size and clears MSG_TRUNC so a truncation is not seen twice.
        b.messages[i].msg_hdr.msg_namelen = sizeof(b.senders[i]);
        b.messages[i].msg_hdr.msg_flags = 0;
      }
      if (packets) mPackets.fetch_add(packets, std::memory_order_relaxed);
      if (oversize) mOversize.fetch_add(oversize, std::memory_order_relaxed);
      if (foreign) mForeign.fetch_add(foreign, std::memory_order_relaxed);
      if (static_cast<size_t>(n) < kBatch) break;  // the queue is empty for now
    }
  }
}
