// The frame period a simulated camera paces at when its sensor has no model of its
// own: real sensor drivers program simulated USB cameras through the device layer,
// and the period the simulator decodes from what crossed the driver boundary (the
// sensor registers, the FPGA's sync registers, the PLL the host reprogrammed) is
// the one the driver worked out, or the exposure where that is longer.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "camera/frame_bucket.h"
#include "camera/io_pool.h"
#include "camera/usb/win_usb_camera.h"
#include "platform/usbdrv/usb_driver.h"
#include "sensors/sensor_inf.h"
#include "sim/hardware_model.h"
#include "sim/sensors/frame_timing.h"
#include "sim/usb_bus.h"
#include "tests/sensors/sensor_init_checks.h"

namespace {

using s11t::MakeParams;

constexpr uint32_t kBayer8 = 0x01080008;
constexpr uint32_t kBayer12 = 0x01100010;
constexpr uint32_t kMono8 = 0x01080000;
constexpr uint32_t kMono12 = 0x01100005;

// A picture read out of a larger sensor window, skipping rows and columns.
SensorInitParams FromSensorWindow(SensorInitParams params, int32_t sensorWidth, int32_t sensorHeight) {
  params.mResolution.mSensorWidth = sensorWidth;
  params.mResolution.mSensorHeight = sensorHeight;
  return params;
}

struct UsbRig {
  UsbRig(DeviceModelCode model, SensorTypeCode code) : scoped(bus) {
    qzsim::SimUsbCameraConfig config;
    config.model = model;
    config.sensorType = code;
    config.serial = "FT" + std::to_string(model) + "_" + std::to_string(code);
    config.fpgaLoaded = true;
    sim = bus.Attach(config);
    std::vector<qz::usbdrv::DeviceInterface> interfaces;
    if (qz::usbdrv::EnumerateInterfaces(&interfaces) && interfaces.size() == 1) {
      cam = std::make_shared<CWinUsbCamera>(interfaces[0].path.c_str(), interfaces[0].description.c_str(),
                                            "1.0.0.0", &pool);
    }
    bucket = std::make_shared<CFrameBucket>(4);
  }
  ~UsbRig() {
    if (cam) {
      cam->CloseStream();
      cam->CloseDevice();
    }
  }
  int Open(SensorInitParams params) {
    if (!cam) return -1;
    int status = cam->OpenDevice(nullptr);
    if (status == 0) status = cam->OpenStream(bucket->GetWriter(), &params);
    return status;
  }

