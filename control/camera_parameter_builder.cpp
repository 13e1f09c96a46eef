#include "control/camera_parameter_builder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "camera/status_codes.h"
#include "control/debug_trace.h"
#include "platform/file/atomic_file_writer.h"
#include "platform/debugout/user_notice.h"
#include "platform/file/regular_file.h"
#include "platform/strings/string_table.h"

// The block is kept in memory exactly as the files hold it.
static_assert(std::endian::native == std::endian::little, "parameter files are little-endian");

namespace {

// Why a parameter file was refused: the trace keeps the English words, the caller
// (who tells the user) gets the interface language's.
constexpr uint32_t IDS_REFUSED_SHORTER_THAN_HEADER = 61740;
constexpr uint32_t IDS_REFUSED_BLOCK_CUT_SHORT = 61741;
constexpr uint32_t IDS_REFUSED_VERSION2_CUT_SHORT = 61742;
constexpr uint32_t IDS_REFUSED_UNKNOWN_VERSION = 61743;
constexpr uint32_t IDS_REFUSED_LEGACY_TOO_SHORT = 61744;
constexpr uint32_t IDS_REFUSED_NO_SIGNATURE = 61745;
constexpr uint32_t IDS_REFUSED_NOT_READ = 61746;
constexpr uint32_t IDS_REFUSED_FILE = 61747;

// %1, %2, %3: numbers (sizes in bytes, a version); IDS_REFUSED_FILE's %1 is why
// the file itself was refused.
constexpr qz::strings::StringEntry kRefusalStrings[] = {
    {IDS_REFUSED_SHORTER_THAN_HEADER, "shorter than its header (%1 bytes)", "只有 %1 字节，短于文件头"},
    {IDS_REFUSED_BLOCK_CUT_SHORT, "version %1 block cut short (%2 of %3 bytes)",
     "版本 %1 的参数块不完整，只有 %2 字节，应为 %3 字节"},
    {IDS_REFUSED_VERSION2_CUT_SHORT, "version 2 record cut short (%1 of %2 bytes)",
     "版本 2 的记录不完整，只有 %1 字节，应为 %2 字节"},
    {IDS_REFUSED_UNKNOWN_VERSION, "unknown version %1", "未知的版本 %1"},
    {IDS_REFUSED_LEGACY_TOO_SHORT, "no parameter file header, and too short for the older layout (%1 bytes)",
     "没有参数文件头，且只有 %1 字节，不够旧格式的长度"},
    {IDS_REFUSED_NO_SIGNATURE, "no parameter file header, and no signature of the older layout",
     "没有参数文件头，也没有旧格式的标识"},
    {IDS_REFUSED_NOT_READ, "it could not be read", "无法读取该文件"},
    {IDS_REFUSED_FILE, "it %1", "该文件%1"},
};
QZ_REGISTER_STRINGS(kRefusalStrings);

struct Refusal {
  uint32_t id = 0;
  std::vector<std::string> values;

