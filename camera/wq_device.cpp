/*
 * CWQDevice's transport-independent bodies: it keeps the device path, name and driver version as
 * capped strings, and forwards storage calls to mStorage and sensor calls to mSensor. When either
 * object is absent, those calls return a fixed status. InitSensor creates the sensor driver on
 * first use from the type code that storage reports, and UninitSensor drops it only when the
 * driver's own Uninit succeeds. ReadPropertyConfig loads the configuration block from storage and
 * then corrects it. FillDeviceInfo assembles mDeviceInfo from local strings, storage reads, driver
 * information and the sensor driver, so its storage reads fail while mStorage is null.
 */
#include "camera/wq_device.h"

#include <cstring>

#include "camera/status_codes.h"
#include "platform/debugout/debug_trace.h"
#include "sensors/sensor_factory.h"
#include "sensors/sensor_inf.h"

namespace {
// Cap applied to both the stored device path and the device name.
constexpr size_t kMaxPathChars = 259;
constexpr size_t kMaxDriverVersionChars = 31;

// A null pointer gives an empty string. Otherwise the text ends at the first NUL or after maxChars
// characters, whichever comes first, so input without a terminator is never read past maxChars;
// for example "abcdef" with maxChars 4 gives "abcd".
std::string Capped(const char* text, size_t maxChars) {
  if (text == nullptr) return {};
  return std::string(text, strnlen(text, maxChars));
}
}  // namespace

// The whole field is zeroed first, so the result is terminated even when the text is longer than
// the field; for example a 40-character text into 32 bytes keeps 31 characters plus a NUL. Null
// text leaves the field all zeros. A zero capacity returns before capacity - 1 could wrap around.
void CopyTextField(char* field, size_t capacity, const char* text) {
  if (field == nullptr || capacity == 0) return;
  std::memset(field, 0, capacity);
  if (text == nullptr) return;
  std::memcpy(field, text, strnlen(text, capacity - 1));
}

// Two fields are overwritten on every block, whatever it holds. A mains frequency other than 1 or
// 2 becomes 1.
void CorrectPropertyConfig(DevicePropertyConfig* c) {
  c->mWord136 = 2;
  c->mBayerAlgorithmMask = 0x101;
  if (c->mMainsFrequency != 1 && c->mMainsFrequency != 2) c->mMainsFrequency = 1;
  // The two version tests overlap: 0x1008 or lower gets the matrix and the later block, 0x1009
  // gets only the later block, and 0x100A or higher gets neither.
  if (c->mVersionWord <= 0x1008) {
    // Each row of this matrix sums to 256.
    static constexpr int32_t kMatrix[9] = {336, -40, -40, -40, 336, -40, -40, -40, 336};
    std::memcpy(c->mColorMatrix, kMatrix, sizeof(kMatrix));
  }
  if (c->mVersionWord <= 0x1009) {
    c->mIspValues[1] = 100;
    c->mIspValues[2] = 100;
    c->mIspValues[3] = 0;
    c->mGammaMin = 0;
    c->mGammaMax = 1000;
    c->mLutContrastMin = 0;
    c->mLutContrastMax = 200;
    c->mLutPresetCount = 3;
    c->mLutPresetMask = 7;
  }
}

// Each string is capped on entry, so the getters and CopyTextField never see longer text.
CWQDevice::CWQDevice(const char* path, const char* name, const char* driverVersion)
    : mDevicePath(Capped(path, kMaxPathChars)),
      mDeviceName(Capped(name, kMaxPathChars)),
      mDriverVersion(Capped(driverVersion, kMaxDriverVersionChars)) {
  DebugTraceW(L"new device %p\r\n", static_cast<void*>(this));
}

CWQDevice::~CWQDevice() {
  // Members are destroyed in reverse declaration order, so without this reset the driver, which
  // was created with this device as an argument, would outlive mStorage. Resetting here destroys
  // it while the storage object and the lock still exist.
  mSensor.reset();
  DebugTraceW(L"delete device %p\r\n", static_cast<void*>(this));
}

// ---- identity and storage ----

