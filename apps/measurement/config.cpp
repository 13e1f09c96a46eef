#include "apps/measurement/config.h"

#include <algorithm>

namespace quantora {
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
  WriteCaptureFields(out, mSnapshotInterval, mTimedSnapshot);
  out.I32(mMeasureTextEnabled);
  out.I32(mShowMeasureText);
  mCurUnit.Serialize(out);
  out.I32(mNoJumboTip);
}

bool CConfig::Serialize(qz::app::ArchiveReader& in) {
  if (OtherMagic(in, kConfigMagic)) return false;
  // One pass in the file's order; the first field that cannot be read ends it.
  // False when the file holds what no save writes (its reads all succeeded).
  const bool whole = [&] {
    for (int32_t* value : {&mFrameFlag1, &mFrameFlag2, &mShowDeviceList, &mShowFileBrowser, &mShowWindowList,
                           &mShowAttachment, &mShowStatistics, &mShowGrid, &mShowRuler, &mShowScaleBar,
                           &mRandomPenColor}) {
      if (!in.I32(value)) return true;
    }
    for (uint32_t* colour : {&mGridColor, &mRulerColor, &mScaleBarColor, &mPenColor}) {
      if (!in.U32(colour)) return true;
    }
    if (!in.I32(&mLineWidth) || !in.I32(&mUnitCount)) return true;
    // A negative count cannot come from a save: the file is damaged from here on.
    if (mUnitCount < 0) return false;
    // Each unit takes at least 26 bytes, so a count the file cannot hold stops at
    // its end instead of being trusted for an allocation.
    for (int32_t i = 0; i < mUnitCount; ++i) {
      CUnit unit;
      if (!unit.Serialize(in)) return true;
      mUnits.push_back(std::move(unit));
    }
    if (!in.I32(&mReservedIndex)) return true;
    if (!ReadCaptureFields(in, &mSnapshotInterval, &mTimedSnapshot)) return true;
    if (!in.I32(&mMeasureTextEnabled) || !in.I32(&mShowMeasureText)) return true;
    CUnit current;
    if (!current.Serialize(in)) return true;
    mCurUnit = std::move(current);
    in.I32(&mNoJumboTip);
    return true;
  }();
  FixUp();
  return whole;
}

void CConfig::FixUp() {
  FixUpCaptureFields(&mSnapshotInterval);
  mLineWidth = std::clamp(mLineWidth, 1, 4);
  for (uint32_t* colour : {&mGridColor, &mRulerColor, &mScaleBarColor, &mPenColor}) *colour &= 0x00FFFFFFu;
}

// <app data>/Quantora/Quantora.dat
std::string ConfigFilePath() { return qz::app::SettingsFilePath("Quantora", "Quantora.dat", false); }

CConfig* GetConfig() { return qz::app::LoadedOnce<CConfig>(&ConfigFilePath); }

int SaveConfig(CConfig* config) {
  if (config == nullptr) return -1;
  const std::string path = qz::app::SettingsFilePath("Quantora", "Quantora.dat", true);
  return path.empty() ? -1 : config->SaveFile(path);
}

}  // namespace quantora
