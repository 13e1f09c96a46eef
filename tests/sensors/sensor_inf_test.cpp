/*
 * Checks the default bodies a driver gets from SensorInf when its class does not override them,
 * using a stub sensor on a recording device.
 */
#include "sensors/sensor_inf.h"

#include <gtest/gtest.h>

#include "camera/status_codes.h"
#include "tests/fixtures/recording_device.h"
#include "tests/fixtures/stub_sensor.h"

namespace {

TEST(SensorInfDefaults, InheritedBodies) {
  qzt::RecordingDevice device(110, 17);
  qzt::StubSensor sensor(17, &device);
  int mode = 7;
  EXPECT_EQ(sensor.SetWdr(1), CAMERA_STATUS_UNSUPPORTED);
  EXPECT_EQ(sensor.GetWdr(&mode), CAMERA_STATUS_UNSUPPORTED);
  // GetWdr writes 0 through its pointer even while reporting unsupported, and rejects a null
  // pointer.
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(sensor.GetWdr(nullptr), CAMERA_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(sensor.SetRoiOffset(4, 4), 0);
  EXPECT_EQ(sensor.SetWdrParam(50), CAMERA_STATUS_UNSUPPORTED);
  float t = 0;
  EXPECT_EQ(sensor.GetTemperature(&t), CAMERA_STATUS_UNSUPPORTED);
  // None of these defaults touch the device.
  EXPECT_EQ(device.HardwareCallCount(), 0u);
}

}  // namespace
