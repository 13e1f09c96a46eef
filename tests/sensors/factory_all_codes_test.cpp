// The driver factory over every sensor type code 1 to 74 with the real driver classes:
// the class each code gets (or none), whether the chip is probed first, and the static
// type texts. The expectations are written out here, independently of the factory's
// own tables.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "camera/status_codes.h"
#include "sensors/sensor_factory.h"
#include "sim/hardware_model.h"
#include "tests/fixtures/recording_device.h"

namespace {

struct IdRead {
  uint16_t reg;
  uint16_t value;
};

struct CodeCase {
  SensorTypeCode code;
  const char* className;
  const char* name;
  const char* description;
  std::vector<IdRead> probe;  // empty: created without a probe
  DeviceModelCode model;      // a camera the driver powers up on
};

const std::vector<CodeCase>& Cases() {
  static const std::vector<CodeCase> cases = {
      {1, "CMT9T001", "MT9T001", "CMOS_3M", {{0x00, 0x1621}}, 1},
      {2, "CAR0130C", "AR0130", "CMOS_1.2M", {{0x3000, 0x2402}}, 100},
      {3, "CMT9P031", "MT9P031C", "CMOS_5M", {{0x00, 0x1801}}, 100},
      {4, "CMT9P031", "MT9P031M", "CMOS_5M", {{0x00, 0x1801}}, 100},
      {5, "CMT9V024", "MT9V024C", "CMOS_0.36M", {{0x00, 0x1324}}, 100},
      {6, "CMT9V024", "MT9V024M", "CMOS_0.36M", {{0x00, 0x1324}}, 100},
      {7, "CMT9M001", "MT9M001", "CMOS_1.3M", {{0x00, 0x8431}}, 100},
      {8, "CMT9J003", "MT9J003C", "CMOS_10M", {{0x00, 0x2C01}}, 100},
      {9, "CMT9J003", "MT9J003M", "CMOS_10M", {{0x00, 0x2C01}}, 100},
      {10, "CAR0134", "AR0134M", "CMOS_1.2M", {{0x3000, 0x2406}}, 100},
      {11, "CAR0134", "AR0134C", "CMOS_1.2M", {{0x3000, 0x2406}}, 100},
      {12, "CMT9M001", "MT9M001", "CMOS_1.3M", {{0x00, 0x8421}}, 100},
      {13, "CIMX290", "IMX290C_KRV", "CMOS_2M", {}, 100},
      {14, "CIMX290", "IMX290C", "CMOS_2M", {}, 100},
      {15, "COV5640", "OV5640", "CMOS_5M", {}, 100},
      {16, "CIMX206", "IMX206", "CMOS_16M", {}, 100},
      {17, "CIMX178", "IMX178C", "CMOS_6M", {}, 100},
      {18, "COV7725", "OV7725", "CMOS_36W", {{0x0A, 0x77}}, 303},
      {19, "CAR0234", "AR0234M", "CMOS_2M10B", {{0x3000, 0x0A56}}, 100},
      {20, "CAR0234", "AR0234C", "CMOS_2M10B", {{0x3000, 0x0A56}}, 100},
      {21, "CIMX178", "IMX178M", "CMOS_6M", {}, 100},
      {22, "CIMX183", "IMX183C", "CMOS_20M", {}, 100},
      {23, "CIMX183", "IMX183M", "CMOS_20M", {}, 100},
      {24, "CEV76C560", "EV76C560C", "CMOS_1.3M10B", {{0x7F, 0x0800}}, 100},
      {25, "CEV76C560", "EV76C560M", "CMOS_1.3M10B", {{0x7F, 0x0800}}, 201},
      {26, "CEV76C570", "EV76C570C", "CMOS_2M10B", {{0x7F, 0x0900}}, 205},
      {27, "CEV76C570", "EV76C570M", "CMOS_2M10B", {{0x7F, 0x0900}}, 305},
      {28, "CPYTHON1300", "PYTHON1300C", "CMOS_1.3M", {{0x00, 0x50D0}, {0x01, 0x0001}}, 100},
      {29, "CPYTHON1300", "PYTHON1300M", "CMOS_1.3M", {{0x00, 0x50D0}, {0x01, 0x0001}}, 203},
      {30, "CIMX226", "IMX226C", "CMOS_12M", {}, 100},
      {31, "CIMX226", "IMX226M", "CMOS_12M", {}, 100},
      {32, "CIMX264", "IMX264C", "CMOS_5M", {}, 100},
      {33, "CIMX264", "IMX264M", "CMOS_5M", {}, 100},
      {34, "CIMX265", "IMX265C", "CMOS_3M", {}, 100},
      {35, "CIMX265", "IMX265M", "CMOS_3M", {}, 100},
      {36, "CIMX290", "IMX290M_KRV", "CMOS_2M", {}, 100},
      {37, "CIMX290", "IMX290M", "CMOS_2M", {}, 100},
      {38, "CIMX533", "IMX533C", "CMOS_9M", {}, 100},
      {39, "CIMX294", "IMX294C", "CMOS_10M", {}, 100},
      {40, "CIMX335", "IMX335C", "CMOS_5M", {}, 100},
      {41, "CIMX335", "IMX335M", "CMOS_5M", {}, 100},
      {42, "CIMX297", "IMX297C", "CMOS_0.4M", {}, 100},
      {43, "CIMX297", "IMX297M", "CMOS_0.4M", {}, 100},
      {46, "CIMX287", "IMX287C", "CMOS_0.4M", {}, 100},
      {47, "CIMX287", "IMX287M", "CMOS_0.4M", {}, 100},
      {48, "CIMX296", "IMX296C", "CMOS_1.6M10B", {}, 100},
      {49, "CIMX296", "IMX296M", "CMOS_1.6M10B", {}, 100},
      {50, "CIMX290_WDR", "IMX290C WDR", "CMOS_2M", {}, 100},
      {51, "CIMX225", "IMX225C", "CMOS_1.2M", {}, 100},
      {52, "CAR0144", "AR0144", "CMOS_1M", {{0x3000, 0x0356}}, 100},
      {53, "CSC130GS", "SC130GSC", "CMOS_1.3M", {}, 110},
      {54, "CSC130GS", "SC130GSM", "CMOS_1.3M", {}, 9},
      {55, "CIMX392", "IMX392C", "CMOS_2.3M", {}, 100},
      {56, "CIMX392", "IMX392M", "CMOS_2.3M", {}, 100},
      {57, "CIMX990", "IMX990I", "CMOS_1.3I", {}, 100},
      {58, "CIMX487", "IMX487U", "CMOS_8M", {}, 100},
      {59, "CIMX991", "IMX991I", "CMOS_0.33I", {}, 100},
      {64, "CAR052x", "AR0521C", "CMOS_5M", {{0x3000, 0x0457}}, 100},
      {65, "CAR052x", "AR0521M", "CMOS_5M", {{0x3000, 0x1457}}, 100},
      {66, "CAR052x", "AR0522M", "CMOS_5M", {{0x3000, 0x0457}}, 100},
      {67, "CJXF28P", "JXF28PC", "CMOS_2M", {{0x0A, 0x08}, {0x0B, 0x50}}, 110},
      {68, "CIMX335", "IMX335C", "CMOS_5M", {}, 100},
      {69, "CIMX335", "IMX335M", "CMOS_5M", {}, 100},
      {70, "CIMX377", "IMX377C", "CMOS_12M", {}, 100},
      {71, "CAR0135", "AR0135C", "CMOS_1.2M", {{0x3000, 0x0754}}, 100},
      {72, "CAR0135", "AR0135M", "CMOS_1.2M", {{0x3000, 0x0754}}, 100},
      {73, "CIMX992", "IMX992I", "CMOS_5I", {}, 100},
      {74, "CIMX577", "IMX577C", "CMOS_12M", {}, 100},
  };
  return cases;
}

const CodeCase* Find(SensorTypeCode code) {
  for (const CodeCase& c : Cases()) {
    if (c.code == code) return &c;
  }
  return nullptr;
}

// The dynamic type's name as the compiler spells a class of the global namespace.
std::string ClassOf(const SensorInf& driver) { return typeid(driver).name(); }
std::string Spelled(const char* className) { return std::to_string(std::strlen(className)) + className; }

TEST(FactoryAllCodes, EveryOneOfTheFortyClassesIsBuilt) {
  std::set<std::string> classes;
  for (const CodeCase& c : Cases()) classes.insert(c.className);
  EXPECT_EQ(classes.size(), 40u);
  for (const std::string& name : classes) EXPECT_TRUE(IsSensorClassBuilt(name.c_str())) << name;
}

TEST(FactoryAllCodes, TypeInfoTextsForEveryCode) {
  for (SensorTypeCode code = -1; code <= 76; ++code) {
    SCOPED_TRACE(code);
    const CodeCase* c = Find(code);
    SensorInfo info;
    std::memset(&info, 0xA5, sizeof(info));
    if (c == nullptr) {
      EXPECT_EQ(GetSensorTypeInfo(code, &info), CAMERA_STATUS_NO_SENSOR);
      const SensorInfo zero = {};
      EXPECT_EQ(std::memcmp(&info, &zero, sizeof(info)), 0);
      continue;
    }
    ASSERT_EQ(GetSensorTypeInfo(code, &info), 0);
    EXPECT_EQ(info.mTypeCode, code);
    EXPECT_STREQ(info.mName, c->name);
    EXPECT_STREQ(info.mDescription, c->description);
  }
}

TEST(FactoryAllCodes, RightClassOrNoneWithoutTouchingTheHardware) {
  for (SensorTypeCode code = -1; code <= 76; ++code) {
    SCOPED_TRACE(code);
    const CodeCase* c = Find(code);
    qzt::RecordingDevice device(c ? c->model : 100, code);
    std::unique_ptr<SensorInf> driver = CreateSensorDriverNoProbe(code, &device);
    EXPECT_TRUE(device.Log().empty());
    if (c == nullptr) {
      EXPECT_EQ(driver, nullptr);
      EXPECT_EQ(CreateSensorDriver(code, &device), nullptr);
      continue;
    }
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(ClassOf(*driver), Spelled(c->className));
    EXPECT_EQ(driver->SensorType(), code);
    // The driver's own identity carries the code and the resolution class.
    SensorInfo own{};
    ASSERT_EQ(driver->GetSensorInfo(&own), 0);
    EXPECT_EQ(own.mTypeCode, code);
    EXPECT_STREQ(own.mDescription, c->description);
    driver.reset();
    EXPECT_TRUE(device.Log().empty());
  }
}

TEST(FactoryAllCodes, ProbeOrNoProbe) {
  for (const CodeCase& c : Cases()) {
    SCOPED_TRACE(c.code);
    if (c.probe.empty()) {
      // Created straight away: no power-up, no identification read.
      qzt::RecordingDevice device(c.model, c.code);
      std::unique_ptr<SensorInf> driver = CreateSensorDriver(c.code, &device);
      ASSERT_NE(driver, nullptr);
      EXPECT_EQ(ClassOf(*driver), Spelled(c.className));
      EXPECT_TRUE(device.Log().empty());
      continue;
    }
    {
      // The chip answers: the driver exists after reading exactly its identification.
      qzt::RecordingDevice device(c.model, c.code);
      for (const IdRead& id : c.probe) device.SetSensorRegister(id.reg, id.value);
      std::unique_ptr<SensorInf> driver = CreateSensorDriver(c.code, &device);
      ASSERT_NE(driver, nullptr);
      EXPECT_EQ(ClassOf(*driver), Spelled(c.className));
      std::vector<int64_t> reads;
      for (const auto& call : device.Log()) {
        if (call.op == "ReadSensorReg") reads.push_back(call.args[0]);
      }
      std::vector<int64_t> expected;
      for (const IdRead& id : c.probe) expected.push_back(id.reg);
      EXPECT_EQ(reads, expected);
    }
    {
      // Another chip (or none) answers: no driver.
      qzt::RecordingDevice device(c.model, c.code);
      for (const IdRead& id : c.probe) device.SetSensorRegister(id.reg, static_cast<uint16_t>(id.value ^ 0x0100));
      EXPECT_EQ(CreateSensorDriver(c.code, &device), nullptr);
      EXPECT_GE(device.CountOf("ReadSensorReg"), 1u);
    }
  }
}

// The simulated cameras answer every probe as the real chips do.
TEST(FactoryAllCodes, SimulatedCamerasAnswerEveryProbe) {
  for (const CodeCase& c : Cases()) {
    qzsim::HardwareIdentity identity;
    identity.model = c.model;
    identity.sensorType = c.code;
    qzsim::HardwareModel hardware(identity);
    for (const IdRead& id : c.probe) {
      // Code 65 is one of two answers its class accepts; the simulator gives the first.
      const uint16_t expected = c.code == 65 ? 0x0457 : id.value;
      EXPECT_EQ(hardware.ReadSensorReg(id.reg), expected) << c.code;
    }
  }
}

}  // namespace
