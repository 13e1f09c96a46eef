#pragma once
// The network record of a GigE camera and the host adapter it is reached through,
// as the camera SDK hands it to the programs. Texts are zero-terminated dotted IPv4
// addresses.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct GigeNetInfo {
  char mAdapterDescription[64];  // +0, at most 63 characters
  char mAdapterIp[16];           // +64
  char mAdapterMask[16];         // +80
  char mAdapterGateway[16];      // +96
  uint32_t mPersistentIp;        // +112, 1 persistent, 0 automatic (DHCP)
  char mCameraIp[16];            // +116
  char mCameraMask[16];          // +132
  char mCameraGateway[16];       // +148
  uint8_t mCameraMac[6];         // +164, first byte first
};
#pragma pack(pop)
static_assert(sizeof(GigeNetInfo) == 170);
static_assert(offsetof(GigeNetInfo, mAdapterIp) == 64);
static_assert(offsetof(GigeNetInfo, mPersistentIp) == 112);
static_assert(offsetof(GigeNetInfo, mCameraIp) == 116);
static_assert(offsetof(GigeNetInfo, mCameraGateway) == 148);
static_assert(offsetof(GigeNetInfo, mCameraMac) == 164);

namespace gige {

// Strict dotted-quad parse (network order); false for anything else.
bool ParseIpv4Strict(const char* text, size_t capacity, uint32_t* out);
// A unicast host address: not 0.0.0.0, not limited broadcast, not multicast or reserved.
bool IsUnicastIpv4(uint32_t address);

}  // namespace gige
