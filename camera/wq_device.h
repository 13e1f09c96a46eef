#pragma once
// The camera device: one object per physical camera, shared by reference count
// between the discovery lists, the device manager, the keep-alive list and the
// attached camera. Holds the transport-independent state; CUsbCamera and
// CGigeCamera implement the transport operations.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "camera/device_records.h"
#include "camera/imginf.h"
#include "camera/storage/storage_data.h"
#include "sensors/sensor_inf.h"
#include "sensors/sensor_records.h"

class FrameWriter;
struct CameraCapability;
struct GigeNetInfo;

class CWQDevice : public imginf, public std::enable_shared_from_this<CWQDevice> {
 public:
  CWQDevice(const char* path, const char* name, const char* driverVersion);
  ~CWQDevice() override;
  CWQDevice(const CWQDevice&) = delete;
  CWQDevice& operator=(const CWQDevice&) = delete;

  // imginf bodies that the base provides.
  int GetSerialNumber(char serial[32]) override;
  int WriteIdRecord(const char record[32], int type) override;
  int ReadIdRecord(char record[32], int type) override;
  int WriteUserData(uint32_t offset, const void* data, uint32_t length) override;
  int ReadUserData(uint32_t offset, void* buffer, uint32_t length) override;
  int WriteBulkData(const void* data, uint32_t length) override;
  int ReadBulkData(void* buffer, uint32_t length) override;
  int GetFriendlyName(char name[32]) override;
  int SetFriendlyName(const char* name) override;

  // Device operations.
  virtual int OpenDevice(void* unused) = 0;
  virtual int CloseDevice() = 0;
  virtual int OpenStream(FrameWriter* writer, SensorInitParams* params) = 0;
  virtual int CloseStream() = 0;
  virtual int SetDisconnectCallback(DisconnectCallback callback, void* user);
  virtual int InitSensor(SensorInitParams* params);
  virtual int UninitSensor();
  virtual int GetDriverInfo(DriverInfo* info) = 0;
  virtual int ResetDevice() = 0;
  virtual int GetDeviceName(char name[32]);

  // Sensor forwarders: -57 without a driver, else the driver's result.
  virtual int SetSensorOption(int option);
  virtual int GetLinePeriod(int* ns);
  virtual int SetExposureLines(uint32_t lines);
  virtual int SetExposureTime(double microseconds);
  virtual int GetExposureTime(double* microseconds);
  virtual int GetLineTime(double* microseconds);
  virtual int SetLongExposure(double microseconds);
  virtual int GetFramePeriod(double* microseconds);
  virtual int SetFrameSpeed(int speed);
  virtual int GetFrameSpeed(int* speed);
  virtual int GetLongExposureRange(int* min, int* max);
  virtual int ReservedSensorOp(int a, int b);
  virtual int GetAnalogGainRange(int* min, int* max);
  virtual int SetAnalogGain(int gain);
  virtual int GetAnalogGain(int* gain);
  virtual int SetBlackLevel(int level);
  virtual int GetBlackLevel(int* level);
  virtual int SetWdr(int mode);
  virtual int GetWdr(int* mode);
  virtual int Img_Enable();
  virtual int Img_Disable();
  virtual int SetTriggerMode(int mode);
  virtual int SoftTrigger();
  virtual int GetSensorInfo(SensorInfo* info);
  virtual int GetSensorCapability(SensorCapability* capability);
  virtual int GetFrameInfo(FrameHead* head);
  virtual int SetRoi(const ResolutionEntry* roi);
  virtual int GetRoi(ResolutionEntry* roi);
  virtual int SetRoiOffset(int x, int y);
  virtual int SetWdrParam(int value);

  // Camera memory, by transport.
  virtual int WriteEeprom(uint32_t address, const void* data, uint32_t length) = 0;
  virtual int ReadEeprom(uint32_t address, void* buffer, uint32_t length) = 0;
  virtual int EraseFlashSector(uint32_t address, uint8_t kind) = 0;
  virtual int ReadFlash(uint32_t address, uint32_t length, void* buffer) = 0;
  virtual int WriteFlash(uint32_t address, uint32_t length, const void* data) = 0;

