#pragma once
// ImageBufferWrap: one pooled frame buffer of a camera view: the frame's head and
// the processed BGR pixels. A buffer grows only when a frame needs more than its
// capacity, in steps of 4096 bytes, sized for four bytes per pixel, so streaming
// at one size allocates nothing per frame.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "sensors/sensor_records.h"

namespace qzcameraapp {

constexpr size_t kWrapCount = 5;

struct ImageBufferWrap {
  FrameHead head{};
  std::unique_ptr<uint8_t[]> buffer;
  uint32_t capacity = 0;
  // The recording's writer still reads the pixels: the buffer stays out of use even
  // when the display has given it back (under the view's queue lock).
  bool beingRecorded = false;

  // Room for width x height x 4 bytes; false when the size is unusable or the
  // allocation failed (the old buffer is then gone as well).
  bool Reserve(int width, int height) {
    if (width <= 0 || height <= 0) return false;
    const uint64_t need = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u;
    if (need <= capacity) return true;
    const uint64_t rounded = (need + 4095u) / 4096u * 4096u;
    buffer.reset();
    capacity = 0;
    if (rounded > UINT32_MAX) return false;
    buffer.reset(new (std::nothrow) uint8_t[rounded]);
    if (!buffer) return false;
    capacity = static_cast<uint32_t>(rounded);
    return true;
  }
};

}  // namespace qzcameraapp
