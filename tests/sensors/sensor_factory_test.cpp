/*
 * Tests how the sensor factory maps numeric type codes to static texts and driver classes, and how
 * it builds drivers on a recording fake device. Lookups such as GetSensorTypeInfo, FindSensorType
 * and GetClassSensorInfo read the type table. CreateSensorDriver builds the class for a code and,
 * for probing classes, runs the temporary driver's PowerUp and identification reads first.
 * CreateSensorDriverNoProbe builds the same driver without any hardware call. The order of the
 * logged device calls is what most of the tests check.
 */
#include "sensors/sensor_factory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "camera/status_codes.h"
#include "tests/fixtures/recording_device.h"
#include "tests/fixtures/stub_sensor.h"

namespace {

// One expected row of the type table: a code and the name and description strings it must yield.
struct TypeCase {
  int code;
  const char* name;
  const char* description;
};

TEST(SensorTypeInfo, KnownCodesGiveTheirStaticTexts) {
  const TypeCase cases[] = {
      {1, "MT9T001", "CMOS_3M"},      {7, "MT9M001", "CMOS_1.3M"},    {12, "MT9M001", "CMOS_1.3M"},
      {13, "IMX290C_KRV", "CMOS_2M"}, {17, "IMX178C", "CMOS_6M"},     {21, "IMX178M", "CMOS_6M"},
      {18, "OV7725", "CMOS_36W"},     {37, "IMX290M", "CMOS_2M"},     {40, "IMX335C", "CMOS_5M"},
      {50, "IMX290C WDR", "CMOS_2M"}, {57, "IMX990I", "CMOS_1.3I"},   {66, "AR0522M", "CMOS_5M"},
      {68, "IMX335C", "CMOS_5M"},     {69, "IMX335M", "CMOS_5M"},     {74, "IMX577C", "CMOS_12M"},
  };
  for (const auto& c : cases) {
    SensorInfo info;
    // Filling the record with 0xAB first makes any field the call leaves unwritten fail the
    // comparison instead of matching by chance.
    std::memset(&info, 0xAB, sizeof(info));
    ASSERT_EQ(GetSensorTypeInfo(c.code, &info), 0) << c.code;
    // The record echoes the requested code, so 12 gives 12 even though it shares its name and
    // description with 7.
    EXPECT_EQ(info.mTypeCode, c.code);
    EXPECT_STREQ(info.mName, c.name) << c.code;
    EXPECT_STREQ(info.mDescription, c.description) << c.code;
  }
}

TEST(SensorTypeInfo, CodesWithoutClassGiveZeroedRecordAndNoSensor) {
  // Zero, the six gaps inside 1..74, the first code past 74, a negative and a far code each must
  // return CAMERA_STATUS_NO_SENSOR and clear the whole record.
  for (int code : {0, 44, 45, 60, 61, 62, 63, 75, -1, 1000}) {
    SensorInfo info;
    std::memset(&info, 0xAB, sizeof(info));
    EXPECT_EQ(GetSensorTypeInfo(code, &info), CAMERA_STATUS_NO_SENSOR) << code;
    const SensorInfo zero = {};
    // Comparing with memcmp against a value-initialised record requires every byte the record
    // spans to be cleared, not just the strings.
    EXPECT_EQ(std::memcmp(&info, &zero, sizeof(info)), 0) << code;
  }
}

TEST(SensorTypeInfo, EveryCodeOneTo74IsMappedExceptTheUnusedOnes) {
  const std::set<int> unused = {44, 45, 60, 61, 62, 63};
  std::set<std::string> classes;
  for (int code = 1; code <= 74; ++code) {
    const SensorTypeEntry* e = FindSensorType(code);
    // The lookup must fail exactly for the six unused codes and succeed for every other code from
    // 1 to 74.
    EXPECT_EQ(e == nullptr, unused.count(code) == 1) << code;
    if (e) classes.insert(e->className);
  }
  // The 68 codes found map onto 40 distinct classes, so several codes share one driver class.
  EXPECT_EQ(classes.size(), 40u);  // forty driver classes
  size_t count = 0;
  // SensorTypeTable reports its length through the pointer; 68 is 74 minus the six unused codes.
  SensorTypeTable(&count);
  EXPECT_EQ(count, 68u);
}

TEST(SensorTypeInfo, ClassViewAnswersOnlyItsOwnCodes) {
  SensorInfo info;
  std::memset(&info, 0x5A, sizeof(info));
  // The copy of the 0x5A-filled record shows whether the refused lookup wrote anything.
  const SensorInfo before = info;
  // Code 13 belongs to CIMX290 in the first test, so CIMX178 refuses it and leaves the record as
  // it was.
  EXPECT_EQ(GetClassSensorInfo("CIMX178", 13, &info), CAMERA_STATUS_NO_SENSOR);
  EXPECT_EQ(std::memcmp(&info, &before, sizeof(info)), 0);  // untouched
  EXPECT_EQ(GetClassSensorInfo("CIMX290", 13, &info), 0);
  EXPECT_STREQ(info.mName, "IMX290C_KRV");
}

// Probing classes, each with an identification value that matches and one that does not.
struct ProbeCase {
  const char* className;
  int code;
  // reg is the register the probe reads; good is a value it must accept and bad one it must reject
  // for this code.
  uint16_t reg;
  uint16_t good;
  uint16_t bad;
};

TEST(ChipProbe, RightIdGivesDriverWrongIdOrFailedReadGivesNone) {
  // CMT9M001 and CAR052x appear twice: code 7 accepts 0x8431 and rejects 0x8421 while code 12 does
  // the reverse, so the accepted id depends on the code as well as the class.
  const ProbeCase cases[] = {
      {"CMT9T001", 1, 0x00, 0x1621, 0x1622}, {"CAR0130C", 2, 0x3000, 0x2402, 0x2406},
      {"CMT9P031", 4, 0x00, 0x1801, 0x0000}, {"CMT9V024", 6, 0x00, 0x1324, 0x1325},
      {"CMT9M001", 7, 0x00, 0x8431, 0x8421}, {"CMT9M001", 12, 0x00, 0x8421, 0x8431},
      {"CMT9J003", 8, 0x00, 0x2C01, 0x2C00}, {"CAR0134", 10, 0x3000, 0x2406, 0x2402},
      {"CAR0144", 52, 0x3000, 0x0356, 0x0357}, {"CAR0135", 71, 0x3000, 0x0754, 0},
      {"CAR052x", 64, 0x3000, 0x0457, 0x0458}, {"CAR052x", 66, 0x3000, 0x1457, 0x2457},
      {"CEV76C560", 24, 0x7F, 0x0800, 0x0900}, {"CEV76C570", 27, 0x7F, 0x0900, 0x0800},
      {"COV7725", 18, 0x0A, 0x77, 0x76},       {"CAR0234", 19, 0x3000, 0x0A56, 0x0A57},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.className);
    // The stub stays in place for all three blocks of this case.
    qzt::ScopedStubSensorClass stub(c.className);
    {
      qzt::RecordingDevice device(100, c.code);
      device.SetSensorRegister(c.reg, c.good);
      auto driver = CreateSensorDriver(c.code, &device);
      ASSERT_NE(driver, nullptr);
      // PowerUp of the temporary driver ran before the identification read.
      auto lines = device.LogLines();
      // PowerUp's bus selection must be logged first and the read of reg second, so the read
      // happens on a powered driver.
      ASSERT_GE(lines.size(), 2u);
      EXPECT_EQ(device.Log()[0].op, "SetSensorBus");
      EXPECT_EQ(device.Log()[1].op, "ReadSensorReg");
      EXPECT_EQ(device.Log()[1].args[0], c.reg);
    }
    {
      qzt::RecordingDevice device(100, c.code);
      device.SetSensorRegister(c.reg, c.bad);
      EXPECT_EQ(CreateSensorDriver(c.code, &device), nullptr);
      // Called directly, the probe reports CAMERA_STATUS_NOT_PRESENT for the same mismatch that
      // made creation return null.
      EXPECT_EQ(ProbeChipId(c.className, c.code, &device), CAMERA_STATUS_NOT_PRESENT);
    }
    {
      qzt::RecordingDevice device(100, c.code);
      device.SetSensorRegister(c.reg, c.good);
      // With the right value stored but the read failing, creation must still give no driver.
      device.FailOn("ReadSensorReg", -1, -13);
      EXPECT_EQ(CreateSensorDriver(c.code, &device), nullptr);
    }
  }
}

