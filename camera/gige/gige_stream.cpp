// The stream channel of a GigE camera: opening and closing a stream with its
// receiver, the packet-size probe, starting and stopping capture.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "camera/frame_bucket.h"
#include "camera/frame_writer.h"
#include "camera/gige/gige_camera.h"
#include "camera/gige/gige_heartbeat.h"
#include "camera/gige/gige_registers.h"
#include "camera/gige/gvsp_packet.h"
#include "camera/status_codes.h"
#include "camera/timer_mng.h"
#include "platform/debugout/debug_trace.h"

using namespace gige;
using YQComponent::SocketAddress;

namespace {

constexpr uint32_t kMinHeartbeatMs = 5000;
// The smallest packet size the probe steps down to, and the size used when the probe fails.
constexpr uint32_t kProbeFloor = 1500;
constexpr uint32_t kProbeStep = 1000;
constexpr int kProbeWaitMs = 200;
// The receive buffer holds one datagram of 9200 bytes; larger packets could never
// be received whole. Below the IPv4 minimum a packet would carry almost no data.
constexpr uint32_t kMaxPacketSize = static_cast<uint32_t>(kGvspPacketBufferBytes) + kIpUdpHeaderBytes;
constexpr uint32_t kMinPacketSize = 576;
// Stream channel configuration bit set before probing.
constexpr uint32_t kSccfgProbeEnable = 0x00200000;

// The source address the host's routes give for packets to `cameraIp` (network
// order), 0 when there is no route.
uint32_t RouteSourceAddress(uint32_t cameraIp, uint16_t port) {
  // SOCK_CLOEXEC keeps this short-lived socket from leaking into a child process started
  // meanwhile.
  const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return 0;
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = cameraIp;
  sockaddr_in local = {};
  socklen_t length = sizeof(local);
  // A connected datagram socket sends nothing; it only fixes its route and source.
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0 &&
                  ::getsockname(s, reinterpret_cast<sockaddr*>(&local), &length) == 0;
  ::close(s);
  // Any failure of socket, connect or getsockname gives 0, the same as having no route.
  return ok ? local.sin_addr.s_addr : 0;
}

}  // namespace

// Reads the camera's subnet mask from the last acknowledge under mAckLock, then asks
// FindAdapterAddress for the local adapter on the camera's subnet. If that finds none, it uses the
// address the host's routes pick. The result is turned to host order because register values are
// plain integers that the WRITEREG payload stores big-endian.
uint32_t CGigeCamera::StreamHostAddress() {
  uint32_t cameraMask;
  {
    std::lock_guard<std::mutex> lock(mAckLock);
    cameraMask = mAck.SubnetMask();
  }
  const uint32_t cameraIp = mControlIp.load();
  uint32_t adapterIp = 0;
  FindAdapterAddress(cameraIp, cameraMask, mAdapterDescription.c_str(), &adapterIp, nullptr, nullptr);
  if (adapterIp == 0) adapterIp = RouteSourceAddress(cameraIp, mControlPort);
  return ntohl(adapterIp);
}

