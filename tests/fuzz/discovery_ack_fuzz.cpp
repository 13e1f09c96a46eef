// Fuzzes the reading of a discovery acknowledge datagram and the names a device gets
// from an accepted record. Input: a flags byte (bit 0: the awaited request id is the
// datagram's own, bit 1: the sender's address is the one the record gives, so the
// acceptance path is reached), the awaited request id (big-endian) and the sender's
// address (network order), used when their bit is clear, then the datagram.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "camera/gige/discovery_ack.h"
#include "camera/gige/gvcp_header.h"
#include "camera/gige_camera_factory.h"

namespace {

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

void Require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 7) return 0;
  const uint8_t flags = data[0];
  uint16_t requestId = Be16(data + 1);
  uint32_t sourceIp;
  std::memcpy(&sourceIp, data + 3, 4);
  // The datagram in a buffer of exactly its size, so a read past it is caught.
  const std::vector<uint8_t> datagram(data + 7, data + size);
  const size_t length = datagram.size();
  constexpr size_t kIpAt = gige::kGvcpHeaderBytes + offsetof(gige::DiscoveryAck, mCurrentIp);
  if ((flags & 1) != 0 && length >= 8) requestId = Be16(datagram.data() + 6);
  if ((flags & 2) != 0 && length >= kIpAt + 4) std::memcpy(&sourceIp, datagram.data() + kIpAt, 4);

  gige::DiscoveryAck ack;
  std::memset(&ack, 0xA5, sizeof(ack));
  gige::DiscoveryAck untouched = ack;
  const bool accepted = gige::ParseDiscoveryAckDatagram(datagram.empty() ? nullptr : datagram.data(), length,
                                                        requestId, sourceIp, &ack);
  // Accepted exactly when the whole record is there, the header says a successful
  // DISCOVERY acknowledge of this request with a 248-byte record, and the record
  // names its sender.
  const bool whole = length >= gige::kDiscoveryAckDatagramBytes;
  const uint8_t* d = datagram.data();
  const bool expected = whole && Be16(d) == 0 && Be16(d + 2) == gige::GVCP_DISCOVERY_ACK && Be16(d + 4) == 248 &&
                        Be16(d + 6) == requestId && std::memcmp(d + kIpAt, &sourceIp, 4) == 0;
  Require(accepted == expected);
  if (!accepted) {
    Require(std::memcmp(&ack, &untouched, sizeof(ack)) == 0);
    return 0;
  }
  Require(std::memcmp(&ack, d + gige::kGvcpHeaderBytes, sizeof(ack)) == 0);
  Require(ack.CurrentIp() == sourceIp);

  // Names stay within their fields however the camera filled them.
  const gige::DiscoveredNames names = gige::NamesFromAck(ack);
  Require(names.path.size() <= sizeof(ack.mSerialNumber));
  Require(names.name.size() <= 31);
  Require(names.path.find('\0') == std::string::npos && names.name.find('\0') == std::string::npos);
  Require(names.driverVersion.size() >= 4 && names.driverVersion[0] == 'v');
  Require(gige::FieldText(ack.mUserName, sizeof(ack.mUserName)).size() <= sizeof(ack.mUserName));
  Require(gige::FieldText(ack.mManufacturer, sizeof(ack.mManufacturer)).size() <= sizeof(ack.mManufacturer));
  Require(gige::LinkCodeText(ack.mLinkCode) != nullptr);
  return 0;
}
