#pragma once
// Faults a simulated GigE camera can be scripted with, by the number of the request
// on its control channel: 1 is the first command received after the script was set,
// retries counted.
#include <cstdint>

namespace qzsim {

struct GigeFault {
  enum Kind : uint8_t {
    kDrop,           // the request is lost: no execution, no answer
    kDelay,          // the answer leaves `value` ms late
    kNak,            // answered with status `value` instead of being executed
    kStaleAcks,      // `value` acknowledges of the previous request id come first
    kWrongCodeAcks,  // for `value` ms: acknowledges with the right id and a wrong code, every 20 ms;
                     // then the right acknowledge
    kShortReply,     // `value` bytes less reply data (the header agrees)
    kLongReply,      // `value` bytes more reply data (the header agrees)
    kLyingLength,    // the header claims `value` bytes more than the datagram carries
    kWrongSender,    // the answer comes from another port of the camera's address
    kSilence,        // this and the next `value` - 1 requests go unanswered (0: all from now on)
    kPartialWrite,   // a WRITEREG writes only its first `value` pairs and acknowledges that many, status 0
  };
  uint32_t request;  // 1-based request number since the script was set
  Kind kind;
  uint32_t value = 0;
};

}  // namespace qzsim
