/*
 * Flash-backed storage that keeps the factory block and the user block in memory and writes them
 * back on request. Load reads both blocks from the addresses in mMap; the item accessors then read
 * and change only the in-memory copies, marking the block they touch dirty, and Save writes each
 * dirty block with erase, write and read-back checks. User data and bulk data bypass the blocks
 * and go straight to flash through the range helpers, which rewrite whole sectors. The GigE
 * subclasses change how ID records are cut, whether bulk data exists, and how the factory block is
 * saved.
 */
#include "camera/storage/flash_data.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "camera/status_codes.h"
#include "camera/wq_device.h"
#include "platform/debugout/debug_trace.h"

namespace {

// Each verified block write, and each save round, is tried this many times.
constexpr int kBlockAttempts = 3;
constexpr uint8_t kEraseSector = 0;

bool UserRangeValid(uint32_t offset, uint32_t length, uint32_t size) {
  return length != 0 && uint64_t{offset} + length <= size;
}

// Copies a text of at most `chars` characters into a zero-filled 32-byte field.
void CutText(const char* field, char out[32], size_t chars) {
  std::memset(out, 0, kStorageFieldBytes);
  // Characters stop at the first zero or after `chars`, so the output always ends in at least one
  // zero byte when chars is below 32.
  std::memcpy(out, field, strnlen(field, chars));
}

}  // namespace

// ---------------------------------------------------------------- flash ranges

