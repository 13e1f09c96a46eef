/*
 * Keeps a process-wide map from driver class name to constructor, guarded by one mutex, which
 * registration and replacement write and every lookup reads. Creating a driver goes from type code
 * to its static entry (FindSensorType), then to the constructor registered under the entry's class
 * name. Where the class has a probe row, an identification probe runs first: it builds a throwaway
 * driver, powers the chip up and compares ID registers with the row's accepted values. The info
 * queries fill a SensorInfo from the static entry and never construct a driver. A class is only
 * found after its registration has run.
 */
#include "sensors/sensor_factory.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "camera/status_codes.h"
#include "camera/wq_device.h"
#include "platform/clock/clock.h"
#include "sensors/sensor_driver_base.h"

namespace {

// Keys are std::string, so the name passed to registration is copied and need not outlive the
// call.
struct ClassRegistry {
  std::mutex mutex;
  std::map<std::string, SensorConstructor> constructors;
};

// A function-local static is built on first use, so registrations from other files' static
// initialisers find it ready whatever order those initialisers run in.
ClassRegistry& Registry() {
  static ClassRegistry r;
  return r;
}

// The lock covers only the lookup; the returned pointer is called after it is released. An unknown
// name gives null.
SensorConstructor FindConstructor(const char* className) {
  ClassRegistry& r = Registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.constructors.find(className);
  return it == r.constructors.end() ? nullptr : it->second;
}

// Null when the code has no entry or its class is not registered; no probe is run here. The
// returned pointer takes ownership of the new driver.
std::unique_ptr<SensorInf> Construct(const SensorTypeEntry* entry, CWQDevice* device) {
  if (entry == nullptr) return nullptr;
  SensorConstructor make = FindConstructor(entry->className);
  if (make == nullptr) return nullptr;
  return std::unique_ptr<SensorInf>(make(entry->code, device));
}

}  // namespace

// Registering a name twice keeps the later constructor. The result is always true so the
// registration macro can initialise a static bool with it.
bool RegisterSensorClass(const char* className, SensorConstructor constructor) {
  ClassRegistry& r = Registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.constructors[className] = constructor;
  return true;
}

// The previous constructor is read before the change so it can be returned. Passing null for a
// class that has none changes nothing and returns null.
SensorConstructor ReplaceSensorClass(const char* className, SensorConstructor constructor) {
  ClassRegistry& r = Registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  SensorConstructor previous = nullptr;
  auto it = r.constructors.find(className);
  if (it != r.constructors.end()) previous = it->second;
  if (constructor == nullptr) {
    if (it != r.constructors.end()) r.constructors.erase(it);
  } else {
    r.constructors[className] = constructor;
  }
  return previous;
}

bool IsSensorClassBuilt(const char* className) { return FindConstructor(className) != nullptr; }

int ProbeChipId(const char* className, SensorTypeCode code, CWQDevice* device) {
  const ChipProbeRow* row = FindChipProbe(className);
  if (row == nullptr) return CAMERA_STATUS_SUCCESS;
  if (device == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  // On the row's passOnModel, the probe succeeds without powering up or reading any register.
  if (row->passOnModel != 0 && device->GetModelCode() == row->passOnModel) {
    return CAMERA_STATUS_SUCCESS;
  }
  SensorConstructor make = FindConstructor(className);
  if (make == nullptr) return CAMERA_STATUS_NO_SENSOR;
  // The temporary driver only powers the chip up; it is discarded without further calls.
  std::unique_ptr<SensorInf> temporary(make(code, device));
  // The chip is powered through a throwaway driver; the caller builds the real driver afterwards.
  int status = temporary->PowerUp();
  if (status != CAMERA_STATUS_SUCCESS) return status;
  for (uint8_t i = 0; i < row->checkCount; ++i) {
    const ChipIdCheck& check = row->checks[i];
    // A check with onlyForCode set applies to that one type code only; checks for other codes are
    // skipped.
    if (check.onlyForCode != 0 && check.onlyForCode != code) continue;
    uint16_t value = 0;
    status = device->ReadSensorReg(check.reg, &value);
    // The pause follows every read, including a failed one, before the read's status is examined.
    if (row->pauseAfterReadMs != 0) qz::SleepMs(row->pauseAfterReadMs);
    if (status != CAMERA_STATUS_SUCCESS) return status;
    bool matched = false;
    // Only the first expectedCount values count. For example, with expected {A, B}, a read of B
    // matches when expectedCount is 2 but fails when it is 1.
    for (uint8_t k = 0; k < check.expectedCount; ++k) matched |= value == check.expected[k];
    if (!matched) return CAMERA_STATUS_NOT_PRESENT;
  }
  return CAMERA_STATUS_SUCCESS;
}

// Any non-success probe result, whether an absent chip or a device error, yields null, so the
// caller cannot tell the two apart.
std::unique_ptr<SensorInf> CreateSensorDriver(SensorTypeCode code, CWQDevice* device) {
  const SensorTypeEntry* entry = FindSensorType(code);
  if (entry == nullptr || !IsSensorClassBuilt(entry->className)) return nullptr;
  if (FindChipProbe(entry->className) != nullptr &&
      ProbeChipId(entry->className, code, device) != CAMERA_STATUS_SUCCESS) {
    return nullptr;
  }
  return Construct(entry, device);
}

// Construct already returns null for an unknown code or an unregistered class.
std::unique_ptr<SensorInf> CreateSensorDriverNoProbe(SensorTypeCode code, CWQDevice* device) {
  return Construct(FindSensorType(code), device);
}

// The driver is built with a null device purely to ask the question. A driver not derived from
// SensorDriverBase counts as running on every model.
bool SensorRunsOnModel(SensorTypeCode code, DeviceModelCode model) {
  std::unique_ptr<SensorInf> driver = CreateSensorDriverNoProbe(code, nullptr);
  if (!driver) return false;
  const auto* base = dynamic_cast<const SensorDriverBase*>(driver.get());
  return base == nullptr || base->RunsOnModel(model);
}

int GetClassSensorInfo(const char* className, SensorTypeCode code, SensorInfo* out) {
  const SensorTypeEntry* entry = FindSensorType(code);
  if (entry == nullptr || className == nullptr || std::strcmp(entry->className, className) != 0) {
    return CAMERA_STATUS_NO_SENSOR;
  }
  // The null check on out comes after the class check, so a mismatched class reports no-sensor
  // even when out is null.
  if (out == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  // Zeroed first so that bytes the copies do not write are zero.
  std::memset(out, 0, sizeof(*out));
  out->mTypeCode = code;
  CopyTextField(out->mName, sizeof(out->mName), entry->name);
  CopyTextField(out->mDescription, sizeof(out->mDescription), entry->description);
  return CAMERA_STATUS_SUCCESS;
}

int GetSensorTypeInfo(SensorTypeCode code, SensorInfo* out) {
  const SensorTypeEntry* entry = FindSensorType(code);
  if (entry == nullptr) {
    if (out != nullptr) std::memset(out, 0, sizeof(*out));
    return CAMERA_STATUS_NO_SENSOR;
  }
  return GetClassSensorInfo(entry->className, code, out);
}
