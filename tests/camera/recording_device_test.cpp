// The recording fake is the ground every driver test stands on: check it records,
// scripts and fails as the tests expect.
#include "tests/fixtures/recording_device.h"

#include <gtest/gtest.h>

#include "platform/clock/clock.h"

namespace {

TEST(RecordingDevice, ListsAreLoggedWithBoundariesAndPauses) {
  qzt::RecordingDevice device(110, 17);
  // The 0xFFFF entry is logged as a pause of its value (20 = 0x14) instead of a register write, so
  // no register 0xFFFF exists afterwards.
  static constexpr RegisterEntry kList[] = {{0x3000, 1}, {0xFFFF, 20}, {0x3001, 2}};
  RegisterList list = MakeRegisterList(kList);
  ASSERT_EQ(device.WriteSensorRegList(&list), 0);
  // The begin line carries the entry count (3) and the end line carries the list's result (0). All
  // values are logged in hex.
  EXPECT_EQ(device.LogLines(),
            (std::vector<std::string>{"WriteSensorRegList.begin(0x3)", "WriteSensorRegList(0x3000, 0x1)",
                                      "WriteSensorRegList(0xffff, 0x14)", "Sleep(0x14)",
                                      "WriteSensorRegList(0x3001, 0x2)", "WriteSensorRegList.end(0x0)"}));
  EXPECT_EQ(device.SensorRegister(0x3001), 2);
  EXPECT_FALSE(device.HasSensorRegister(0xFFFF));
}

TEST(RecordingDevice, FailuresByCallNumberAndByAddress) {
  qzt::RecordingDevice device;
  // Only the second hardware call fails with -13 and stores nothing. The calls before and after it
  // succeed.
  device.FailNthCall(2, -13);
  EXPECT_EQ(device.WriteSensorReg(1, 1), 0);
  EXPECT_EQ(device.WriteSensorReg(2, 2), -13);
  EXPECT_FALSE(device.HasSensorRegister(2));
  EXPECT_EQ(device.WriteSensorReg(3, 3), 0);

  // An address-keyed failure fires once: the first pass stops at 0x3001, and the same list passes
  // on the second try.
  device.FailOn("WriteSensorRegList", 0x3001, -1);
  static constexpr RegisterEntry kList[] = {{0x3000, 1}, {0x3001, 2}, {0x3002, 3}};
  RegisterList list = MakeRegisterList(kList);
  EXPECT_EQ(device.WriteSensorRegList(&list), -1);
  EXPECT_FALSE(device.HasSensorRegister(0x3002));  // stops at the failing entry
  EXPECT_EQ(device.WriteSensorRegList(&list), 0);  // once only
}

TEST(RecordingDevice, ScriptedReadsComeFirstThenState) {
  qzt::RecordingDevice device;
  device.SetSensorRegister(0x7F, 0x0900);
  // Scripted values are used up in order. After that, reads return the stored register value.
  device.ScriptSensorReads(0x7F, {1, 2});
  uint16_t v = 0;
  device.ReadSensorReg(0x7F, &v);
  EXPECT_EQ(v, 1);
  device.ReadSensorReg(0x7F, &v);
  EXPECT_EQ(v, 2);
  device.ReadSensorReg(0x7F, &v);
  EXPECT_EQ(v, 0x0900);
  uint16_t outputs, source, flag, enable;
  device.WriteTriggerControl(5, 6, 1, 1);
  device.ReadTriggerControl(&outputs, &source, &flag, &enable);
  EXPECT_EQ(outputs, 5);
  EXPECT_EQ(source, 6);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(enable, 1);
}

TEST(RecordingDevice, WaitsAreRecordedNotSlept) {
  qzt::RecordingDevice device;
  // While a RecordingDevice exists, qz::SleepMs only adds to its sleep list. It does not count as
  // a hardware call.
  qz::SleepMs(10'000);
  EXPECT_EQ(device.SleepsMs(), (std::vector<uint64_t>{10'000}));
  EXPECT_EQ(device.HardwareCallCount(), 0u);
}

}  // namespace
