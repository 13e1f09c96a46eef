// The scene drawn row by row is exactly the scene defined pixel by pixel: every
// layout, frame number and brightness, 8-bit and 16-bit samples, cut and overlong
// buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/frame_generator.h"

namespace {

// The scene as its definition states it, one pixel at a time.
std::vector<uint8_t> Reference(size_t length, const qzsim::FrameLayout& layout, uint32_t frame, double brightness) {
  std::vector<uint8_t> out(length, 0);
  const uint32_t bpp = layout.bytesPerPixel == 2 ? 2 : 1;
  const size_t pixels = length / bpp;
  const uint64_t width = layout.width != 0 ? layout.width : std::max<size_t>(pixels, 1);
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t v = qzsim::SceneValue(static_cast<uint32_t>(i % width), static_cast<uint32_t>(i / width), frame);
    const uint16_t sample = static_cast<uint16_t>(std::min(255.0, std::round(v * brightness)));
    if (bpp == 1) {
      out[i] = static_cast<uint8_t>(sample);
    } else {
      out[2 * i] = static_cast<uint8_t>((sample << 4) & 0xFF);
      out[2 * i + 1] = static_cast<uint8_t>((sample << 4) >> 8);
    }
  }
  return out;
}

TEST(FrameGenerator, RowsMatchTheSceneDefinition) {
  struct Case {
    qzsim::FrameLayout layout;
    size_t length;  // bytes rendered
  } cases[] = {
      {{1920, 100, 1}, 1920 * 100},          // wide rows through the bright block
      {{333, 90, 1}, 333 * 90},              // odd width
      {{50, 120, 1}, 50 * 120},              // narrower than the block's right edge
      {{10, 30, 1}, 10 * 30},                // narrower than the block's left edge
      {{300, 90, 2}, 300 * 90 * 2},          // 12-bit samples in 16-bit words
      {{301, 20, 2}, 301 * 20 * 2 + 1},      // an odd tail byte
      {{640, 10, 1}, 640 * 10 + 250},        // longer than the layout: the ramp goes on
      {{640, 100, 1}, 640 * 37 + 11},        // cut inside a row
      {{0, 0, 1}, 5000},                     // no layout: one row
      {{600, 300, 1}, 600 * 300},            // past 256 rows: the ramp wraps
  };
  for (const Case& c : cases) {
    for (uint32_t frame : {0u, 7u, 255u, 256u, 0xFFFFFFF0u}) {
      for (double brightness : {1.0, 0.37, 2.5, 0.0}) {
        SCOPED_TRACE(std::to_string(c.layout.width) + "x" + std::to_string(c.layout.height) + "x" +
                     std::to_string(c.layout.bytesPerPixel) + " length " + std::to_string(c.length) + " frame " +
                     std::to_string(frame) + " brightness " + std::to_string(brightness));
        std::vector<uint8_t> out(c.length, 0xA5);
        qzsim::RenderScene(out.data(), out.size(), c.layout, frame, brightness);
        ASSERT_EQ(out, Reference(c.length, c.layout, frame, brightness));
      }
    }
  }
}

}  // namespace
