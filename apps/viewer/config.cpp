/*
 * Writes and reads the viewer's settings object in one fixed field order, so the writer and the
 * reader must name the same fields in the same sequence. GetConfig hands out the one loaded
 * object, and SaveConfig writes that same object whole to the path SettingsFilePath gives.
 */
#include "apps/viewer/config.h"

namespace qzcameraapp {
void CConfig::Serialize(qz::app::ArchiveWriter& out) const {
  out.I32(mMagic);
  out.I32(mReserved1);
  out.I32(mReserved2);
  WriteCaptureFields(out, mSnapshotInterval, mTimedSnapshot);
  out.I32(mNoJumboTip);
  out.I32(mStopAfterCount);
  out.I32(mSnapshotCount);
}

bool CConfig::Serialize(qz::app::ArchiveReader& in) {
  if (OtherMagic(in, kConfigMagic)) return false;
  // One pass in the file's order; the first field that cannot be read ends it.
  [&] {
    if (!in.I32(&mReserved1) || !in.I32(&mReserved2)) return;
    if (!ReadCaptureFields(in, &mSnapshotInterval, &mTimedSnapshot)) return;
    if (!in.I32(&mNoJumboTip) || !in.I32(&mStopAfterCount)) return;
    in.I32(&mSnapshotCount);
  }();
  // FixUp runs after a partial read too: the fields read before the stop are brought into range,
  // and the unread ones keep their defaults.
  FixUp();
  return true;
}

void CConfig::FixUp() {
  FixUpCaptureFields(&mSnapshotInterval);
  if (mSnapshotCount <= 0) mSnapshotCount = kDefaultSnapshotCount;
}

// <app data>/QZCameraApp/QZCameraApp.dat
std::string ConfigFilePath() { return qz::app::SettingsFilePath("QZCameraApp", "QZCameraApp.dat", false); }

CConfig* GetConfig() { return qz::app::LoadedOnce<CConfig>(&ConfigFilePath); }

int SaveConfig() {
  const std::string path = qz::app::SettingsFilePath("QZCameraApp", "QZCameraApp.dat", true);
  // An empty path means no settings folder could be had; then nothing is written and the result is
  // -1.
  return path.empty() ? -1 : GetConfig()->SaveFile(path);
}

}  // namespace qzcameraapp
