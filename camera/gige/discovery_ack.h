#pragma once
// The 248-byte payload of a GigE Vision discovery acknowledge, kept exactly as the
// camera sent it (big-endian numbers). Fields are read and written through accessors;
// fixed-width texts are never assumed to end inside their field.
#include <cstddef>
#include <cstdint>
#include <string>

namespace gige {

struct DiscoveryAck {
  uint8_t mSpecMajor[2];        // +0
  uint8_t mSpecMinor[2];        // +2
  uint8_t mDeviceMode[4];       // +4
  uint8_t mReserved8[2];        // +8
  uint8_t mMacHigh[2];          // +10
  uint8_t mMacLow[4];           // +12
  uint8_t mIpConfigOptions[4];  // +16
  uint8_t mIpConfigCurrent[4];  // +20, bit 0 persistent IP
  uint8_t mReserved24[12];      // +24
  uint8_t mCurrentIp[4];        // +36
  uint8_t mReserved40[12];      // +40
  uint8_t mSubnetMask[4];       // +52
  uint8_t mReserved56[12];      // +56
  uint8_t mGateway[4];          // +68
  char mManufacturer[32];       // +72
  char mModelName[32];          // +104
  char mDeviceVersion[32];      // +136, "v%u.%u.%u.%u"
  uint8_t mVendor168;           // +168
  uint8_t mLinkCode;            // +169
  uint8_t mStatus;              // +170, bits 0-1: held open by a host
  uint8_t mAppRunning;          // +171, 0 = boot program
  char mSeriesName[16];         // +172
  uint8_t mSensorType[4];       // +188
  uint8_t mCameraType[2];       // +192
  uint8_t mVersionA[2];         // +194
  uint8_t mVersionB[2];         // +196
  uint8_t mVendor198[18];       // +198
  char mSerialNumber[16];       // +216
  char mUserName[16];           // +232

  uint16_t SpecMajor() const;
  uint16_t SpecMinor() const;
  uint16_t Reserved8() const;
  // Six bytes, first byte first.
  void Mac(uint8_t mac[6]) const;
  void SetMac(const uint8_t mac[6]);
  uint32_t IpConfigCurrent() const;
  void SetIpConfigCurrent(uint32_t v);
  // Addresses in network byte order (as the wire holds them).
  uint32_t CurrentIp() const;
  uint32_t SubnetMask() const;
  uint32_t Gateway() const;
  void SetCurrentIp(uint32_t address);
  void SetSubnetMask(uint32_t mask);
  void SetGateway(uint32_t gateway);
  int32_t SensorType() const;
  void SetSensorType(int32_t code);
  uint16_t CameraType() const;
  uint16_t VersionA() const;
  uint16_t VersionB() const;
  void SetSpecVersion(uint16_t major, uint16_t minor);
  void SetCameraType(uint16_t type);
  void SetVersionWords(uint16_t a, uint16_t b);
};
static_assert(sizeof(DiscoveryAck) == 248);
static_assert(offsetof(DiscoveryAck, mMacHigh) == 10);
static_assert(offsetof(DiscoveryAck, mIpConfigCurrent) == 20);
static_assert(offsetof(DiscoveryAck, mCurrentIp) == 36);
static_assert(offsetof(DiscoveryAck, mSubnetMask) == 52);
static_assert(offsetof(DiscoveryAck, mGateway) == 68);
static_assert(offsetof(DiscoveryAck, mManufacturer) == 72);
static_assert(offsetof(DiscoveryAck, mModelName) == 104);
static_assert(offsetof(DiscoveryAck, mDeviceVersion) == 136);
static_assert(offsetof(DiscoveryAck, mLinkCode) == 169);
static_assert(offsetof(DiscoveryAck, mStatus) == 170);
static_assert(offsetof(DiscoveryAck, mSeriesName) == 172);
static_assert(offsetof(DiscoveryAck, mSensorType) == 188);
static_assert(offsetof(DiscoveryAck, mCameraType) == 192);
static_assert(offsetof(DiscoveryAck, mVersionA) == 194);
static_assert(offsetof(DiscoveryAck, mSerialNumber) == 216);
static_assert(offsetof(DiscoveryAck, mUserName) == 232);

// The manufacturer name our cameras give in their acknowledge. Only such a record's
// manufacturer-specific area (+168 to +215: link, status, series, sensor, camera
// type, version words) is ours to read; any other camera fills it as its maker likes.
constexpr const char* kOwnManufacturer = "QZ Vision";
bool IsOwnCamera(const DiscoveryAck& ack);

// The text of a fixed-width field: up to the first zero byte or the field's end.
std::string FieldText(const char* field, size_t width);
// Stores text in a fixed-width field, cut to the width, zero-filled (no terminator
// when the text fills the field).
void SetFieldText(char* field, size_t width, const char* text);
// Equal texts within the fields' width (a zero byte ends a text early).
bool FieldTextEquals(const char* a, const char* b, size_t width);

// Link text shown for a link code; "unlink" for codes not in the table.
const char* LinkCodeText(uint8_t code);

}  // namespace gige
