/*
 * Derives a simulated sensor's maximum image size and two pixel formats from its driver, which is
 * created without probing a device. SensorGeometryFor takes the size from the driver's capability,
 * and the mono flag and 8-bit format from its defaults, then adds the matching 12-bit format.
 * SampleBytes sizes a sample from a format's bit-count field.
 */
#include "sim/sensor_geometry.h"

#include <memory>

#include "sensors/sensor_factory.h"
#include "sensors/sensor_inf.h"

namespace qzsim {

SensorGeometry SensorGeometryFor(SensorTypeCode code) {
  SensorGeometry g;
  if (FindSensorType(code) == nullptr) return g;
  std::unique_ptr<SensorInf> driver = CreateSensorDriverNoProbe(code, nullptr);
  if (!driver) return g;
  SensorCapability capability{};
  if (driver->GetSensorCapability(&capability) == 0 && capability.mMaxWidth > 0 && capability.mMaxHeight > 0) {
    g.maxWidth = static_cast<uint32_t>(capability.mMaxWidth);
    g.maxHeight = static_cast<uint32_t>(capability.mMaxHeight);
  }
  SensorDefaults defaults;
  driver->GetDefaults(&defaults);
  g.mono = defaults.mMono != 0;
  // The colour arrangement the driver names first; Bayer GR when it names none.
  uint32_t eightBit = g.mono ? kPixelMono8 : kPixelBayerGR8;
  for (uint32_t type : defaults.mMediaTypes) {
    const uint32_t arrangement = type & 0xFFFF;
    if ((type >> 16) == 0x0108 && (g.mono ? arrangement == 0 : arrangement >= 0x08 && arrangement <= 0x0B)) {
      eightBit = type;
      break;
    }
  }
  // Bayer GR8..BG8 are 0x08..0x0B; their 12-bit twins 0x10..0x13.
  const uint32_t twelveBit = g.mono ? kPixelMono12 : (0x01100000 | ((eightBit & 0xFFFF) + 8));
  g.pixelFormats = {eightBit, twelveBit};
  return g;
}

uint32_t SampleBytes(uint32_t pixelFormat) {
  // Bits 16-23 hold the bit count: 0x01080008 gives 8 and one byte, and 0x01100005 gives 16 and
  // two bytes.
  const uint32_t bits = (pixelFormat >> 16) & 0xFF;
  if (bits == 8) return 1;
  if (bits == 16) return 2;
  return 0;
}

}  // namespace qzsim