int CWQDevice::GetSerialNumber(char serial[32]) {
  // All 32 bytes are copied exactly as stored, and no terminator is added; FillDeviceInfo caps the
  // copy at 31 characters.
  if (serial == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  std::memcpy(serial, mSerialNumber, sizeof(mSerialNumber));
  return CAMERA_STATUS_SUCCESS;
}

// With no storage object the call returns CAMERA_STATUS_NOT_INITIALIZED. Otherwise the storage
// object's status is returned unchanged.
#define QZ_STORAGE_FORWARD(call)                                    \
  do {                                                              \
    if (!mStorage) return CAMERA_STATUS_NOT_INITIALIZED;            \
    return mStorage->call;                                          \
  } while (0)

int CWQDevice::WriteIdRecord(const char record[32], int type) { QZ_STORAGE_FORWARD(WriteIdRecord(record, type)); }
int CWQDevice::ReadIdRecord(char record[32], int type) { QZ_STORAGE_FORWARD(ReadIdRecord(record, type)); }
int CWQDevice::WriteUserData(uint32_t offset, const void* data, uint32_t length) {
  QZ_STORAGE_FORWARD(WriteUserData(offset, data, length));
}
int CWQDevice::ReadUserData(uint32_t offset, void* buffer, uint32_t length) {
  QZ_STORAGE_FORWARD(ReadUserData(offset, buffer, length));
}
int CWQDevice::WriteBulkData(const void* data, uint32_t length) { QZ_STORAGE_FORWARD(WriteBulkData(data, length)); }
int CWQDevice::ReadBulkData(void* buffer, uint32_t length) { QZ_STORAGE_FORWARD(ReadBulkData(buffer, length)); }
int CWQDevice::GetFriendlyName(char name[32]) { QZ_STORAGE_FORWARD(ReadFriendlyName(name)); }
int CWQDevice::SetFriendlyName(const char* name) { QZ_STORAGE_FORWARD(WriteFriendlyName(name)); }
int CWQDevice::WriteModelName(const char* name) { QZ_STORAGE_FORWARD(WriteModelName(name)); }
int CWQDevice::ReadModelName(char name[32]) { QZ_STORAGE_FORWARD(ReadModelName(name)); }
int CWQDevice::WriteSeriesName(const char* name) { QZ_STORAGE_FORWARD(WriteSeriesName(name)); }
int CWQDevice::ReadSeriesName(char name[32]) { QZ_STORAGE_FORWARD(ReadSeriesName(name)); }
int CWQDevice::ReadTypeWord(uint32_t* word) { QZ_STORAGE_FORWARD(ReadTypeWord(word)); }
int CWQDevice::WriteTypeWord(uint32_t word) { QZ_STORAGE_FORWARD(WriteTypeWord(word)); }
int CWQDevice::ReadInterfaceText(char text[32]) { QZ_STORAGE_FORWARD(ReadInterfaceText(text)); }
int CWQDevice::WriteInterfaceText(const char* text) { QZ_STORAGE_FORWARD(WriteInterfaceText(text)); }
int CWQDevice::ReadStorageValue(uint32_t* value) { QZ_STORAGE_FORWARD(ReadStorageValue(value)); }
int CWQDevice::WriteStorageValue(uint32_t value) { QZ_STORAGE_FORWARD(WriteStorageValue(value)); }
int CWQDevice::GetSensorType(int* code) { QZ_STORAGE_FORWARD(GetSensorType(code)); }
int CWQDevice::SetSensorType(int code) { QZ_STORAGE_FORWARD(SetSensorType(code)); }

#undef QZ_STORAGE_FORWARD

// Under the device lock, the callback and its user pointer change together for any other code that
// holds the same lock.
int CWQDevice::SetDisconnectCallback(DisconnectCallback callback, void* user) {
  std::lock_guard<std::recursive_mutex> lock(mDeviceLock);
  mDisconnectCallback = callback;
  mDisconnectUser = user;
  return CAMERA_STATUS_SUCCESS;
}

int CWQDevice::GetDeviceName(char name[32]) {
  // A null buffer is ignored and still reports success.
  if (name == nullptr) return CAMERA_STATUS_SUCCESS;
  std::lock_guard<std::recursive_mutex> lock(mDeviceLock);
  // At most 31 characters are copied, and they are always terminated.
  CopyTextField(name, 32, mDeviceName.c_str());
  return CAMERA_STATUS_SUCCESS;
}

int CWQDevice::GetDriverVersion(char version[32]) {
  if (version == nullptr) return CAMERA_STATUS_SUCCESS;
  std::lock_guard<std::recursive_mutex> lock(mDeviceLock);
  CopyTextField(version, 32, mDriverVersion.c_str());
  return CAMERA_STATUS_SUCCESS;
}

// ---- sensor driver ----

int CWQDevice::InitSensor(SensorInitParams* params) {
  // Only the first call after construction or after UninitSensor builds the driver. Later calls
  // reuse it and only rerun its InitSensor.
  if (!mSensor) {
    int code = 0;
    int status = GetSensorType(&code);
    if (status != CAMERA_STATUS_SUCCESS) {
      DebugTraceW(L"get sensor type failed\r\n");
      return status;
    }
    mSensorType = code;
    // The FPGA image is loaded only when the model code is nonzero. Only the NO_FPGA_IMAGE result
    // aborts, and any other LoadFpgaImage status goes on to create the driver.
    if (GetModelCode() != 0 && LoadFpgaImage() == CAMERA_STATUS_NO_FPGA_IMAGE) {
      DebugTraceW(L"sensor manual set failed\r\n");
      return CAMERA_STATUS_NO_SENSOR;
    }
    mSensor = CreateSensorDriver(mSensorType, this);
    if (!mSensor) {
      DebugTraceW(L"sensor manual set failed\r\n");
      return CAMERA_STATUS_NO_SENSOR;
    }
  }
  // If this fails the driver is kept, so a retry reuses it rather than creating a new one.
  int status = mSensor->InitSensor(params);
  if (status != CAMERA_STATUS_SUCCESS) {
    DebugTraceA("InitSensor failed\r\n");
    return status;
  }
  return CAMERA_STATUS_SUCCESS;
}

// The driver is released only when its Uninit succeeds. After a failure it stays attached, and the
// call can be repeated.
int CWQDevice::UninitSensor() {
  if (!mSensor) return CAMERA_STATUS_NO_SENSOR;
  int status = mSensor->Uninit();
  if (status != CAMERA_STATUS_SUCCESS) return status;
  mSensor.reset();
  return CAMERA_STATUS_SUCCESS;
}

// Until InitSensor has created a driver, every sensor call returns CAMERA_STATUS_NO_SENSOR without
// touching the driver.
#define QZ_SENSOR_FORWARD(call)                            \
  do {                                                     \
    if (!mSensor) return CAMERA_STATUS_NO_SENSOR;          \
    return mSensor->call;                                  \
  } while (0)

int CWQDevice::SetSensorOption(int option) { QZ_SENSOR_FORWARD(SetSensorOption(option)); }
int CWQDevice::GetLinePeriod(int* ns) { QZ_SENSOR_FORWARD(GetLinePeriod(ns)); }
int CWQDevice::SetExposureLines(uint32_t lines) { QZ_SENSOR_FORWARD(SetExposureLines(lines)); }
int CWQDevice::SetExposureTime(double us) { QZ_SENSOR_FORWARD(SetExposureTime(us)); }
int CWQDevice::GetExposureTime(double* us) { QZ_SENSOR_FORWARD(GetExposureTime(us)); }
int CWQDevice::GetLineTime(double* us) { QZ_SENSOR_FORWARD(GetLineTime(us)); }
int CWQDevice::SetLongExposure(double us) { QZ_SENSOR_FORWARD(SetLongExposure(us)); }
int CWQDevice::GetFramePeriod(double* us) { QZ_SENSOR_FORWARD(GetFramePeriod(us)); }
int CWQDevice::SetFrameSpeed(int speed) { QZ_SENSOR_FORWARD(SetFrameSpeed(speed)); }
int CWQDevice::GetFrameSpeed(int* speed) { QZ_SENSOR_FORWARD(GetFrameSpeed(speed)); }
int CWQDevice::GetLongExposureRange(int* min, int* max) { QZ_SENSOR_FORWARD(GetLongExposureRange(min, max)); }
int CWQDevice::ReservedSensorOp(int a, int b) { QZ_SENSOR_FORWARD(ReservedSensorOp(a, b)); }
int CWQDevice::GetAnalogGainRange(int* min, int* max) { QZ_SENSOR_FORWARD(GetAnalogGainRange(min, max)); }
int CWQDevice::SetAnalogGain(int gain) { QZ_SENSOR_FORWARD(SetAnalogGain(gain)); }
int CWQDevice::GetAnalogGain(int* gain) { QZ_SENSOR_FORWARD(GetAnalogGain(gain)); }
int CWQDevice::SetBlackLevel(int level) { QZ_SENSOR_FORWARD(SetBlackLevel(level)); }
int CWQDevice::GetBlackLevel(int* level) { QZ_SENSOR_FORWARD(GetBlackLevel(level)); }
int CWQDevice::SetWdr(int mode) { QZ_SENSOR_FORWARD(SetWdr(mode)); }
int CWQDevice::GetWdr(int* mode) { QZ_SENSOR_FORWARD(GetWdr(mode)); }
int CWQDevice::Img_Enable() { QZ_SENSOR_FORWARD(Img_Enable()); }
int CWQDevice::Img_Disable() { QZ_SENSOR_FORWARD(Img_Disable()); }
int CWQDevice::SetTriggerMode(int mode) { QZ_SENSOR_FORWARD(SetTriggerMode(mode)); }
int CWQDevice::SoftTrigger() { QZ_SENSOR_FORWARD(SoftTrigger()); }
int CWQDevice::GetSensorInfo(SensorInfo* info) { QZ_SENSOR_FORWARD(GetSensorInfo(info)); }
int CWQDevice::GetSensorCapability(SensorCapability* c) { QZ_SENSOR_FORWARD(GetSensorCapability(c)); }
int CWQDevice::GetFrameInfo(FrameHead* head) { QZ_SENSOR_FORWARD(GetFrameInfo(head)); }
int CWQDevice::SetRoi(const ResolutionEntry* roi) { QZ_SENSOR_FORWARD(SetRoi(roi)); }
int CWQDevice::GetRoi(ResolutionEntry* roi) { QZ_SENSOR_FORWARD(GetRoi(roi)); }
int CWQDevice::SetRoiOffset(int x, int y) { QZ_SENSOR_FORWARD(SetRoiOffset(x, y)); }
int CWQDevice::SetWdrParam(int value) { QZ_SENSOR_FORWARD(SetWdrParam(value)); }

#undef QZ_SENSOR_FORWARD

// ---- comparisons and simple bodies ----

int CWQDevice::MatchSerialNumber(const char* serial) {
  if (serial == nullptr) return 0;
  // The stored serial is read up to its first NUL or all 32 bytes. It must equal the whole given
  // string to return 1; a longer or shorter argument gives 0.
  return std::string(mSerialNumber, strnlen(mSerialNumber, sizeof(mSerialNumber))) == serial ? 1 : 0;
}

bool CWQDevice::IsOpened() {
  DriverInfo info = {};
  // Any failure from GetDriverInfo counts as not opened.
  return GetDriverInfo(&info) == CAMERA_STATUS_SUCCESS && info.mOpened != 0;
}

int CWQDevice::ReservedDeviceOp() { return CAMERA_STATUS_UNSUPPORTED; }

const char* CWQDevice::GetDevicePath() { return mDevicePath.c_str(); }

int CWQDevice::IsSameDevice(const CWQDevice* other) {
  // Only the paths are compared, so two distinct objects with equal paths also match.
  return other != nullptr && other->mDevicePath == mDevicePath ? 1 : 0;
}

int CWQDevice::MatchDevicePath(const char* path) {
  return path != nullptr && mDevicePath == path ? 1 : 0;
}

// These GigE operations always refuse here, and a transport that supports them overrides them.
int CWQDevice::GetNetworkConfig(GigeNetInfo*) { return CAMERA_STATUS_UNSUPPORTED; }
int CWQDevice::SetNetworkConfig(const GigeNetInfo*) { return CAMERA_STATUS_UNSUPPORTED; }
int CWQDevice::SetPacketDelay(uint32_t) { return CAMERA_STATUS_UNSUPPORTED; }
int CWQDevice::SetResendParam(int, int, int, int) { return CAMERA_STATUS_UNSUPPORTED; }
int CWQDevice::GetPacketSize(int*) { return CAMERA_STATUS_UNSUPPORTED; }

int CWQDevice::GetPropertyConfig(DevicePropertyConfig* config) {
  if (config == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  // This is a raw copy of the block as corrected by ReadPropertyConfig.
  std::memcpy(config, &mPropertyConfig, sizeof(mPropertyConfig));
  return CAMERA_STATUS_SUCCESS;
}

// ---- open-time records ----

int CWQDevice::ReadPropertyConfig() {
  if (!mStorage) return CAMERA_STATUS_NOT_INITIALIZED;
  int status = mStorage->ReadPropertyConfig(&mPropertyConfig);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // Corrections are applied only after a successful read.
  CorrectPropertyConfig(&mPropertyConfig);
  return CAMERA_STATUS_SUCCESS;
}

int CWQDevice::FillDeviceInfo() {
  DeviceInfo& d = mDeviceInfo;
  // Only the leading kDeviceInfoFilledBytes bytes are cleared, and anything after them keeps its
  // previous contents.
  std::memset(&d, 0, kDeviceInfoFilledBytes);

  uint32_t typeWord = 0;
  // The camera type is the upper 16 bits of the type word, for example 0x00120034 gives 0x0012. A
  // failed read leaves the field untouched.
  if (ReadTypeWord(&typeWord) == CAMERA_STATUS_SUCCESS) d.mCameraType = typeWord >> 16;
  int sensorCode = 0;
  // The result is kept because it later decides whether a temporary driver can be built.
  const bool haveSensorCode = GetSensorType(&sensorCode) == CAMERA_STATUS_SUCCESS;
  if (haveSensorCode) d.mSensorTypeCode = sensorCode;

  CopyTextField(d.mDescription, sizeof(d.mDescription), mDeviceName.c_str());
  CopyTextField(d.mDriverVersion, sizeof(d.mDriverVersion), mDriverVersion.c_str());
  CopyTextField(d.mDevicePath, sizeof(d.mDevicePath), mDevicePath.c_str());
  d.mRecordMark = 0x1216;

  // Every name read from the camera is forced to end inside its field.
  char text[32];
  // From here on, any failed read returns at once and leaves the record partly filled.
  int status = GetSerialNumber(text);
  if (status != CAMERA_STATUS_SUCCESS) return status;
  // The 32 raw serial bytes are cut to 31 so the copy always ends inside the field.
  CopyTextField(d.mSerialNumber, sizeof(d.mSerialNumber), std::string(text, strnlen(text, 31)).c_str());
  if ((status = GetDeviceType(&d.mDeviceType)) != CAMERA_STATUS_SUCCESS) return status;
  if ((status = GetFirmwareVersion(&d.mFirmwareVersion)) != CAMERA_STATUS_SUCCESS) return status;
  // Each entry pairs a reader with its destination field, so every name goes through the same
  // buffer and capping.
  struct NameRead {
    int (CWQDevice::*read)(char*);
    char* field;
    size_t capacity;
  };
  const NameRead reads[] = {
      {&CWQDevice::GetFriendlyName, d.mFriendlyName, 32},
      {&CWQDevice::ReadSeriesName, d.mSeriesName, sizeof(d.mSeriesName)},
      {&CWQDevice::ReadModelName, d.mModelName, sizeof(d.mModelName)},
      {&CWQDevice::ReadInterfaceText, d.mInterfaceText, sizeof(d.mInterfaceText)},
  };
  for (const NameRead& r : reads) {
    // The buffer is cleared before each read so that a reader writing fewer bytes leaves nothing
    // from the previous name.
    std::memset(text, 0, sizeof(text));
    if ((status = (this->*r.read)(text)) != CAMERA_STATUS_SUCCESS) return status;
    CopyTextField(r.field, r.capacity, std::string(text, strnlen(text, 31)).c_str());
  }
  DriverInfo driver = {};
  if ((status = GetDriverInfo(&driver)) != CAMERA_STATUS_SUCCESS) return status;
  d.mDriverWord = driver.mWord2;

  // When no driver is attached but the sensor code is known, a temporary driver is built with the
  // no-probe factory just to read its info. It is destroyed on return and never stored in mSensor.
  std::unique_ptr<SensorInf> temporary;
  SensorInf* sensor = mSensor.get();
  if (sensor == nullptr && haveSensorCode) {
    temporary = CreateSensorDriverNoProbe(sensorCode, this);
    sensor = temporary.get();
  }
  // When no driver is available, the sensor code stored earlier is cleared and a fixed description
  // is used.
  if (sensor == nullptr) {
    d.mSensorTypeCode = 0;
    CopyTextField(d.mSensorDescription, sizeof(d.mSensorDescription), "Sensor Unknow");
    return CAMERA_STATUS_SUCCESS;
  }
  SensorInfo info = {};
  // The status is not checked. Because info starts zeroed, a driver that writes nothing yields
  // type code 0 and an empty description.
  sensor->GetSensorInfo(&info);
  d.mSensorTypeCode = info.mTypeCode;
  CopyTextField(d.mSensorDescription, sizeof(d.mSensorDescription),
                std::string(info.mDescription, strnlen(info.mDescription, 31)).c_str());
  return CAMERA_STATUS_SUCCESS;
}
