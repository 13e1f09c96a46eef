/*
 * Implements both EEPROM layouts on top of the device's EEPROM read and write calls. Every
 * accessor turns a layout offset into requests at mBase plus that offset: names and ID records
 * move as 32-byte fields, type and storage values as 4-byte words, user data in pieces of at most
 * kFlashPieceBytes. The property configuration is the one item kept in memory, cached after its
 * first successful read or write. Layout 0 takes the sensor type from the low half of the type
 * word and cannot set it, while layout 1 stores it as its own word and can format its header.
 */
#include "camera/storage/eeprom_data.h"

#include <algorithm>
#include <cstring>

#include "camera/status_codes.h"
#include "camera/wq_device.h"

// Byte sum modulo 256, and an empty range gives 0; the flash blocks use it for their check byte.
uint8_t StorageByteSum(const void* bytes, size_t n) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  uint8_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum = static_cast<uint8_t>(sum + p[i]);
  return sum;
}

namespace {

// Range of a user-data access: non-empty and inside the area, without wrap-around.
bool UserRangeValid(uint32_t offset, uint32_t length, uint32_t size) {
  // The sum is taken in 64 bits so a huge offset cannot wrap: offset 0xFFFFFFF0 with length 0x20
  // would give 0x10 in 32 bits and pass the size test.
  return length != 0 && uint64_t{offset} + length <= size;
}

}  // namespace

