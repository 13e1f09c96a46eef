#include "apps/measurement/config.h"

#include <algorithm>

#include "apps/measurement/atomic_file_writer.h"
#include "apps/measurement/file_bytes.h"
#include "apps/measurement/file_name_text.h"
#include "apps/measurement/known_folders.h"

namespace quantora {
namespace {

constexpr const char* kFolderName = "Quantora";
constexpr const char* kFileName = "Quantora.dat";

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
  for (int32_t value : {mFrameFlag1, mFrameFlag2, mShowDeviceList, mShowFileBrowser, mShowWindowList, mShowAttachment,
                        mShowStatistics, mShowGrid, mShowRuler, mShowScaleBar, mRandomPenColor}) {
    out.I32(value);
  }
  for (uint32_t colour : {mGridColor, mRulerColor, mScaleBarColor, mPenColor}) out.U32(colour);
  out.I32(mLineWidth);
  out.I32(static_cast<int32_t>(mUnits.size()));
  for (const CUnit& unit : mUnits) unit.Serialize(out);
  out.I32(mReservedIndex);
  std::lock_guard<std::mutex> lock(mTextLock);
  out.String(mSnapshotFolder);
  out.String(mSnapshotFormat);
  out.I32(mSnapshotInterval);
  out.I32(mTimedSnapshot);
  out.String(mRecordFolder);
  out.I32(mMeasureTextEnabled);
  out.I32(mShowMeasureText);
  mCurUnit.Serialize(out);
  out.I32(mNoJumboTip);
}

bool CConfig::Serialize(qz::app::ArchiveReader& in) {
  int32_t magic = 0;
  if (in.I32(&magic) && magic != kConfigMagic) return false;
  // One pass in the file's order; the first field that cannot be read ends it.
  [&] {
    for (int32_t* value : {&mFrameFlag1, &mFrameFlag2, &mShowDeviceList, &mShowFileBrowser, &mShowWindowList,
                           &mShowAttachment, &mShowStatistics, &mShowGrid, &mShowRuler, &mShowScaleBar,
                           &mRandomPenColor}) {
      if (!in.I32(value)) return;
    }
    for (uint32_t* colour : {&mGridColor, &mRulerColor, &mScaleBarColor, &mPenColor}) {
      if (!in.U32(colour)) return;
    }
    if (!in.I32(&mLineWidth) || !in.I32(&mUnitCount)) return;
    // A negative count cannot come from a save: the file is damaged from here on.
    if (mUnitCount < 0) return;
    // Each unit takes at least 26 bytes, so a count the file cannot hold stops at
    // its end instead of being trusted for an allocation.
    for (int32_t i = 0; i < mUnitCount; ++i) {
      CUnit unit;
      if (!unit.Serialize(in)) return;
      mUnits.push_back(std::move(unit));
    }
    if (!in.I32(&mReservedIndex)) return;
    std::string text;
    if (!in.String(&text)) return;
    SetSnapshotFolder(text);
    if (!in.String(&text)) return;
    SetSnapshotFormat(text);
    if (!in.I32(&mSnapshotInterval) || !in.I32(&mTimedSnapshot)) return;
    if (!in.String(&text)) return;
    SetRecordFolder(text);
    if (!in.I32(&mMeasureTextEnabled) || !in.I32(&mShowMeasureText)) return;
    CUnit current;
    if (!current.Serialize(in)) return;
    mCurUnit = std::move(current);
    in.I32(&mNoJumboTip);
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
  mLineWidth = std::clamp(mLineWidth, 1, 4);
  for (uint32_t* colour : {&mGridColor, &mRulerColor, &mScaleBarColor, &mPenColor}) *colour &= 0x00FFFFFFu;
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
  // Built and loaded once, by whichever thread comes first; the others wait for
  // the load and then see the loaded object.
  static CConfig* const config = [] {
    static CConfig instance;
    instance.LoadFile(ConfigFilePath());
    return &instance;
  }();
  return config;
}

int SaveConfig(CConfig* config) {
  if (config == nullptr) return -1;
  const std::string folder = ConfigFolder();
  if (folder.empty() || !qz::app::MakeFolders(folder)) return -1;
  return config->SaveFile(folder + "/" + kFileName);
}

}  // namespace quantora
