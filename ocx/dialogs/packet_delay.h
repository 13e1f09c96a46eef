#pragma once
// The GigE page's packet interval: the stream channel takes 0..1000 microseconds.
#include <cstdint>

namespace qzocx {

constexpr int32_t kMaxPacketDelay = 1000;

// A typed interval above 1000, or a negative one, becomes 1000.
constexpr int32_t ClampPacketDelay(int32_t typed) {
  return typed > kMaxPacketDelay || typed < 0 ? kMaxPacketDelay : typed;
}

}  // namespace qzocx
