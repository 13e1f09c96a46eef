// A device call that fails is reported by the driver operation that made it: the
// software trigger of every driver that fires the device's, and the IMX287's
// exposure (lines and trigger timer) and window offset. A failure reported as
// success would leave the camera showing an exposure, a window or a frame the
// sensor never got.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "camera/status_codes.h"
#include "sensors/imx297_family.h"
#include "sensors/sensor_factory.h"
#include "tests/sensors/driver_call_log.h"
#include "tests/sensors/sensor_init_checks.h"

namespace {

using drvt::kInjected;

TEST(DeviceFailureStatus, SoftTriggerReportsTheDevicesFailure) {
  struct Case {
    const char* driver;      // the class the factory makes for the code
    SensorTypeCode code;
    DeviceModelCode model;   // a camera the driver fires the trigger on
  } cases[] = {
      {"CIMX178", 17, 110},    {"CIMX225", 51, 100},    {"CIMX264", 32, 201},    {"CIMX265", 35, 110},
      {"CIMX297", 43, 100},    {"CIMX296", 48, 205},    {"CIMX287", 46, 110},    {"CIMX335", 40, 110},
      {"CIMX377", 70, 110},    {"CIMX577", 74, 205},    {"CIMX392", 55, 100},    {"CIMX990", 57, 201},
      {"CIMX991", 59, 110},    {"CIMX992", 73, 205},    {"CIMX487", 58, 100},    {"CPYTHON1300", 28, 100},
      {"CEV76C560", 24, 100},  {"CEV76C570", 27, 201},  {"CJXF28P", 67, 110},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.driver) + " on model " + std::to_string(c.model));
    qzt::RecordingDevice device(c.model, c.code);
    // Made without the chip probe: only the trigger is under test.
    std::unique_ptr<SensorInf> driver = CreateSensorDriverNoProbe(c.code, &device);
    ASSERT_NE(driver, nullptr);
    SensorInfo info{};
    ASSERT_EQ(GetClassSensorInfo(c.driver, c.code, &info), 0);  // the table names the right class
    ASSERT_EQ(driver->SoftTrigger(), 0);
    ASSERT_EQ(device.CountOf("FireSoftTrigger"), 1u);  // the camera is one the driver fires on
    device.FailOn("FireSoftTrigger", -1, kInjected);
    EXPECT_EQ(driver->SoftTrigger(), kInjected);
    EXPECT_EQ(device.CountOf("FireSoftTrigger"), 2u);
  }
}

TEST(DeviceFailureStatus, Imx287ExposureAndWindowOffsetReportTheDevicesFailure) {
  using s11t::MakeParams;
  constexpr uint32_t kBayer8 = 0x01080008;
  struct Case {
    const char* what;
    bool trigger;       // in software trigger mode
    const char* fails;  // the device call made to fail
    int (*operation)(CIMX287&);
  } cases[] = {
      {"exposure lines", false, "WriteSensorRegList", [](CIMX287& d) { return d.SetExposureTime(1000.0); }},
      {"exposure lines that stretch the frame", false, "WriteSensorRegList",
       [](CIMX287& d) { return d.SetExposureTime(1000000.0); }},
      {"trigger timer", true, "SetTriggerTiming", [](CIMX287& d) { return d.SetExposureTime(1000.0); }},
      {"window offset", false, "WriteSensorRegList", [](CIMX287& d) { return d.SetRoiOffset(0x123, 0x145); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s11t::Rig<CIMX287> ok(46, 100, MakeParams(29, 720, 540, 2, kBayer8));
    ASSERT_EQ(ok.initResult, 0);
    if (c.trigger) {
      ASSERT_EQ(ok.driver.SetTriggerMode(1), 0);
    }
    ASSERT_EQ(c.operation(ok.driver), 0);

    s11t::Rig<CIMX287> failing(46, 100, MakeParams(29, 720, 540, 2, kBayer8));
    ASSERT_EQ(failing.initResult, 0);
    if (c.trigger) {
      ASSERT_EQ(failing.driver.SetTriggerMode(1), 0);
    }
    failing.device.FailOn(c.fails, -1, kInjected);
    EXPECT_EQ(c.operation(failing.driver), kInjected);
    EXPECT_GT(failing.device.CountOf(c.fails), 0u);
  }
}

}  // namespace
