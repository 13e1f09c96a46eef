#include "camera/gige/gvsp_receiver.h"

#include "camera/status_codes.h"
#include "platform/debugout/debug_trace.h"

using YQComponent::SocketAddress;
using YQComponent::SocketException;

CGVSPReceiver::CGVSPReceiver(CGigeCamera* camera, const SocketAddress& streamEndpoint)
    : mCamera(camera), mStreamEndpoint(streamEndpoint) {}

CGVSPReceiver::~CGVSPReceiver() { mStreamSocket.close(); }

int CGVSPReceiver::SetResendParam(int enable, int percent, int intervalMs, int maxRequests) {
  mResendEnable = enable;
  mResendPercent = percent;
  mResendInterval = intervalMs;
  mResendMax = maxRequests;
  return CAMERA_STATUS_SUCCESS;
}

bool CGVSPReceiver::SendDummyPacket() {
  // Source port 0: the camera did not say where its stream comes from, so there is
  // no path to open (and port 0 cannot be sent to).
  if (mStreamEndpoint.port() == 0) return true;
  const uint8_t zero = 0;
  const std::string address = mStreamEndpoint.to_string();
  return mStreamSocket.send(mStreamEndpoint.port(), &zero, 1, address.c_str()) == 1;
}

int CGVSPReceiver::OpenStreamSocket() {
  try {
    mStreamSocket.open();
    mStreamSocket.bind(static_cast<uint16_t>(0));
    if (!SendDummyPacket()) {
      DebugTraceA("Send a GVSP dummy packet to GigE Camera failed\r\n");
      CloseStreamSocket();
      return CAMERA_STATUS_FAILED;
    }
    mStreamSocket.set_receive_buffer(YQComponent::kStreamReceiveBuffer);
    // A buffer smaller than asked (the privileged option refused and the system's
    // maximum below it) loses packets of every burst larger than it: say so.
    const int granted = mStreamSocket.receive_buffer_size();
    if (granted >= 0 && granted < YQComponent::kStreamReceiveBuffer) {
      DebugTraceA("GVSP receive buffer is %d bytes, %d were asked (raise net.core.rmem_max)\r\n", granted,
                  YQComponent::kStreamReceiveBuffer);
    }
    SocketAddress local;
    mLocalPort = mStreamSocket.get_address(local).port();
  } catch (const SocketException&) {
    DebugTraceA("Send a GVSP dummy packet to GigE Camera failed\r\n");
    CloseStreamSocket();
    return CAMERA_STATUS_FAILED;
  }
  DebugTraceA("GVSP local port is %u\r\n", static_cast<unsigned>(mLocalPort));
  return CAMERA_STATUS_SUCCESS;
}

void CGVSPReceiver::CloseStreamSocket() {
  mStreamSocket.close();
  mLocalPort = 0;
}
