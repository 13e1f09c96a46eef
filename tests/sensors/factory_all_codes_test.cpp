// The driver factory over every sensor type code 1 to 74 with the real driver classes:
// the class each code gets (or none), whether the chip is probed first, the static
// type texts, and what each driver says of itself on the camera models it meets. The expectations are written out here, independently of the factory's
// own tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "sensors/sensor_factory.h"
#include "sim/hardware_model.h"
#include "tests/fixtures/recording_device.h"

namespace {

// One register read of a probe: the probing factory is expected to read register reg and to build
// the driver only when it gets value back. The tests preload value into the recording device
// before creating the driver, and they compare the list of reg addresses with the logged reads.
struct IdRead {
  uint16_t reg;
  uint16_t value;
};

// One row for each type code the factory accepts. Codes 0, 44, 45 and 60 to 63, and codes outside
// 1 to 74, have no row. The tests below treat a missing row as meaning the factory must refuse
// that code.
struct CodeCase {
  SensorTypeCode code;
  // Several codes share one class, as codes 3 and 4 both expect CMT9P031. Their rows then differ
  // in the static name and in the code the driver reports.
  const char* className;
  // The static name from GetSensorTypeInfo. It can differ from the name a driver puts in its own
  // SensorInfo: code 17 here is IMX178C, while the Facts rows expect the driver itself to say
  // IMX178.
  const char* name;
  // The resolution class text. GetSensorTypeInfo and the driver's own GetSensorInfo must both
  // report this same text.
  const char* description;
  // Reads are listed in the order the driver must perform them. Codes 28 and 67 check two
  // registers, so a driver that read only the first one would fail the comparison in
  // ProbeOrNoProbe.
  std::vector<IdRead> probe;  // empty: created without a probe
  // The simulator test also uses this as the model of the simulated camera. Most rows use model
  // 100, while some name a specific one, such as 303 for code 18 or 9 for code 54.
  DeviceModelCode model;      // a camera the driver powers up on
};

// The table is built once on first call as a function-local static and returned by reference, so
// the pointers Find hands out stay valid for the whole run. The gaps leave 68 rows, a count the
// capability and soft-trigger tables are asserted to match.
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

// Linear search of Cases() that returns the first row with this code, or nullptr when there is
// none. Codes are unique in the table, so the first match is the only one.
const CodeCase* Find(SensorTypeCode code) {
  for (const CodeCase& c : Cases()) {
    if (c.code == code) return &c;
  }
  return nullptr;
}

// The dynamic type's name as the compiler spells a class of the global namespace.
std::string ClassOf(const SensorInf& driver) { return typeid(driver).name(); }
// Builds the text ClassOf is compared with: the decimal length of the name followed by the name.
// For example, "CIMX290" becomes "7CIMX290" and "CPYTHON1300" becomes "11CPYTHON1300". This only
// matches a non-template class in the global namespace, as the comment above says.
std::string Spelled(const char* className) { return std::to_string(std::strlen(className)) + className; }

// The set collapses the 68 rows into distinct class names, so a shared class such as CIMX290
// (codes 13, 14, 36, 37) or CIMX335 (40, 41, 68, 69) counts once. The test expects exactly 40,
// then asks the factory whether each one is built in and prints the name on failure.
TEST(FactoryAllCodes, EveryOneOfTheFortyClassesIsBuilt) {
  std::set<std::string> classes;
  for (const CodeCase& c : Cases()) classes.insert(c.className);
  EXPECT_EQ(classes.size(), 40u);
  for (const std::string& name : classes) EXPECT_TRUE(IsSensorClassBuilt(name.c_str())) << name;
}

// The loop runs from -1 to 76, so it covers a negative code, code 0, every gap in the table and
// two codes past the last row, not only the listed ones.
TEST(FactoryAllCodes, TypeInfoTextsForEveryCode) {
  for (SensorTypeCode code = -1; code <= 76; ++code) {
    // Tags every failure in this iteration with the code, since one loop checks 78 codes.
    SCOPED_TRACE(code);
    const CodeCase* c = Find(code);
    SensorInfo info;
    // Fills the record with 0xA5 bytes first. A field the call leaves untouched, or a record it
    // never clears, then shows up as a mismatch instead of passing by chance on zeroed memory.
    std::memset(&info, 0xA5, sizeof(info));
    if (c == nullptr) {
      // An unknown code must give CAMERA_STATUS_NO_SENSOR, not a plain failure value of the
      // driver's choosing.
      EXPECT_EQ(GetSensorTypeInfo(code, &info), CAMERA_STATUS_NO_SENSOR);
      // Besides the status, every byte of the record must match a value-initialized SensorInfo, so
      // the call must overwrite the whole 0xA5 fill even when it refuses the code.
      const SensorInfo zero = {};
      EXPECT_EQ(std::memcmp(&info, &zero, sizeof(info)), 0);
      continue;
    }
    // ASSERT rather than EXPECT: if the lookup failed, the fields read below would still hold the
    // 0xA5 fill, not valid text.
    ASSERT_EQ(GetSensorTypeInfo(code, &info), 0);
    EXPECT_EQ(info.mTypeCode, code);
    // The static name is compared exactly, spaces included; for example, code 50 must give
    // "IMX290C WDR".
    EXPECT_STREQ(info.mName, c->name);
    EXPECT_STREQ(info.mDescription, c->description);
  }
}

// Every code from -1 to 76 goes through the no-probe factory on a recording device. The test
// checks that building and destroying a driver logs no device call at all, and that it builds the
// expected class.
TEST(FactoryAllCodes, RightClassOrNoneWithoutTouchingTheHardware) {
  for (SensorTypeCode code = -1; code <= 76; ++code) {
    SCOPED_TRACE(code);
    const CodeCase* c = Find(code);
    // Unknown codes have no row to take a model from, so they use model 100. The device is also
    // told the code under test.
    qzt::RecordingDevice device(c ? c->model : 100, code);
    // The no-probe factory skips the identification read, so the log must still be empty right
    // after it returns.
    std::unique_ptr<SensorInf> driver = CreateSensorDriverNoProbe(code, &device);
    EXPECT_TRUE(device.Log().empty());
    if (c == nullptr) {
      EXPECT_EQ(driver, nullptr);
      // The probing factory must refuse an unknown code as well. This call comes after the log
      // check, so any calls it makes are not checked.
      EXPECT_EQ(CreateSensorDriver(code, &device), nullptr);
      continue;
    }
    // ASSERT, because the checks below dereference the driver.
    ASSERT_NE(driver, nullptr);
    // This compares the dynamic type, so a factory that returned a sibling class with the right
    // code would still fail. For codes 64 to 66 the expected text is "7CAR052x".
    EXPECT_EQ(ClassOf(*driver), Spelled(c->className));
    // SensorType must give back the requested code even where one class serves several codes, as
    // CMT9V024 does for 5 and 6.
    EXPECT_EQ(driver->SensorType(), code);
    // The driver's own identity carries the code and the resolution class.
    SensorInfo own{};
    // The name is not checked here, because a driver's own name may differ from the static one:
    // code 67 is JXF28PC in the static table but JXF28P in the Facts row.
    ASSERT_EQ(driver->GetSensorInfo(&own), 0);
    EXPECT_EQ(own.mTypeCode, code);
    EXPECT_STREQ(own.mDescription, c->description);
    // Destroys the driver before the second log check, so a destructor that powered down or wrote
    // registers would show up as logged calls.
    driver.reset();
    EXPECT_TRUE(device.Log().empty());
  }
}

// Each listed code takes one of two paths. With an empty probe, the probing factory must build the
// driver without device traffic. Otherwise it must read exactly the listed registers and succeed
// only when they hold the listed values.
TEST(FactoryAllCodes, ProbeOrNoProbe) {
  for (const CodeCase& c : Cases()) {
    SCOPED_TRACE(c.code);
    if (c.probe.empty()) {
      // Created straight away: no power-up, no identification read.
      qzt::RecordingDevice device(c.model, c.code);
      // The probing factory is used here, yet for these codes it must return the driver without a
      // single logged call, just as the no-probe path does.
      std::unique_ptr<SensorInf> driver = CreateSensorDriver(c.code, &device);
      ASSERT_NE(driver, nullptr);
      EXPECT_EQ(ClassOf(*driver), Spelled(c.className));
      EXPECT_TRUE(device.Log().empty());
      continue;
    }
    {
      // The chip answers: the driver exists after reading exactly its identification.
      qzt::RecordingDevice device(c.model, c.code);
      // Preloads each identification register with its expected value before creation. For code 28
      // that is 0x50D0 in register 0x00 and 0x0001 in register 0x01.
      for (const IdRead& id : c.probe) device.SetSensorRegister(id.reg, id.value);
      std::unique_ptr<SensorInf> driver = CreateSensorDriver(c.code, &device);
      ASSERT_NE(driver, nullptr);
      EXPECT_EQ(ClassOf(*driver), Spelled(c.className));
      // Picks the ReadSensorReg calls out of the log and keeps their first argument, the register
      // address. Other kinds of call do not take part in the comparison.
      std::vector<int64_t> reads;
      for (const auto& call : device.Log()) {
        if (call.op == "ReadSensorReg") reads.push_back(call.args[0]);
      }
      std::vector<int64_t> expected;
      for (const IdRead& id : c.probe) expected.push_back(id.reg);
      // The reads must equal the probe list exactly. An extra read, a second read of the same
      // register or a swapped order all fail.
      EXPECT_EQ(reads, expected);
    }
    {
      // Another chip (or none) answers: no driver.
      qzt::RecordingDevice device(c.model, c.code);
      // XOR with 0x0100 flips bit 8 of every expected value, so each register answers something
      // different. For example, 0x1621 becomes 0x1721, 0x77 becomes 0x0177, and code 65's 0x1457
      // becomes 0x1557.
      for (const IdRead& id : c.probe) device.SetSensorRegister(id.reg, static_cast<uint16_t>(id.value ^ 0x0100));
      EXPECT_EQ(CreateSensorDriver(c.code, &device), nullptr);
      // Only one read is required, because the driver may give up at the first wrong answer; a
      // two-register probe need not reach the second register.
      EXPECT_GE(device.CountOf("ReadSensorReg"), 1u);
    }
  }
}

// ---------------------------------------------------------------- identity and defaults

constexpr uint32_t kMono8 = CAMERA_MEDIA_TYPE_MONO8;
// Short names for the media types the Facts rows list; the Bayer ones are the GR-order types from
// media_types.h.
constexpr uint32_t kMono12 = CAMERA_MEDIA_TYPE_MONO12;
constexpr uint32_t kBayer8 = CAMERA_MEDIA_TYPE_BAYGR8;
constexpr uint32_t kBayer12 = CAMERA_MEDIA_TYPE_BAYGR12;

// What a driver made for a code on a camera model says of itself before anything
// touches the camera: its own name, capability, defaults and media types (which
// depend on the model: 12-bit types only where the camera carries them). A column
// left empty is not checked for that row.
struct FactsCase {
  // The same code appears with several models, as code 17 does on 110 and on 100, because the
  // expected media list depends on the camera model.
  SensorTypeCode code;
  DeviceModelCode model;
  const char* ownName;  // the name in the driver's own SensorInfo
  // Each optional starts empty and rows set only the fields they check, so a member a row leaves
  // out is never compared.
  std::optional<int32_t> gainMin{}, gainMax{};
  std::optional<uint32_t> linesMin{}, linesMax{};  // exposure lines
  std::optional<int32_t> aeTargetMin{}, aeTargetMax{};
  std::optional<int32_t> maxWidth{}, maxHeight{}, minWidth{}, minHeight{};
  // Compared only with mDecimationModes, the first of the three decimation sets. The
  // whole-capability test checks all three.
  std::optional<uint32_t> decimationModes{};
  std::optional<int32_t> defaultResolution{};
  // Bit n stands for resolution preset n. The IMX264 rows use 1ull << 23 with default 23, and
  // OV5640's 0x800 is bit 11, its default preset.
  std::optional<uint64_t> resolutionMask{};
  std::optional<int> red{}, green{}, blue{};  // white-balance gains
  // Rows set 1 for the mono variants and for JXF28P, and 0 for the colour ones.
  std::optional<uint8_t> mono{};
  // An engaged empty vector is not the same as an empty optional. The code 13, model 0 row
  // requires the list to be empty, while a row that leaves media out is not checked.
  std::optional<std::vector<uint32_t>> media{};
  std::optional<uint32_t> pixelFormat{};  // the type in force before InitSensor
  // Compared with EXPECT_DOUBLE_EQ, so the value must equal the expected one (200000.0 in every
  // row that sets it) to within a few units in the last place.
  std::optional<double> framePeriodUs{};
  std::optional<int> frameSpeed{};
};

const std::vector<FactsCase>& Facts() {
  // Designated initializers must name fields in declaration order, so every row keeps that order.
  // Many groups pair a model whose media list has the 12-bit type with one that lacks it, as code
  // 21 does on 205 ({Mono8, Mono12}) and on 0 ({Mono8}).
  static const std::vector<FactsCase> facts = {
      // OV5640 and OV7725
      {.code = 15, .model = 303, .ownName = "OV5640", .gainMax = 8000, .linesMax = 15552, .aeTargetMin = 10,
       .maxWidth = 2592, .maxHeight = 1944, .defaultResolution = 11, .resolutionMask = 0x800,
       .media = {{kBayer8}}, .framePeriodUs = 200000.0},
      {.code = 18, .model = 0, .ownName = "OV7725", .gainMin = 0, .gainMax = 32000, .linesMax = 510,
       .maxWidth = 640, .maxHeight = 480, .defaultResolution = 1, .resolutionMask = 2, .media = {{kBayer8}}},
      // IMX178 and IMX225
      {.code = 17, .model = 110, .ownName = "IMX178", .gainMin = 1000, .gainMax = 30000, .linesMin = 1,
       .linesMax = 16384, .aeTargetMin = 60, .aeTargetMax = 160, .maxWidth = 3072, .maxHeight = 2048,
       .minWidth = 32, .minHeight = 32, .decimationModes = 3, .defaultResolution = 20,
       .resolutionMask = 0x100850, .red = 172, .green = 100, .blue = 187, .mono = 0, .media = {{kBayer8, kBayer12}},
       .pixelFormat = kBayer8, .framePeriodUs = 200000.0, .frameSpeed = 2},
      {.code = 17, .model = 100, .ownName = "IMX178", .gainMin = 1000, .gainMax = 30000, .linesMin = 1,
       .linesMax = 16384, .aeTargetMin = 60, .aeTargetMax = 160, .maxWidth = 3072, .maxHeight = 2048,
       .minWidth = 32, .minHeight = 32, .decimationModes = 3, .defaultResolution = 20,
       .resolutionMask = 0x100850, .red = 172, .green = 100, .blue = 187, .mono = 0, .media = {{kBayer8}},
       .pixelFormat = kBayer8, .framePeriodUs = 200000.0, .frameSpeed = 2},
      {.code = 21, .model = 205, .ownName = "IMX178", .gainMin = 1000, .gainMax = 30000, .linesMin = 1,
       .linesMax = 16384, .aeTargetMin = 60, .aeTargetMax = 160, .maxWidth = 3072, .maxHeight = 2048,
       .minWidth = 32, .minHeight = 32, .decimationModes = 3, .defaultResolution = 20,
       .resolutionMask = 0x100850, .red = 100, .green = 100, .blue = 100, .mono = 1, .media = {{kMono8, kMono12}},
       .pixelFormat = kMono8, .framePeriodUs = 200000.0, .frameSpeed = 2},
      {.code = 21, .model = 0, .ownName = "IMX178", .gainMin = 1000, .gainMax = 30000, .linesMin = 1,
       .linesMax = 16384, .aeTargetMin = 60, .aeTargetMax = 160, .maxWidth = 3072, .maxHeight = 2048,
       .minWidth = 32, .minHeight = 32, .decimationModes = 3, .defaultResolution = 20,
       .resolutionMask = 0x100850, .red = 100, .green = 100, .blue = 100, .mono = 1, .media = {{kMono8}},
       .pixelFormat = kMono8, .framePeriodUs = 200000.0, .frameSpeed = 2},
      {.code = 51, .model = 8, .ownName = "IMX225", .gainMin = 1000, .gainMax = 30000, .linesMin = 1,
       .linesMax = 7680, .aeTargetMin = 60, .aeTargetMax = 160, .maxWidth = 1280, .maxHeight = 960,
       .minWidth = 32, .minHeight = 32, .decimationModes = 3, .defaultResolution = 5, .resolutionMask = 0x32,
       .red = 100, .green = 100, .blue = 100, .mono = 0, .media = {{kBayer8, kBayer12}}, .pixelFormat = kBayer8,
       .framePeriodUs = 200000.0, .frameSpeed = 2},
      {.code = 51, .model = 104, .ownName = "IMX225", .gainMin = 1000, .gainMax = 30000, .linesMin = 1,
       .linesMax = 7680, .aeTargetMin = 60, .aeTargetMax = 160, .maxWidth = 1280, .maxHeight = 960,
       .minWidth = 32, .minHeight = 32, .decimationModes = 3, .defaultResolution = 5, .resolutionMask = 0x32,
       .red = 100, .green = 100, .blue = 100, .mono = 0, .media = {{kBayer8}}, .pixelFormat = kBayer8,
       .framePeriodUs = 200000.0, .frameSpeed = 2},
      // IMX206, IMX183 and IMX226
      {.code = 16, .model = 103, .ownName = "IMX206", .gainMin = 1000, .gainMax = 16000, .linesMin = 4,
       .linesMax = 27648, .decimationModes = 7, .defaultResolution = 18, .resolutionMask = 0x70000, .red = 134,
       .blue = 152, .mono = 0, .media = {{kBayer8, kBayer12}}, .pixelFormat = kBayer8, .framePeriodUs = 200000.0},
      {.code = 16, .model = 0, .ownName = "IMX206", .gainMin = 1000, .gainMax = 16000, .linesMin = 4,
       .linesMax = 27648, .decimationModes = 7, .defaultResolution = 18, .resolutionMask = 0x70000, .red = 134,
       .blue = 152, .mono = 0, .media = {{kBayer8}}, .pixelFormat = kBayer8, .framePeriodUs = 200000.0},
      {.code = 22, .model = 100, .ownName = "IMX183", .gainMin = 1000, .gainMax = 16000, .linesMin = 4,
       .linesMax = 29184, .decimationModes = 7, .defaultResolution = 22, .resolutionMask = 0xC400000, .red = 214,
       .blue = 174, .mono = 0, .media = {{kBayer8, kBayer12}}, .pixelFormat = kBayer8, .framePeriodUs = 200000.0},
      {.code = 23, .model = 205, .ownName = "IMX183", .gainMin = 1000, .gainMax = 16000, .linesMin = 4,
       .linesMax = 29184, .decimationModes = 7, .defaultResolution = 22, .resolutionMask = 0xC400000, .red = 100,
       .blue = 100, .mono = 1, .media = {{kMono8, kMono12}}, .pixelFormat = kMono8, .framePeriodUs = 200000.0},
      {.code = 23, .model = 4, .ownName = "IMX183", .gainMin = 1000, .gainMax = 16000, .linesMin = 4,
       .linesMax = 29184, .decimationModes = 7, .defaultResolution = 22, .resolutionMask = 0xC400000, .red = 100,
       .blue = 100, .mono = 1, .media = {{kMono8}}, .pixelFormat = kMono8, .framePeriodUs = 200000.0},
      {.code = 30, .model = 110, .ownName = "IMX226", .gainMin = 1000, .gainMax = 16000, .linesMin = 4,
       .linesMax = 96000, .decimationModes = 7, .defaultResolution = 24, .resolutionMask = 0x1000000, .red = 204,
       .blue = 176, .mono = 0, .media = {{kBayer8, kBayer12}}, .pixelFormat = kBayer8, .framePeriodUs = 200000.0},
      {.code = 31, .model = 9, .ownName = "IMX226", .gainMin = 1000, .gainMax = 16000, .linesMin = 4,
       .linesMax = 96000, .decimationModes = 7, .defaultResolution = 24, .resolutionMask = 0x1000000, .red = 100,
       .blue = 100, .mono = 1, .media = {{kMono8}}, .pixelFormat = kMono8, .framePeriodUs = 200000.0},
      // EV76C560 and EV76C570 (the last row: a camera that is not theirs)
      {.code = 24, .model = 100, .ownName = "EV76C560", .gainMin = 1000, .gainMax = 30000, .maxWidth = 1280,
       .maxHeight = 1024, .minWidth = 32, .decimationModes = 7, .defaultResolution = 9, .resolutionMask = 0x200,
       .mono = 0, .media = {{kBayer8, kBayer12}}, .pixelFormat = kBayer8, .framePeriodUs = 200000.0},
      {.code = 25, .model = 0, .ownName = "EV76C560", .gainMin = 1000, .gainMax = 30000, .maxWidth = 1280,
       .maxHeight = 1024, .minWidth = 32, .decimationModes = 7, .defaultResolution = 9, .resolutionMask = 0x200,
       .mono = 1, .media = {{kMono8}}, .pixelFormat = kMono8, .framePeriodUs = 200000.0},
      {.code = 26, .model = 205, .ownName = "EV76C570", .gainMin = 1000, .gainMax = 30000, .maxWidth = 1600,
       .maxHeight = 1200, .minWidth = 32, .decimationModes = 7, .defaultResolution = 10, .resolutionMask = 0x400,
       .mono = 0, .media = {{kBayer8, kBayer12}}, .pixelFormat = kBayer8, .framePeriodUs = 200000.0},
      {.code = 27, .model = 305, .ownName = "EV76C570", .gainMin = 1000, .gainMax = 30000, .maxWidth = 1600,
       .maxHeight = 1200, .minWidth = 32, .decimationModes = 7, .defaultResolution = 10, .resolutionMask = 0x400,
       .mono = 1, .media = {{kMono8, kMono12}}, .pixelFormat = kMono8, .framePeriodUs = 200000.0},
      {.code = 24, .model = 205, .ownName = "EV76C560", .gainMin = 1000, .gainMax = 30000, .maxWidth = 1280,
       .maxHeight = 1024, .minWidth = 32, .decimationModes = 7, .defaultResolution = 9, .resolutionMask = 0x200,
       .mono = 0, .media = {{kBayer8}}, .pixelFormat = kBayer8, .framePeriodUs = 200000.0},
      // PYTHON1300 (the last row: a camera that is not its own)
      {.code = 28, .model = 100, .ownName = "PYTHON1300", .gainMax = 8000, .linesMax = 1000000, .minWidth = 4,
       .minHeight = 4, .defaultResolution = 9, .resolutionMask = 0x200, .mono = 0, .media = {{kBayer8, kBayer12}},
       .pixelFormat = kBayer8},
      {.code = 29, .model = 203, .ownName = "PYTHON1300", .gainMax = 8000, .linesMax = 1000000, .minWidth = 4,
       .minHeight = 4, .defaultResolution = 9, .resolutionMask = 0x200, .mono = 1, .media = {{kMono8, kMono12}},
       .pixelFormat = kMono8},
      {.code = 29, .model = 0, .ownName = "PYTHON1300", .gainMax = 8000, .linesMax = 1000000, .minWidth = 4,
       .minHeight = 4, .defaultResolution = 9, .resolutionMask = 0x200, .mono = 1, .media = {{kMono8}},
       .pixelFormat = kMono8},
      {.code = 28, .model = 205, .ownName = "PYTHON1300", .gainMax = 8000, .linesMax = 1000000, .minWidth = 4,
       .minHeight = 4, .defaultResolution = 9, .resolutionMask = 0x200, .mono = 0, .media = {{kBayer8}},
       .pixelFormat = kBayer8},
      // IMX264 and IMX265: one preset each, the only one in the mask
      {.code = 32, .model = 100, .ownName = "IMX264", .gainMax = 30000, .maxWidth = 2448, .defaultResolution = 23,
       .resolutionMask = 1ull << 23, .red = 100, .blue = 100, .media = {{kBayer8, kBayer12}}, .pixelFormat = kBayer8},
      {.code = 33, .model = 4, .ownName = "IMX264", .gainMax = 30000, .maxWidth = 2448, .defaultResolution = 23,
       .resolutionMask = 1ull << 23, .red = 100, .blue = 100, .media = {{kMono8}}, .pixelFormat = kMono8},
      {.code = 34, .model = 205, .ownName = "IMX265", .gainMax = 30000, .maxWidth = 2048, .defaultResolution = 7,
       .resolutionMask = 1ull << 7, .red = 144, .blue = 205, .media = {{kBayer8, kBayer12}}, .pixelFormat = kBayer8},
      {.code = 35, .model = 203, .ownName = "IMX265", .gainMax = 30000, .maxWidth = 2048, .defaultResolution = 7,
       .resolutionMask = 1ull << 7, .red = 100, .blue = 100, .media = {{kMono8, kMono12}}, .pixelFormat = kMono8},
      // IMX290: the mask follows the model (multi-channel cameras have their own presets)
      {.code = 13, .model = 102, .ownName = "IMX290C_KRV", .gainMax = 3000000, .linesMax = 8640,
       .defaultResolution = 15, .resolutionMask = 0x8100, .red = 181, .mono = 0, .media = {{kBayer8, kBayer12}}},
      {.code = 14, .model = 0, .ownName = "IMX290C", .gainMax = 3000000, .linesMax = 8640, .defaultResolution = 15,
       .resolutionMask = 0x8110, .red = 181, .mono = 0, .media = {{kBayer8}}},
      {.code = 13, .model = 0, .ownName = "IMX290C_KRV", .gainMax = 3000000, .linesMax = 8640,
       .defaultResolution = 15, .resolutionMask = 0x8100, .red = 181, .mono = 0, .media = std::vector<uint32_t>{}},
      {.code = 36, .model = 204, .ownName = "IMX290M_KRV", .gainMax = 3000000, .linesMax = 8640,
       .defaultResolution = 15, .resolutionMask = 0x8000, .red = 100, .mono = 1, .media = {{kBayer8}}},
      {.code = 37, .model = 201, .ownName = "IMX290M", .gainMax = 3000000, .linesMax = 8640,
       .defaultResolution = 15, .resolutionMask = 0x8110, .red = 100, .mono = 1, .media = {{kMono8, kMono12}}},
      {.code = 37, .model = 106, .ownName = "IMX290M", .gainMax = 3000000, .linesMax = 8640,
       .defaultResolution = 15, .resolutionMask = 0x8000, .red = 100, .mono = 1, .media = {{kBayer8}}},
      // SC130GS
      {.code = 53, .model = 110, .ownName = "SC130GSC", .gainMax = 10000, .linesMax = 7168, .aeTargetMin = 10,
       .decimationModes = 1, .defaultResolution = 9, .resolutionMask = 0x200, .red = 185, .blue = 150, .mono = 0,
       .media = {{kBayer8, kBayer12}}, .pixelFormat = kBayer8},
      {.code = 54, .model = 201, .ownName = "SC130GSM", .gainMax = 10000, .linesMax = 7168, .aeTargetMin = 10,
       .decimationModes = 1, .defaultResolution = 9, .resolutionMask = 0x200, .red = 100, .blue = 100, .mono = 1,
       .media = {{kMono8, kMono12}}, .pixelFormat = kMono8},
      {.code = 54, .model = 0, .ownName = "SC130GSM", .gainMax = 10000, .linesMax = 7168, .aeTargetMin = 10,
       .decimationModes = 1, .defaultResolution = 9, .resolutionMask = 0x200, .red = 100, .blue = 100, .mono = 1,
       .media = {{kMono8}}, .pixelFormat = kMono8},
      {.code = 53, .model = 0, .ownName = "SC130GSC", .gainMax = 10000, .linesMax = 7168, .aeTargetMin = 10,
       .decimationModes = 1, .defaultResolution = 9, .resolutionMask = 0x200, .red = 185, .blue = 150, .mono = 0,
       .media = {{kBayer8}}, .pixelFormat = kBayer8},
      // JXF28P: a colour request falls back to the mono type it has
      {.code = 67, .model = 110, .ownName = "JXF28P", .gainMin = 1000, .gainMax = 30000, .linesMax = 60480,
       .maxWidth = 1920, .maxHeight = 1080, .decimationModes = 3, .defaultResolution = 15, .resolutionMask = 0x8000,
       .mono = 1, .media = {{kMono8, kMono12}}, .pixelFormat = kMono8},
      {.code = 67, .model = 0, .ownName = "JXF28P", .gainMin = 1000, .gainMax = 30000, .linesMax = 60480,
       .maxWidth = 1920, .maxHeight = 1080, .decimationModes = 3, .defaultResolution = 15, .resolutionMask = 0x8000,
       .mono = 1, .media = {{kMono8}}, .pixelFormat = kMono8},
  };
  return facts;
}

// For each Facts row, builds the driver without probing on the row's model. It checks the driver's
// own name, its capability and its defaults before InitSensor, and requires that none of this
// makes a hardware call.
TEST(FactoryAllCodes, DriverIdentityCapabilityAndDefaultsByModel) {
  for (const FactsCase& f : Facts()) {
    SCOPED_TRACE(std::to_string(f.code) + "/" + std::to_string(f.model));
    const CodeCase* c = Find(f.code);
    // Facts rows must name a code in Cases(), since the description is taken from there; ASSERT
    // stops before a null dereference.
    ASSERT_NE(c, nullptr);
    qzt::RecordingDevice device(f.model, f.code);
    // The no-probe path is used because these models get no preloaded identification registers.
    std::unique_ptr<SensorInf> driver = CreateSensorDriverNoProbe(f.code, &device);
    ASSERT_NE(driver, nullptr);
    SensorInfo info{};
    ASSERT_EQ(driver->GetSensorInfo(&info), 0);
    EXPECT_EQ(info.mTypeCode, f.code);
    // Checks f.ownName, not c->name: code 21 has the static name IMX178M while the driver reports
    // IMX178.
    EXPECT_STREQ(info.mName, f.ownName);
    EXPECT_STREQ(info.mDescription, c->description);
    SensorCapability cap{};
    ASSERT_EQ(driver->GetSensorCapability(&cap), 0);
    // Generic lambda that compares only when the optional is engaged. It dereferences the optional
    // to the plain expected value, compares it with the record field, and attaches the field's
    // label to a failure message.
    auto check = [](const auto& expected, const auto& got, const char* what) {
      if (expected) {
        EXPECT_EQ(got, *expected) << what;
      }
    };
    check(f.gainMin, cap.mGainMin, "gain min");
    check(f.gainMax, cap.mGainMax, "gain max");
    check(f.linesMin, cap.mExposureLinesMin, "exposure lines min");
    check(f.linesMax, cap.mExposureLinesMax, "exposure lines max");
    check(f.aeTargetMin, cap.mAeTargetMin, "AE target min");
    check(f.aeTargetMax, cap.mAeTargetMax, "AE target max");
    check(f.maxWidth, cap.mMaxWidth, "max width");
    check(f.maxHeight, cap.mMaxHeight, "max height");
    check(f.minWidth, cap.mMinWidth, "min width");
    check(f.minHeight, cap.mMinHeight, "min height");
    check(f.decimationModes, cap.mDecimationModes, "decimation modes");
    // d is not value-initialized, so the checked fields rely on GetDefaults writing them; its
    // return value is not checked.
    SensorDefaults d;
    driver->GetDefaults(&d);
    check(f.defaultResolution, d.mDefaultResolution, "default resolution");
    check(f.resolutionMask, d.mResolutionMask, "resolution mask");
    check(f.red, d.mRedGain, "red gain");
    check(f.green, d.mGreenGain, "green gain");
    check(f.blue, d.mBlueGain, "blue gain");
    check(f.mono, d.mMono, "mono");
    // Compares the whole list, order included; for code 17 on model 110 that is Bayer8 then
    // Bayer12.
    check(f.media, d.mMediaTypes, "media types");
    // The default type is replaced by the first listed one where it is not listed.
    check(f.pixelFormat, driver->PixelFormat(), "pixel format");
    // Period and speed are read only when the row sets them. The starting values 0 and -1 differ
    // from the expected 200000.0 and 2, so an output the driver never writes still fails.
    if (f.framePeriodUs) {
      double period = 0;
      driver->GetFramePeriod(&period);
      EXPECT_DOUBLE_EQ(period, *f.framePeriodUs);
    }
    if (f.frameSpeed) {
      int speed = -1;
      driver->GetFrameSpeed(&speed);
      EXPECT_EQ(speed, *f.frameSpeed);
    }
    EXPECT_EQ(device.HardwareCallCount(), 0u);  // none of this touches the camera
  }
}

// The whole capability record of every driver before InitSensor, on a camera it powers up
// on: the limits in field order (AE target min/max, gain min/max, exposure lines min/max,
// height max/min, width max/min, the three decimation sets); what follows them is zero.
struct WholeCapabilityCase {
  SensorTypeCode code;
  DeviceModelCode model;
  // Thirteen values in the field order given above, widened to int64_t so they fit in one array.
  // For example, row 19 ends 1, 5, 5 while row 20, the same class CAR0234, ends 1, 0, 5, so the
  // second decimation set depends on the code.
  std::array<int64_t, 13> limits;
};

// One row for each CodeCase row; the test checks the count but not the order. Row 18 has gain min
// 0 where the other rows have 1000, and rows 57, 59 and 73 have a minimum height of 8 instead of
// 32.
constexpr WholeCapabilityCase kWholeCapability[] = {
    {1, 1, {10, 160, 1000, 32000, 1, 12288, 1536, 32, 2048, 32, 7, 0, 0}},
    {2, 100, {10, 160, 1000, 10000, 1, 7680, 960, 32, 1280, 32, 1, 0, 0}},
    {3, 100, {10, 160, 1000, 8000, 1, 15552, 1944, 32, 2592, 32, 7, 0, 0}},
    {4, 100, {10, 160, 1000, 8000, 1, 15552, 1944, 32, 2592, 32, 7, 0, 0}},
    {5, 100, {10, 160, 1000, 4000, 1, 7680, 480, 32, 752, 32, 1, 0, 0}},
    {6, 100, {10, 160, 1000, 4000, 1, 7680, 480, 32, 752, 32, 1, 0, 0}},
    {7, 100, {10, 160, 1000, 8000, 1, 8192, 1024, 32, 1280, 32, 1, 0, 0}},
    {8, 100, {10, 160, 1000, 8000, 1, 10992, 2748, 32, 3664, 32, 7, 0, 0}},
    {9, 100, {10, 160, 1000, 8000, 1, 10992, 2748, 32, 3664, 32, 7, 0, 0}},
    {10, 100, {10, 160, 1000, 10000, 1, 7680, 960, 32, 1280, 32, 1, 0, 0}},
    {11, 100, {10, 160, 1000, 10000, 1, 7680, 960, 32, 1280, 32, 1, 0, 0}},
    {12, 100, {10, 160, 1000, 8000, 1, 8192, 1024, 32, 1280, 32, 1, 0, 0}},
    {13, 100, {60, 160, 1000, 3000000, 1, 8640, 1080, 32, 1920, 32, 7, 0, 0}},
    {14, 100, {60, 160, 1000, 3000000, 1, 8640, 1080, 32, 1920, 32, 7, 0, 0}},
    {15, 100, {10, 160, 1000, 8000, 1, 15552, 1944, 32, 2592, 32, 7, 0, 0}},
    {16, 100, {10, 160, 1000, 16000, 4, 27648, 3456, 32, 4608, 32, 7, 0, 0}},
    {17, 100, {60, 160, 1000, 30000, 1, 16384, 2048, 32, 3072, 32, 3, 0, 0}},
    {18, 303, {60, 160, 0, 32000, 1, 510, 480, 32, 640, 32, 7, 0, 0}},
    {19, 100, {10, 160, 1000, 10000, 1, 57600, 1200, 32, 1920, 32, 1, 5, 5}},
    {20, 100, {10, 160, 1000, 10000, 1, 57600, 1200, 32, 1920, 32, 1, 0, 5}},
    {21, 100, {60, 160, 1000, 30000, 1, 16384, 2048, 32, 3072, 32, 3, 0, 0}},
    {22, 100, {10, 160, 1000, 16000, 4, 29184, 3648, 32, 5472, 32, 7, 0, 0}},
    {23, 100, {10, 160, 1000, 16000, 4, 29184, 3648, 32, 5472, 32, 7, 0, 0}},
    {24, 100, {60, 160, 1000, 30000, 1, 65535, 1024, 32, 1280, 32, 7, 0, 0}},
    {25, 201, {60, 160, 1000, 30000, 1, 65535, 1024, 32, 1280, 32, 7, 0, 0}},
    {26, 205, {60, 160, 1000, 30000, 1, 9600, 1200, 32, 1600, 32, 7, 0, 0}},
    {27, 305, {60, 160, 1000, 30000, 1, 9600, 1200, 32, 1600, 32, 7, 0, 0}},
    {28, 100, {60, 160, 1000, 8000, 1, 1000000, 1024, 4, 1280, 4, 7, 0, 0}},
    {29, 203, {60, 160, 1000, 8000, 1, 1000000, 1024, 4, 1280, 4, 7, 0, 0}},
    {30, 100, {10, 160, 1000, 16000, 4, 96000, 3000, 32, 4000, 32, 7, 0, 0}},
    {31, 100, {10, 160, 1000, 16000, 4, 96000, 3000, 32, 4000, 32, 7, 0, 0}},
    {32, 100, {60, 160, 1000, 30000, 1, 16384, 2048, 32, 2448, 32, 3, 0, 0}},
    {33, 100, {60, 160, 1000, 30000, 1, 16384, 2048, 32, 2448, 32, 3, 0, 0}},
    {34, 100, {60, 160, 1000, 30000, 1, 12288, 1536, 32, 2048, 32, 3, 0, 0}},
    {35, 100, {60, 160, 1000, 30000, 1, 12288, 1536, 32, 2048, 32, 3, 0, 0}},
    {36, 100, {60, 160, 1000, 3000000, 1, 8640, 1080, 32, 1920, 32, 7, 0, 0}},
    {37, 100, {60, 160, 1000, 3000000, 1, 8640, 1080, 32, 1920, 32, 7, 0, 0}},
    {38, 100, {10, 160, 1000, 16000, 4, 24064, 3008, 32, 3008, 32, 7, 0, 0}},
    {39, 100, {10, 160, 1000, 179000, 4, 22576, 2822, 32, 4144, 32, 7, 0, 0}},
    {40, 100, {60, 160, 1000, 30000, 1, 108864, 1944, 32, 2592, 32, 3, 0, 0}},
    {41, 100, {60, 160, 1000, 30000, 1, 108864, 1944, 32, 2592, 32, 3, 0, 0}},
    {42, 100, {60, 160, 1000, 30000, 1, 4320, 540, 32, 720, 32, 3, 0, 0}},
    {43, 100, {60, 160, 1000, 30000, 1, 4320, 540, 32, 720, 32, 3, 0, 0}},
    {46, 100, {60, 160, 1000, 30000, 1, 4320, 540, 32, 720, 32, 3, 0, 0}},
    {47, 100, {60, 160, 1000, 30000, 1, 4320, 540, 32, 720, 32, 3, 0, 0}},
    {48, 100, {60, 160, 1000, 30000, 1, 8640, 1080, 32, 1440, 32, 3, 0, 0}},
    {49, 100, {60, 160, 1000, 30000, 1, 8640, 1080, 32, 1440, 32, 3, 0, 0}},
    {50, 100, {1, 100, 1000, 30000, 1, 8640, 1080, 32, 1920, 32, 7, 0, 0}},
    {51, 100, {60, 160, 1000, 30000, 1, 7680, 960, 32, 1280, 32, 3, 0, 0}},
    {52, 100, {10, 160, 1000, 10000, 1, 6400, 800, 32, 1280, 32, 1, 0, 0}},
    {53, 110, {10, 160, 1000, 10000, 1, 7168, 1024, 32, 1280, 32, 1, 0, 0}},
    {54, 9, {10, 160, 1000, 10000, 1, 7168, 1024, 32, 1280, 32, 1, 0, 0}},
    {55, 100, {60, 160, 1000, 30000, 1, 9600, 1200, 32, 1920, 32, 3, 0, 0}},
    {56, 100, {60, 160, 1000, 30000, 1, 9600, 1200, 32, 1920, 32, 3, 0, 0}},
    {57, 100, {60, 160, 1000, 30000, 1, 8192, 1024, 8, 1280, 32, 3, 0, 0}},
    {58, 100, {60, 160, 1000, 30000, 1, 22784, 2848, 32, 2848, 32, 1, 1, 0}},
    {59, 100, {60, 160, 1000, 30000, 1, 4096, 512, 8, 640, 32, 3, 0, 0}},
    {64, 100, {10, 160, 1000, 10000, 1, 15552, 1944, 32, 2592, 32, 1, 0, 0}},
    {65, 100, {10, 160, 1000, 10000, 1, 15552, 1944, 32, 2592, 32, 1, 0, 0}},
    {66, 100, {10, 160, 1000, 10000, 1, 15552, 1944, 32, 2592, 32, 1, 0, 0}},
    {67, 110, {60, 160, 1000, 30000, 1, 60480, 1080, 32, 1920, 32, 3, 0, 0}},
    {68, 100, {60, 160, 1000, 30000, 1, 108864, 1944, 32, 2592, 32, 3, 0, 0}},
    {69, 100, {60, 160, 1000, 30000, 1, 108864, 1944, 32, 2592, 32, 3, 0, 0}},
    {70, 100, {60, 160, 1000, 30000, 1, 168000, 3000, 32, 4000, 32, 3, 0, 0}},
    {71, 100, {10, 160, 1000, 8000, 1, 7680, 960, 32, 1280, 32, 1, 0, 0}},
    {72, 100, {10, 160, 1000, 8000, 1, 7680, 960, 32, 1280, 32, 1, 0, 0}},
    {73, 100, {60, 160, 1000, 30000, 1, 16384, 2048, 8, 2560, 32, 3, 0, 0}},
    {74, 100, {60, 160, 1000, 30000, 1, 168000, 3000, 32, 4000, 32, 3, 0, 0}},
};

TEST(FactoryAllCodes, EveryDriverReportsItsWholeCapabilityRecord) {
  // Matching the size against Cases() means adding a code without a capability row fails here; the
  // codes themselves are not cross-checked.
  ASSERT_EQ(std::size(kWholeCapability), Cases().size());
  for (const WholeCapabilityCase& w : kWholeCapability) {
    SCOPED_TRACE(std::to_string(w.code) + "/" + std::to_string(w.model));
    // The row's model is used so that model-dependent limits are read on a camera the driver
    // powers up on.
    qzt::RecordingDevice device(w.model, w.code);
    std::unique_ptr<SensorInf> driver = CreateSensorDriverNoProbe(w.code, &device);
    ASSERT_NE(driver, nullptr);
    SensorCapability c;
    // Fills the record with 0xA5 so any field or reserved byte the driver does not write stands
    // out.
    std::memset(&c, 0xA5, sizeof c);
    ASSERT_EQ(driver->GetSensorCapability(&c), 0);
    // Lists the fields in the same order as limits, so one array comparison checks all thirteen
    // and a failure prints both arrays.
    const std::array<int64_t, 13> got = {
        c.mAeTargetMin, c.mAeTargetMax, c.mGainMin,  c.mGainMax,  c.mExposureLinesMin, c.mExposureLinesMax,
        c.mMaxHeight,   c.mMinHeight,   c.mMaxWidth, c.mMinWidth, c.mDecimationModes,  c.mDecimationModes2,
        c.mDecimationModes3};
    EXPECT_EQ(got, w.limits);
    // Counts the zero bytes from mReserved52 to the end of the record and requires that count to
    // equal the length of that tail. Every byte after the limits must therefore be zero, with none
    // of the 0xA5 fill left.
    const auto* raw = reinterpret_cast<const unsigned char*>(&c);
    EXPECT_EQ(std::count(raw + offsetof(SensorCapability, mReserved52), raw + sizeof c, 0),
              static_cast<std::ptrdiff_t>(sizeof c - offsetof(SensorCapability, mReserved52)));
  }
}

// The software trigger: on a camera whose FPGA fires it, one FPGA trigger and success;
// on a camera model no driver knows (999), no FPGA trigger and the driver's own answer
// (some pulse the sensor instead, some refuse). -1: the FPGA fires it on no model.
struct SoftTriggerCase {
  SensorTypeCode code;
  // The model on which SoftTrigger must fire the FPGA; -1 means no such model is tried, as for
  // codes 15 and 18.
  DeviceModelCode firesOn;
  // The value SoftTrigger must return on model 999, 0 or -4 in this table, compared as a plain
  // int.
  int elsewhere;
};

// One row for each CodeCase row, checked by count in the test. Codes sharing a class share their
// values here, as codes 8 and 9 both fire on model 1 and return -4 elsewhere.
constexpr SoftTriggerCase kSoftTrigger[] = {
    {1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {4, 1, 0}, {5, 1, 0}, {6, 1, 0},
    {7, 1, 0}, {8, 1, -4}, {9, 1, -4}, {10, 1, 0}, {11, 1, 0}, {12, 1, 0},
    {13, 4, -4}, {14, 4, -4}, {15, -1, 0}, {16, 6, -4}, {17, 104, 0}, {18, -1, 0},
    {19, 9, 0}, {20, 9, 0}, {21, 104, 0}, {22, 100, -4}, {23, 100, -4}, {24, 100, 0},
    {25, 100, 0}, {26, 100, 0}, {27, 100, 0}, {28, 100, 0}, {29, 100, 0}, {30, 100, -4},
    {31, 100, -4}, {32, 100, 0}, {33, 100, 0}, {34, 100, 0}, {35, 100, 0}, {36, 4, -4},
    {37, 4, -4}, {38, 107, -4}, {39, 107, -4}, {40, 9, 0}, {41, 9, 0}, {42, 100, 0},
    {43, 100, 0}, {46, 100, 0}, {47, 100, 0}, {48, 9, 0}, {49, 9, 0}, {50, 201, -4},
    {51, 8, 0}, {52, 201, 0}, {53, 9, 0}, {54, 9, 0}, {55, 9, 0}, {56, 9, 0},
    {57, 9, 0}, {58, 100, 0}, {59, 9, 0}, {64, 9, 0}, {65, 9, 0}, {66, 9, 0},
    {67, 110, 0}, {68, 9, 0}, {69, 9, 0}, {70, 110, 0}, {71, 110, 0}, {72, 110, 0},
    {73, 111, 0}, {74, 110, 0},
};

TEST(FactoryAllCodes, SoftTriggerFiresTheFpgaOnlyWhereTheCameraDrivesIt) {
  ASSERT_EQ(std::size(kSoftTrigger), Cases().size());
  for (const SoftTriggerCase& t : kSoftTrigger) {
    SCOPED_TRACE(std::to_string(t.code));
    // Only rows with a model of their own run this first half; every row runs the model 999 half
    // below.
    if (t.firesOn >= 0) {
      qzt::RecordingDevice device(t.firesOn, t.code);
      std::unique_ptr<SensorInf> driver = CreateSensorDriverNoProbe(t.code, &device);
      ASSERT_NE(driver, nullptr);
      // Takes the log length after construction, so only calls made by SoftTrigger are counted
      // below.
      const size_t before = device.Log().size();
      EXPECT_EQ(driver->SoftTrigger(), CAMERA_STATUS_SUCCESS);
      // Exactly one new call, and it must be FireSoftTrigger, so a driver that also wrote a sensor
      // register here would fail.
      ASSERT_EQ(device.Log().size(), before + 1);
      EXPECT_EQ(device.Log().back().op, "FireSoftTrigger");
    }
    // Every code also runs on model 999, which no driver knows; there SoftTrigger must not fire
    // the FPGA and must return the row's value.
    qzt::RecordingDevice device(999, t.code);
    std::unique_ptr<SensorInf> driver = CreateSensorDriverNoProbe(t.code, &device);
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->SoftTrigger(), t.elsewhere);
    // CountOf looks at the whole log, including anything logged during construction.
    EXPECT_EQ(device.CountOf("FireSoftTrigger"), 0u);
  }
}

// The simulated cameras answer every probe as the real chips do.
TEST(FactoryAllCodes, SimulatedCamerasAnswerEveryProbe) {
  // Builds a simulated camera directly from each row's model and code, without the factory; rows
  // with an empty probe check nothing.
  for (const CodeCase& c : Cases()) {
    qzsim::HardwareIdentity identity;
    identity.model = c.model;
    identity.sensorType = c.code;
    qzsim::HardwareModel hardware(identity);
    for (const IdRead& id : c.probe) {
      // Code 65 is one of two answers its class accepts; the simulator gives the first.
      const uint16_t expected = c.code == 65 ? 0x0457 : id.value;
      // The simulator must answer each identification register with the value the probe expects;
      // code 65 is the one row where the expected value comes from the comment above instead of
      // the table.
      EXPECT_EQ(hardware.ReadSensorReg(id.reg), expected) << c.code;
    }
  }
}

}  // namespace
