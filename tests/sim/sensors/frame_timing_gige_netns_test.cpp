// The frame period a simulated GigE camera paces at when its sensor has no model of
// its own: real sensor drivers program it over GVCP (sensor registers, the FPGA's
// sync registers, the clock command), and the period the simulator decodes is the
// one the driver worked out, or the exposure where that is longer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "camera/frame_bucket.h"
#include "camera/media_types.h"
#include "tests/camera/gige/gige_open_rig.h"
#include "tests/sensors/sensor_init_checks.h"

namespace {

using s11t::MakeParams;

constexpr uint32_t kBayer8 = 0x01080008;
constexpr uint32_t kBayer12 = 0x01100010;
constexpr uint32_t kMono8 = 0x01080000;

TEST(SimFrameTimingGige, GigeCamerasPaceByTheFramePeriodTheirDriverProgrammed) {
  struct Case {
    const char* what;
    DeviceModelCode model;
    uint32_t boardId;
    SensorTypeCode code;
    SensorInitParams params;
    double exposureUs;  // set through the driver after the stream opened; 0: none
    double expectedMs;  // 0: the frame period the driver itself worked out
  } cases[] = {
      // Slave sensor clocked by the clock command (36 MHz x 18 / 30): 4000 sync lines of 900 clocks.
      {"IMX183 201 speed 2", 201, 0xAA310003, 22, MakeParams(22, 5472, 3648, 2, kBayer8), 0, 166.667},
      // Speed 0 triples the frame, the 12-bit readout doubles it.
      {"IMX183 201 12-bit speed 0", 201, 0xAA310003, 22, MakeParams(22, 5472, 3648, 0, kBayer12), 0, 1000.0},
      {"IMX183 201 long exposure", 201, 0xAA310003, 22, MakeParams(22, 5472, 3648, 2, kBayer8), 1000000, 1000.0},
      // A fixed 48 MHz clock: 4000 lines of 2200 clocks.
      {"IMX183 205 speed 2", 205, 0xAA320001, 23, MakeParams(22, 5472, 3648, 2, kMono8), 0, 183.333},
      {"IMX206 203 speed 1", 203, 0xAA310005, 16, MakeParams(18, 4608, 3456, 1, kBayer8), 0, 0},
      {"IMX226 201 speed 2", 201, 0xAA310003, 30, MakeParams(24, 4000, 3000, 2, kBayer8), 0, 0},
      {"AR0144 201 speed 2", 201, 0xAA310003, 52, MakeParams(255, 1280, 800, 2, kMono8), 0, 0},
      {"AR0144 201 speed 0", 201, 0xAA310003, 52, MakeParams(255, 1280, 800, 0, kMono8), 0, 0},
      {"AR0144 201 long exposure", 201, 0xAA310003, 52, MakeParams(255, 1280, 800, 2, kMono8), 80000, 80.0},
      {"IMX297 201 speed 2", 201, 0xAA310003, 42, MakeParams(29, 720, 540, 2, kBayer8), 0, 0},
      {"IMX296 204 speed 0", 204, 0xAA310006, 48, MakeParams(30, 1440, 1080, 0, kBayer8), 0, 0},
      {"IMX287 205 speed 2", 205, 0xAA320001, 47, MakeParams(29, 720, 540, 2, kMono8), 0, 0},
      {"IMX990 201 speed 0", 201, 0xAA310003, 57, MakeParams(255, 1280, 1024, 0, kMono8), 0, 0},
      {"IMX487 201 speed 2", 201, 0xAA310003, 58, MakeParams(34, 2848, 2848, 2, kMono8), 0, 0},
      {"IMX377 205 speed 2", 205, 0xAA320001, 70, MakeParams(24, 4000, 3000, 2, kBayer8), 0, 0},
      {"IMX377 205 12-bit speed 1", 205, 0xAA320001, 70, MakeParams(24, 4000, 3000, 1, kBayer12), 0, 0},
      {"IMX377 205 long exposure", 205, 0xAA320001, 70, MakeParams(24, 4000, 3000, 2, kBayer8), 500000, 500.0},
      {"IMX577 205 speed 2", 205, 0xAA320001, 74, MakeParams(24, 4000, 3000, 2, kBayer8), 0, 0},
      // The frame stretched to the exposure and 20 lines more: 27946 lines of 4512 clocks at 420 MHz.
      {"IMX577 205 long exposure", 205, 0xAA320001, 74, MakeParams(24, 4000, 3000, 2, kBayer8), 300000, 300.209},
      {"PYTHON1300 201 speed 2", 201, 0xAA310003, 28, MakeParams(9, 1280, 1024, 2, kBayer8), 0, 0},
      {"PYTHON1300 203 speed 0", 203, 0xAA310005, 29, MakeParams(9, 1280, 1024, 0, kMono8), 0, 0},
      {"MT9P031 205 speed 2", 205, 0xAA320001, 3, MakeParams(11, 2592, 1944, 2, kBayer8), 0, 0},
      {"MT9P031 201 speed 0", 201, 0xAA310003, 4, MakeParams(11, 2592, 1944, 0, kMono8), 0, 0},
      {"MT9J003 201 speed 2", 201, 0xAA310003, 8, MakeParams(14, 3664, 2748, 2, kBayer8), 20000, 0},
      {"MT9V024 205", 205, 0xAA320001, 6, MakeParams(4, 752, 480, 2, kMono8), 0, 0},
      {"MT9M001 205", 205, 0xAA320001, 7, MakeParams(9, 1280, 1024, 2, kMono8), 0, 0},
      {"EV76C570 205 speed 2", 205, 0xAA320001, 27, MakeParams(10, 1600, 1200, 2, kMono8), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qzt::OpenRigOptions o;
    o.model = c.model;
    o.boardId = c.boardId;
    o.sensor = c.code;
    qzt::OpenRig rig(o);
    ASSERT_TRUE(rig.Ready());
    auto bucket = std::make_shared<CFrameBucket>(4);
    ASSERT_EQ(rig.camera->OpenDevice(nullptr), 0);
    ASSERT_EQ(rig.camera->GetModelCode(), c.model);
    SensorInitParams p = c.params;
    p.mPacketSize = 1500;
    ASSERT_EQ(rig.camera->OpenStream(bucket->GetWriter(), &p), 0);
    if (c.exposureUs > 0) {
      ASSERT_EQ(rig.camera->SetExposureTime(c.exposureUs), 0);
    }
    double expectedMs = c.expectedMs;
    if (expectedMs == 0) {
      double us = 0;
      ASSERT_EQ(rig.camera->GetFramePeriod(&us), 0);
      expectedMs = us / 1000.0;
    }
    ASSERT_NE(expectedMs, 1000.0 / 30.0);  // a case that cannot tell the old pacing apart proves nothing
    // Whole lines of exposure leave a long one a little off the microseconds asked for.
    EXPECT_NEAR(rig.hardware->FramePeriodUs() / 1000.0, expectedMs, std::max(0.002, expectedMs * 5e-4));
    rig.camera->CloseStream();
    rig.camera->CloseDevice();
  }
}

}  // namespace
