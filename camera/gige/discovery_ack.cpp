/*
 * Reads and writes the raw acknowledge bytes. Numeric fields pass through GetBe16/GetBe32 and
 * PutBe16/PutBe32, while IPv4 addresses are copied byte for byte so they stay in network order.
 * The MAC is split over two fields and joined or split here. The text helpers limit every read and
 * write to the field width, and a fixed table maps link codes to display text.
 */
#include "camera/gige/discovery_ack.h"

#include <cstring>

#include "camera/gige/big_endian.h"

namespace gige {
namespace {

// memcpy avoids an unaligned load and keeps the bytes in wire order, unlike GetBe32, which
// converts them.
uint32_t GetRaw32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void SetRaw32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

struct LinkCodeRow {
  uint8_t code;
  const char* text;
};
// Codes 1 to 6 only; any other byte, 0 included, falls through to "unlink".
constexpr LinkCodeRow kLinkCodes[] = {
    {1, "GigE 10M Full"},   {2, "GigE 10M Half"},   {3, "GigE 100M Full"},
    {4, "GigE 100M Half"},  {5, "GigE 1000M Full"}, {6, "GigE 1000M Half"},
};

}  // namespace

uint16_t DiscoveryAck::SpecMajor() const { return GetBe16(mSpecMajor); }
uint16_t DiscoveryAck::SpecMinor() const { return GetBe16(mSpecMinor); }
uint16_t DiscoveryAck::Reserved8() const { return GetBe16(mReserved8); }

// Bytes 10-11 and then bytes 12-15 give the six MAC bytes in order.
void DiscoveryAck::Mac(uint8_t mac[6]) const {
  std::memcpy(mac, mMacHigh, 2);
  std::memcpy(mac + 2, mMacLow, 4);
}

void DiscoveryAck::SetMac(const uint8_t mac[6]) {
  std::memcpy(mMacHigh, mac, 2);
  std::memcpy(mMacLow, mac + 2, 4);
}

uint32_t DiscoveryAck::IpConfigCurrent() const { return GetBe32(mIpConfigCurrent); }
void DiscoveryAck::SetIpConfigCurrent(uint32_t v) { PutBe32(mIpConfigCurrent, v); }
// Raw copy: the value stays in network order, ready for sockaddr_in or for printing byte by byte.
uint32_t DiscoveryAck::CurrentIp() const { return GetRaw32(mCurrentIp); }
uint32_t DiscoveryAck::SubnetMask() const { return GetRaw32(mSubnetMask); }
uint32_t DiscoveryAck::Gateway() const { return GetRaw32(mGateway); }
void DiscoveryAck::SetCurrentIp(uint32_t a) { SetRaw32(mCurrentIp, a); }
void DiscoveryAck::SetSubnetMask(uint32_t m) { SetRaw32(mSubnetMask, m); }
void DiscoveryAck::SetGateway(uint32_t g) { SetRaw32(mGateway, g); }
int32_t DiscoveryAck::SensorType() const { return static_cast<int32_t>(GetBe32(mSensorType)); }
void DiscoveryAck::SetSensorType(int32_t code) { PutBe32(mSensorType, static_cast<uint32_t>(code)); }
uint16_t DiscoveryAck::CameraType() const { return GetBe16(mCameraType); }
uint16_t DiscoveryAck::VersionA() const { return GetBe16(mVersionA); }
uint16_t DiscoveryAck::VersionB() const { return GetBe16(mVersionB); }

void DiscoveryAck::SetSpecVersion(uint16_t major, uint16_t minor) {
  PutBe16(mSpecMajor, major);
  PutBe16(mSpecMinor, minor);
}

void DiscoveryAck::SetCameraType(uint16_t type) { PutBe16(mCameraType, type); }

void DiscoveryAck::SetVersionWords(uint16_t a, uint16_t b) {
  PutBe16(mVersionA, a);
  PutBe16(mVersionB, b);
}

// strnlen stops at width, so a field filled to its end gives width characters without needing a
// terminator. A null field gives an empty text.
std::string FieldText(const char* field, size_t width) {
  if (field == nullptr) return {};
  return std::string(field, strnlen(field, width));
}

// Zero-fills first, so a shorter text leaves no earlier content behind. A null text leaves the
// field all zero.
void SetFieldText(char* field, size_t width, const char* text) {
  std::memset(field, 0, width);
  if (text != nullptr) std::memcpy(field, text, strnlen(text, width));
}

// strncmp stops at the first zero byte or after width characters, whichever comes first.
bool FieldTextEquals(const char* a, const char* b, size_t width) { return std::strncmp(a, b, width) == 0; }

bool IsOwnCamera(const DiscoveryAck& ack) {
  return FieldText(ack.mManufacturer, sizeof(ack.mManufacturer)) == kOwnManufacturer;
}

const char* LinkCodeText(uint8_t code) {
  for (const LinkCodeRow& row : kLinkCodes) {
    if (row.code == code) return row.text;
  }
  return "unlink";
}

}  // namespace gige
