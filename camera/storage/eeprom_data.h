/*
 * Declares the EEPROM-backed storage: a base class holding the device pointer, the layout table
 * and the configuration cache, and two layout subclasses that differ only in formatting and in
 * where the sensor type lives. Callers go through the CStorageData interface, and the protected
 * helpers are what the subclasses build on.
 */
#pragma once
// Storage of USB2 cameras: items at fixed offsets of the EEPROM, read and written one
// EEPROM request per item through the owning device. Two layouts exist; layout 1 is
// marked by a magic word at the EEPROM base.
#include <cstdint>

#include "camera/storage/storage_data.h"
#include "camera/storage/storage_layouts.h"

class CWQDevice;

class CEEPromData : public CStorageData {
 public:
  ~CEEPromData() override = default;

  int WriteIdRecord(const char record[32], int type) override;
  int ReadIdRecord(char record[32], int type) override;
  int ReadFriendlyName(char name[32]) override;
  int WriteFriendlyName(const char* name) override;
  int ReadModelName(char name[32]) override;
  int WriteModelName(const char* name) override;
  int ReadSeriesName(char name[32]) override;
  int WriteSeriesName(const char* name) override;
  int ReadTypeWord(uint32_t* word) override;
  int WriteTypeWord(uint32_t word) override;
  int ReadInterfaceText(char text[32]) override;
  int WriteInterfaceText(const char* text) override;
  int ReadStorageValue(uint32_t* value) override;
  int WriteStorageValue(uint32_t value) override;
  int ReadPropertyConfig(DevicePropertyConfig* config) override;
  int WritePropertyConfig(const DevicePropertyConfig* config) override;
  uint32_t GetUserDataSize() override { return kEepromUserDataSize; }
  int WriteUserData(uint32_t offset, const void* data, uint32_t length) override;
  int ReadUserData(uint32_t offset, void* buffer, uint32_t length) override;
  int WriteBulkData(const void* data, uint32_t length) override;
  int ReadBulkData(void* buffer, uint32_t length) override;

 protected:
  // Protected, so only a layout subclass can build one; the subclass supplies the layout table.
  CEEPromData(CWQDevice* device, const EepromLayout& layout) : mDevice(device), mLayout(layout) {}

  int ReadAt(int32_t offset, void* buffer, uint32_t length);
  int WriteAt(int32_t offset, const void* data, uint32_t length);
  int ReadWord(int32_t offset, uint32_t* value);
  int WriteWord(int32_t offset, uint32_t value);
  int ReadName(int32_t offset, char name[32]);
  int WriteName(int32_t offset, const char* name);

  CWQDevice* mDevice;  // owner, not owned
  // Bound to the layout object the subclass passes, which has to outlive this object.
  const EepromLayout& mLayout;
  // Every layout offset is added to this base before it reaches the device.
  const uint32_t mBase = kEepromBase;
  // Set after the first successful configuration read or write; until then the cache content is
  // not used.
  bool mConfigCached = false;
  DevicePropertyConfig mConfigCache = {};
};

class CEEPromData0 : public CEEPromData {
 public:
  explicit CEEPromData0(CWQDevice* device) : CEEPromData(device, kEepromLayout0) {}
  // Formatting layout 0 writes nothing and reports success.
  int Format() override { return 0; }
  int GetSensorType(int* code) override;
  int SetSensorType(int code) override;
};

class CEEPromData1 : public CEEPromData {
 public:
  explicit CEEPromData1(CWQDevice* device) : CEEPromData(device, kEepromLayout1) {}
  int Format() override;
  int GetSensorType(int* code) override;
  int SetSensorType(int code) override;
};