  virtual int MatchSerialNumber(const char* serial);
  virtual bool IsOpened();
  virtual int GetDeviceParam(CameraCapability* capability, DeviceInfo* info,
                             DevicePropertyConfig* config, DeviceVersionInfo* version);

  // Storage forwarders (valid only while the device is open).
  virtual int WriteModelName(const char* name);
  virtual int ReadModelName(char name[32]);
  virtual int WriteSeriesName(const char* name);
  virtual int ReadSeriesName(char name[32]);
  virtual int ReadTypeWord(uint32_t* word);
  virtual int WriteTypeWord(uint32_t word);
  virtual int ReadInterfaceText(char text[32]);
  virtual int WriteInterfaceText(const char* text);
  virtual int ReadStorageValue(uint32_t* value);
  virtual int WriteStorageValue(uint32_t value);
  virtual int GetSensorType(int* code);
  virtual int SetSensorType(int code);

  virtual int ReservedDeviceOp();
  virtual const char* GetDevicePath();
  virtual int IsSameDevice(const CWQDevice* other);
  virtual int MatchDevicePath(const char* path);
  virtual int GetDriverVersion(char version[32]);

  // Stream and IO control, by transport.
  virtual int StartCapture() = 0;
  virtual int StopCapture() = 0;
  virtual int SetReadRequestCount(int count) = 0;
  virtual int GetReadRequestCount(int* count) = 0;
  virtual int SetTriggerInputMode(int input, int mode) = 0;
  virtual int SetOutputIoMode(int output, int mode) = 0;
  virtual int SetTriggerEnableBit(int input, int flag) = 0;
  virtual int SetOutputIoLevel(int output, int level) = 0;
  virtual int SetOutputIoPwm(int output, uint32_t cycle, uint32_t high) = 0;
  virtual int GetInputLevel(int input, int* level) = 0;
  virtual int VendorCommand16() = 0;
  virtual int VendorCommand16Byte(uint8_t value) = 0;

  // GigE-only operations: -4 unless the transport implements them.
  virtual int GetNetworkConfig(GigeNetInfo* info);
  virtual int SetNetworkConfig(const GigeNetInfo* info);
  virtual int SetPacketDelay(uint32_t delay);
  virtual int SetResendParam(int enable, int a, int b, int c);
  virtual int GetPacketSize(int* size);

  virtual int GetDeviceInfo(DeviceInfo* info, DeviceVersionInfo* version) = 0;
  virtual int GetPropertyConfig(DevicePropertyConfig* config);
  virtual int UpgradeFirmware(const char* file, UpgradeProgressCallback progress, int user) = 0;
  virtual int SetExtParam(int id, int value) = 0;
  virtual int GetExtParam(int id, int* value) = 0;

  // Reads the configuration block from storage and applies the open-time corrections.
  int ReadPropertyConfig();
  // Builds the device record after the property configuration and model code are set.
  int FillDeviceInfo();

  SensorInf* Sensor() const { return mSensor.get(); }
  // The storage object of the open device (null while closed).
  CStorageData* StorageData() const { return mStorage.get(); }
  std::recursive_mutex& DeviceLock() { return mDeviceLock; }

 protected:
  std::string mDevicePath;     // at most 259 characters
  std::string mDeviceName;     // at most 259 characters
  std::string mDriverVersion;  // at most 31 characters
  std::unique_ptr<SensorInf> mSensor;
  std::recursive_mutex mDeviceLock;
  DeviceModelCode mModelCode = 0;
  int mSensorType = 0;
  std::unique_ptr<CStorageData> mStorage;
  char mSerialNumber[32] = {};
  DevicePropertyConfig mPropertyConfig = {};
  DeviceInfo mDeviceInfo = {};
  DeviceVersionInfo mVersionInfo = {};
  DisconnectCallback mDisconnectCallback = nullptr;
  void* mDisconnectUser = nullptr;
};

// Applies the open-time corrections to a configuration block just read from a camera.
void CorrectPropertyConfig(DevicePropertyConfig* config);

// Copies text into a fixed field of `capacity` bytes: at most capacity-1 characters,
// always zero-terminated, the rest zero-filled.
void CopyTextField(char* field, size_t capacity, const char* text);
