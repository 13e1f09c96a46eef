/*
 * Drives the simulated camera hardware model directly, with no driver: flash and EEPROM write
 * rules and bounds, the ID registers each sensor starts with, FPGA registers with side effects
 * (DRP access, PLL lock, triggers, status), FPGA configuration through GPIO lines or a command
 * port, I2C targets, the cooler's pull on the temperature, and scene rendering under a replaceable
 * sensor model. Every test builds its own HardwareModel from an identity made by Identity, so no
 * state carries over between tests.
 */
#include "sim/hardware_model.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using qzsim::HardwareIdentity;
using qzsim::HardwareModel;

// Only the model and sensor are set; every other identity field keeps its default. Sensor 17 is
// the default, and the identification cases show it reads 0 at register 0x00.
HardwareIdentity Identity(DeviceModelCode model, SensorTypeCode sensor = 17) {
  HardwareIdentity id;
  id.model = model;
  id.sensorType = sensor;
  return id;
}

TEST(HardwareModelFlash, WritesOnlyClearBitsAndEraseRestoresOnes) {
  HardwareModel hw(Identity(110));
  const uint8_t first[2] = {0xF0, 0x3C};
  const uint8_t second[2] = {0x0F, 0xFF};
  ASSERT_TRUE(hw.WriteFlash(0x20FFF, first, 2));   // straddles two sectors
  ASSERT_TRUE(hw.WriteFlash(0x20FFF, second, 2));  // no erase in between
  // A flash write can only clear bits, so the two writes AND together: 0xF0 & 0x0F = 0x00 and 0x3C
  // & 0xFF = 0x3C.
  EXPECT_EQ(hw.PeekFlash(0x20FFF, 2), (std::vector<uint8_t>{0x00, 0x3C}));
  // Any address inside a sector erases the whole sector, so 0x21234 resets 0x21000 to 0xFF while
  // 0x20FFF, in the sector below, keeps its 0x00.
  ASSERT_TRUE(hw.EraseFlashSector(0x21234));  // the sector 0x21000 only
  EXPECT_EQ(hw.PeekFlash(0x20FFF, 2), (std::vector<uint8_t>{0x00, 0xFF}));
  EXPECT_EQ(hw.PeekFlash(0x21FFF, 2), (std::vector<uint8_t>{0xFF, 0xFF}));
  // A stuck bit stays 0 through erases and writes.
  hw.SetFlashStuckZero(0x30000, 0x81);
  ASSERT_TRUE(hw.EraseFlashSector(0x30000));
  // The stuck mask 0x81 pins bits 7 and 0 low, so the erased 0xFF reads 0xFF & ~0x81 = 0x7E.
  EXPECT_EQ(hw.PeekFlash(0x30000, 1)[0], 0x7E);
  // Ranges leaving the memories are refused and change nothing.
  uint8_t buffer[4] = {};
  // The range starts two bytes before the end but is four bytes long, so it runs two bytes past
  // the flash.
  EXPECT_FALSE(hw.ReadFlash(qzsim::kFlashBytes - 2, buffer, 4));
  EXPECT_FALSE(hw.WriteFlash(qzsim::kFlashBytes - 2, buffer, 4));
  EXPECT_FALSE(hw.EraseFlashSector(qzsim::kFlashBytes));
  EXPECT_FALSE(hw.WriteEeprom(qzsim::kEepromBytes - 1, buffer, 2));
  // Two bytes starting two from the end finish exactly on the last byte, so this one is accepted.
  EXPECT_TRUE(hw.WriteEeprom(qzsim::kEepromBytes - 2, buffer, 2));
  const auto log = hw.MemoryLog();
  ASSERT_FALSE(log.empty());
  // The first log entry is the write that straddled two sectors at the start of the test.
  EXPECT_EQ(log.front().ToString(), "FlashWrite(0x20FFF, 2)");
}

struct IdCase {
  SensorTypeCode sensor;
  uint16_t reg;
  uint16_t value;
};

class SensorIdentification : public ::testing::TestWithParam<IdCase> {};

TEST_P(SensorIdentification, RegistersStartWithTheChipsIdentification) {
  const IdCase& k = GetParam();
  HardwareModel hw(Identity(110, k.sensor));
  // The value is read straight after construction, before anything has written the sensor.
  EXPECT_EQ(hw.ReadSensorReg(k.reg), k.value);
}