TEST(ChipProbe, TwoRegisterProbesCheckBoth) {
  for (const char* cls : {"CPYTHON1300", "CJXF28P"}) {
    SCOPED_TRACE(cls);
    const bool python = std::strcmp(cls, "CPYTHON1300") == 0;
    // PYTHON1300 is code 28 and reads registers 0x00 and 0x01; JXF28P is code 67 and reads 0x0A
    // and 0x0B.
    const int code = python ? 28 : 67;
    const uint16_t r0 = python ? 0x00 : 0x0A, v0 = python ? 0x50D0 : 0x08;
    const uint16_t r1 = python ? 0x01 : 0x0B, v1 = python ? 0x0001 : 0x50;
    qzt::ScopedStubSensorClass stub(cls);
    qzt::RecordingDevice good(100, code);
    good.SetSensorRegister(r0, v0);
    good.SetSensorRegister(r1, v1);
    EXPECT_NE(CreateSensorDriver(code, &good), nullptr);
    EXPECT_EQ(good.CountOf("ReadSensorReg"), 2u);
    qzt::RecordingDevice secondWrong(100, code);
    secondWrong.SetSensorRegister(r0, v0);
    // Only the second value is wrong here, so a null result proves the probe checks both
    // registers.
    secondWrong.SetSensorRegister(r1, static_cast<uint16_t>(v1 + 1));
    EXPECT_EQ(CreateSensorDriver(code, &secondWrong), nullptr);
    qzt::RecordingDevice firstWrong(100, code);
    // r0 is never set, so the first read does not give v0, and the probe must stop after that
    // single read.
    firstWrong.SetSensorRegister(r1, v1);
    EXPECT_EQ(CreateSensorDriver(code, &firstWrong), nullptr);
    EXPECT_EQ(firstWrong.CountOf("ReadSensorReg"), 1u);  // stops at the first mismatch
  }
}

