#include "apps/viewer/config.h"

#include <vector>

#include "apps/measurement/atomic_file_writer.h"
#include "apps/measurement/file_bytes.h"
#include "apps/measurement/file_name_text.h"
#include "apps/measurement/known_folders.h"

namespace qzcameraapp {
namespace {

constexpr const char* kFolderName = "QZCameraApp";
constexpr const char* kFileName = "QZCameraApp.dat";

std::string ConfigFolder() {
  const std::string base = qz::app::LocalAppDataFolder();
  return base.empty() ? std::string() : base + "/" + kFolderName;
}

}  // namespace

CConfig::CConfig() : mDocumentsFolder(qz::app::DocumentsFolder()) {
  mSnapshotFolder = mDocumentsFolder;
  mRecordFolder = mDocumentsFolder;
}

void CConfig::Serialize(qz::app::ArchiveWriter& out) const {
  out.I32(mMagic);
  out.I32(mReserved1);
  out.I32(mReserved2);
  std::lock_guard<std::mutex> lock(mTextLock);
  out.String(mSnapshotFolder);
  out.String(mSnapshotFormat);
  out.I32(mSnapshotInterval);
  out.I32(mTimedSnapshot);
  out.String(mRecordFolder);
  out.I32(mNoJumboTip);
  out.I32(mStopAfterCount);
  out.I32(mSnapshotCount);
}

bool CConfig::Serialize(qz::app::ArchiveReader& in) {
  int32_t magic = 0;
  if (in.I32(&magic) && magic != kConfigMagic) return false;
  // One pass in the file's order; the first field that cannot be read ends it.
  [&] {
    if (!in.I32(&mReserved1) || !in.I32(&mReserved2)) return;
    std::string text;
    if (!in.String(&text)) return;
    SetSnapshotFolder(text);
    if (!in.String(&text)) return;
    SetSnapshotFormat(text);
    if (!in.I32(&mSnapshotInterval) || !in.I32(&mTimedSnapshot)) return;
    if (!in.String(&text)) return;
    SetRecordFolder(text);
    if (!in.I32(&mNoJumboTip) || !in.I32(&mStopAfterCount)) return;
    in.I32(&mSnapshotCount);
  }();
  FixUp();
  return true;
}

void CConfig::FixUp() {
  {
    std::lock_guard<std::mutex> lock(mTextLock);
    if (mSnapshotFolder.empty()) mSnapshotFolder = mDocumentsFolder;
    if (mRecordFolder.empty()) mRecordFolder = mDocumentsFolder;
    mSnapshotFormat = qz::app::UsableSnapshotFormat(mSnapshotFormat);
  }
  if (mSnapshotInterval < kMinSnapshotInterval) mSnapshotInterval = kMinSnapshotInterval;
  if (mSnapshotCount <= 0) mSnapshotCount = kDefaultSnapshotCount;
}

void CConfig::LoadFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (path.empty() || !qz::app::ReadFileBytes(path, kConfigFileMaxBytes, &bytes)) return;
  qz::app::ArchiveReader in(bytes);
  Serialize(in);
}

int CConfig::SaveFile(const std::string& path) const {
  if (path.empty()) return -1;
  qz::app::ArchiveWriter out;
  Serialize(out);
  return qz::app::WriteFileAtomically(path, out.Data().data(), out.Data().size());
}

std::string CConfig::SnapshotFolder() const {
  std::lock_guard<std::mutex> lock(mTextLock);
  return mSnapshotFolder;
}

std::string CConfig::SnapshotFormat() const {
  std::lock_guard<std::mutex> lock(mTextLock);
  return mSnapshotFormat;
}

std::string CConfig::RecordFolder() const {
  std::lock_guard<std::mutex> lock(mTextLock);
  return mRecordFolder;
}

void CConfig::SetSnapshotFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(mTextLock);
  mSnapshotFolder = folder;
}

void CConfig::SetSnapshotFormat(const std::string& format) {
  std::lock_guard<std::mutex> lock(mTextLock);
  mSnapshotFormat = qz::app::UsableSnapshotFormat(format);
}

void CConfig::SetRecordFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(mTextLock);
  mRecordFolder = folder;
}

std::string ConfigFilePath() {
  const std::string folder = ConfigFolder();
  return folder.empty() ? std::string() : folder + "/" + kFileName;
}

CConfig* GetConfig() {
  static CConfig* const config = [] {
    static CConfig instance;
    instance.LoadFile(ConfigFilePath());
    return &instance;
  }();
  return config;
}

int SaveConfig() {
  const std::string folder = ConfigFolder();
  if (folder.empty() || !qz::app::MakeFolders(folder)) return -1;
  return GetConfig()->SaveFile(folder + "/" + kFileName);
}

}  // namespace qzcameraapp