INSTANTIATE_TEST_SUITE_P(Sim, SensorIdentification,
                         ::testing::Values(IdCase{1, 0x00, 0x1621}, IdCase{2, 0x3000, 0x2402},
                                           IdCase{7, 0x00, 0x8431}, IdCase{12, 0x00, 0x8421},
                                           IdCase{28, 0x00, 0x50D0}, IdCase{28, 0x01, 0x0001},
                                           IdCase{67, 0x0A, 0x08}, IdCase{67, 0x0B, 0x50},
                                           IdCase{17, 0x00, 0x0000}));

TEST(HardwareModelFpga, DrpAccessesAndPllLock) {
  HardwareModel hw(Identity(100, 22));
  // Bit 0 of the PLL status is the lock flag, and it is set from power-up.
  EXPECT_EQ(hw.ReadFpgaReg(qzsim::kFpgaRegPllStatus) & 1, 1u);
  const uint16_t original = hw.DrpRegister(0x0F);
  // Setting bit 0 of register 7 starts reconfiguration, and the PLL reports unlocked until that
  // bit clears.
  hw.WriteFpgaReg(7, 1);
  EXPECT_EQ(hw.ReadFpgaReg(131) & 1, 0u);  // unlocked while reconfiguring
  // Register 7 carries the DRP address shifted left one bit: 0x0F * 2 + 1 = 0x1F selects address
  // 0x0F and keeps bit 0 set.
  hw.WriteFpgaReg(7, 0x0F * 2 + 1);
  // A pulse of 1 on register 6 reads the selected DRP address into register 9.
  hw.WriteFpgaReg(6, 1);
  hw.WriteFpgaReg(6, 0);
  EXPECT_EQ(hw.ReadFpgaReg(9), original);
  hw.WriteFpgaReg(8, 0x1234);
  // A pulse of 2 on register 6 writes the data held in register 8 to the selected address.
  hw.WriteFpgaReg(6, 2);
  hw.WriteFpgaReg(6, 0);
  EXPECT_EQ(hw.DrpRegister(0x0F), 0x1234);
  hw.WriteFpgaReg(7, 0);
  EXPECT_EQ(hw.ReadFpgaReg(131) & 1, 1u);

  // With lock failures forced, leaving reconfiguration does not bring the lock flag back.
  hw.SetPllLockFails(true);
  hw.WriteFpgaReg(7, 1);
  hw.WriteFpgaReg(7, 0);
  EXPECT_EQ(hw.ReadFpgaReg(131) & 1, 0u);

  // Models without a DRP keep registers 6..9 as plain registers.
  HardwareModel plain(Identity(110));
  // Model 110 stores these writes as plain register values, so the DRP word at 0x0F is not
  // replaced.
  plain.WriteFpgaReg(7, 0x0F * 2 + 1);
  plain.WriteFpgaReg(8, 0x5555);
  plain.WriteFpgaReg(6, 2);
  EXPECT_EQ(plain.FpgaRegister(6), 2u);
  EXPECT_NE(plain.DrpRegister(0x0F), 0x5555);
}

TEST(HardwareModelFpga, TriggerAndStatusRegisters) {
  HardwareModel hw(Identity(100));
  hw.WriteFpgaReg(128, 1);
  hw.WriteFpgaReg(128, 1);
  hw.WriteFpgaReg(128, 2);
  // Each write of 1 to register 128 queues one soft trigger, while a write of 2 is only counted.
  EXPECT_EQ(hw.PendingSoftTriggers(), 2u);
  EXPECT_EQ(hw.TriggerCommand2Count(), 1u);
  // Each take removes one queued trigger, so the third take finds none.
  EXPECT_TRUE(hw.TakeSoftTrigger());
  EXPECT_TRUE(hw.TakeSoftTrigger());
  EXPECT_FALSE(hw.TakeSoftTrigger());
  hw.SetInputLevel(1);
  hw.WriteFpgaReg(130, 0);  // read-only
  hw.WriteFpgaReg(129, 0x9999);
  // Register 130 ignores writes and reports the input level, here 1; register 129 ignores writes
  // as well.
  EXPECT_EQ(hw.ReadFpgaReg(130), 1u);
  EXPECT_EQ(hw.ReadFpgaReg(129), 0u);
  uint32_t source = 0;
  EXPECT_FALSE(hw.TriggerEnabled(&source));
  hw.WriteFpgaReg(16, 0x015C | 1);  // outputs 5, source 6, flag, enable
  EXPECT_TRUE(hw.TriggerEnabled(&source));
  EXPECT_EQ(source, 6u);
  // The trigger control register differs by model: 16 on model 100, as the write above shows, 10
  // on model 8 and 6 on model 306.
  EXPECT_EQ(HardwareModel(Identity(8)).TriggerControlRegister(), 10u);
  EXPECT_EQ(HardwareModel(Identity(306)).TriggerControlRegister(), 6u);
}

