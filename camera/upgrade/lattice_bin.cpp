#include "camera/upgrade/lattice_bin.h"

#include <cstring>
#include <iterator>

namespace {

constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;
constexpr int kFuseRowDigits = 128;
constexpr int kFeatureRowDigits = 64;
constexpr int kFeatureBitsDigits = 16;
constexpr char kDeviceNameNote[] = "DEVICE NAME:";
constexpr size_t kNoteTextOffset = 5;  // "NOTE " precedes the note's text

struct MachXO2DeviceRow {
  const char* name;      // searched for in the device name
  int index;             // device index
  uint32_t configPages;  // configuration-flash pages
};

// Tested in this order. Indices 2, 4 and 6 are never chosen by name; they hold the
// counts of 3, 5 and 7.
constexpr MachXO2DeviceRow kMachXO2DeviceTable[] = {
    {.name = "LCMXO2-256", .index = 0, .configPages = 575},
    {.name = "LCMXO2-640", .index = 1, .configPages = 1152},
    {.name = "LCMXO2-1200", .index = 3, .configPages = 2175},
    {.name = "LCMXO2-2000", .index = 5, .configPages = 3200},
    {.name = "LCMXO2-4000", .index = 7, .configPages = 5760},
    {.name = "LCMXO2-7000", .index = 8, .configPages = 9216},
};

constexpr uint32_t kConfigPagesByIndex[] = {575, 1152, 2175, 2175, 3200, 3200, 5760, 5760, 9216};

bool IsBinaryDigits(const char* text, int count) {
  for (int i = 0; i < count; ++i) {
    if (text[i] != '0' && text[i] != '1') return false;
  }
  return true;
}

// A field of exactly `digits` binary digits, optionally closed by the JEDEC
// field terminator '*'.
bool IsBinaryField(const char* text, int length, int digits) {
  if (length != digits && !(length == digits + 1 && text[digits] == '*')) return false;
  return IsBinaryDigits(text, digits);
}

// Byte k from characters 8k..8k+7, the first as the most significant bit.
void RowToBytes(const char* row, uint8_t* out, uint32_t bytes) {
  for (uint32_t k = 0; k < bytes; ++k) {
    uint8_t b = 0;
    for (int bit = 0; bit < 8; ++bit) b = static_cast<uint8_t>(b << 1 | (row[8 * k + bit] == '1'));
    out[k] = b;
  }
}

// The 8n characters taken from the last to the first: byte 0 from characters 8n-1
// down to 8n-8, the last character as its most significant bit.
void BitsToBytesReversed(const char* bits, uint8_t* out, uint32_t bytes) {
  const uint32_t n = 8 * bytes;
  for (uint32_t k = 0; k < bytes; ++k) {
    uint8_t b = 0;
    for (uint32_t bit = 0; bit < 8; ++bit) b = static_cast<uint8_t>(b << 1 | (bits[n - 1 - 8 * k - bit] == '1'));
    out[k] = b;
  }
}

}  // namespace

int DeviceIndexFromName(const char* text, int* index) {
  int found = kMachXO2DefaultDeviceIndex;
  if (text != nullptr) {
    for (const MachXO2DeviceRow& row : kMachXO2DeviceTable) {
      if (std::strstr(text, row.name) != nullptr) {
        found = row.index;
        break;
      }
    }
  }
  if (index != nullptr) *index = found;
  return found;
}

uint32_t MachXO2ConfigPages(int deviceIndex) {
  if (deviceIndex < 0 || deviceIndex >= static_cast<int>(std::size(kConfigPagesByIndex))) return 0;
  return kConfigPagesByIndex[deviceIndex];
}

int CLatticeBin::ReadLine(char line[kJedecLineBytes]) {
  if (mRemaining == 0) return -1;
  for (;;) {
    size_t length = 0;
    while (mRemaining > 0 && length < kJedecLineBytes - 1) {
      const char c = *mCursor++;
      --mRemaining;
      if (c == '\r' || c == '\n') break;
      line[length++] = c;
    }
    line[length] = '\0';
    if (length > 0) return static_cast<int>(length);
    if (mRemaining == 0) return 0;
  }
}

int CLatticeBin::AddRow(const char* line, int length) {
  // A row is converted only when every one of its digits is there: never from
  // what an earlier, longer line left in the buffer.
  if (!IsBinaryField(line, length, kFuseRowDigits)) return -1;
  ++mRowCount;
  if (mRowCount > MachXO2ConfigPages(mDeviceIndex)) {
    if ((uint64_t{mUfmRows} + 1) * kMachXO2PageBytes > kMachXO2UfmBufferBytes) return -1;
    if (!mUfm) mUfm = std::make_unique<uint8_t[]>(kMachXO2UfmBufferBytes);
    RowToBytes(line, mUfm.get() + mUfmRows * kMachXO2PageBytes, kMachXO2PageBytes);
    ++mUfmRows;
  } else {
    if ((uint64_t{mConfigRows} + 1) * kMachXO2PageBytes > kMachXO2ConfigBufferBytes) return -1;
    if (!mConfig) mConfig = std::make_unique<uint8_t[]>(kMachXO2ConfigBufferBytes);
    RowToBytes(line, mConfig.get() + mConfigRows * kMachXO2PageBytes, kMachXO2PageBytes);
    ++mConfigRows;
  }
  return 0;
}

int CLatticeBin::ReadFeature(const char* line, int length) {
  if (!IsBinaryField(line + 1, length - 1, kFeatureRowDigits)) return -1;
  BitsToBytesReversed(line + 1, mFeatureRow, kMachXO2FeatureRowBytes);
  char bits[kJedecLineBytes];
  const int n = ReadLine(bits);
  if (n < kFeatureBitsDigits) return -1;
  if (!IsBinaryField(bits, n, kFeatureBitsDigits)) return -1;
  BitsToBytesReversed(bits, mFeatureBits, kMachXO2FeatureBitsBytes);
  mHasFeatureRow = true;
  return 0;
}

int CLatticeBin::ParseJedec() {
  mParsed = false;
  mHasFeatureRow = false;
  mDeviceIndex = kMachXO2DefaultDeviceIndex;
  char line[kJedecLineBytes];
  if (ReadLine(line) <= 0 || line[0] != kStx) return -1;
  for (;;) {
    const int length = ReadLine(line);
    if (length < 0) break;
    if (length == 0) continue;
    if (line[0] == kEtx) break;
    if (line[0] == '0' || line[0] == '1') {
      if (AddRow(line, length) != 0) return -1;
    } else if (std::strncmp(line, "NOTE", 4) == 0) {
      const size_t nameAt = kNoteTextOffset + sizeof(kDeviceNameNote) - 1;
      if (static_cast<size_t>(length) >= nameAt &&
          std::strncmp(line + kNoteTextOffset, kDeviceNameNote, sizeof(kDeviceNameNote) - 1) == 0) {
        DeviceIndexFromName(line + nameAt, &mDeviceIndex);
      }
    } else if (line[0] == 'E') {
      if (ReadFeature(line, length) != 0) return -1;
    }
    // Every other line ('C', '*', 'L', 'G', 'D', 'U', "QF" ...) carries nothing needed.
  }
  mConfigBytes = mConfigRows * kMachXO2PageBytes;
  mUfmBytes = mUfmRows * kMachXO2PageBytes;
  mParsed = true;
  return 0;
}
