#pragma once
// Deterministic test scene for simulated cameras. The same frame number, layout and
// brightness always give the same bytes, so tests can check pixels exactly; the
// brightness factor is the hook through which sensor models make the scene follow
// the exposure and gain their registers encode.
#include <cstddef>
#include <cstdint>

namespace qzsim {

// Geometry of the image bytes a camera sends (no transport header).
struct FrameLayout {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bytesPerPixel = 1;  // 1: 8-bit samples; 2: 12-bit samples in 16-bit little-endian words
  size_t ImageBytes() const { return size_t{width} * height * bytesPerPixel; }
};

// The scene's value at one pixel for brightness 1.0, in 0..255: a diagonal ramp that
// moves by one step per frame, with a bright square in the top-left quarter, so that
// orientation, motion and clipping are all visible.
uint8_t SceneValue(uint32_t x, uint32_t y, uint32_t frameNumber);

// Fills `length` bytes of `out` with the scene. Pixels beyond the layout (when length
// exceeds it) repeat the ramp; a shorter length is simply a cut image. Each sample is
// min(255, round(SceneValue * brightness)), stored as 8 bits or shifted left by 4 in
// a 16-bit word. A layout with zero width is treated as one row of `length` pixels.
void RenderScene(uint8_t* out, size_t length, const FrameLayout& layout, uint32_t frameNumber,
                 double brightness);

}  // namespace qzsim
