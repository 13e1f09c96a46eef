#pragma once
// What a simulated camera knows of its sensor without being programmed: the full
// image size and the pixel formats it sends, taken from the sensor's own driver (its
// limits and defaults need no device). The simulator uses it to draw the scene at
// the sensor's real width and to describe the camera to standard clients.
#include <cstdint>
#include <vector>

#include "sensors/sensor_records.h"

namespace qzsim {

// Pixel format codes as GigE Vision carries them.
constexpr uint32_t kPixelMono8 = 0x01080000;
constexpr uint32_t kPixelMono12 = 0x01100005;
constexpr uint32_t kPixelBayerGR8 = 0x01080008;

struct SensorGeometry {
  uint32_t maxWidth = 0;   // 0: unknown sensor
  uint32_t maxHeight = 0;
  bool mono = false;
  // The formats the sensor offers, the default first: its 8-bit format and the
  // 12-bit one of the same colour arrangement.
  std::vector<uint32_t> pixelFormats;
};

SensorGeometry SensorGeometryFor(SensorTypeCode code);

// Bytes per pixel of a GigE Vision pixel format in the simulator's sample layout
// (8-bit samples, or 12-bit samples in 16-bit words); 0 for a packed format.
uint32_t SampleBytes(uint32_t pixelFormat);

}  // namespace qzsim
