/*
 * Specializes the GigE camera for streams received on a plain UDP socket. It creates socket
 * receivers that call back into this camera, and it adds to the device record a driver word
 * derived from the serial number.
 */
#include "camera/gige/gige_camera_by_socket.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "camera/gige/gvsp_receiver_by_socket.h"
#include "camera/status_codes.h"

CGigeCameraBySocket::~CGigeCameraBySocket() {
  // The stream's receiver calls back into this object; it must end while all of it exists.
  ReleaseCamera();
}

int CGigeCameraBySocket::GetDeviceInfo(DeviceInfo* info, DeviceVersionInfo* version) {
  const int status = CGigeCamera::GetDeviceInfo(info, version);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  const size_t length = strnlen(info->mSerialNumber, sizeof(info->mSerialNumber));
  // For example, serial "AB12C7" gives tail "C7" and word 0xC7. A one-character serial uses that
  // character, and an empty or non-hex tail gives 0.
  const std::string tail(info->mSerialNumber + (length >= 2 ? length - 2 : 0), length >= 2 ? 2 : length);
  info->mDriverWord = static_cast<uint16_t>(std::strtoul(tail.c_str(), nullptr, 16));
  return CAMERA_STATUS_SUCCESS;
}

CGVSPReceiver* CGigeCameraBySocket::CreateReceiver(const YQComponent::SocketAddress& streamEndpoint,
                                                   int readRequestCount) {
  return new CGVSPReceiverBySocket(this, streamEndpoint, readRequestCount);
}
