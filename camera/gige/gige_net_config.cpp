// The network configuration of a GigE camera as one record.
#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

#include "camera/gige/gige_camera.h"
#include "camera/gige/gige_net_info.h"
#include "camera/status_codes.h"
#include "platform/net/net_provider.h"

namespace gige {

// The text sits in a fixed-size field: text that fills the whole field without a terminator, or is
// empty, is refused before inet_pton, which accepts only the four-part dotted decimal form.
bool ParseIpv4Strict(const char* text, size_t capacity, uint32_t* out) {
  if (text == nullptr || out == nullptr) return false;
  const size_t length = strnlen(text, capacity);
  if (length == capacity || length == 0) return false;  // must end inside its field
  in_addr a;
  if (inet_pton(AF_INET, text, &a) != 1) return false;
  *out = a.s_addr;
  return true;
}

bool IsUnicastIpv4(uint32_t address) {
  const uint32_t h = ntohl(address);
  if (h == 0 || h == 0xFFFFFFFFu) return false;
  return (h >> 28) < 0xE;  // 224.0.0.0/4 multicast, 240.0.0.0/4 reserved
}

}  // namespace gige

namespace {

void FormatAddress(char* out, size_t capacity, uint32_t address) {
  // The bytes are printed in memory order, first byte first, which for a network-order address is
  // its dotted form.
  const auto* o = reinterpret_cast<const uint8_t*>(&address);
  std::snprintf(out, capacity, "%u.%u.%u.%u", o[0], o[1], o[2], o[3]);
}

}  // namespace

int CGigeCamera::GetNetworkConfig(GigeNetInfo* info) {
  if (info == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  // Zeroing first leaves every text terminated, and leaves empty any field that nothing writes.
  std::memset(info, 0, sizeof(*info));
  uint32_t cameraIp, cameraMask;
  {
    std::lock_guard<std::mutex> lock(mAckLock);
    // Bit 0 of the current IP configuration gives the persistent flag.
    info->mPersistentIp = mAck.IpConfigCurrent() & 1;
    cameraIp = mAck.CurrentIp();
    cameraMask = mAck.SubnetMask();
    FormatAddress(info->mCameraIp, sizeof(info->mCameraIp), cameraIp);
    FormatAddress(info->mCameraMask, sizeof(info->mCameraMask), cameraMask);
    FormatAddress(info->mCameraGateway, sizeof(info->mCameraGateway), mAck.Gateway());
    mAck.Mac(info->mCameraMac);
  }
  CopyTextField(info->mAdapterDescription, sizeof(info->mAdapterDescription), mAdapterDescription.c_str());
  uint32_t ip = 0, mask = 0, gateway = 0;
  // The adapter lookup runs outside the ack lock on the copied address and mask. When no adapter
  // matches, its three fields read 0.0.0.0.
  FindAdapterAddress(cameraIp, cameraMask, mAdapterDescription.c_str(), &ip, &mask, &gateway);
  FormatAddress(info->mAdapterIp, sizeof(info->mAdapterIp), ip);
  FormatAddress(info->mAdapterMask, sizeof(info->mAdapterMask), mask);
  FormatAddress(info->mAdapterGateway, sizeof(info->mAdapterGateway), gateway);
  return CAMERA_STATUS_SUCCESS;
}

int CGigeCamera::SetNetworkConfig(const GigeNetInfo* info) {
  if (info == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  // Text that is not an address must never become one: a lenient parse would turn
  // it into 255.255.255.255 and force that onto the camera.
  uint32_t ip, mask, gateway;
  // Only the camera address must be unicast; the mask and gateway only have to parse.
  if (!gige::ParseIpv4Strict(info->mCameraIp, sizeof(info->mCameraIp), &ip) || !gige::IsUnicastIpv4(ip) ||
      !gige::ParseIpv4Strict(info->mCameraMask, sizeof(info->mCameraMask), &mask) ||
      !gige::ParseIpv4Strict(info->mCameraGateway, sizeof(info->mCameraGateway), &gateway)) {
    return CAMERA_STATUS_BAD_ARGUMENT;
  }
  const int status = ForceIp(info->mPersistentIp != 0, ip, mask, gateway);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  uint32_t adapterIp = 0;
  // An adapter text that does not parse skips only the cache refresh; the new address is still
  // adopted.
  if (gige::ParseIpv4Strict(info->mAdapterIp, sizeof(info->mAdapterIp), &adapterIp)) {
    uint8_t mac[6];
    qz::net::CurrentNet().ArpProbe(adapterIp, ip, mac, qz::net::kArpTimeoutMs);  // refreshes the host's cache
  }
  // The next transaction goes to the camera at its new address.
  SetControlAddress(ip);
  return CAMERA_STATUS_SUCCESS;
}