  std::string Text(qz::strings::Language language) const {
    const std::string pattern = qz::strings::LoadString(id, language);
    switch (values.size()) {
      case 0: return qz::strings::FormatString(pattern, {});
      case 1: return qz::strings::FormatString(pattern, {values[0]});
      case 2: return qz::strings::FormatString(pattern, {values[0], values[1]});
      default: return qz::strings::FormatString(pattern, {values[0], values[1], values[2]});
    }
  }
};

constexpr size_t kBlockBytes = sizeof(CameraParameterBlock);
constexpr size_t kTableBytes = kParameterTableEntries * sizeof(uint16_t);
constexpr size_t kVersion2Bytes = 1096;
constexpr size_t kLegacyBytes = 1640;
constexpr size_t kLegacySkippedBytes = 256;
constexpr size_t kLegacySignatureOffset = 1568;
constexpr char kLegacySignature[] = "WQCamera Better And Better!";
// Enough for the largest layout (the legacy record, the bytes it skips, three tables).
constexpr size_t kLargestFile = kLegacyBytes + kLegacySkippedBytes + 3 * kTableBytes;

// Suffixes of the group files.
struct GroupSuffix {
  int32_t mGroup;
  const char* mSuffix;
};
constexpr GroupSuffix kGroupSuffixes[] = {{1, "_B"}, {2, "_C"}, {3, "_D"}, {kSaveParameterGroup, "_SAVE"}};
constexpr const char* kDefaultSuffix = "_A";

// Where a field of the legacy layout lands in the block: {legacy offset, block
// offset, bytes}.
struct LegacyField {
  size_t mFrom;
  size_t mTo;
  size_t mBytes;
};
constexpr LegacyField kLegacyFields[] = {
    {1632, offsetof(CameraParameterBlock, mCameraType), 4},
    {48, offsetof(CameraParameterBlock, mAeMeteringMode), 4},
    {52, offsetof(CameraParameterBlock, mWbSwitch), 4},
    {56, offsetof(CameraParameterBlock, mIspCarried), 4},
    {60, offsetof(CameraParameterBlock, mCarried24), 4},
    {420, offsetof(CameraParameterBlock, mCustomResolution), 92},
    {948, offsetof(CameraParameterBlock, mSnapshotResolution), 92},
    {308, offsetof(CameraParameterBlock, mAeWindowShown), 1},
    {656, offsetof(CameraParameterBlock, mAeReference), 100},  // entry, mirror, flip
    {312, offsetof(CameraParameterBlock, mWbWindowShown), 1},
    {756, offsetof(CameraParameterBlock, mWbReference), 100},
    {512, offsetof(CameraParameterBlock, mCrossLines), 144},
    {64, offsetof(CameraParameterBlock, mImage), 240},
};

std::atomic<ParameterFileWriteFn> gWriteHook{nullptr};

long RealWrite(int fd, const void* data, unsigned long bytes) { return ::write(fd, data, bytes); }

int32_t ReadI32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

// The text of a name field, up to its first zero.
std::string FieldText(const char* field, size_t capacity) { return std::string(field, strnlen(field, capacity)); }

// A key safe as one file-name component: separators and control characters become
// "_", so do leading dots; cut to the key limit.
std::string SafeKey(std::string key) {
  if (key.size() > kParameterFileKeyMax) key.resize(kParameterFileKeyMax);
  for (char& c : key) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) c = '_';
  }
  for (char& c : key) {
    if (c != '.') break;
    c = '_';
  }
  return key;
}

