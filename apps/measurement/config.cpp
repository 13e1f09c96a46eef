#include "apps/measurement/config.h"

#include <algorithm>

namespace quantora {
namespace {

constexpr const char* kFolderName = "Quantora";
constexpr const char* kFileName = "Quantora.dat";

}  // namespace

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
  out.String(SnapshotFolder());
  out.String(SnapshotFormat());
  out.I32(mSnapshotInterval);
  out.I32(mTimedSnapshot);
  out.String(RecordFolder());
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
  FixUpCaptureTexts();
  if (mSnapshotInterval < kMinSnapshotInterval) mSnapshotInterval = kMinSnapshotInterval;
  mLineWidth = std::clamp(mLineWidth, 1, 4);
  for (uint32_t* colour : {&mGridColor, &mRulerColor, &mScaleBarColor, &mPenColor}) *colour &= 0x00FFFFFFu;
}

void CConfig::LoadFile(const std::string& path) {
  qz::app::LoadArchiveFile(path, kConfigFileMaxBytes, [this](qz::app::ArchiveReader& in) { Serialize(in); });
}

int CConfig::SaveFile(const std::string& path) const {
  return qz::app::SaveArchiveFile(path, [this](qz::app::ArchiveWriter& out) { Serialize(out); });
}

std::string ConfigFilePath() {
  const std::string folder = qz::app::AppDataSubfolder(kFolderName, false);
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
  const std::string folder = qz::app::AppDataSubfolder(kFolderName, true);
  if (folder.empty()) return -1;
  return config->SaveFile(folder + "/" + kFileName);
}

}  // namespace quantora
