#pragma once
// A GigE camera whose stream arrives over a plain UDP socket.
#include "camera/gige/gige_camera.h"

class CGigeCameraBySocket : public CGigeCamera {
 public:
  using CGigeCamera::CGigeCamera;
  ~CGigeCameraBySocket() override;

  // The common record, then +352: the serial number's last two characters read as
  // a hexadecimal number.
  int GetDeviceInfo(DeviceInfo* info, DeviceVersionInfo* version) override;
  CGVSPReceiver* CreateReceiver(const YQComponent::SocketAddress& streamEndpoint, int readRequestCount) override;
};
