// Fuzzes the reading of a control-socket datagram as the acknowledge a request waits
// for. Input: a flags byte (bit 0: a reply buffer is given, bit 1: a reply size is
// given, bit 2: the awaited id and answer are the datagram's own, so the acceptance
// paths are reached), the reply capacity in words, the awaited request id and answer
// (big-endian, used when bit 2 is clear), then the datagram. The outcome is checked
// against the datagram's own header bytes, read here independently.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "camera/gige/gvcp_ack.h"
#include "camera/status_codes.h"

namespace {

constexpr uint8_t kUntouched = 0xA5;
constexpr uint32_t kSizeUntouched = 0xDEADBEEF;
constexpr int kStatusUntouched = 12345;

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

void Require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const uint8_t flags = data[0];
  const uint32_t capacity = uint32_t{data[1]} * 4;
  uint16_t requestId = Be16(data + 2);
  uint16_t answer = Be16(data + 4);
  // The datagram in a buffer of exactly its size, so a read past it is caught.
  const std::vector<uint8_t> datagram(data + 6, data + size);
  const size_t length = datagram.size();
  if ((flags & 4) != 0 && length >= 8) {
    answer = Be16(datagram.data() + 2);
    requestId = Be16(datagram.data() + 6);
  }
  std::vector<uint8_t> reply(capacity + 16, kUntouched);
  uint32_t replySize = (flags & 2) != 0 ? capacity : kSizeUntouched;
  int status = kStatusUntouched;
  const gige::GvcpAckMatch match =
      gige::ReadGvcpAck(datagram.empty() ? nullptr : datagram.data(), length, requestId, answer,
                        (flags & 1) != 0 ? reply.data() : nullptr, (flags & 2) != 0 ? &replySize : nullptr, &status);

  const bool header = length >= 8;
  const bool ours = header && Be16(datagram.data() + 6) == requestId && Be16(datagram.data() + 2) == answer;
  Require((match == gige::GvcpAckMatch::kAnswered) == ours);
  const uint32_t claimed = header ? Be16(datagram.data() + 4) : 0;
  const uint16_t wireStatus = header ? Be16(datagram.data()) : 0;
  const bool copies = (flags & 3) == 3;
  bool copied = false;
  if (!ours) {
    Require(status == kStatusUntouched);
  } else if (8 + claimed > length) {
    Require(status == CAMERA_STATUS_BAD_REPLY);
  } else if (wireStatus != 0) {
    Require(status == CAMERA_STATUS_FAILED);
  } else if (copies && claimed > capacity) {
    Require(status == CAMERA_STATUS_BAD_REPLY);
  } else {
    Require(status == CAMERA_STATUS_SUCCESS);
    if ((flags & 2) != 0) Require(replySize == claimed);
    copied = copies;
  }
  if (status != CAMERA_STATUS_SUCCESS && (flags & 2) != 0) Require(replySize == capacity);
  // The reply holds the datagram's data and nothing past it was written.
  const size_t written = copied ? claimed : 0;
  if (written > 0) Require(std::memcmp(reply.data(), datagram.data() + 8, written) == 0);
  for (size_t i = written; i < reply.size(); ++i) Require(reply[i] == kUntouched);
  return 0;
}
