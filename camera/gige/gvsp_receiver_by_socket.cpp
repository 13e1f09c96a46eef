#include "camera/gige/gvsp_receiver_by_socket.h"

#include <netinet/in.h>
#include <poll.h>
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

CGVSPReceiverBySocket::~CGVSPReceiverBySocket() {
  Stop();
  Close();
  Release();
}

int CGVSPReceiverBySocket::Prepare(int payloadSize) {
  if (mHost == nullptr) return CAMERA_STATUS_NOT_INITIALIZED;
  mPacket = std::make_unique<CGVSPPacket>(kGvspPacketBufferBytes);
  // A packet never holds more image data than fits the receive buffer.
  const int most = static_cast<int>(kGvspPacketBufferBytes - kGvspHeaderBytes);
  if (payloadSize > most) payloadSize = most;
  if (payloadSize <= 0) return CAMERA_STATUS_BAD_ARGUMENT;
  return mAssembler.Prepare(static_cast<uint32_t>(payloadSize));
}

int CGVSPReceiverBySocket::Release() {
  mPacket.reset();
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
  mAssembler.DropActive();
  return CAMERA_STATUS_SUCCESS;
}

int CGVSPReceiverBySocket::Start() {
  if (mRunning.load()) return CAMERA_STATUS_SUCCESS;
  if (!mPacket || !mStreamSocket.is_open()) return CAMERA_STATUS_NOT_INITIALIZED;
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
  mThread.request_stop();
  mThread.join();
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

void CGVSPReceiverBySocket::OnIdle(uint64_t* lastDummyMs, uint64_t* lastHeartbeatMs) {
  mAssembler.CheckResendAll();
  const uint64_t now = qz::NowMs();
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

void CGVSPReceiverBySocket::ReceiveThread(std::stop_token stop) {
  struct CpuTime {
    std::atomic<uint64_t>& out;
    ~CpuTime() {
      timespec t = {};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
      out = static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
    }
  } cpu{mThreadCpuNs};
  uint64_t lastDummy = qz::NowMs(), lastHeartbeat = lastDummy;
  const int fd = mStreamSocket.handle();
  const uint32_t cameraIp = mStreamEndpoint.ip();
  const uint16_t cameraPort = mStreamEndpoint.port();
  CGVSPPacket& packet = *mPacket;
  while (!stop.stop_requested()) {
    pollfd p = {fd, POLLIN, 0};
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
    // Take everything queued before polling again.
    while (!stop.stop_requested()) {
      sockaddr_in from = {};
      iovec io = {packet.Data(), packet.Capacity()};
      msghdr msg = {};
      msg.msg_name = &from;
      msg.msg_namelen = sizeof(from);
      msg.msg_iov = &io;
      msg.msg_iovlen = 1;
      const ssize_t got = ::recvmsg(fd, &msg, MSG_TRUNC | MSG_DONTWAIT);
      if (got < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        if (errno == EINTR) continue;
        DebugTraceA("gvsp receive error\r\n");
        return;
      }
      // A datagram that did not fit is dropped and counted; its packet comes again
      // through a resend, and the stream goes on.
      if ((msg.msg_flags & MSG_TRUNC) != 0 || static_cast<size_t>(got) > packet.Capacity()) {
        mOversize.fetch_add(1, std::memory_order_relaxed);
        continue;
      }
      if (from.sin_addr.s_addr != cameraIp || (cameraPort != 0 && ntohs(from.sin_port) != cameraPort)) {
        mForeign.fetch_add(1, std::memory_order_relaxed);
        continue;
      }
      mPackets.fetch_add(1, std::memory_order_relaxed);
      if (!packet.SetLength(static_cast<size_t>(got))) continue;
      mAssembler.HandlePacket(packet);
    }
  }
}