TEST(ChipProbe, FailedPowerUpGivesNoDriverAndNoRead) {
  qzt::ScopedStubSensorClass stub("CMT9V024");
  // The stub's PowerUp is made to return -4; the factory must then give no driver and never read
  // the sensor.
  qzt::StubScript().powerUpResult = -4;
  qzt::RecordingDevice device(100, 5);
  device.SetSensorRegister(0x00, 0x1324);
  EXPECT_EQ(CreateSensorDriver(5, &device), nullptr);
  EXPECT_EQ(device.CountOf("ReadSensorReg"), 0u);
}

TEST(ChipProbe, Ar0234OnModel106PassesWithoutTouchingTheSensor) {
  qzt::ScopedStubSensorClass stub("CAR0234");
  qzt::RecordingDevice device(106, 20);
  // Register 0x3000 holds zero, yet creation on model 106 succeeds with no hardware call, so this
  // model skips the probe.
  device.SetSensorRegister(0x3000, 0x0000);  // would fail anywhere else
  EXPECT_NE(CreateSensorDriver(20, &device), nullptr);
  EXPECT_EQ(device.HardwareCallCount(), 0u);
}

TEST(ChipProbe, Ar0234PausesTenMillisecondsAfterTheRead) {
  qzt::ScopedStubSensorClass stub("CAR0234");
  qzt::RecordingDevice device(110, 19);
  device.SetSensorRegister(0x3000, 0x0A56);
  ASSERT_NE(CreateSensorDriver(19, &device), nullptr);
  ASSERT_GE(device.Log().size(), 3u);
  EXPECT_EQ(device.Log()[1].op, "ReadSensorReg");
  // The third logged call must be a sleep of 10 (0xa in the log's hex form), straight after the
  // identification read.
  EXPECT_EQ(device.Log()[2].ToString(), "Sleep(0xa)");
}

