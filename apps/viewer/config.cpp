#include "apps/viewer/config.h"

namespace qzcameraapp {
namespace {

constexpr const char* kFolderName = "QZCameraApp";
constexpr const char* kFileName = "QZCameraApp.dat";

}  // namespace

void CConfig::Serialize(qz::app::ArchiveWriter& out) const {
  out.I32(mMagic);
  out.I32(mReserved1);
  out.I32(mReserved2);
  out.String(SnapshotFolder());
  out.String(SnapshotFormat());
  out.I32(mSnapshotInterval);
  out.I32(mTimedSnapshot);
  out.String(RecordFolder());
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
  FixUpCaptureTexts();
  if (mSnapshotInterval < kMinSnapshotInterval) mSnapshotInterval = kMinSnapshotInterval;
  if (mSnapshotCount <= 0) mSnapshotCount = kDefaultSnapshotCount;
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
  static CConfig* const config = [] {
    static CConfig instance;
    instance.LoadFile(ConfigFilePath());
    return &instance;
  }();
  return config;
}

int SaveConfig() {
  const std::string folder = qz::app::AppDataSubfolder(kFolderName, true);
  if (folder.empty()) return -1;
  return GetConfig()->SaveFile(folder + "/" + kFileName);
}

}  // namespace qzcameraapp
