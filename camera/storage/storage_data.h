/*
 * Declares the interface that every concrete storage object must implement. It covers identity
 * records chosen by type, 32-byte text fields, the type word, the sensor type, the property
 * configuration, a user-data area addressed by offset and a bulk-data area. All methods return int
 * status codes. Load and Save default to returning 0. CFlashData overrides them to fill its block
 * images from flash and to write changed ones back.
 */
#pragma once
// Device-independent view of a camera's non-volatile memory (EEPROM or flash).
// Implementations and the memory layouts live beside this file.
#include <cstdint>

#include "camera/device_records.h"

class CStorageData {
 public:
  virtual ~CStorageData() = default;
  // CFlashData returns 0 here without touching the device.
  virtual int Format() = 0;
  virtual int WriteIdRecord(const char record[32], int type) = 0;
  virtual int ReadIdRecord(char record[32], int type) = 0;
  virtual int ReadFriendlyName(char name[32]) = 0;
  virtual int WriteFriendlyName(const char* name) = 0;
  virtual int ReadModelName(char name[32]) = 0;
  virtual int WriteModelName(const char* name) = 0;
  virtual int ReadSeriesName(char name[32]) = 0;
  virtual int WriteSeriesName(const char* name) = 0;
  virtual int ReadTypeWord(uint32_t* word) = 0;
  virtual int WriteTypeWord(uint32_t word) = 0;
  virtual int ReadInterfaceText(char text[32]) = 0;
  virtual int WriteInterfaceText(const char* text) = 0;
  virtual int ReadStorageValue(uint32_t* value) = 0;
  virtual int WriteStorageValue(uint32_t value) = 0;
  virtual int GetSensorType(int* code) = 0;
  virtual int SetSensorType(int code) = 0;
  virtual int ReadPropertyConfig(DevicePropertyConfig* config) = 0;
  virtual int WritePropertyConfig(const DevicePropertyConfig* config) = 0;
  virtual uint32_t GetUserDataSize() = 0;
  virtual int WriteUserData(uint32_t offset, const void* data, uint32_t length) = 0;
  virtual int ReadUserData(uint32_t offset, void* buffer, uint32_t length) = 0;
  virtual int WriteBulkData(const void* data, uint32_t length) = 0;
  virtual int ReadBulkData(void* buffer, uint32_t length) = 0;
  virtual int Load() { return 0; }
  virtual int Save() { return 0; }
};
