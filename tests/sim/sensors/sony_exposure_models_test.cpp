// The simulated sensors decode what the drivers program: exposure, gain and frame period.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "sensors/sensor_factory.h"
#include "sim/hardware_model.h"
#include "sim/sensors/sony_exposure_models.h"
#include "tests/fixtures/recording_device.h"

namespace {

struct Case {
  SensorTypeCode code;
  DeviceModelCode model;
  int32_t width, height;
  double overheadUs;  // exposure the sensor adds beyond the lines
};

TEST(SonyExposureModels, BrightnessFollowsTheDriversExposureAndGain) {
  const Case cases[] = {{14, 102, 1920, 1080, 0.0}, {37, 102, 640, 480, 0.0}, {55, 106, 1920, 1200, 14.0},
                        {32, 100, 2448, 2048, 14.0}, {35, 100, 2048, 1536, 14.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    qzt::RecordingDevice device(c.model, c.code);
    auto driver = CreateSensorDriver(c.code, &device);
    SensorInitParams p{};
    p.mResolution.mWidth = p.mResolution.mSensorWidth = c.width;
    p.mResolution.mHeight = p.mResolution.mSensorHeight = c.height;
    p.mFrameSpeedParam = 0;
    p.mMediaTypeParam = 0x01080008;
    p.mChannelMask = 1;
    ASSERT_EQ(driver->InitSensor(&p), 0);
    auto model = qzsim::MakeSonyExposureModel(c.code);
    ASSERT_NE(model, nullptr);
    const auto& sony = static_cast<const qzsim::SonyExposureModel&>(*model);
    double line = 0;
    driver->GetLineTime(&line);

    for (double us : {2000.0, 10000.0, 20000.0}) {
      ASSERT_EQ(driver->SetExposureTime(us), 0);
      const qzsim::SensorRegisters regs = device.SensorRegisters();
      EXPECT_NEAR(sony.ExposureUs(regs) + c.overheadUs, us, line) << us;
      EXPECT_NEAR(model->Brightness(regs), (us - c.overheadUs) / qzsim::kNominalExposureUs, line / 1e4);
    }
    const double base = model->Brightness(device.SensorRegisters());
    ASSERT_EQ(driver->SetAnalogGain(4000), 0);  // 12 dB
    EXPECT_NEAR(model->Brightness(device.SensorRegisters()) / base, 4.0, 0.15);

    // Within the frame, the sensor runs the stream's frame period (a longer exposure
    // stretches the frame, and the model follows that too).
    ASSERT_EQ(driver->SetExposureTime(1000.0), 0);
    double periodUs = 0;
    driver->GetFramePeriod(&periodUs);
    EXPECT_NEAR(model->FramePeriodUs(device.SensorRegisters()), periodUs, 1.0);
  }
  EXPECT_EQ(qzsim::MakeSonyExposureModel(50), nullptr);
  EXPECT_EQ(qzsim::MakeSonyExposureModel(17), nullptr);
}

TEST(SonyExposureModels, HighGainModeAndStretchedFrames) {
  qzsim::SensorRegisters regs;
  const qzsim::SonyExposureModel imx290(qzsim::kImx290Registers);
  regs[0x3014] = 80;
  EXPECT_DOUBLE_EQ(imx290.GainDb(regs), 24.0);
  regs[0x3009] = 0x11;
  EXPECT_DOUBLE_EQ(imx290.GainDb(regs), 30.0);
  // A stretched frame with the shutter at 0 exposes the whole frame.
  regs[0x3018] = 0xFF;
  regs[0x3019] = 0xFF;
  regs[0x301A] = 0x03;
  regs[0x301C] = 0x98;
  regs[0x301D] = 0x08;
  EXPECT_NEAR(imx290.ExposureUs(regs), 0x3FFFF * 2200 / 146.823528, 1.0);
  // Nothing programmed: default period, no light.
  EXPECT_EQ(imx290.FramePeriodUs({}), 0u);
  EXPECT_EQ(imx290.Brightness({}), 0.0);

  // Attached to the hardware model, the scene follows the registers.
  qzsim::HardwareIdentity identity;
  identity.model = 201;
  identity.sensorType = 14;
  qzsim::HardwareModel hw(identity);
  hw.SetSensorModel(qzsim::MakeSonyExposureModel(14));
  hw.WriteSensorReg(0x3018, 0x65);
  hw.WriteSensorReg(0x3019, 0x04);
  hw.WriteSensorReg(0x301C, 0x98);
  hw.WriteSensorReg(0x301D, 0x08);
  hw.WriteSensorReg(0x3020, 0x00);
  EXPECT_NEAR(hw.FramePeriodUs(), 1125 * 2200 / 146.823528, 1.0);
  EXPECT_NEAR(hw.SceneBrightness(), 1125 * 2200 / 146.823528 / qzsim::kNominalExposureUs, 1e-6);
}

}  // namespace
