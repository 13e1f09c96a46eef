// The scene drawn row by row is exactly the scene defined pixel by pixel: every
// layout, frame number and brightness, 8-bit and 16-bit samples, cut and overlong
// buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/colour_response.h"
#include "sim/frame_generator.h"
#include "sim/sim_setting.h"

namespace {

// The filters of a colour sensor as the drivers report them: G R on even rows, B G on
// odd rows.
double Response(const qzsim::ColourResponse& r, uint64_t x, uint64_t y) {
  if (y % 2 == 0) return x % 2 == 0 ? r.green : r.red;
  return x % 2 == 0 ? r.blue : r.green;
}

// The scene as its definition states it, one pixel at a time.
std::vector<uint8_t> Reference(size_t length, const qzsim::FrameLayout& layout, uint32_t frame, double brightness,
                               const qzsim::ColourResponse& response = {}) {
  std::vector<uint8_t> out(length, 0);
  const uint32_t bpp = layout.bytesPerPixel == 2 ? 2 : 1;
  const size_t pixels = length / bpp;
  const uint64_t width = layout.width != 0 ? layout.width : std::max<size_t>(pixels, 1);
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t v = qzsim::SceneValue(static_cast<uint32_t>(i % width), static_cast<uint32_t>(i / width), frame);
    const double factor = brightness * Response(response, i % width, i / width);
    const uint16_t sample = static_cast<uint16_t>(std::min(255.0, std::round(v * factor)));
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
  const qzsim::ColourResponse responses[] = {{}, {.red = 1.0 / 1.81, .green = 1.0, .blue = 1.0 / 1.98}};
  for (const Case& c : cases) {
    for (uint32_t frame : {0u, 7u, 255u, 256u, 0xFFFFFFF0u}) {
      for (double brightness : {1.0, 0.37, 2.5, 0.0}) {
        for (const qzsim::ColourResponse& response : responses) {
          SCOPED_TRACE(std::to_string(c.layout.width) + "x" + std::to_string(c.layout.height) + "x" +
                       std::to_string(c.layout.bytesPerPixel) + " length " + std::to_string(c.length) + " frame " +
                       std::to_string(frame) + " brightness " + std::to_string(brightness) + " red response " +
                       std::to_string(response.red));
          std::vector<uint8_t> out(c.length, 0xA5);
          qzsim::RenderScene(out.data(), out.size(), c.layout, frame, brightness, response);
          ASSERT_EQ(out, Reference(c.length, c.layout, frame, brightness, response));
        }
      }
    }
  }
  // One pixel at a time, as tests of the raw stream compare it.
  const qzsim::ColourResponse tinted = responses[1];
  std::vector<uint8_t> out(64 * 4);
  qzsim::RenderScene(out.data(), out.size(), {64, 4, 1}, 3, 0.8, tinted);
  for (uint32_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], qzsim::SceneSample(i % 64, i / 64, 3, 0.8, tinted)) << i;
}

// A colour sensor answers behind red and blue by the inverse of its factory gains, so
// that those gains give back grey; a monochrome sensor answers alike everywhere.
TEST(FrameGenerator, ColourSensorsAnswerByTheInverseOfTheirFactoryGains) {
  struct Case {
    const char* sensor;
    SensorTypeCode code;
    double red, green, blue;  // factory gains
  } cases[] = {
      {"IMX290C", qzsim::SensorTypeFromName("imx290c"), 1.81, 1.00, 1.98},
      {"IMX178C", qzsim::SensorTypeFromName("imx178c"), 1.72, 1.00, 1.87},
      {"IMX290M", qzsim::SensorTypeFromName("imx290m"), 1.0, 1.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sensor);
    ASSERT_NE(c.code, 0);
    const qzsim::ColourResponse r = qzsim::SensorColourResponse(c.code);
    EXPECT_NEAR(r.red * c.red, r.green * c.green, 1e-9);
    EXPECT_NEAR(r.blue * c.blue, r.green * c.green, 1e-9);
    EXPECT_DOUBLE_EQ(r.green, 1.0);
  }
  const qzsim::ColourResponse none = qzsim::SensorColourResponse(9999);  // no such sensor
  EXPECT_EQ(none.red, 1.0);
  EXPECT_EQ(none.blue, 1.0);
}

}  // namespace