TEST(HardwareModelFpga, ConfigurationThroughProgramReadyAndDoneLines) {
  HardwareModel hw(Identity(100, 22));
  EXPECT_EQ(hw.GetGpioLevel(27), 0);  // unconfigured at power-up
  hw.SetGpioDirection(25, false);
  hw.SetGpioLevel(25, 0);
  EXPECT_EQ(hw.GetGpioLevel(23), 0);
  EXPECT_FALSE(hw.FpgaConfigBegin());  // held in reset
  hw.SetGpioLevel(25, 1);
  EXPECT_EQ(hw.GetGpioLevel(23), 1);
  ASSERT_TRUE(hw.FpgaConfigBegin());
  std::vector<uint8_t> image(100000, 0xA5);
  ASSERT_TRUE(hw.FpgaConfigData(image.data(), 1000));
  EXPECT_EQ(hw.GetGpioLevel(27), 0);  // a fragment is no design
  ASSERT_TRUE(hw.FpgaConfigData(image.data() + 1000, image.size() - 1000));
  EXPECT_EQ(hw.GetGpioLevel(27), 1);
  EXPECT_TRUE(hw.FpgaConfigEnd());
  // The design code the loaded image was recognised as is reported in register 129.
  EXPECT_EQ(hw.ReadFpgaReg(129), 0x1306u);
  EXPECT_EQ(hw.FpgaConfigBytesReceived(), image.size());
  EXPECT_EQ(hw.FpgaConfigCount(), 1u);

  // A recogniser can refuse images.
  hw.SetFpgaImageRecogniser([](DeviceModelCode, SensorTypeCode, const std::vector<uint8_t>& data) {
    // A recogniser returns a design code, or -1 to refuse; this image starts with 0xA5, not 0x5A,
    // so it is refused and done stays low.
    return data[0] == 0x5A ? 0x1301 : -1;
  });
  hw.SetGpioLevel(25, 0);
  hw.SetGpioLevel(25, 1);
  ASSERT_TRUE(hw.FpgaConfigBegin());
  ASSERT_TRUE(hw.FpgaConfigData(image.data(), image.size()));
  EXPECT_EQ(hw.GetGpioLevel(27), 0);

  // Non-volatile designs run from power-up.
  HardwareModel fixed(Identity(300));
  EXPECT_TRUE(fixed.FpgaConfigured());
  EXPECT_EQ(fixed.ReadFpgaReg(129), 0x2201u);
}

TEST(HardwareModelFpga, FirstStageCommandPort) {
  HardwareModel hw(Identity(108, 8));
  hw.FpgaConfigCommand(0x41);
  EXPECT_EQ(hw.FpgaConfigRead32() & 0x2000, 0u);
  hw.FpgaConfigCommand(0x15);
  hw.FpgaConfigCommand(0x12);
  hw.FpgaConfigCommand(0x17);
  std::vector<uint8_t> image(4096, 1);
  ASSERT_TRUE(hw.FpgaConfigData(image.data(), image.size()));
  hw.FpgaConfigCommand(0x3A);
  hw.FpgaConfigCommand(0x41);
  // Status bit 0x2000 is clear before the image and set once the command sequence, the 4096 data
  // bytes and command 0x3A have been sent.
  EXPECT_EQ(hw.FpgaConfigRead32() & 0x2000, 0x2000u);
}

TEST(HardwareModelBus, I2cTargets) {
  HardwareModel hw(Identity(304));
  const uint8_t clock[2] = {0xC8, 0x42};
  ASSERT_TRUE(hw.I2cWrite(0x41, clock, 2, true));
  EXPECT_EQ(hw.ClockChipRegister(0xC8), 0x42);
  const uint16_t lens = 190;
  // The lens value is split across two bytes: 190 = 0xBE becomes 0x0B (bits 9..4) and 0xE0 (bits
  // 3..0 moved to the top nibble).
  const uint8_t lensBytes[2] = {static_cast<uint8_t>((lens >> 4) & 0x3F), static_cast<uint8_t>((lens << 4) & 0xFF)};
  ASSERT_TRUE(hw.I2cWrite(0x0C, lensBytes, 2, true));
  EXPECT_EQ(hw.LensValue(), lens);
  uint8_t back[2] = {};
  ASSERT_TRUE(hw.I2cRead(0x0C, back, 2));
  EXPECT_EQ(back[0], lensBytes[0]);
  EXPECT_EQ(back[1], lensBytes[1]);
  EXPECT_TRUE(hw.I2cWrite(0x40, clock, 2, false));  // the MachXO2 stub acknowledges
  EXPECT_FALSE(hw.I2cWrite(0x22, clock, 2, true));  // nobody there
  EXPECT_FALSE(hw.I2cRead(0x22, back, 1));
}

