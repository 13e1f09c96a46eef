#pragma once
// The lost-frame rule of a GVSP stream, shared by the socket and the filter-driver
// receivers: how many frames went missing between the last block handed on and the
// one handed on now.
#include <cstdint>

namespace gige {

struct GvspBlockGap {
  bool inSequence;  // the block follows the last one (or starts the stream)
  uint32_t lost;    // frames counted as lost before it
};

// firstOfStream: no block of this stream has been handed on yet, so last means nothing.
constexpr GvspBlockGap GvspGapBetween(bool firstOfStream, uint16_t last, uint16_t id) {
  // A camera may begin its stream at any block id; nothing came before the first
  // block that could have been lost.
  if (firstOfStream) return {true, 0};
  // Block id 0 is never used, so 65535 is followed by 1.
  if (id == static_cast<uint16_t>(last + 1) || (last == 65535 && id == 1)) return {true, 0};
  // Across the wrap the gap is counted from 65533, as the cameras' drivers have
  // always done (one frame less than were missed when 65535 was skipped).
  const uint32_t lost = last < id ? static_cast<uint32_t>(id - last - 1) : static_cast<uint32_t>(id + 65533u - last);
  return {false, lost};
}

}  // namespace gige
