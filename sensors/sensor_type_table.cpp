/*
 * Holds two constant lookup tables and the three functions that read them: one maps each numeric
 * sensor type code to its strings, and the other maps a driver class name to the identification
 * reads made before that class is built. Both tables sit in an unnamed namespace, so only these
 * functions reach them. Every returned pointer points into static storage that lasts for the whole
 * program. Lookups are linear scans that return the first match, so the rising order of codes does
 * not change what a search finds.
 */
#include <cstring>

#include "sensors/sensor_factory.h"

namespace {

// Every sensor type code with a driver class, in rising order.
constexpr SensorTypeEntry kSensorTypes[] = {
    {1, "CMT9T001", "MT9T001", "CMOS_3M"},
    {2, "CAR0130C", "AR0130", "CMOS_1.2M"},
    {3, "CMT9P031", "MT9P031C", "CMOS_5M"},
    {4, "CMT9P031", "MT9P031M", "CMOS_5M"},
    {5, "CMT9V024", "MT9V024C", "CMOS_0.36M"},
    {6, "CMT9V024", "MT9V024M", "CMOS_0.36M"},
    {7, "CMT9M001", "MT9M001", "CMOS_1.3M"},
    {8, "CMT9J003", "MT9J003C", "CMOS_10M"},
    {9, "CMT9J003", "MT9J003M", "CMOS_10M"},
    {10, "CAR0134", "AR0134M", "CMOS_1.2M"},
    {11, "CAR0134", "AR0134C", "CMOS_1.2M"},
    {12, "CMT9M001", "MT9M001", "CMOS_1.3M"},
    {13, "CIMX290", "IMX290C_KRV", "CMOS_2M"},
    {14, "CIMX290", "IMX290C", "CMOS_2M"},
    {15, "COV5640", "OV5640", "CMOS_5M"},
    {16, "CIMX206", "IMX206", "CMOS_16M"},
    {17, "CIMX178", "IMX178C", "CMOS_6M"},
    {18, "COV7725", "OV7725", "CMOS_36W"},
    {19, "CAR0234", "AR0234M", "CMOS_2M10B"},
    {20, "CAR0234", "AR0234C", "CMOS_2M10B"},
    {21, "CIMX178", "IMX178M", "CMOS_6M"},
    {22, "CIMX183", "IMX183C", "CMOS_20M"},
    {23, "CIMX183", "IMX183M", "CMOS_20M"},
    {24, "CEV76C560", "EV76C560C", "CMOS_1.3M10B"},
    {25, "CEV76C560", "EV76C560M", "CMOS_1.3M10B"},
    {26, "CEV76C570", "EV76C570C", "CMOS_2M10B"},
    {27, "CEV76C570", "EV76C570M", "CMOS_2M10B"},
    {28, "CPYTHON1300", "PYTHON1300C", "CMOS_1.3M"},
    {29, "CPYTHON1300", "PYTHON1300M", "CMOS_1.3M"},
    {30, "CIMX226", "IMX226C", "CMOS_12M"},
    {31, "CIMX226", "IMX226M", "CMOS_12M"},
    {32, "CIMX264", "IMX264C", "CMOS_5M"},
    {33, "CIMX264", "IMX264M", "CMOS_5M"},
    {34, "CIMX265", "IMX265C", "CMOS_3M"},
    {35, "CIMX265", "IMX265M", "CMOS_3M"},
    {36, "CIMX290", "IMX290M_KRV", "CMOS_2M"},
    {37, "CIMX290", "IMX290M", "CMOS_2M"},
    {38, "CIMX533", "IMX533C", "CMOS_9M"},
    {39, "CIMX294", "IMX294C", "CMOS_10M"},
    {40, "CIMX335", "IMX335C", "CMOS_5M"},
    {41, "CIMX335", "IMX335M", "CMOS_5M"},
    {42, "CIMX297", "IMX297C", "CMOS_0.4M"},
    {43, "CIMX297", "IMX297M", "CMOS_0.4M"},
    {46, "CIMX287", "IMX287C", "CMOS_0.4M"},
    {47, "CIMX287", "IMX287M", "CMOS_0.4M"},
    {48, "CIMX296", "IMX296C", "CMOS_1.6M10B"},
    {49, "CIMX296", "IMX296M", "CMOS_1.6M10B"},
    {50, "CIMX290_WDR", "IMX290C WDR", "CMOS_2M"},
    {51, "CIMX225", "IMX225C", "CMOS_1.2M"},
    {52, "CAR0144", "AR0144", "CMOS_1M"},
    {53, "CSC130GS", "SC130GSC", "CMOS_1.3M"},
    {54, "CSC130GS", "SC130GSM", "CMOS_1.3M"},
    {55, "CIMX392", "IMX392C", "CMOS_2.3M"},
    {56, "CIMX392", "IMX392M", "CMOS_2.3M"},
    {57, "CIMX990", "IMX990I", "CMOS_1.3I"},
    {58, "CIMX487", "IMX487U", "CMOS_8M"},
    {59, "CIMX991", "IMX991I", "CMOS_0.33I"},
    {64, "CAR052x", "AR0521C", "CMOS_5M"},
    {65, "CAR052x", "AR0521M", "CMOS_5M"},
    {66, "CAR052x", "AR0522M", "CMOS_5M"},
    {67, "CJXF28P", "JXF28PC", "CMOS_2M"},
    {68, "CIMX335", "IMX335C", "CMOS_5M"},
    {69, "CIMX335", "IMX335M", "CMOS_5M"},
    {70, "CIMX377", "IMX377C", "CMOS_12M"},
    {71, "CAR0135", "AR0135C", "CMOS_1.2M"},
    {72, "CAR0135", "AR0135M", "CMOS_1.2M"},
    {73, "CIMX992", "IMX992I", "CMOS_5I"},
    {74, "CIMX577", "IMX577C", "CMOS_12M"},
};

// Classes that read their chip's identification before they are created.
constexpr ChipProbeRow kChipProbes[] = {
    {"CMT9T001", {{0x00, {0x1621}, 1, 0}}, 1, 0, 0},
    {"CAR0130C", {{0x3000, {0x2402}, 1, 0}}, 1, 0, 0},
    {"CAR0234", {{0x3000, {0x0A56}, 1, 0}}, 1, 10, 106},
    {"CAR0144", {{0x3000, {0x0356}, 1, 0}}, 1, 0, 0},
    {"CAR0134", {{0x3000, {0x2406}, 1, 0}}, 1, 0, 0},
    {"CAR0135", {{0x3000, {0x0754}, 1, 0}}, 1, 0, 0},
    {"CMT9P031", {{0x00, {0x1801}, 1, 0}}, 1, 0, 0},
    {"CAR052x", {{0x3000, {0x0457, 0x1457}, 2, 0}}, 1, 0, 0},
    {"CMT9V024", {{0x00, {0x1324}, 1, 0}}, 1, 0, 0},
    {"CMT9M001", {{0x00, {0x8431}, 1, 7}, {0x00, {0x8421}, 1, 12}}, 2, 0, 0},
    {"CMT9J003", {{0x00, {0x2C01}, 1, 0}}, 1, 0, 0},
    {"CEV76C560", {{0x7F, {0x0800}, 1, 0}}, 1, 0, 0},
    {"CEV76C570", {{0x7F, {0x0900}, 1, 0}}, 1, 0, 0},
    {"CPYTHON1300", {{0x00, {0x50D0}, 1, 0}, {0x01, {0x0001}, 1, 0}}, 2, 0, 0},
    {"COV7725", {{0x0A, {0x77}, 1, 0}}, 1, 0, 0},
    {"CJXF28P", {{0x0A, {0x08}, 1, 0}, {0x0B, {0x50}, 1, 0}}, 2, 0, 0},
};

}  // namespace

