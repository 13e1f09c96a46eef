/*
 * Decides whether one received control datagram is the acknowledge awaited by a request. It reads
 * the 8-byte header and compares the id and answer code; a mismatch returns kOther and writes
 * nothing. It checks the declared length against the bytes received and the reply capacity before
 * copying.
 */
#include "camera/gige/gvcp_ack.h"

#include <cstring>

#include "camera/gige/gvcp_header.h"
#include "camera/status_codes.h"
#include "platform/debugout/debug_trace.h"

namespace gige {

GvcpAckMatch ReadGvcpAck(const uint8_t* data, size_t length, uint16_t requestId, uint16_t answer, void* reply,
                         uint32_t* replySize, int* status) {
  GvcpAckHeader h;
  if (!ReadAckHeader(data, length, &h) || h.ackId != requestId || h.answer != answer) return GvcpAckMatch::kOther;
  // For example, 12 bytes received with a header claiming 8 data bytes gives 8 + 8 = 16 > 12, so
  // BAD_REPLY.
  if (kGvcpHeaderBytes + h.length > length) {
    DebugTraceA("GigeCamera receive ack error\r\n");
    *status = CAMERA_STATUS_BAD_REPLY;
    return GvcpAckMatch::kAnswered;
  }
  if (h.status != GVCP_STATUS_SUCCESS) {
    *status = CAMERA_STATUS_FAILED;
    return GvcpAckMatch::kAnswered;
  }
  if (reply != nullptr && replySize != nullptr) {
    if (h.length > *replySize) {
      DebugTraceA("GigeCamera receive ack error\r\n");
      *status = CAMERA_STATUS_BAD_REPLY;
      return GvcpAckMatch::kAnswered;
    }
    if (h.length > 0) std::memcpy(reply, data + kGvcpHeaderBytes, h.length);
  }
  if (replySize != nullptr) *replySize = h.length;
  *status = CAMERA_STATUS_SUCCESS;
  return GvcpAckMatch::kAnswered;
}

}  // namespace gige