int CFlashData::ReadFlashRange(uint32_t address, void* buffer, uint32_t length) {
  if (mDevice == nullptr || buffer == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  auto* bytes = static_cast<uint8_t*>(buffer);
  // A zero length returns 0 without any device request; otherwise pieces of at most
  // kFlashPieceBytes are read in order, and the first failure is returned as is.
  for (uint32_t done = 0; done < length;) {
    const uint32_t n = std::min(length - done, kFlashPieceBytes);
    const int result = mDevice->ReadFlash(address + done, n, bytes + done);
    if (result != 0) return result;
    done += n;
  }
  return 0;
}

int CFlashData::WriteFlashRange(uint32_t address, const void* data, uint32_t length) {
  if (mDevice == nullptr || data == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  // Flash is erased by whole sectors, so the write covers every sector it touches and
  // keeps the bytes around the range as they were.
  const uint32_t start = address & ~(kFlashSectorSize - 1);
  const uint32_t head = address & (kFlashSectorSize - 1);
  // The masks need kFlashSectorSize to be a power of two. Example with sector size S: a 10-byte
  // write starting 5 bytes before a sector boundary gives head = S - 5 and span = 2S, so two
  // sectors are read, erased and rewritten.
  const uint64_t span64 = (uint64_t{length} + head + kFlashSectorSize - 1) / kFlashSectorSize * kFlashSectorSize;
  // Bounds the scratch buffer: a span larger than the bulk-data maximum plus one sector is
  // rejected before anything is allocated or erased.
  if (span64 > uint64_t{kFlashBulkDataMax} + kFlashSectorSize) return CAMERA_STATUS_BAD_ARGUMENT;
  const uint32_t span = static_cast<uint32_t>(span64);
  std::vector<uint8_t> buffer(span);
  // The old contents are read before erasing, since erasing clears whole sectors.
  int result = ReadFlashRange(start, buffer.data(), span);
  if (result != 0) return result;
  for (uint32_t sector = 0; sector < span; sector += kFlashSectorSize) {
    // A failure here or during the writes below returns at once; sectors already erased are not
    // restored.
    result = mDevice->EraseFlashSector(start + sector, kEraseSector);
    if (result != 0) return result;
  }
  std::memcpy(buffer.data() + head, data, length);
  // The whole span is written back in pieces, including the preserved bytes around the range.
  for (uint32_t done = 0; done < span;) {
    const uint32_t n = std::min(span - done, kFlashPieceBytes);
    result = mDevice->WriteFlash(start + done, n, buffer.data() + done);
    if (result != 0) return result;
    done += n;
  }
  return 0;
}

// ---------------------------------------------------------------- blocks

int CFlashData::ReadFactoryBlock(uint32_t address, FlashFactoryBlock* block) {
  if (mDevice == nullptr || block == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  // The read covers the padded write size, while only the first sizeof(FlashFactoryBlock) bytes
  // take part in the check and the copy.
  uint8_t bytes[kFlashFactoryWriteBytes];
  const int result = mDevice->ReadFlash(address, sizeof(bytes), bytes);
  if (result != 0) return result;
  uint32_t magic = 0;
  std::memcpy(&magic, bytes, sizeof(magic));
  // A valid block has its byte sum equal to 0xFF, which WriteFactoryBlock arranges through the
  // check byte; a wrong magic or sum leaves *block untouched.
  if (magic != kFlashFactoryMagic || StorageByteSum(bytes, sizeof(FlashFactoryBlock)) != 0xFF) {
    return CAMERA_STATUS_FAILED;
  }
  std::memcpy(block, bytes, sizeof(FlashFactoryBlock));
  return 0;
}

int CFlashData::ReadUserBlock(uint32_t address, FlashUserBlock* block) {
  if (mDevice == nullptr || block == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  uint8_t bytes[kFlashUserWriteBytes];
  const int result = mDevice->ReadFlash(address, sizeof(bytes), bytes);
  if (result != 0) return result;
  uint32_t magic = 0;
  std::memcpy(&magic, bytes, sizeof(magic));
  // Same magic and sum test as the factory block, with the user magic.
  if (magic != kFlashUserMagic || StorageByteSum(bytes, sizeof(FlashUserBlock)) != 0xFF) {
    return CAMERA_STATUS_FAILED;
  }
  std::memcpy(block, bytes, sizeof(FlashUserBlock));
  return 0;
}

namespace {

// Erase the block's sector, write the padded block, read it back and compare; up to
// three attempts. The last failure is returned, -1 when only the comparison failed.
int WriteVerifiedBlock(CWQDevice* device, uint32_t address, const uint8_t* image, uint32_t length) {
  std::vector<uint8_t> back(length);
  int last = CAMERA_STATUS_FAILED;
  for (int attempt = 0; attempt < kBlockAttempts; ++attempt) {
    int result = device->EraseFlashSector(address, kEraseSector);
    if (result == 0) result = device->WriteFlash(address, length, image);
    if (result == 0) result = device->ReadFlash(address, length, back.data());
    if (result == 0) {
      // The comparison covers the full padded image, zero padding included.
      if (std::memcmp(back.data(), image, length) == 0) return 0;
      result = CAMERA_STATUS_FAILED;
    }
    last = result;
  }
  return last;
}

}  // namespace

int CFlashData::WriteFactoryBlock(uint32_t address) {
  if (mDevice == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  mFactory.mMagic = kFlashFactoryMagic;
  mFactory.mReserved = 0;
  mFactory.mCheck = 0;
  // The check byte is computed with itself zeroed and set to the complement of the sum, so the
  // whole block then sums to 0xFF: if the other bytes sum to 0x37, mCheck becomes 0xC8, and 0x37 +
  // 0xC8 = 0xFF.
  mFactory.mCheck = static_cast<uint8_t>(~StorageByteSum(&mFactory, sizeof(mFactory)));
  // Bytes past the block in the padded image stay zero.
  uint8_t image[kFlashFactoryWriteBytes] = {};
  std::memcpy(image, &mFactory, sizeof(mFactory));
  return WriteVerifiedBlock(mDevice, address, image, sizeof(image));
}

int CFlashData::WriteUserBlock(uint32_t address) {
  if (mDevice == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  mUser.mMagic = kFlashUserMagic;
  mUser.mReserved = 0;
  mUser.mCheck = 0;
  mUser.mCheck = static_cast<uint8_t>(~StorageByteSum(&mUser, sizeof(mUser)));
  uint8_t image[kFlashUserWriteBytes] = {};
  std::memcpy(image, &mUser, sizeof(mUser));
  return WriteVerifiedBlock(mDevice, address, image, sizeof(image));
}

// ---------------------------------------------------------------- load and save

int CFlashData::Load() {
  // Both copies and both dirty flags are reset first, so a failed Load never leaves data from an
  // earlier one.
  mFactory = {};
  mUser = {};
  mFactoryDirty = mUserDirty = false;
  // Without a valid factory block the camera has no identity: that is an error.
  const int result = ReadFactoryBlock(mMap.factoryBlock, &mFactory);
  if (result != 0) {
    mFactory = {};
    return result;
  }
  // A missing or damaged user block is not an error: defaults are built in memory, with the
  // friendly name taken from the factory model name.
  if (ReadUserBlock(mMap.userBlock, &mUser) != 0 || mUser.mMagic != kFlashUserMagic) {
    DebugTraceA("%s", DefaultsTrace());
    mUser = {};
    mUser.mMagic = kFlashUserMagic;
    // mUserDirty stays false, so these defaults reach flash only after a later user-block change
    // calls Save.
    CutText(mFactory.mModelName, mUser.mFriendlyName, kStorageFieldBytes - 1);
  }
  return 0;
}

int CFlashData::SaveFactoryBlock() {
  int last = CAMERA_STATUS_FAILED;
  for (int attempt = 0; attempt < kBlockAttempts; ++attempt) {
    FlashFactoryBlock scratch;
    // Each round already makes up to three verified write attempts, and the parsed read-back must
    // then also equal mFactory, so one save can take up to nine erase and write cycles.
    int result = WriteFactoryBlock(mMap.factoryBlock);
    if (result == 0) result = ReadFactoryBlock(mMap.factoryBlock, &scratch);
    if (result == 0) {
      // mFactory now holds the check byte set by WriteFactoryBlock, so the comparison includes it.
      if (std::memcmp(&scratch, &mFactory, sizeof(mFactory)) == 0) {
        mFactoryDirty = false;
        return 0;
      }
      result = CAMERA_STATUS_FAILED;
    }
    last = result;
  }
  return last;
}

int CFlashData::SaveUserBlock() {
  int last = CAMERA_STATUS_FAILED;
  for (int attempt = 0; attempt < kBlockAttempts; ++attempt) {
    FlashUserBlock scratch;
    int result = WriteUserBlock(mMap.userBlock);
    if (result == 0) result = ReadUserBlock(mMap.userBlock, &scratch);
    if (result == 0) {
      if (std::memcmp(&scratch, &mUser, sizeof(mUser)) == 0) {
        // The dirty flag is cleared only after a matching read-back.
        mUserDirty = false;
        return 0;
      }
      result = CAMERA_STATUS_FAILED;
    }
    last = result;
  }
  return last;
}

int CFlashData::Save() {
  // The factory block is saved first; if that fails, the user block is not attempted and both
  // dirty flags keep their state.
  if (mFactoryDirty) {
    const int result = SaveFactoryBlock();
    if (result != 0) return result;
  }
  if (mUserDirty) {
    const int result = SaveUserBlock();
    if (result != 0) return result;
  }
  return 0;
}

int CGigeFlash4MData::SaveFactoryBlock() {
  int result = 0;
  // Every round writes and reads the block, and only the last round's result decides the return
  // value.
  for (int round = 0; round < kBlockAttempts; ++round) {
    FlashFactoryBlock scratch;
    result = WriteFactoryBlock(mMap.factoryBlock);
    if (result == 0) result = ReadFactoryBlock(mMap.factoryBlock, &scratch);
  }
  if (result != 0) return result;
  mFactoryDirty = false;
  return 0;
}

// ---------------------------------------------------------------- items

int CFlashData::ReadText(const char* field, char out[32]) const {
  if (out == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  // The stored bytes, but always terminated within the field: a block written by
  // other tools may hold 32 characters without a terminator.
  std::memcpy(out, field, kStorageFieldBytes);
  out[kStorageFieldBytes - 1] = '\0';
  return 0;
}

void CFlashData::WriteText(char* field, const char* text) {
  // The text and its terminator (at most 32 bytes), the rest of the field zero.
  std::memset(field, 0, kStorageFieldBytes);
  std::memcpy(field, text, strnlen(text, kStorageFieldBytes));
}

int CFlashData::WriteIdRecord(const char record[32], int type) {
  if (record == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  switch (type) {
    case 0:
      // The serial record lives in the factory block and is only marked dirty; it reaches flash
      // with the next Save.
      std::memcpy(mFactory.mSerial, record, kStorageFieldBytes);
      mFactoryDirty = true;
      return 0;
    case 1:
    case 2:
      // Save also writes any pending factory-block changes, so its result may come from the
      // factory block.
      std::memcpy(type == 1 ? mUser.mIdRecord1 : mUser.mIdRecord2, record, kStorageFieldBytes);
      mUserDirty = true;
      // A record that did not reach the flash must not be reported as stored.
      return Save();
    default:
      return CAMERA_STATUS_BAD_ARGUMENT;
  }
}

int CFlashData::ReadIdRecord(char record[32], int type) {
  if (record == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  const char* field = type == 0 ? mFactory.mSerial
                      : type == 1 ? mUser.mIdRecord1
                      : type == 2 ? mUser.mIdRecord2
                                  : nullptr;
  if (field == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  // Raw 32-byte copy: unlike ReadText, no terminator is forced.
  std::memcpy(record, field, kStorageFieldBytes);
  return 0;
}

int CFlashData::ReadFriendlyName(char name[32]) { return ReadText(mUser.mFriendlyName, name); }

int CFlashData::WriteFriendlyName(const char* name) {
  if (name == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  WriteText(mUser.mFriendlyName, name);
  mUserDirty = true;
  // The friendly name is saved at once, while the factory-block texts below wait for Save.
  return Save();
}

int CFlashData::ReadModelName(char name[32]) { return ReadText(mFactory.mModelName, name); }

int CFlashData::WriteModelName(const char* name) {
  if (name == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  WriteText(mFactory.mModelName, name);
  mFactoryDirty = true;
  // Marks the factory block dirty only; the caller must call Save to persist it.
  return 0;
}

int CFlashData::ReadSeriesName(char name[32]) { return ReadText(mFactory.mSeriesName, name); }

int CFlashData::WriteSeriesName(const char* name) {
  if (name == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  WriteText(mFactory.mSeriesName, name);
  mFactoryDirty = true;
  return 0;
}

int CFlashData::ReadInterfaceText(char text[32]) { return ReadText(mFactory.mInterfaceText, text); }

int CFlashData::WriteInterfaceText(const char* text) {
  if (text == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  WriteText(mFactory.mInterfaceText, text);
  mFactoryDirty = true;
  return 0;
}

int CFlashData::ReadTypeWord(uint32_t* word) {
  if (word == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  *word = mFactory.mTypeWord;
  return 0;
}

int CFlashData::WriteTypeWord(uint32_t word) {
  mFactory.mTypeWord = word;
  mFactoryDirty = true;
  return 0;
}

int CFlashData::ReadStorageValue(uint32_t* value) {
  if (value == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  *value = mFactory.mStorageValue;
  return 0;
}

int CFlashData::WriteStorageValue(uint32_t value) {
  mFactory.mStorageValue = value;
  mFactoryDirty = true;
  return 0;
}

int CFlashData::GetSensorType(int* code) {
  if (code == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  *code = mFactory.mSensorType;
  return 0;
}

int CFlashData::SetSensorType(int code) {
  // Stored as given, without a range check; like the other factory items it needs Save.
  mFactory.mSensorType = code;
  mFactoryDirty = true;
  return 0;
}

int CFlashData::ReadPropertyConfig(DevicePropertyConfig* config) {
  if (config == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  *config = mFactory.mConfig;
  return 0;
}

int CFlashData::WritePropertyConfig(const DevicePropertyConfig* config) {
  if (config == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  mFactory.mConfig = *config;
  mFactoryDirty = true;
  return 0;
}

int CFlashData::WriteUserData(uint32_t offset, const void* data, uint32_t length) {
  if (data == nullptr || !UserRangeValid(offset, length, GetUserDataSize())) return CAMERA_STATUS_BAD_ARGUMENT;
  // The range is checked against the user-data size before the map offset is added, and the write
  // then rewrites every sector it touches.
  return WriteFlashRange(mMap.userData + offset, data, length);
}

int CFlashData::ReadUserData(uint32_t offset, void* buffer, uint32_t length) {
  if (buffer == nullptr || !UserRangeValid(offset, length, GetUserDataSize())) return CAMERA_STATUS_BAD_ARGUMENT;
  return ReadFlashRange(mMap.userData + offset, buffer, length);
}

int CFlashData::WriteBulkData(const void* data, uint32_t length) {
  // A map with bulkData 0 has no bulk area.
  if (mMap.bulkData == 0) return CAMERA_STATUS_UNSUPPORTED;
  // Bulk data always starts at the area's beginning, and the length must be 1 to kFlashBulkDataMax
  // bytes.
  if (data == nullptr || !UserRangeValid(0, length, kFlashBulkDataMax)) return CAMERA_STATUS_BAD_ARGUMENT;
  return WriteFlashRange(mMap.bulkData, data, length);
}

int CFlashData::ReadBulkData(void* buffer, uint32_t length) {
  if (mMap.bulkData == 0) return CAMERA_STATUS_UNSUPPORTED;
  if (buffer == nullptr || !UserRangeValid(0, length, kFlashBulkDataMax)) return CAMERA_STATUS_BAD_ARGUMENT;
  return ReadFlashRange(mMap.bulkData, buffer, length);
}

// ---------------------------------------------------------------- GigE classes

int CGigeFlashData::ReadIdRecord(char record[32], int type) {
  // Unlike the base class, each record is cut and zero-filled: the serial to 15 characters and the
  // other records to 31, so every result is terminated.
  if (record == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  switch (type) {
    case 0:
      CutText(mFactory.mSerial, record, 15);  // a 16-byte serial-number text
      return 0;
    case 1:
      CutText(mUser.mIdRecord1, record, kStorageFieldBytes - 1);
      return 0;
    case 2:
      CutText(mUser.mIdRecord2, record, kStorageFieldBytes - 1);
      return 0;
    default:
      return CAMERA_STATUS_BAD_ARGUMENT;
  }
}

// Plain GigE storage has no bulk data, whatever mMap holds.
int CGigeFlashData::WriteBulkData(const void*, uint32_t) { return CAMERA_STATUS_UNSUPPORTED; }
int CGigeFlashData::ReadBulkData(void*, uint32_t) { return CAMERA_STATUS_UNSUPPORTED; }
// The 4M variant uses the base-class bulk access on its map.
int CGigeFlash4MData::WriteBulkData(const void* data, uint32_t length) { return CFlashData::WriteBulkData(data, length); }
int CGigeFlash4MData::ReadBulkData(void* buffer, uint32_t length) { return CFlashData::ReadBulkData(buffer, length); }
