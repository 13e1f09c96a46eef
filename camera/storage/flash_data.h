#pragma once
// Storage of USB3 and GigE Vision cameras: a factory block and a user block, each at
// the start of its own 4 KiB flash sector, plus user-data and bulk-data areas. The
// blocks are kept as images in memory; accessors read and change the images, and
// Save writes the changed ones back with erase, write and read-back verification.
#include <cstdint>

#include "camera/storage/storage_data.h"
#include "camera/storage/storage_layouts.h"

class CWQDevice;

class CFlashData : public CStorageData {
 public:
  explicit CFlashData(CWQDevice* device) : CFlashData(device, kUsb3FlashMap) {}
  ~CFlashData() override = default;

  int Format() override { return 0; }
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
  int GetSensorType(int* code) override;
  int SetSensorType(int code) override;
  int ReadPropertyConfig(DevicePropertyConfig* config) override;
  int WritePropertyConfig(const DevicePropertyConfig* config) override;
  uint32_t GetUserDataSize() override { return mMap.userDataSize; }
  int WriteUserData(uint32_t offset, const void* data, uint32_t length) override;
  int ReadUserData(uint32_t offset, void* buffer, uint32_t length) override;
  int WriteBulkData(const void* data, uint32_t length) override;
  int ReadBulkData(void* buffer, uint32_t length) override;
  int Load() override;
  int Save() override;

  // Block access at a flash address: 0, -1 for a block that is not valid (wrong magic
  // or check byte) or that did not verify, or the failing device result.
  virtual int ReadFactoryBlock(uint32_t address, FlashFactoryBlock* block);
  virtual int WriteFactoryBlock(uint32_t address);
  virtual int ReadUserBlock(uint32_t address, FlashUserBlock* block);
  virtual int WriteUserBlock(uint32_t address);

  // Flash ranges in 512-byte pieces; a write covers whole 4 KiB sectors (read,
  // erase, patch, write back).
  int ReadFlashRange(uint32_t address, void* buffer, uint32_t length);
  int WriteFlashRange(uint32_t address, const void* data, uint32_t length);

  // The images in memory and their dirty flags (for inspection).
  const FlashFactoryBlock& FactoryImage() const { return mFactory; }
  const FlashUserBlock& UserImage() const { return mUser; }
  bool FactoryDirty() const { return mFactoryDirty; }
  bool UserDirty() const { return mUserDirty; }

 protected:
  CFlashData(CWQDevice* device, const FlashAddressMap& map) : mDevice(device), mMap(map) {}
  virtual const char* DefaultsTrace() const { return "flash param error, use default param\n"; }
  // Saving a dirty factory block: up to three verified attempts.
  virtual int SaveFactoryBlock();
  int SaveUserBlock();
  int ReadText(const char* field, char out[32]) const;
  void WriteText(char* field, const char* text);

  CWQDevice* mDevice;  // owner, not owned
  const FlashAddressMap& mMap;
  bool mFactoryDirty = false;
  bool mUserDirty = false;
  FlashFactoryBlock mFactory = {};
  FlashUserBlock mUser = {};
};

class CGigeFlashData : public CFlashData {
 public:
  explicit CGigeFlashData(CWQDevice* device) : CGigeFlashData(device, kGigeFlashMap) {}
  int ReadIdRecord(char record[32], int type) override;
  int WriteBulkData(const void* data, uint32_t length) override;
  int ReadBulkData(void* buffer, uint32_t length) override;

 protected:
  CGigeFlashData(CWQDevice* device, const FlashAddressMap& map) : CFlashData(device, map) {}
  const char* DefaultsTrace() const override { return "gige flash param error, use default param\n"; }
};

class CGigeFlash4MData : public CGigeFlashData {
 public:
  explicit CGigeFlash4MData(CWQDevice* device) : CGigeFlash4MData(device, kGige4MFlashMap) {}
  int WriteBulkData(const void* data, uint32_t length) override;
  int ReadBulkData(void* buffer, uint32_t length) override;

 protected:
  CGigeFlash4MData(CWQDevice* device, const FlashAddressMap& map) : CGigeFlashData(device, map) {}
  // Three write-and-read rounds in a row, without comparing.
  int SaveFactoryBlock() override;
};

class CGigeFlash4MDataEF : public CGigeFlash4MData {
 public:
  explicit CGigeFlash4MDataEF(CWQDevice* device) : CGigeFlash4MData(device, kGige4MEFFlashMap) {}
};