int CGigeCamera::OpenStream(FrameWriter* writer, SensorInitParams* p) {
  if (writer == nullptr || p == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  const uint32_t requested = p->mPacketSize > 0 ? static_cast<uint32_t>(p->mPacketSize) : 0;
  // A size of 0 or less becomes 576, and anything too large to receive whole is cut down. The
  // result is then rounded down to a multiple of 4, e.g. 1501 -> 1500.
  mPacketSize = std::clamp(requested, kMinPacketSize, kMaxPacketSize) & ~3u;

  if (InitSensor(p) != CAMERA_STATUS_SUCCESS) {
    DebugTraceA("Sensor initialize failed\r\n");
    // Each early failure writes 0 to the control channel privilege register before returning.
    GvcpWriteReg(REG_CCP, 0);
    return CAMERA_STATUS_STREAM_OPEN_FAILED;
  }
  if (p->mHeartbeatTimeoutMs != 0) {
    // Time-outs of 1..4999 ms are raised to 5000. The timer interval is the time-out less
    // kHeartbeatMarginMs, so the heartbeat timer fires that margin before the camera's time-out
    // runs out.
    if (static_cast<uint32_t>(p->mHeartbeatTimeoutMs) < kMinHeartbeatMs) p->mHeartbeatTimeoutMs = kMinHeartbeatMs;
    if (mHeartbeatTimer != nullptr) {
      GetTimerMng()->SetTimerInterval(static_cast<TimerHandle>(mHeartbeatTimer),
                                      p->mHeartbeatTimeoutMs - kHeartbeatMarginMs);
    }
    GvcpWriteReg(REG_HEARTBEAT_TIMEOUT, static_cast<uint32_t>(p->mHeartbeatTimeoutMs));
  }
  // The stream channel is closed (port 0) and its destination cleared before the source port is
  // read.
  GvcpWriteRegs({REG_SCP0, 0, REG_SCDA0, 0});
  uint32_t sourcePort = 0;
  int status = GvcpReadReg(REG_SCSP0, &sourcePort, 100, 3);
  if (status != CAMERA_STATUS_SUCCESS) {
    DebugTraceA("Read stream channel source port failed\r\n");
    GvcpWriteReg(REG_CCP, 0);
    return status;
  }
  const SocketAddress endpoint(mControlIp.load(), static_cast<uint16_t>(sourcePort));
  // Probing runs only on cameras that have the vendor start/stop registers and support the probe.
  // A failed probe leaves the stream at 1500 bytes.
  if (mStartStopRegisters != 0 && mProbeSupported != 0 && ProbePacketSize(endpoint) != CAMERA_STATUS_SUCCESS) {
    mPacketSize = kProbeFloor;
  }

  std::unique_ptr<CGVSPReceiver> receiver(CreateReceiver(endpoint, p->mReadRequestCount));
  if (!receiver) {
    DebugTraceA("Create GVSP Receiver failed\r\n");
    GvcpWriteReg(REG_CCP, 0);
    return CAMERA_STATUS_FAILED;
  }
  // The receiver is sized for the payload, which is the packet size less the GVSP overhead.
  receiver->Prepare(static_cast<int>(mPacketSize - kGvspPacketOverhead));
  status = receiver->Open(writer);
  if (status != CAMERA_STATUS_SUCCESS) {
    DebugTraceA("Create GVSP Receiver failed\r\n");
    receiver->Release();
    GvcpWriteReg(REG_CCP, 0);
    return status;
  }
  // Ownership passes to mReceiver only after Open succeeds. mStreamOpen is set last, so
  // CloseStream tears down only a fully opened stream.
  mReceiver = std::move(receiver);
  writer->Bucket().SetStatus(CAMERA_STATUS_SUCCESS);
  mFrameWriter = writer;
  mStreamOpen = true;
  DebugTraceA("GigE Open stream successfully\r\n");
  return CAMERA_STATUS_SUCCESS;
}

int CGigeCamera::CloseStream() {
  // exchange clears the flag and returns its old value in one step. A second close, or a close
  // without an open, returns success and does nothing.
  if (!mStreamOpen.exchange(false)) return CAMERA_STATUS_SUCCESS;
  if (mReceiver) {
    mReceiver->Stop();
    mReceiver->Close();
    mReceiver->Release();
    mReceiver.reset();
  }
  mFrameWriter = nullptr;
  UninitSensor();
  DebugTraceA("Close gige stream\r\n");
  return CAMERA_STATUS_SUCCESS;
}

int CGigeCamera::ProbePacketSize(const SocketAddress& endpoint) {
  // At the floor there is nothing smaller to try, so the size is kept and reported as a success.
  if (mPacketSize == kProbeFloor) return CAMERA_STATUS_SUCCESS;
  uint32_t config = 0;
  int status = GvcpReadReg(REG_SCCFG0, &config, 100, 3);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  if ((config & kSccfgProbeEnable) == 0) {
    status = GvcpWriteReg(REG_SCCFG0, config | kSccfgProbeEnable);
    if (status != CAMERA_STATUS_SUCCESS) return status;
  }
  YQComponent::UDP socket;
  uint32_t size = mPacketSize;
  int result = CAMERA_STATUS_BAD_REPLY;
  try {
    socket.open();
    // Port 0 lets the system pick a free port, which is then written to SCP0 below.
    socket.bind(static_cast<uint16_t>(0));
    const uint8_t zero = 0;
    const std::string address = endpoint.to_string();
    // Source port 0 means the camera did not give one: nothing to open a path to.
    if (endpoint.port() != 0 && socket.send(endpoint.port(), &zero, 1, address.c_str()) != 1) {
      DebugTraceA("Send a GVSP dummy packet to GigE Camera failed\r\n");
      socket.close();
      return CAMERA_STATUS_FAILED;
    }
    socket.set_receive_buffer();
    SocketAddress local;
    // The channel is pointed at this probe socket's port and this host's address, so the test
    // packets arrive here.
    status = GvcpWriteRegs({REG_SCP0, socket.get_address(local).port(), REG_SCDA0, StreamHostAddress()});
    if (status != CAMERA_STATUS_SUCCESS) {
      socket.close();
      return status;
    }
    // Sized to the starting size, the largest test packet that can come back.
    std::vector<uint8_t> buffer(mPacketSize);
    // Each pass asks the camera to fire one test packet of `size` and waits 200 ms. A datagram
    // whose length equals `size` less the IP/UDP headers means that size gets through. Otherwise
    // the size drops by 1000, never below 1500. For example, 3500 -> 2500 -> 1500 ends the loop
    // with BAD_REPLY, so 1500 itself is never tried.
    while (size > kProbeFloor) {
      status = GvcpWriteReg(REG_SCPS0, size | kScpsFireTestPacket);
      if (status != CAMERA_STATUS_SUCCESS) {
        result = status;
        break;
      }
      SocketAddress from;
      int capacity = static_cast<int>(buffer.size());
      const int got = socket.receive_timeout(kProbeWaitMs, from, buffer.data(), &capacity);
      if (got == static_cast<int>(size - kIpUdpHeaderBytes)) {
        result = CAMERA_STATUS_SUCCESS;
        break;
      }
      size = std::max(size - kProbeStep, kProbeFloor);
      result = CAMERA_STATUS_BAD_REPLY;
    }
  } catch (const std::exception&) {
    result = CAMERA_STATUS_BAD_REPLY;
  }
  socket.close();
  // mPacketSize changes only on success; on failure the caller decides the fallback.
  if (result == CAMERA_STATUS_SUCCESS) mPacketSize = size;
  return result;
}

int CGigeCamera::StartCapture() {
  if (!mReceiver) return CAMERA_STATUS_FAILED;
  const uint16_t port = mReceiver->LocalPort();
  // The channel is pointed at this host's own address: a standard camera reads all
  // ones as the limited broadcast and would flood the link with the stream.
  int status = GvcpWriteRegs({REG_SCPS0, mPacketSize, REG_SCP0, port, REG_SCDA0, StreamHostAddress()});
  if (status != CAMERA_STATUS_SUCCESS) {
    DebugTraceA("Write gige camera start stream register failed\r\n");
    GvcpWriteRegs({REG_SCP0, 0, REG_SCDA0, 0});
    return status;
  }
  if (mStartStopRegisters != 0) GvcpWriteReg(REG_ACQUISITION_START, 1);
  DebugTraceA("GigE camera start capture, GVSP UDP port %u\r\n", static_cast<unsigned>(port));
  return mReceiver->Start();
}

int CGigeCamera::StopCapture() {
  // The camera is told to stop and its channel is closed even when no receiver exists. Only the
  // return value then reports the missing receiver.
  if (mStartStopRegisters != 0) GvcpWriteReg(REG_ACQUISITION_STOP, 1);
  GvcpWriteRegs({REG_SCP0, 0, REG_SCDA0, 0});
  if (!mReceiver) return CAMERA_STATUS_FAILED;
  DebugTraceA("GigE camera stop capture\r\n");
  mReceiver->Stop();
  return CAMERA_STATUS_SUCCESS;
}

int CGigeCamera::SetResendParam(int enable, int a, int b, int c) {
  // Without a receiver the parameters are dropped, yet success is still returned.
  if (mReceiver) mReceiver->SetResendParam(enable, a, b, c);
  return CAMERA_STATUS_SUCCESS;
}

int CGigeCamera::GetPacketSize(int* size) {
  if (size == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  *size = static_cast<int>(mPacketSize);
  return CAMERA_STATUS_SUCCESS;
}