bool WriteAll(int fd, const uint8_t* data, size_t bytes) {
  ParameterFileWriteFn write = gWriteHook.load();
  if (write == nullptr) write = &RealWrite;
  while (bytes > 0) {
    const long n = write(fd, data, bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    bytes -= static_cast<size_t>(n);
  }
  return true;
}

// The folder part of a path ("." when it names none).
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// After the rename, the folder's entry is made durable as well; a folder that cannot
// be synchronised (some file systems refuse) does not undo a complete write.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Reads at most `capacity` bytes of the file; false when it cannot be read.
bool ReadUpTo(FILE* file, std::vector<uint8_t>* out, size_t capacity) {
  out->resize(capacity);
  size_t got = 0;
  while (got < capacity) {
    const size_t n = std::fread(out->data() + got, 1, capacity - got, file);
    if (n == 0) break;
    got += n;
  }
  if (std::ferror(file)) return false;
  out->resize(got);
  return true;
}

// Step 7 of every read: fields that only take a few values.
void Normalise(CameraParameterBlock* b) {
  ImageSettingBlock& image = b->mImage;
  if (image.mMainsFrequency != 1 && image.mMainsFrequency != 2) image.mMainsFrequency = 1;
  if (image.mDeadPixel > 1) image.mDeadPixel = 1;
  if (image.mWdr > 1) image.mWdr = 0;
  if (b->mPacketSize < 1500 || b->mPacketSize % 4 != 0) {
    b->mPacketSize = 1500;
  } else if (b->mPacketSize > 9000) {
    b->mPacketSize = 9000;
  }
  if (b->mPacketDelay > 1000) b->mPacketDelay = 1000;
  if (b->mChannelMask == 0) b->mChannelMask = -1;
  b->mFrameRingMode = 0;
}

// Decodes the record at the start of `file` into `block` (which holds the defaults);
// the offset of the tables, or 0 for a damaged or unknown record.
// 0 with the reason in *why when the bytes are no parameter record this reader knows.
size_t DecodeRecord(const std::vector<uint8_t>& file, CameraParameterBlock* block, Refusal* why) {
  if (file.size() < 8) {
    *why = {IDS_REFUSED_SHORTER_THAN_HEADER, {std::to_string(file.size())}};
    return 0;
  }
  auto* bytes = reinterpret_cast<uint8_t*>(block);
  const auto magic = static_cast<uint32_t>(ReadI32(file.data()));
  const int32_t version = ReadI32(file.data() + 4);
  if (magic == kParameterBlockMagic) {
    switch (version) {
      case 4:
      case 3:
        if (file.size() < kBlockBytes) {
          *why = {IDS_REFUSED_BLOCK_CUT_SHORT,
                  {std::to_string(version), std::to_string(file.size()), std::to_string(kBlockBytes)}};
          return 0;
        }
        std::memcpy(bytes, file.data(), kBlockBytes);
        if (version == 3) {
          // Version 3 kept the gains in 1/128 units.
          for (int32_t& g : block->mImage.mWbGain) g = static_cast<int32_t>(static_cast<uint32_t>(g) * 100u >> 7);
        }
        return kBlockBytes;
      case 2: {
        if (file.size() < kVersion2Bytes) {
          *why = {IDS_REFUSED_VERSION2_CUT_SHORT, {std::to_string(file.size()), std::to_string(kVersion2Bytes)}};
          return 0;
        }
        std::memcpy(bytes, file.data(), offsetof(CameraParameterBlock, mTriggerFrameCount));
        block->mTriggerFrameCount = ReadI32(file.data() + 808);
        block->mTriggerDelay = ReadI32(file.data() + 816);
        block->mPacketSize = 9000;
        block->mFrameRingMode = 0;
        block->mPacketDelay = 0;
        block->mChannelMask = -1;
        return kVersion2Bytes;
      }
      default:
        *why = {IDS_REFUSED_UNKNOWN_VERSION, {std::to_string(version)}};
        return 0;
    }
  }
  // The older layout carries no magic; its signature text says what it is.
  if (file.size() < kLegacyBytes) {
    *why = {IDS_REFUSED_LEGACY_TOO_SHORT, {std::to_string(file.size())}};
    return 0;
  }
  const char* signature = reinterpret_cast<const char*>(file.data() + kLegacySignatureOffset);
  if (FieldText(signature, kLegacyBytes - kLegacySignatureOffset) != kLegacySignature) {
    *why = {IDS_REFUSED_NO_SIGNATURE, {}};
    return 0;
  }
  for (const LegacyField& f : kLegacyFields) std::memcpy(bytes + f.mTo, file.data() + f.mFrom, f.mBytes);
  block->mMagic = kParameterBlockMagic;
  block->mVersion = 3;
  block->mTriggerFrameCount = 1;
  block->mTriggerDelay = 0;
  ImageSettingBlock& image = block->mImage;
  image.mLutMode = 0;
  image.mGamma = 100;
  image.mLutContrast = 100;
  image.mLutPreset = 0;
  image.mDeadPixel = 1;
  image.mWdr = 0;
  block->mInputs[0].mIoMode = 0;
  block->mInputs[0].mSignalMode = 0;
  block->mInputs[0].mDebounce = 50000;
  block->mOutputs[0].mStrobeMode = 0;
  block->mOutputs[0].mStrobeDelay = 0;
  block->mOutputs[0].mStrobePolarity = 1;
  block->mOutputs[0].mStrobePulseWidth = 1000;
  block->mPacketSize = 9000;
  block->mFrameRingMode = 0;
  block->mPacketDelay = 0;
  block->mChannelMask = -1;
  return kLegacyBytes + kLegacySkippedBytes;
}

}  // namespace

void SetParameterFileWriteHook(ParameterFileWriteFn hook) { gWriteHook.store(hook); }

std::string CameraParameterBuilder::MakeParameterFileName(const std::string& folder, int32_t keyMode, int32_t group,
                                                          const DeviceInfo& info) const {
  std::string key;
  switch (keyMode) {
    case 1: key = FieldText(info.mFriendlyName, sizeof(info.mFriendlyName)); break;
    case 2: key = FieldText(info.mSerialNumber, sizeof(info.mSerialNumber)); break;
    default: key = FieldText(info.mModelName, sizeof(info.mModelName)); break;
  }
  const char* suffix = kDefaultSuffix;
  for (const GroupSuffix& g : kGroupSuffixes) {
    if (g.mGroup == group) suffix = g.mSuffix;
  }
  return folder + "/" + SafeKey(std::move(key)) + "_Cfg" + suffix + ".bin";
}

int CameraParameterBuilder::SetDefaultParameters(CameraParameterBlock* block) const {
  SetParameterDefaults(block);
  return CAMERA_STATUS_SUCCESS;
}

