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

// What a receiver adds to its pool's lost counter. A frame it throws away (a block
// given up, a broken read) is counted at once, and its block id then lies in the
// gap before the next block handed on; that gap adds only the frames not yet
// counted, so every missing frame is counted once. The first block of a stream has
// an empty gap: what was thrown away before it stays counted, and a new start needs
// no reset.
class GvspLostFrames {
 public:
  // A frame thrown away and counted now.
  void ThrownAway() { ++mCountedSinceLast; }
  // A block handed on after gap: the frames of the gap still to count.
  uint32_t HandedOn(const GvspBlockGap& gap) {
    const uint32_t counted = mCountedSinceLast;
    mCountedSinceLast = 0;
    return gap.lost > counted ? gap.lost - counted : 0;
  }

 private:
  uint32_t mCountedSinceLast = 0;  // frames thrown away since the last block handed on
};

}  // namespace gige