// Scans all 68 entries from the front. A code with no entry, such as 0, 44, 45 or 60 to 63, gives
// nullptr, so callers must check the result before using it.
const SensorTypeEntry* FindSensorType(SensorTypeCode code) {
  for (const auto& e : kSensorTypes) {
    // Returns the address of the table row itself, not a copy, so the caller must never free or
    // modify it.
    if (e.code == code) return &e;
  }
  // The loop has ended without a match, so the code is not in the table.
  return nullptr;
}

// Matches the whole name with strcmp, which is exact and case-sensitive. The names match the
// second string of the type entries. For example, type 10's "CAR0134" has a probe row, while
// "CIMX290" has none and gives nullptr.
const ChipProbeRow* FindChipProbe(const char* className) {
  // Checked first because passing a null pointer to strcmp is undefined behaviour.
  if (className == nullptr) return nullptr;
  for (const auto& row : kChipProbes) {
    // The first row with an equal name wins. Each class name appears only once in kChipProbes, so
    // the order of rows does not change the result.
    if (std::strcmp(row.className, className) == 0) return &row;
  }
  return nullptr;
}

// Hands out the whole type array for callers that walk every entry. Count may be null when only
// the pointer is wanted.
const SensorTypeEntry* SensorTypeTable(size_t* count) {
  // The sizeof division is worked out at compile time and gives 68 here. It follows the table
  // automatically when rows are added or removed.
  if (count) *count = sizeof(kSensorTypes) / sizeof(kSensorTypes[0]);
  return kSensorTypes;
}