int CameraParameterBuilder::WriteParameterFile(const std::string& path, CameraParameterBlock* block,
                                               const uint16_t* table1, const uint16_t* table2,
                                               const uint16_t* table3) const {
  if (block == nullptr) return CAMERA_STATUS_FAILED;
  block->mMagic = kParameterBlockMagic;
  block->mVersion = kParameterFileVersion;

  std::vector<uint8_t> bytes(kBlockBytes);
  std::memcpy(bytes.data(), block, kBlockBytes);
  for (const uint16_t* table : {table1, table2, table3}) {
    if (table == nullptr) continue;
    const auto* t = reinterpret_cast<const uint8_t*>(table);
    bytes.insert(bytes.end(), t, t + kTableBytes);
  }

  // A sibling temporary file replaces the old one only when complete on disk.
  std::string temporary = qz::file::TemporaryNameBeside(path, ".XXXXXX");
  const int fd = path.empty() ? -1 : ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    DebugTraceA("CreateCfgFile err:%s\n", path.c_str());
    return CAMERA_STATUS_FAILED;
  }
  bool ok = WriteAll(fd, bytes.data(), bytes.size());
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    DebugTraceA("CreateCfgFile err:%s\n", path.c_str());
    return CAMERA_STATUS_FAILED;
  }
  SyncFolder(FolderOf(path));
  return CAMERA_STATUS_SUCCESS;
}

int CameraParameterBuilder::ReadParameterFile(const std::string& path, CameraParameterBlock* block,
                                              uint16_t* table1, uint16_t* table2, uint16_t* table3,
                                              std::string* refusal) const {
  if (refusal != nullptr) refusal->clear();
  if (block == nullptr) return CAMERA_STATUS_FAILED;
  // Only a regular file: a named pipe in its place would block the camera's open.
  int openWhy = ENOENT;
  FILE* file = path.empty() ? nullptr : qz::file::OpenRegularFileStream(path, &openWhy);
  if (file == nullptr) {
    DebugTraceA("GetCfgFile err:%s\n", path.c_str());
    // A missing file is a first start; anything else in its name is a refusal.
    if (refusal != nullptr && openWhy != ENOENT) {
      *refusal = Refusal{IDS_REFUSED_FILE, {qz::notice::FileRefusalText(openWhy)}}.Text(qz::strings::CurrentLanguage());
    }
    return CAMERA_STATUS_FILE_OPEN_FAILED;
  }
  std::vector<uint8_t> bytes;
  const bool read = ReadUpTo(file, &bytes, kLargestFile);
  std::fclose(file);
  // A refused file leaves the caller on its fallback (the defaults at start-up): the
  // trace names the file and the reason, so a damaged file is not lost silently.
  if (!read) {
    DebugTraceA("parameter file %s refused: it could not be read\n", path.c_str());
    if (refusal != nullptr) *refusal = qz::strings::LoadString(IDS_REFUSED_NOT_READ);
    return CAMERA_STATUS_FAILED;
  }

  CameraParameterBlock decoded = *block;
  SetDefaultParameters(&decoded);
  Refusal why;
  size_t offset = DecodeRecord(bytes, &decoded, &why);
  if (offset == 0) {
    DebugTraceA("parameter file %s refused: %s\n", path.c_str(), why.Text(qz::strings::Language::English).c_str());
    if (refusal != nullptr) *refusal = why.Text(qz::strings::CurrentLanguage());
    return CAMERA_STATUS_FAILED;
  }
  Normalise(&decoded);

  *block = decoded;
  // The tables follow in order; one that is not complete (and those after it) leaves
  // the caller's table as it was.
  for (uint16_t* table : {table1, table2, table3}) {
    if (offset + kTableBytes > bytes.size()) break;
    if (table != nullptr) std::memcpy(table, bytes.data() + offset, kTableBytes);
    offset += kTableBytes;
  }
  return CAMERA_STATUS_SUCCESS;
}

int CameraParameterBuilder::SaveParameterGroup(const std::string& folder, CameraParameterBlock* block,
                                               int32_t keyMode, int32_t group, const DeviceInfo& info,
                                               const uint16_t* table1, const uint16_t* table2,
                                               const uint16_t* table3) const {
  // Without the configuration folder there is nowhere to keep the file (never at the
  // root of the file system).
  if (folder.empty()) {
    DebugTraceA("CreateCfgFile err:%s\n", "(no configuration folder)");
    return CAMERA_STATUS_FAILED;
  }
  return WriteParameterFile(MakeParameterFileName(folder, keyMode, group, info), block, table1, table2, table3);
}

int CameraParameterBuilder::LoadParameterGroup(int32_t keyMode, int32_t group, const DeviceInfo& info,
                                               const std::string& folder, CameraParameterBlock* block,
                                               uint16_t* table1, uint16_t* table2, uint16_t* table3,
                                               std::string* why) const {
  if (why != nullptr) why->clear();
  if (folder.empty()) {
    DebugTraceA("GetCfgFile err:%s\n", "(no configuration folder)");
    return CAMERA_STATUS_FILE_OPEN_FAILED;
  }
  return ReadParameterFile(MakeParameterFileName(folder, keyMode, group, info), block, table1, table2, table3,
                           why);
}
