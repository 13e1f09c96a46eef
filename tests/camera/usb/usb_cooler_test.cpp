// Cooler rules of the cooled USB models as pure functions.
#include <gtest/gtest.h>

#include "camera/usb/usb_cooler.h"

using qz::usb::CoolerDriveCode;
using qz::usb::CoolerRegulation;
using qz::usb::CoolerRegulationStep;
using qz::usb::Temperature107FromRaw;

namespace {

// Levels 50, 0 and 100 map to codes 13, 126 and 0. The loop then checks every level from 0 to 100
// against the code before it, starting from 127, so the code never rises as the level goes up.
TEST(UsbCooler, DriveCode) {
  EXPECT_EQ(CoolerDriveCode(50), 13);
  EXPECT_EQ(CoolerDriveCode(0), 126);
  EXPECT_EQ(CoolerDriveCode(100), 0);
  uint16_t previous = 127;
  for (int level = 0; level <= 100; ++level) {
    const uint16_t code = CoolerDriveCode(level);
    EXPECT_LE(code, previous) << level;  // more power, lower code
    previous = code;
  }
}

// The cases fit a raw word read as a signed 16-bit number with its low nibble dropped, counted in
// sixteenths of a degree and offset by 3 degrees. 0x1900 gives 400 / 16 = 25, minus 3 is 22;
// 0x8000 gives -2048 / 16 = -128, minus 3 is -131.
TEST(UsbCooler, Model107Temperature) {
  EXPECT_FLOAT_EQ(Temperature107FromRaw(0x1900), 22.0f);
  EXPECT_FLOAT_EQ(Temperature107FromRaw(0xFF00), -4.0f);
  EXPECT_FLOAT_EQ(Temperature107FromRaw(0x000F), -3.0f);   // low nibble is not data
  EXPECT_FLOAT_EQ(Temperature107FromRaw(0x8000), -131.0f);  // most negative
  EXPECT_FLOAT_EQ(Temperature107FromRaw(0x7FF0), 124.9375f);
}

// Each case starts from a state and feeds one reading against a target of 20.0. It checks the
// returned flag (whether the level was changed), the new level, the next wait and the rising flag.
// Readings 3.5, 2.5 and 0.5 away from the target move the level by 3, 2 and 1, with waits of 3000,
// 4000 and 5000 ms.
TEST(UsbCooler, RegulationStep) {
  struct Case {
    const char* what;
    CoolerRegulation before;
    float current;
    bool adjusted;
    int32_t level;
    uint32_t waitMs;
    bool rising;
  };
  // All with target 20.0.
  const Case cases[] = {
      {"far above: +3", {.level = 10, .previousLevel = 10, .previousTemperature = 23.4f}, 23.5f, true, 13, 3000, true},
      {"above by 2: +2", {.level = 10, .previousLevel = 10, .previousTemperature = 22.5f}, 22.5f, true, 12, 4000, true},
      {"above by 0.5: +1", {.level = 10, .previousLevel = 10, .previousTemperature = 20.5f}, 20.5f, true, 11, 5000, true},
      {"on target: no change", {.level = 10, .previousLevel = 10, .previousTemperature = 20.1f}, 20.1f, true, 10, 3000, false},
      {"far below: -3", {.level = 10, .previousLevel = 10, .previousTemperature = 16.5f}, 16.5f, true, 7, 3000, false},
      {"below by 2: -2", {.level = 10, .previousLevel = 10, .previousTemperature = 17.5f}, 17.5f, true, 8, 4000, false},
      {"below by 0.5: -1", {.level = 10, .previousLevel = 10, .previousTemperature = 19.5f}, 19.5f, true, 9, 5000, false},
      {"overshoot after rising: -1", {.level = 10, .previousLevel = 9, .previousTemperature = 24.0f, .rising = true},
       25.5f, true, 9, 3000, false},
      {"clamped at 100", {.level = 99, .previousLevel = 99, .previousTemperature = 30.0f}, 30.0f, true, 100, 3000, true},
      {"clamped at 0", {.level = 1, .previousLevel = 1, .previousTemperature = 10.0f}, 10.0f, true, 0, 3000, false},
      // Already moving toward the target: only the wait grows.
      {"falling toward target", {.level = 10, .previousLevel = 10, .previousTemperature = 24.0f, .waitMs = 3000},
       23.5f, false, 10, 4000, false},
      {"rising toward target", {.level = 10, .previousLevel = 10, .previousTemperature = 15.0f, .waitMs = 10000},
       15.5f, false, 10, 5000, false},
      // Not while the cooler is off, and not without a reference reading.
      {"level 0 adjusts", {.level = 0, .previousLevel = 0, .previousTemperature = 24.0f}, 23.5f, true, 3, 3000, true},
      {"no reference adjusts", {.level = 10, .previousLevel = 10, .previousTemperature = -1000.0f}, 23.5f, true, 13,
       3000, true},
  };
  // A copy of the case's state is stepped, so the table itself is never changed. The reading
  // always becomes the new previousTemperature, while previousLevel follows the level only on an
  // adjusted step.
  for (const Case& c : cases) {
    CoolerRegulation s = c.before;
    EXPECT_EQ(CoolerRegulationStep(s, c.current, 20.0f), c.adjusted) << c.what;
    EXPECT_EQ(s.level, c.level) << c.what;
    EXPECT_EQ(s.waitMs, c.waitMs) << c.what;
    EXPECT_EQ(s.rising, c.rising) << c.what;
    EXPECT_FLOAT_EQ(s.previousTemperature, c.current) << c.what;
    if (c.adjusted) {
      EXPECT_EQ(s.previousLevel, c.level) << c.what;
    }
  }
}

// The model's steady temperature is 30 - 0.4 * level, and each round closes half the gap to it, so
// a 10 C target needs level 50. After 200 rounds the temperature must be within 1 degree of the
// target and the level within 3 percent of 50.
TEST(UsbCooler, RegulationConvergesOnASimpleThermalModel) {
  // Each percent of power holds the sensor 0.4 degrees below 30 C.
  CoolerRegulation s;
  s.previousTemperature = 30.0f;
  float temperature = 30.0f;
  for (int round = 0; round < 200; ++round) {
    CoolerRegulationStep(s, temperature, 10.0f);
    temperature += (30.0f - 0.4f * s.level - temperature) * 0.5f;
  }
  EXPECT_NEAR(temperature, 10.0f, 1.0f);
  EXPECT_NEAR(s.level, 50, 3);
}

}  // namespace
