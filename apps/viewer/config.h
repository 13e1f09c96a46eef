#pragma once
// CConfig: the viewer's lasting preferences (snapshot folder, format and
// interval, the timed-snapshot switch and its stop-after-N limit, the recording
// folder, the jumbo-frame advice switch) in one object and one file,
// <local application data>/QZCameraApp/QZCameraApp.dat. Loaded on the first
// GetConfig, written back whole by SaveConfig after every change.
//
// The file holds, in the archive format: int32 magic 0x34333233 ("3234"), int32
// reserved 1 and 2, snapshot folder, snapshot format, int32 interval, int32 timed
// snapshot, record folder, int32 mNoJumboTip, int32 mStopAfterCount and last int32
// mSnapshotCount.
//
// Threads: members are written on the user-interface thread only; the grab
// threads read the folders and the format, through accessors that copy under a
// lock.
#include <cstddef>
#include <cstdint>
#include <string>

#include "apps/shared/archive_stream.h"
#include "apps/shared/capture_settings.h"

namespace qzcameraapp {

constexpr int32_t kConfigMagic = 0x34333233;
constexpr int32_t kDefaultSnapshotCount = 10;

// The defaults on construction (the documents folder is looked up then); LoadFile
// and SaveFile come with qz::app::SettingsFile.
class CConfig : public qz::app::SettingsFile<CConfig> {
 public:
  void Serialize(qz::app::ArchiveWriter& out) const;
  // A tag other than kConfigMagic stops at once with every default kept (false,
  // no fix-ups); a read error stops where it happened, the fix-ups run (true).
  bool Serialize(qz::app::ArchiveReader& in);

  int32_t mMagic = kConfigMagic;
  int32_t mReserved1 = 0;
  int32_t mReserved2 = 0;
  int32_t mSnapshotInterval = 1000;  // milliseconds
  int32_t mTimedSnapshot = 0;
  int32_t mNoJumboTip = 0;
  int32_t mStopAfterCount = 0;
  int32_t mSnapshotCount = kDefaultSnapshotCount;

 private:
  // Empty folders become the documents folder, an empty or unusable format "bmp",
  // an interval below 10 ms 10, a count of 0 or below 10.
  void FixUp();
};

// <local application data>/QZCameraApp/QZCameraApp.dat; empty without a home.
std::string ConfigFilePath();
// The viewer's settings, loaded on the first call; never null.
CConfig* GetConfig();
// Writes GetConfig() whole, creating the folder: 0, or -1 with the old file kept.
int SaveConfig();

}  // namespace qzcameraapp
