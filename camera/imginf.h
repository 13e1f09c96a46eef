/*
 * Abstract interface with no data and no code besides the defaulted virtual destructor; every
 * operation is supplied by a subclass.
 */
#pragma once
// Hardware-access half of a camera device: everything a sensor driver programs the
// camera through. All operations return a status code (0 success) unless noted.
#include <cstdint>

#include "camera/device_records.h"
#include "sensors/sensor_records.h"

class imginf {
 public:
  // Virtual, so a device deleted through an imginf pointer runs its subclass destructor.
  virtual ~imginf() = default;

  // Returns a bool, not a status code.
  virtual bool IsAlive() = 0;
  virtual int GetDeviceType(uint16_t* type) = 0;
  // The array parameter decays to a plain pointer, so the 32-byte size is the caller's promise and
  // the compiler does not check it.
  virtual int GetSerialNumber(char serial[32]) = 0;
  virtual int GetFirmwareVersion(uint16_t* version) = 0;
  // Both ID-record calls take a 32-byte record and the same type argument.
  virtual int WriteIdRecord(const char record[32], int type) = 0;
  virtual int ReadIdRecord(char record[32], int type) = 0;
  // User data is addressed by offset and length; the bulk-data calls below take no offset.
  virtual int WriteUserData(uint32_t offset, const void* data, uint32_t length) = 0;
  virtual int ReadUserData(uint32_t offset, void* buffer, uint32_t length) = 0;
  virtual int WriteBulkData(const void* data, uint32_t length) = 0;
  virtual int ReadBulkData(void* buffer, uint32_t length) = 0;
  virtual int GetFriendlyName(char name[32]) = 0;
  virtual int SetFriendlyName(const char* name) = 0;
  virtual int SetSensorBus(uint8_t address, uint8_t mode) = 0;
  virtual int WriteSensorReg(uint16_t address, uint16_t value) = 0;
  // Takes a whole RegisterList, where WriteSensorReg takes one address and value.
  virtual int WriteSensorRegList(const RegisterList* list) = 0;
  virtual int ReadSensorReg(uint16_t address, uint16_t* value) = 0;
  virtual int WriteFpgaReg(uint16_t reg, uint32_t value) = 0;
  virtual int WriteFpgaRegList(const FpgaRegisterList* list) = 0;
  virtual int ReadFpgaReg(uint16_t reg, uint32_t* value) = 0;
  // length is 8-bit, so one call moves at most 255 bytes.
  virtual int I2cWrite(uint8_t device, const uint8_t* data, uint8_t length) = 0;
  virtual int I2cRead(uint8_t device, uint8_t* buffer, uint8_t length) = 0;
  // kind 0/1: a bare bus command; 2: read length bytes into data; 3: write length bytes.
  virtual int I2cTransfer(uint8_t kind, uint8_t* data, uint8_t length) = 0;
  virtual int SetGpioDirection(uint8_t line, uint8_t input) = 0;
  virtual int SetGpioLevel(uint8_t line, uint8_t level) = 0;
  virtual int GetGpioLevel(uint8_t line, uint8_t* level) = 0;
  virtual int BeginFpgaConfig() = 0;
  virtual int EndFpgaConfig() = 0;
  virtual int WriteFpgaConfigData(const uint8_t* data, uint32_t length) = 0;
  // -59 when no FPGA image exists for the model and sensor.
  virtual int LoadFpgaImage() = 0;
  // Returns the model code itself rather than a status code.
  virtual DeviceModelCode GetModelCode() = 0;
  virtual int GetFpgaVersion(uint16_t* version) = 0;
  virtual int StartDeviceStream() = 0;
  virtual int StopDeviceStream() = 0;
  virtual int SetSensorClock(const SensorClockSetting& clock) = 0;
  virtual int SetFormatFlag(int flag) = 0;
  virtual int SetDataFormat(uint16_t flags) = 0;
  // Window (x0, y0, width, height), two further geometry words (e, f) and bits per pixel.
  virtual int SetImageGeometry(uint32_t x0, uint32_t y0, uint32_t width, uint32_t height,
                               uint32_t e, uint32_t f, uint32_t bits) = 0;
  virtual int SetSyncTiming(uint32_t a, uint32_t b, uint32_t c) = 0;
  virtual int SetFrameBufferLayout(uint32_t ringStart, uint32_t ringEnd, uint32_t stride,
                                   uint32_t mode) = 0;
  virtual int SetPixelFormat(uint32_t mediaType) = 0;
  virtual int SetTriggerTiming(uint16_t a, uint16_t b) = 0;
  virtual int SetTriggerFrameCount(uint32_t count) = 0;
  virtual int SetTriggerDebounce(int input, uint32_t microseconds) = 0;
  virtual int SetTriggerDelay(uint32_t microseconds) = 0;
  virtual int WriteTriggerControl(uint32_t outputs, uint32_t source, uint32_t flag,
                                  uint32_t enable) = 0;
  // Reads the four trigger-control fields back as 16-bit values, while the write takes 32-bit
  // ones.
  virtual int ReadTriggerControl(uint16_t* outputs, uint16_t* source, uint16_t* flag,
                                 uint16_t* enable) = 0;
  // The strobe settings are set per output, chosen by the int output argument.
  virtual int SetStrobeMode(int output, int mode) = 0;
  virtual int SetStrobeDelay(int output, uint32_t microseconds) = 0;
  virtual int SetStrobePolarity(int output, int polarity) = 0;
  virtual int SetStrobePulseWidth(int output, uint32_t microseconds) = 0;
  virtual int FireSoftTrigger() = 0;
  virtual int SendTriggerCommand2() = 0;
};
