#pragma once
// One datagram read on the control socket while a request waits for its
// acknowledge: whether it is that acknowledge, and if so what it says. The bytes
// come from the network, so every length is checked against what was received.
#include <cstddef>
#include <cstdint>

namespace gige {

// What a control-socket datagram is to the request awaiting its acknowledge.
enum class GvcpAckMatch {
  kOther,     // not the acknowledge of this request (short, another id or answer): skipped
  kAnswered,  // the acknowledge; its outcome is the status
};

// Reads `data` (length bytes as received) as the acknowledge of request `requestId`
// answering with `answer`. When it is that acknowledge, *status becomes:
//   CAMERA_STATUS_BAD_REPLY when the header claims more data than the datagram
//   carries, or more than *replySize when reply and replySize are given;
//   CAMERA_STATUS_FAILED when the acknowledge reports a non-success status;
//   0 otherwise, with the data copied to reply and its length stored in *replySize
//   (either may be null; nothing is copied without both).
// Nothing is written for kOther, nor reply and *replySize for a failed outcome.
GvcpAckMatch ReadGvcpAck(const uint8_t* data, size_t length, uint16_t requestId, uint16_t answer, void* reply,
                         uint32_t* replySize, int* status);

}  // namespace gige
