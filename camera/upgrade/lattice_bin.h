#pragma once
// A JEDEC fuse file of a MachXO2, parsed into what its programming needs: the
// configuration-flash pages, the UFM (user flash memory) pages, the feature row and
// the feature bits. Each fuse row of 128 binary digits is one 16-byte page; rows
// beyond the device's configuration page count are UFM pages.
//
//   CLatticeBin bin(text, length);      // the text is not copied and must outlive bin
//   if (bin.ParseJedec() != 0) ...      // -1: not a usable fuse file
//   program(bin.ConfigData(), bin.ConfigBytes() / 16, ...);
#include <cstddef>
#include <cstdint>
#include <memory>

constexpr size_t kJedecLineBytes = 1024;  // a line longer than 1023 characters is split
constexpr uint32_t kMachXO2PageBytes = 16;
constexpr uint32_t kMachXO2ConfigBufferBytes = 512 * 1024;
constexpr uint32_t kMachXO2UfmBufferBytes = 32 * 1024;
constexpr uint32_t kMachXO2FeatureRowBytes = 8;
constexpr uint32_t kMachXO2FeatureBitsBytes = 2;
constexpr int kMachXO2DefaultDeviceIndex = 3;  // LCMXO2-1200

// Device index (0..8) named by the text after "DEVICE NAME:"; the default (3) when
// the text names none of the known devices. Also stored in *index when given.
int DeviceIndexFromName(const char* text, int* index);
// Configuration-flash pages of a device index; 0 outside 0..8.
uint32_t MachXO2ConfigPages(int deviceIndex);

class CLatticeBin {
 public:
  CLatticeBin(const char* text, size_t length) : mCursor(text), mRemaining(text != nullptr ? length : 0) {}
  virtual ~CLatticeBin() = default;
  CLatticeBin(const CLatticeBin&) = delete;
  CLatticeBin& operator=(const CLatticeBin&) = delete;

  // 0 with the parsed flag set, or -1: the text does not start with STX, a fuse
  // row is not exactly 128 binary digits, the feature row or feature bits are not
  // 64 and 16 binary digits, or the UFM rows would not fit in the UFM buffer.
  // A text without an 'E' line parses; HasFeatureRow tells.
  int ParseJedec();

  bool Parsed() const { return mParsed; }
  // The text held an 'E' line with its feature bits: FeatureRow and FeatureBits are
  // the file's, not zeros a device must never be given.
  bool HasFeatureRow() const { return mHasFeatureRow; }
  int DeviceIndex() const { return mDeviceIndex; }
  uint32_t RowCount() const { return mRowCount; }
  const uint8_t* ConfigData() const { return mConfig.get(); }
  uint32_t ConfigBytes() const { return mConfigBytes; }
  const uint8_t* UfmData() const { return mUfm.get(); }
  uint32_t UfmBytes() const { return mUfmBytes; }
  const uint8_t* FeatureRow() const { return mFeatureRow; }
  const uint8_t* FeatureBits() const { return mFeatureBits; }

 private:
  // The next non-empty line into line (zero-terminated): its length; 0 when only
  // empty lines remained; -1 when the text was already at its end.
  int ReadLine(char line[kJedecLineBytes]);
  int AddRow(const char* line, int length);
  int ReadFeature(const char* line, int length);

  const char* mCursor;
  size_t mRemaining;
  int mDeviceIndex = kMachXO2DefaultDeviceIndex;
  uint32_t mRowCount = 0;
  uint32_t mConfigRows = 0;
  uint32_t mUfmRows = 0;
  uint32_t mConfigBytes = 0;
  uint32_t mUfmBytes = 0;
  std::unique_ptr<uint8_t[]> mConfig;  // kMachXO2ConfigBufferBytes, made at the first row
  std::unique_ptr<uint8_t[]> mUfm;     // kMachXO2UfmBufferBytes, made at the first UFM row
  uint8_t mFeatureRow[kMachXO2FeatureRowBytes] = {};
  uint8_t mFeatureBits[kMachXO2FeatureBitsBytes] = {};
  bool mHasFeatureRow = false;
  bool mParsed = false;
};