int CEEPromData::ReadAt(int32_t offset, void* buffer, uint32_t length) {
  if (mDevice == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  // Offsets are relative to mBase, and the device result is passed back unchanged.
  return mDevice->ReadEeprom(mBase + static_cast<uint32_t>(offset), buffer, length);
}

int CEEPromData::WriteAt(int32_t offset, const void* data, uint32_t length) {
  if (mDevice == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  return mDevice->WriteEeprom(mBase + static_cast<uint32_t>(offset), data, length);
}

int CEEPromData::ReadWord(int32_t offset, uint32_t* value) {
  if (value == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  uint8_t bytes[4];
  const int result = ReadAt(offset, bytes, sizeof(bytes));
  if (result != 0) return result;
  // The four bytes are taken in host byte order, matching WriteWord.
  std::memcpy(value, bytes, sizeof(bytes));
  return 0;
}

int CEEPromData::WriteWord(int32_t offset, uint32_t value) {
  uint8_t bytes[4];
  std::memcpy(bytes, &value, sizeof(bytes));
  return WriteAt(offset, bytes, sizeof(bytes));
}

int CEEPromData::ReadName(int32_t offset, char name[32]) {
  if (name == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  char field[kStorageFieldBytes];
  const int result = ReadAt(offset, field, sizeof(field));
  if (result != 0) return result;
  // At most 31 characters in a zero-filled field, whatever the EEPROM holds.
  std::memset(name, 0, kStorageFieldBytes);
  std::memcpy(name, field, strnlen(field, kStorageFieldBytes - 1));
  return 0;
}

int CEEPromData::WriteName(int32_t offset, const char* name) {
  if (name == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  // The text and its terminator; a text of 32 characters or more is cut to 32 bytes.
  const uint32_t length = static_cast<uint32_t>(std::min<size_t>(strnlen(name, kStorageFieldBytes) + 1,
                                                                  kStorageFieldBytes));
  // Only these bytes are written: writing "abc" sends 4 bytes and leaves the field's other 28
  // bytes as they were, which ReadName ignores after the terminator.
  return WriteAt(offset, name, length);
}

int CEEPromData::WriteIdRecord(const char record[32], int type) {
  if (record == nullptr || type < 0 || type > 2) return CAMERA_STATUS_BAD_ARGUMENT;
  // ID records are raw 32-byte fields with no terminator handling; type selects one of the
  // layout's three record offsets.
  return WriteAt(mLayout.idRecord[type], record, kStorageFieldBytes);
}

int CEEPromData::ReadIdRecord(char record[32], int type) {
  if (record == nullptr || type < 0 || type > 2) return CAMERA_STATUS_BAD_ARGUMENT;
  return ReadAt(mLayout.idRecord[type], record, kStorageFieldBytes);
}

int CEEPromData::ReadFriendlyName(char name[32]) { return ReadName(mLayout.friendlyName, name); }
int CEEPromData::WriteFriendlyName(const char* name) { return WriteName(mLayout.friendlyName, name); }
int CEEPromData::ReadModelName(char name[32]) { return ReadName(mLayout.modelName, name); }
int CEEPromData::WriteModelName(const char* name) { return WriteName(mLayout.modelName, name); }
int CEEPromData::ReadSeriesName(char name[32]) { return ReadName(mLayout.seriesName, name); }
int CEEPromData::WriteSeriesName(const char* name) { return WriteName(mLayout.seriesName, name); }
int CEEPromData::ReadInterfaceText(char text[32]) { return ReadName(mLayout.interfaceText, text); }
int CEEPromData::WriteInterfaceText(const char* text) { return WriteName(mLayout.interfaceText, text); }
int CEEPromData::ReadTypeWord(uint32_t* word) { return ReadWord(mLayout.typeWord, word); }
int CEEPromData::WriteTypeWord(uint32_t word) { return WriteWord(mLayout.typeWord, word); }
int CEEPromData::ReadStorageValue(uint32_t* value) { return ReadWord(mLayout.storageValue, value); }
int CEEPromData::WriteStorageValue(uint32_t value) { return WriteWord(mLayout.storageValue, value); }

int CEEPromData::ReadPropertyConfig(DevicePropertyConfig* config) {
  if (config == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  if (!mConfigCached) {
    // The EEPROM is read straight into the cache; on failure mConfigCached stays false, so the
    // next call asks the device again.
    const int result = ReadAt(mLayout.propertyConfig, &mConfigCache, sizeof(mConfigCache));
    if (result != 0) return result;
    mConfigCached = true;
  }
  *config = mConfigCache;
  return 0;
}

int CEEPromData::WritePropertyConfig(const DevicePropertyConfig* config) {
  if (config == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  const int result = WriteAt(mLayout.propertyConfig, config, sizeof(*config));
  if (result != 0) return result;
  // The cache follows only writes the device accepted, so a failed write leaves the previous
  // cached block in place.
  mConfigCache = *config;
  mConfigCached = true;
  return 0;
}

int CEEPromData::WriteUserData(uint32_t offset, const void* data, uint32_t length) {
  if (data == nullptr || !UserRangeValid(offset, length, GetUserDataSize())) return CAMERA_STATUS_BAD_ARGUMENT;
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (uint32_t done = 0; done < length;) {
    // Each piece is one device request; the first failing piece stops the loop, and earlier pieces
    // stay written.
    const uint32_t n = std::min(length - done, kFlashPieceBytes);
    const int result = WriteAt(static_cast<int32_t>(kEepromUserDataOffset + offset + done), bytes + done, n);
    if (result != 0) return result;
    done += n;
  }
  return 0;
}

int CEEPromData::ReadUserData(uint32_t offset, void* buffer, uint32_t length) {
  if (buffer == nullptr || !UserRangeValid(offset, length, GetUserDataSize())) return CAMERA_STATUS_BAD_ARGUMENT;
  auto* bytes = static_cast<uint8_t*>(buffer);
  for (uint32_t done = 0; done < length;) {
    const uint32_t n = std::min(length - done, kFlashPieceBytes);
    // On failure the buffer holds only the pieces read so far.
    const int result = ReadAt(static_cast<int32_t>(kEepromUserDataOffset + offset + done), bytes + done, n);
    if (result != 0) return result;
    done += n;
  }
  return 0;
}

// Both bulk calls report unsupported without looking at their arguments.
int CEEPromData::WriteBulkData(const void*, uint32_t) { return CAMERA_STATUS_UNSUPPORTED; }
int CEEPromData::ReadBulkData(void*, uint32_t) { return CAMERA_STATUS_UNSUPPORTED; }

// ---- layout 0 ----

int CEEPromData0::GetSensorType(int* code) {
  if (code == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  uint32_t word = 0;
  // Any read failure is reported as CAMERA_STATUS_FAILED, not as the device's own code.
  if (ReadTypeWord(&word) != 0) return CAMERA_STATUS_FAILED;
  *code = static_cast<int>(word & 0xFFFF);
  return 0;
}

int CEEPromData0::SetSensorType(int) { return CAMERA_STATUS_UNSUPPORTED; }

// ---- layout 1 ----

int CEEPromData1::Format() {
  // Writes the magic word at offset 0 and the version at offset 4; the OR of the two results is 0
  // only when both writes returned 0.
  return WriteAt(0, &kEepromLayout1Magic, 4) | WriteAt(4, &kEepromLayout1Version, 4);
}

int CEEPromData1::GetSensorType(int* code) {
  if (code == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  uint32_t word = 0;
  const int result = ReadWord(mLayout.sensorType, &word);
  if (result != 0) return result;
  *code = static_cast<int32_t>(word);
  return 0;
}

int CEEPromData1::SetSensorType(int code) { return WriteWord(mLayout.sensorType, static_cast<uint32_t>(code)); }
