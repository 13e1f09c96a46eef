// The simulated SWIR sensor's temperature read-out, read back through the IMX990
// family driver's decoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "sensors/imx990_family.h"
#include "sim/hardware_model.h"
#include "sim/sensors/swir_temperature_model.h"
#include "tests/fixtures/recording_device.h"

namespace {

using qzsim::SwirTemperatureModel;

// The reading is latched when the control register is written with its low bit set (0x33 here,
// 0x01 below), not when the die temperature changes, so a later SetDieTemperature stays out of the
// reading registers until the next such write.
TEST(SwirTemperatureModel, LatchesTheReadingWhenTheUnitIsSwitchedOn) {
  qzsim::HardwareModel hw(qzsim::HardwareIdentity{.model = 111, .sensorType = 57});
  // The model takes the die temperature in degrees; the reading registers carry it in eighths of a
  // degree as a two's-complement value split over a low and a high byte.
  auto model = std::make_shared<SwirTemperatureModel>(-12.5);
  hw.SetSensorModel(model);
  hw.WriteSensorReg(SwirTemperatureModel::kControl, 0x32);  // unit off: nothing latched
  EXPECT_EQ(hw.ReadSensorReg(SwirTemperatureModel::kReadingLow), 0);
  hw.WriteSensorReg(SwirTemperatureModel::kControl, 0x33);
  EXPECT_EQ(hw.ReadSensorReg(SwirTemperatureModel::kReadingLow), 0x9C);  // -100 eighths = 0xF9C
  EXPECT_EQ(hw.ReadSensorReg(SwirTemperatureModel::kReadingHigh), 0x0F);
  model->SetDieTemperature(30.0);
  EXPECT_EQ(hw.ReadSensorReg(SwirTemperatureModel::kReadingLow), 0x9C);  // until the next switch-on
}

// Without SetSensorModel, the hardware model attaches the temperature model itself for sensor
// codes 57, 59 and 73 at 25.0 degrees (25 × 8 = 200 = 0xC8); sensor 58 gets none, so its reading
// stays 0.
TEST(SwirTemperatureModel, CamerasOfTheThreeSensorsStartWithIt) {
  for (SensorTypeCode code : {57, 59, 73}) {
    qzsim::HardwareModel hw(qzsim::HardwareIdentity{.model = 111, .sensorType = code});
    hw.WriteSensorReg(SwirTemperatureModel::kControl, 0x01);
    EXPECT_EQ(hw.ReadSensorReg(SwirTemperatureModel::kReadingLow), 0xC8) << code;  // 25.0 degrees
    EXPECT_EQ(hw.ReadSensorReg(SwirTemperatureModel::kReadingHigh), 0x00);
  }
  qzsim::HardwareModel other(qzsim::HardwareIdentity{.model = 111, .sensorType = 58});
  other.WriteSensorReg(SwirTemperatureModel::kControl, 0x01);
  EXPECT_EQ(other.ReadSensorReg(SwirTemperatureModel::kReadingLow), 0);
}

TEST(SwirTemperatureModel, DriverDecodesWhatTheModelEncodes) {
  // The values mix fractional eighths, negatives, both ends of the encodable range and two beyond
  // it; -300 and 400 must come back clamped to -256 and 255.875.
  for (double celsius : {25.0, 25.25, -1.0, -256.0, 255.875, 0.125, -300.0, 400.0}) {
    const uint16_t raw = SwirTemperatureModel::Encode(celsius);
    qzt::RecordingDevice device(111, 57);
    CIMX990 driver(57, &device);
    // The low byte goes to 0x3490 and the high byte to 0x3491, the registers the driver's
    // GetTemperature decodes.
    device.SetSensorRegister(0x3490, raw & 0xFF);
    device.SetSensorRegister(0x3491, raw >> 8);
    float t = 0;
    ASSERT_EQ(driver.GetTemperature(&t), 0);
    // Exact float equality holds because every expected value is a multiple of 1/8 within the
    // range, which a float represents exactly.
    EXPECT_EQ(t, static_cast<float>(std::clamp(celsius, -256.0, 255.875))) << celsius;
  }
}

}  // namespace
