// What the simulator knows of each sensor without programming it: every sensor with a
// driver has a full image size and an 8-bit and a 12-bit format of its own colour
// arrangement, and a hardware model draws frames of that size in whole rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sensors/sensor_factory.h"
#include "sim/hardware_model.h"
#include "sim/sensor_geometry.h"

namespace {

TEST(SensorGeometry, EverySensorHasItsSizeAndFormats) {
  size_t count = 0;
  const SensorTypeEntry* table = SensorTypeTable(&count);
  ASSERT_GT(count, 0u);
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(std::string(table[i].name) + " code " + std::to_string(table[i].code));
    const qzsim::SensorGeometry g = qzsim::SensorGeometryFor(table[i].code);
    EXPECT_GE(g.maxWidth, 320u);
    EXPECT_GE(g.maxHeight, 240u);
    ASSERT_EQ(g.pixelFormats.size(), 2u);
    EXPECT_EQ(qzsim::SampleBytes(g.pixelFormats[0]), 1u);
    EXPECT_EQ(qzsim::SampleBytes(g.pixelFormats[1]), 2u);
    EXPECT_EQ(g.pixelFormats[0] == qzsim::kPixelMono8, g.mono);
  }
  struct Known {
    SensorTypeCode code;
    uint32_t width, height;
    std::vector<uint32_t> formats;
  } known[] = {{14, 1920, 1080, {0x01080008, 0x01100010}},
               {37, 1920, 1080, {0x01080000, 0x01100005}},
               {21, 3072, 2048, {0x01080000, 0x01100005}}};
  for (const Known& k : known) {
    SCOPED_TRACE(k.code);
    const qzsim::SensorGeometry g = qzsim::SensorGeometryFor(k.code);
    EXPECT_EQ(g.maxWidth, k.width);
    EXPECT_EQ(g.maxHeight, k.height);
    EXPECT_EQ(g.pixelFormats, k.formats);
  }
  EXPECT_EQ(qzsim::SensorGeometryFor(9999).maxWidth, 0u);
}

TEST(SensorGeometry, FramesOfAnUnprogrammedSensorHaveItsWidth) {
  qzsim::HardwareIdentity id;
  id.deviceType = DEVICE_TYPE_USB2;
  id.model = 110;
  id.sensorType = 14;  // IMX290C: no layout from its registers
  qzsim::HardwareModel hw(id);
  EXPECT_EQ(hw.CurrentLayout(1920 * 1080).width, 1920u);
  EXPECT_EQ(hw.CurrentLayout(1920 * 10).width, 1920u);
  // What the transport says wins over the guess; a size that fits neither is rows of 1024.
  const qzsim::FrameLayout programmed{640, 30, 1};
  EXPECT_EQ(hw.CurrentLayout(640 * 30, &programmed).width, 640u);
  EXPECT_EQ(hw.CurrentLayout(1024 * 3 + 0).width, 1024u);
}

}  // namespace
