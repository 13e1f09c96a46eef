#pragma once
// Sensor driver factory: the table of sensor type codes, the classes that serve
// them, the chip identification probes, and a registry through which each driver
// family adds its constructor from its own source file.
#include <cstdint>
#include <memory>

#include "sensors/sensor_inf.h"
#include "sensors/sensor_records.h"

class CWQDevice;

// Static facts about one sensor type code.
struct SensorTypeEntry {
  SensorTypeCode code;
  const char* className;    // driver class serving the code
  const char* name;         // static chip name by code
  const char* description;  // resolution class
};

// One identification register check of a probe.
struct ChipIdCheck {
  uint16_t reg;
  uint16_t expected[2];      // accepted values
  uint8_t expectedCount;
  SensorTypeCode onlyForCode;  // 0: every code of the class
};

// The identification probe of a class that probes before it is created.
struct ChipProbeRow {
  const char* className;
  ChipIdCheck checks[2];
  uint8_t checkCount;
  uint32_t pauseAfterReadMs;     // pause after each identification read
  DeviceModelCode passOnModel;   // on this model the probe passes untouched (0: none)
};

using SensorConstructor = SensorInf* (*)(SensorTypeCode code, CWQDevice* device);

// The entry for a code, or null for a code without a class.
const SensorTypeEntry* FindSensorType(SensorTypeCode code);
// The probe row of a class, or null when the class does not probe.
const ChipProbeRow* FindChipProbe(const char* className);
// Every code with a class, in rising order, and their number.
const SensorTypeEntry* SensorTypeTable(size_t* count);

// Adds a driver class's constructor; later driver families call it through
// QZ_REGISTER_SENSOR_CLASS, so the factory never changes when a driver lands.
bool RegisterSensorClass(const char* className, SensorConstructor constructor);
bool IsSensorClassBuilt(const char* className);
// Puts another constructor in a class's place and returns the previous one (null
// when the class had none); passing null removes the class. For tests that stand
// in for a driver family.
SensorConstructor ReplaceSensorClass(const char* className, SensorConstructor constructor);

// Creates a driver for the code after its chip probe (where the class has one).
std::unique_ptr<SensorInf> CreateSensorDriver(SensorTypeCode code, CWQDevice* device);
// The same mapping without any probe and without touching the hardware.
std::unique_ptr<SensorInf> CreateSensorDriverNoProbe(SensorTypeCode code, CWQDevice* device);
// Whether the code's driver can run the sensor on a camera of this model (false for a
// code without a class); touches no hardware.
bool SensorRunsOnModel(SensorTypeCode code, DeviceModelCode model);
// 0 and the static texts, or -57 with the record zeroed.
int GetSensorTypeInfo(SensorTypeCode code, SensorInfo* out);
// The class's own view: 0 and the texts when the class serves the code, else -57
// and `out` untouched.
int GetClassSensorInfo(const char* className, SensorTypeCode code, SensorInfo* out);
// Runs the class's identification probe: 0 match, -56 other value, or the failing
// device result.
int ProbeChipId(const char* className, SensorTypeCode code, CWQDevice* device);

#define QZ_SENSOR_CAT2(a, b) a##b
#define QZ_SENSOR_CAT(a, b) QZ_SENSOR_CAT2(a, b)
// Registers a driver class whose constructor takes (code, device).
#define QZ_REGISTER_SENSOR_CLASS(Class)                                                    \
  static const bool QZ_SENSOR_CAT(qz_sensor_registered_, Class) = ::RegisterSensorClass(  \
      #Class, [](SensorTypeCode code, CWQDevice* device) -> SensorInf* {                   \
        return new Class(code, device);                                                    \
      })