TEST(HardwareModelCooler, PoweredCoolerPullsTheTemperatureDown) {
  HardwareModel hw(Identity(111, 57));
  hw.SetCoolerDrive(0);
  double t = 0;
  // Each read moves the modelled temperature, so 50 reads let it settle before the check.
  for (int i = 0; i < 50; ++i) t = hw.ReadTemperature();
  EXPECT_NEAR(t, 25.0, 0.01);  // no power: ambient
  hw.WriteFpgaReg(qzsim::kFpgaRegCooler, 0x30);
  for (int i = 0; i < 50; ++i) t = hw.ReadTemperature();
  EXPECT_NEAR(t, -10.0, 0.1);
  hw.SetCoolerDrive(127);
  for (int i = 0; i < 50; ++i) t = hw.ReadTemperature();
  EXPECT_NEAR(t, 25.0, 0.1);
}

class DoubledBrightness : public qzsim::SensorModel {
 public:
  // Brightness is 2.0 while register 0x30 is nonzero and 1.0 otherwise; the layout is always 64 by
  // 16 with one byte per sample.
  double Brightness(const qzsim::SensorRegisters& regs) const override {
    auto it = regs.find(0x30);
    return it != regs.end() && it->second ? 2.0 : 1.0;
  }
  bool Layout(const qzsim::SensorRegisters&, qzsim::FrameLayout* layout) const override {
    *layout = {64, 16, 1};
    return true;
  }
};

TEST(HardwareModelFrames, SceneIsDeterministicAndFollowsTheSensorModel) {
  HardwareModel hw(Identity(110));
  std::vector<uint8_t> a(64 * 16), b(64 * 16);
  hw.RenderFrame(a.data(), a.size(), 5);
  hw.RenderFrame(b.data(), b.size(), 5);
  EXPECT_EQ(a, b);
  hw.RenderFrame(b.data(), b.size(), 6);
  EXPECT_NE(a, b);  // the ramp moves from frame to frame

  hw.SetSensorModel(std::make_shared<DoubledBrightness>());
  EXPECT_EQ(hw.CurrentLayout(64 * 16).width, 64u);
  // A 100-byte frame does not match the model's 64 by 16 layout, so the hardware falls back to a
  // single row 100 wide.
  EXPECT_EQ(hw.CurrentLayout(100).width, 100u);  // layout for another size: one row
  hw.RenderFrame(a.data(), a.size(), 5);
  hw.WriteSensorReg(0x30, 1);
  // Scene brightness comes from the sensor model, so setting register 0x30 doubles it.
  EXPECT_DOUBLE_EQ(hw.SceneBrightness(), 2.0);
  hw.RenderFrame(b.data(), b.size(), 5);
  // A colour sensor's red and blue sites answer less than its green ones.
  EXPECT_LT(hw.Colour().red, 1.0);
  EXPECT_LT(hw.Colour().blue, 1.0);
  for (size_t i = 0; i < a.size(); ++i) {
    // Samples are stored row by row, 64 to a row: index 65, for example, is x = 1, y = 1.
    const uint32_t x = static_cast<uint32_t>(i % 64), y = static_cast<uint32_t>(i / 64);
    ASSERT_EQ(a[i], qzsim::SceneSample(x, y, 5, 1.0, hw.Colour())) << i;
    ASSERT_EQ(b[i], qzsim::SceneSample(x, y, 5, 2.0, hw.Colour())) << i;
  }
  EXPECT_EQ(a[0], qzsim::SceneSample(0, 0, 5, 1.0, hw.Colour()));
  EXPECT_EQ(a[1], qzsim::SceneSample(1, 0, 5, 1.0, hw.Colour()));

  // 16-bit samples carry the value in the top 12 bits, little-endian.
  std::vector<uint8_t> wide(8);
  // The layout {4, 1, 2} is 4 samples in 1 row at 2 bytes each, filling all 8 bytes.
  qzsim::RenderScene(wide.data(), wide.size(), {4, 1, 2}, 0, 1.0);
  EXPECT_EQ(wide[0] | (wide[1] << 8), qzsim::SceneValue(0, 0, 0) << 4);
}

}  // namespace