TEST(SensorFactory, NonProbingClassIsCreatedWithoutDeviceCalls) {
  qzt::ScopedStubSensorClass stub("CIMX178");
  qzt::RecordingDevice device(110, 17);
  auto driver = CreateSensorDriver(17, &device);
  ASSERT_NE(driver, nullptr);
  // A driver built for code 17 reports that code as its sensor type.
  EXPECT_EQ(driver->SensorType(), 17);
  EXPECT_EQ(device.HardwareCallCount(), 0u);
}

TEST(SensorFactory, NoProbeCreationNeverTouchesTheHardware) {
  qzt::ScopedStubSensorClass stub("CMT9P031");
  qzt::RecordingDevice device(100, 3);
  // A register value that no probe accepts shows that the no-probe path never reads it.
  device.SetSensorRegister(0x00, 0xDEAD);
  EXPECT_NE(CreateSensorDriverNoProbe(3, &device), nullptr);
  EXPECT_EQ(device.HardwareCallCount(), 0u);
}

TEST(SensorFactory, UnknownCodeOrClassNotBuiltGivesNull) {
  qzt::RecordingDevice device(100, 44);
  // 44 is one of the unused codes and 0 has no entry, so both paths give null.
  EXPECT_EQ(CreateSensorDriver(44, &device), nullptr);
  EXPECT_EQ(CreateSensorDriverNoProbe(0, &device), nullptr);
  // A class that is not registered creates nothing, with or without probe.
  SensorConstructor saved = ReplaceSensorClass("COV5640", nullptr);
  EXPECT_EQ(CreateSensorDriver(15, &device), nullptr);
  EXPECT_EQ(CreateSensorDriverNoProbe(15, &device), nullptr);
  ReplaceSensorClass("COV5640", saved);
}

}  // namespace

namespace {

// The factory's model check, which the simulator's setting uses to refuse a camera that
// could never open, agrees with every driver's PowerUp: a driver runs on a model
// exactly when its PowerUp does not refuse that model.
TEST(SensorFactory, RunsOnModelAgreesWithPowerUpOnEveryCodeAndModel) {
  std::vector<DeviceModelCode> models;
  // Four ranges of model codes, 34 in all, are each tried against every built class.
  for (DeviceModelCode m = 1; m <= 9; ++m) models.push_back(m);
  for (DeviceModelCode m = 100; m <= 111; ++m) models.push_back(m);
  for (DeviceModelCode m = 200; m <= 205; ++m) models.push_back(m);
  for (DeviceModelCode m = 300; m <= 306; ++m) models.push_back(m);
  size_t count = 0;
  const SensorTypeEntry* table = SensorTypeTable(&count);
  size_t refusals = 0;
  for (size_t i = 0; i < count; ++i) {
    // Classes that are not built are skipped, since no-probe creation for them would give null and
    // fail the assertion below.
    if (!IsSensorClassBuilt(table[i].className)) continue;
    for (DeviceModelCode model : models) {
      qzt::RecordingDevice device(model, table[i].code);
      std::unique_ptr<SensorInf> driver = CreateSensorDriverNoProbe(table[i].code, &device);
      ASSERT_NE(driver, nullptr) << table[i].name;
      // Only CAMERA_STATUS_UNSUPPORTED counts as a refusal; any other PowerUp result counts as
      // running on that model.
      const bool refused = driver->PowerUp() == CAMERA_STATUS_UNSUPPORTED;
      refusals += refused ? 1 : 0;
      EXPECT_EQ(SensorRunsOnModel(table[i].code, model), !refused) << table[i].name << " on model " << model;
    }
  }
  // At least one refusal must occur, so the agreement is not met just by every answer being true.
  EXPECT_GT(refusals, 0u);
  EXPECT_FALSE(SensorRunsOnModel(9999, 110));  // no such code
}

}  // namespace