  qzsim::SimUsbBus bus;
  qz::usbdrv::ScopedBackend scoped;
  CIOPoolMgr pool;
  std::shared_ptr<qzsim::SimUsbCamera> sim;
  std::shared_ptr<CWinUsbCamera> cam;
  std::shared_ptr<CFrameBucket> bucket;
};

TEST(SimFrameTiming, UsbCamerasPaceByTheFramePeriodTheirDriverProgrammed) {
  struct Case {
    const char* what;
    DeviceModelCode model;
    SensorTypeCode code;
    SensorInitParams params;
    double exposureUs;  // set through the driver after the stream opened; 0: none
    double expectedMs;  // 0: the frame period the driver itself worked out
  } cases[] = {
      // Slave sensor, fixed 72 MHz clock: 4000 sync lines of 900 clocks, x3 at speed 0.
      {"IMX183 110 speed 2", 110, 22, MakeParams(22, 5472, 3648, 2, kBayer8), 0, 50.0},
      {"IMX183 110 speed 0", 110, 22, MakeParams(22, 5472, 3648, 0, kBayer8), 0, 150.0},
      {"IMX183 110 speed 1", 110, 23, MakeParams(22, 5472, 3648, 1, kMono8), 0, 75.0},
      // Exposure of 16000 lines over frames of 4000: the longer exposure sets the pace.
      {"IMX183 110 long exposure", 110, 22, MakeParams(22, 5472, 3648, 2, kBayer8), 200000, 200.0},
      {"IMX183 110 short exposure", 110, 22, MakeParams(22, 5472, 3648, 2, kBayer8), 20000, 50.0},
      // The clock is the PLL the driver reprogrammed through the DRP (26 MHz x 50 / 18).
      {"IMX183 100 speed 2", 100, 22, MakeParams(22, 5472, 3648, 2, kBayer8), 0, 49.846},
      {"IMX183 100 12-bit", 100, 22, MakeParams(22, 5472, 3648, 2, kBayer12), 0, 0},
      {"IMX183 100 speed 0", 100, 23, MakeParams(22, 5472, 3648, 0, kMono8), 0, 0},
      // IMX206: the speed picks the PLL's clock.
      {"IMX206 103 speed 2", 103, 16, MakeParams(18, 4608, 3456, 2, kBayer8), 0, 83.417},
      {"IMX206 103 12-bit", 103, 16, MakeParams(18, 4608, 3456, 2, kBayer12), 0, 173.973},
      {"IMX206 103 speed 0", 103, 16, MakeParams(18, 4608, 3456, 0, kBayer8), 0, 0},
      {"IMX206 6 speed 1", 6, 16, MakeParams(18, 4608, 3456, 1, kBayer8), 0, 0},
      // IMX226 stretches the FPGA's frame and divides its line clock for long exposures.
      {"IMX226 100 speed 2", 100, 30, MakeParams(24, 4000, 3000, 2, kBayer8), 0, 34.650},
      {"IMX226 100 speed 0", 100, 30, MakeParams(24, 4000, 3000, 0, kBayer8), 0, 103.950},
      {"IMX226 110 long exposure", 110, 31, MakeParams(24, 4000, 3000, 2, kMono8), 500000, 500.0},
      // Sensors that keep their lengths in their own registers.
      {"AR0130 2", 2, 2, MakeParams(5, 1280, 960, 2, kBayer8), 0, 0},
      {"AR0130 2 speed 0", 2, 2, MakeParams(5, 1280, 960, 0, kBayer8), 0, 0},
      {"AR0130 2 long exposure", 2, 2, MakeParams(5, 1280, 960, 2, kBayer8), 100000, 100.0},
      {"AR0134 2 speed 2", 2, 10, MakeParams(255, 1280, 960, 2, kMono8), 0, 0},
      {"AR0134 100 speed 1", 100, 11, MakeParams(255, 1280, 960, 1, kBayer8), 0, 0},
      {"AR0134 104 speed 0", 104, 10, MakeParams(255, 1280, 960, 0, kMono8), 0, 0},
      // The AR0234's own PLL from 27 MHz (serial) or 24 MHz (parallel, four pixels a clock).
      {"AR0234 100 speed 2", 100, 19, MakeParams(21, 1920, 1200, 2, kMono8), 0, 0},
      {"AR0234 110 speed 0", 110, 20, MakeParams(21, 1920, 1200, 0, kBayer8), 0, 0},
      {"AR0234 305 speed 1", 305, 19, MakeParams(21, 1920, 1200, 1, kMono8), 0, 0},
      {"AR0234 9 12-bit", 9, 20, MakeParams(21, 1920, 1200, 2, kBayer12), 0, 0},
      {"AR0234 100 long exposure", 100, 19, MakeParams(21, 1920, 1200, 2, kMono8), 200000, 200.0},
      // Micron windows: the MT9T001's clock divider picks 48, 24 or 12 MHz; the MT9P031's
      // PLL from 24 MHz, its row at least the minimum a skipped read-out takes.
      {"MT9T001 1 speed 2", 1, 1, MakeParams(7, 2048, 1536, 2, kBayer8), 0, 0},
      {"MT9T001 300 speed 0", 300, 1, MakeParams(7, 2048, 1536, 0, kBayer8), 0, 0},
      {"MT9T001 3 skipping", 3, 1, FromSensorWindow(MakeParams(7, 1024, 768, 1, kBayer8, 0, 0, 1), 2048, 1536), 0, 0},
      {"MT9T001 2 long exposure", 2, 1, MakeParams(7, 2048, 1536, 2, kBayer8), 300000, 300.0},
      {"MT9P031 100 speed 2", 100, 3, MakeParams(11, 2592, 1944, 2, kBayer8), 0, 0},
      {"MT9P031 110 speed 0", 110, 4, MakeParams(11, 2592, 1944, 0, kMono8), 0, 0},
      {"MT9P031 1 speed 1", 1, 3, MakeParams(11, 2592, 1944, 1, kBayer8), 0, 0},
      {"MT9P031 305 skipping", 305, 4, FromSensorWindow(MakeParams(11, 1296, 972, 2, kMono8, 0, 0, 1), 2592, 1944), 0, 0},
      {"MT9P031 100 long exposure", 100, 3, MakeParams(11, 2592, 1944, 2, kBayer8), 250000, 250.0},
      // The MT9V024 at its model's clock, whatever the speed; binning halves the window.
      {"MT9V024 1", 1, 5, MakeParams(4, 752, 480, 2, kBayer8), 0, 0},
      // (Its first exposure, 400 lines, would outlast the binned frame.)
      {"MT9V024 305 binned", 305, 6, FromSensorWindow(MakeParams(4, 376, 240, 2, kMono8, 0, 0, 1), 752, 480), 1000, 0},
      {"MT9V024 100", 100, 6, MakeParams(4, 752, 480, 0, kMono8), 0, 0},
      {"MT9V024 2 long exposure", 2, 5, MakeParams(4, 752, 480, 2, kBayer8), 100000, 100.0},
      // The MT9M001's clock is the PLL its driver programs through the DRP.
      {"MT9M001 1 speed 2", 1, 7, MakeParams(9, 1280, 1024, 2, kMono8), 0, 0},
      {"MT9M001 2 speed 0", 2, 12, MakeParams(9, 1280, 1024, 0, kBayer8), 0, 0},
      {"MT9M001 3 skipping", 3, 7, FromSensorWindow(MakeParams(9, 640, 512, 1, kMono8, 0, 0, 1), 1280, 1024), 0, 0},
      {"MT9M001 3 long exposure", 3, 7, MakeParams(9, 1280, 1024, 2, kMono8), 150000, 150.0},
      // The OV7725's prescaler divides 24 MHz by 1, 2 or 4 for its 510 lines of 784
      // clocks (its driver's own figure, on a clock period cut to whole nanoseconds, is
      // 1.6% short).
      {"OV7725 100 speed 2", 100, 18, MakeParams(1, 640, 480, 2, kBayer8), 0, 16.660},
      {"OV7725 2 speed 0", 2, 18, MakeParams(1, 640, 480, 0, kBayer8), 0, 66.640},
      // (Speed 1, 33.32 ms, is too near the default pace to tell apart.)
      // The SC130GS at its fixed 201.48 MHz: the speed picks the frame, the bit depth the line.
      {"SC130GS 110 speed 2", 110, 54, MakeParams(9, 1280, 1024, 2, kMono8), 0, 0},
      {"SC130GS 110 speed 0", 110, 53, MakeParams(9, 1280, 1024, 0, kBayer8), 0, 0},
      {"SC130GS 110 12-bit", 110, 53, MakeParams(9, 1280, 1024, 2, kBayer12), 0, 0},
      {"SC130GS 110 long exposure", 110, 54, MakeParams(9, 1280, 1024, 2, kMono8), 40000, 40.0},
      // The PYTHON1300 at the 72 MHz the driver programmed into the PLL; a long exposure
      // stretches the timer's unit, frame and exposure alike (60000 units of 5 us).
      {"PYTHON1300 100 speed 2", 100, 28, MakeParams(9, 1280, 1024, 2, kBayer8), 0, 0},
      {"PYTHON1300 100 speed 0", 100, 29, MakeParams(9, 1280, 1024, 0, kMono8), 0, 0},
      {"PYTHON1300 100 12-bit", 100, 28, MakeParams(9, 1280, 1024, 2, kBayer12), 0, 0},
      {"PYTHON1300 100 long exposure", 100, 29, MakeParams(9, 1280, 1024, 2, kMono8), 300000, 300.0},
      // The EV76C5x0 at 57 MHz, halved by its ADC clock at 12 bits; an exposure past
      // 65535 lines stretches the line (0x84) the frame and exposure count.
      {"EV76C560 100 speed 2", 100, 24, MakeParams(9, 1280, 1024, 2, kBayer8), 0, 0},
      {"EV76C560 305 speed 0", 305, 25, MakeParams(9, 1280, 1024, 0, kMono8), 0, 0},
      {"EV76C570 100 12-bit", 100, 26, MakeParams(10, 1600, 1200, 2, kBayer12), 0, 0},
      {"EV76C570 305 speed 1", 305, 27, MakeParams(10, 1600, 1200, 1, kMono8), 0, 0},
      {"EV76C560 100 long exposure", 100, 25, MakeParams(9, 1280, 1024, 2, kMono8), 1500000, 1500.0},
      {"EV76C570 100 long exposure", 100, 27, MakeParams(10, 1600, 1200, 2, kMono8), 120000, 120.0},
      // The IMX533 and IMX294 follow their USB camera's sync generator; past its longest
      // frame the IMX533's divider doubles the frame for the exposure.
      {"IMX533 107 speed 2", 107, 38, MakeParams(25, 3008, 3008, 2, kBayer8), 0, 0},
      {"IMX533 107 long exposure", 107, 38, MakeParams(25, 3008, 3008, 2, kBayer8), 200000, 200.0},
      {"IMX533 107 divided exposure", 107, 38, MakeParams(25, 3008, 3008, 2, kBayer8), 330000, 330.0},
      {"IMX294 107 speed 2", 107, 39, MakeParams(28, 4144, 2822, 2, kBayer8), 0, 0},
      {"IMX294 107 12-bit", 107, 39, MakeParams(28, 4144, 2822, 2, kBayer12), 0, 0},
      // The IMX294 frame: the exposure and 25 lines more, 8263 lines of 874 clocks at 24 MHz.
      {"IMX294 107 long exposure", 107, 39, MakeParams(28, 4144, 2822, 2, kBayer8), 300000, 300.911},
      // The MT9J003's row speed halves its clock below full speed and with both channels.
      // Its driver opens with an exposure as many lines as the picture is wide, longer
      // than the frame: 3664 lines of 7448 clocks at 160 MHz.
      {"MT9J003 100 first exposure", 100, 8, MakeParams(14, 3664, 2748, 2, kBayer8), 0, 170.559},
      {"MT9J003 100 speed 2", 100, 8, MakeParams(14, 3664, 2748, 2, kBayer8), 20000, 0},
      {"MT9J003 110 speed 0", 110, 9, MakeParams(14, 3664, 2748, 0, kMono8), 20000, 0},
      {"MT9J003 108 speed 2", 108, 9, MakeParams(14, 3664, 2748, 2, kMono8), 20000, 0},
      {"MT9J003 305 speed 1", 305, 8, MakeParams(14, 3664, 2748, 1, kBayer8), 20000, 0},
      {"MT9J003 7 two channels", 7, 9, MakeParams(14, 3664, 2748, 2, kMono8, 0, 0, 0, 3), 20000, 0},
      {"MT9J003 100 long exposure", 100, 8, MakeParams(14, 3664, 2748, 2, kBayer8), 400000, 400.0},
      {"AR0135 110", 110, 72, MakeParams(255, 1280, 960, 1, kMono8), 0, 0},
      // 11/8 of the clock the camera feeds them: the DRP's 54 MHz on model 100.
      {"IMX297 100 speed 2", 100, 43, MakeParams(29, 720, 540, 2, kMono8), 0, 0},
      {"IMX287 110 speed 1", 110, 46, MakeParams(29, 720, 540, 1, kBayer8), 0, 0},
      {"IMX296 100 long exposure", 100, 49, MakeParams(30, 1440, 1080, 2, kMono8), 300000, 300.0},
      {"IMX990 100 speed 1", 100, 57, MakeParams(255, 1280, 1024, 1, kMono8), 0, 0},
      {"IMX991 110 long exposure", 110, 59, MakeParams(255, 640, 512, 2, kMono8), 250000, 250.0},
      // The cooled camera's sync generator at 54 MHz paces its slaves, a long exposure
      // lengthening its frame.
      {"IMX990 111 speed 2", 111, 57, MakeParams(255, 1280, 1024, 2, kMono8), 0, 0},
      {"IMX991 111 12-bit", 111, 59, MakeParams(255, 640, 512, 0, kMono12), 0, 0},
      {"IMX990 111 long exposure", 111, 57, MakeParams(255, 1280, 1024, 2, kMono8), 250000, 250.0},
      {"IMX992 111 speed 1", 111, 73, MakeParams(37, 2560, 2048, 1, kMono8), 0, 0},
      {"IMX992 111 long exposure", 111, 73, MakeParams(37, 2560, 2048, 2, kMono8), 400000, 400.0},
      {"JXF28P 110 speed 0", 110, 67, MakeParams(255, 1920, 1080, 0, kBayer8), 0, 0},
      {"IMX487 100 speed 2", 100, 58, MakeParams(34, 2848, 2848, 2, kMono8), 0, 0},
      {"IMX487 110 speed 0", 110, 58, MakeParams(34, 2848, 2848, 0, kMono8), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UsbRig rig(c.model, c.code);
    ASSERT_TRUE(rig.cam);
    ASSERT_EQ(rig.Open(c.params), 0);
    if (c.exposureUs > 0) {
      ASSERT_EQ(rig.cam->SetExposureTime(c.exposureUs), 0);
    }
    double expectedMs = c.expectedMs;
    if (expectedMs == 0) {
      double us = 0;
      ASSERT_NE(rig.cam->Sensor(), nullptr);
      rig.cam->Sensor()->GetFramePeriod(&us);
      expectedMs = us / 1000.0;
    }
    ASSERT_NE(expectedMs, 1000.0 / 30.0);  // a case that cannot tell the old pacing apart proves nothing
    // Whole lines of exposure leave a long one a little off the microseconds asked for.
    EXPECT_NEAR(rig.sim->Hardware().FramePeriodUs() / 1000.0, expectedMs, std::max(0.002, expectedMs * 5e-4));
  }
}

// The slave sensors whose speed is the FPGA's frame length: a speed set on the open
// stream paces the camera as opening at that speed does, the same after a second call,
// and an exposure longer than the new frame still sets the pace.
TEST(SimFrameTiming, SlaveSensorsPaceByASpeedSetOnTheOpenStream) {
  struct Case {
    const char* what;
    DeviceModelCode model;
    SensorTypeCode code;
    SensorInitParams params;  // opened at its own speed
    double exposureUs;        // set after the stream opened; 0: none
    int speed;                // then set through the open stream
    double expectedMs;
  } cases[] = {
      {"IMX183 110 speed 2 then 0", 110, 22, MakeParams(22, 5472, 3648, 2, kBayer8), 0, 0, 150.0},
      {"IMX183 110 speed 0 then 1", 110, 23, MakeParams(22, 5472, 3648, 0, kMono8), 0, 1, 75.0},
      {"IMX183 100 speed 0 then 2", 100, 22, MakeParams(22, 5472, 3648, 0, kBayer8), 0, 2, 49.846},
      {"IMX183 110 long exposure then speed 0", 110, 22, MakeParams(22, 5472, 3648, 2, kBayer8), 200000, 0, 200.0},
      {"IMX226 100 speed 2 then 0", 100, 30, MakeParams(24, 4000, 3000, 2, kBayer8), 0, 0, 103.950},
      {"IMX226 100 speed 0 then 2", 100, 30, MakeParams(24, 4000, 3000, 0, kBayer8), 0, 2, 34.650},
      {"IMX226 110 long exposure then speed 0", 110, 31, MakeParams(24, 4000, 3000, 2, kMono8), 500000, 0, 500.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UsbRig rig(c.model, c.code);
    ASSERT_TRUE(rig.cam);
    ASSERT_EQ(rig.Open(c.params), 0);
    if (c.exposureUs > 0) {
      ASSERT_EQ(rig.cam->SetExposureTime(c.exposureUs), 0);
    }
    for (int call = 1; call <= 2; ++call) {
      SCOPED_TRACE("call " + std::to_string(call));
      ASSERT_EQ(rig.cam->SetFrameSpeed(c.speed), 0);
      EXPECT_NEAR(rig.sim->Hardware().FramePeriodUs() / 1000.0, c.expectedMs, std::max(0.002, c.expectedMs * 5e-4));
      if (c.exposureUs == 0) {
        double us = 0;
        ASSERT_EQ(rig.cam->GetFramePeriod(&us), 0);
        EXPECT_NEAR(us / 1000.0, c.expectedMs, 0.001);  // the driver's view is the hardware's
      }
    }
  }
}

// The decoder on its own: nothing programmed, a clock never set up, and sync
// registers at the GigE places.
TEST(SimFrameTiming, DecodesOnlyWhatTheHostProgrammed) {
  qzsim::SensorRegisters sensor;
  std::map<uint32_t, uint32_t> fpga;
  uint16_t drp[32] = {};
  const uint8_t command[8] = {18, 1, 1, 1, 30, 12, 4, 27};
  qzsim::TimingInputs in;
  in.model = 201;
  in.sensor = 22;
  in.gige = true;
  in.sensorRegs = &sensor;
  in.fpgaRegs = &fpga;
  in.drp = drp;
  EXPECT_EQ(qzsim::PacedFramePeriodUs(in), 0u);  // no sync timing yet
  fpga[31] = (4000u - 1) << 16 | (900u - 18 - 1);
  fpga[32] = 18 - 1;
  EXPECT_EQ(qzsim::PacedFramePeriodUs(in), 0u);  // no clock command yet
  in.clockCommand = command;
  qzsim::DecodedTiming t;
  ASSERT_TRUE(qzsim::DecodeFrameTiming(in, &t));
  EXPECT_EQ(t.frameLines, 4000u);
  EXPECT_EQ(t.lineClocks, 900u);
  EXPECT_NEAR(t.pixelClockHz, 21.6e6, 1.0);
  EXPECT_EQ(t.periodUs, 166667u);
  // Two whole frames less a shutter of 1000 lines: 11000 lines of exposure.
  sensor[0x0B] = 1000 & 0xFF, sensor[0x0C] = 1000 >> 8, sensor[0x0D] = 2, sensor[0x0E] = 0;
  ASSERT_TRUE(qzsim::DecodeFrameTiming(in, &t));
  EXPECT_EQ(t.periodUs, 458333u);
  // On a USB model the PLL counts only once the host wrote it.
  in.model = 100;
  in.gige = false;
  fpga[35] = 3999, fpga[36] = 900 - 18 - 1, fpga[37] = 17;
  EXPECT_EQ(qzsim::PacedFramePeriodUs(in), 0u);
  // The cooled camera keeps the frame's lines above 16 bits in 37, not a sync width.
  in.model = 111;
  in.sensor = 73;
  fpga[35] = (70000 - 1) & 0xFFFF, fpga[36] = 360 - 19, fpga[37] = (70000 - 1) >> 16;
  ASSERT_TRUE(qzsim::DecodeFrameTiming(in, &t));
  EXPECT_EQ(t.frameLines, 70000u);
  EXPECT_EQ(t.lineClocks, 360u);
  EXPECT_EQ(t.periodUs, 466667u);
  // Sensors without a row keep the camera's default.
  in.sensor = 17;
  EXPECT_FALSE(qzsim::HasFrameTimingRow(17));
  EXPECT_EQ(qzsim::PacedFramePeriodUs(in), 0u);
}

}  // namespace
