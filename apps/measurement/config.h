#pragma once
// CConfig: every preference of the measurement program that outlives a run, kept
// in one object and one file, <local application data>/Quantora/Quantora.dat. The
// object is loaded on the first GetConfig and written back whole by SaveConfig
// after every change, so the file always mirrors it.
//
// The file holds the members only, in the archive format: int32 magic 0x34333231
// ("1234"), the sixteen int32 options (frame flags, pane flags, overlays and their
// colours, pen colour, line width), int32 N and N units, int32 reserved index,
// snapshot folder, snapshot format, int32 interval, int32 timed snapshot, record
// folder, int32 measuring-text enable and shown, the current unit, and last int32
// mNoJumboTip.
//
// Threads: members are written on the user-interface thread only. The capture
// threads read the folders and the format while they build file names, so those
// texts are reached through accessors that copy under a lock.
#include <cstdint>
#include <string>
#include <vector>

#include "apps/shared/archive_stream.h"
#include "apps/shared/capture_settings.h"
#include "apps/measurement/unit.h"

namespace quantora {

constexpr int32_t kConfigMagic = 0x34333231;

// The defaults on construction (the documents folder is looked up then); LoadFile
// and SaveFile come with qz::app::SettingsFile.
class CConfig : public qz::app::SettingsFile<CConfig> {
 public:
  // Stores the members in the file's order.
  void Serialize(qz::app::ArchiveWriter& out) const;
  // Loads in the file's order. A magic number other than kConfigMagic stops at
  // once and keeps every default (false, no fix-ups). A read error stops where it
  // happened: members read so far keep their new values, the rest their defaults,
  // and the fix-ups run (true; the reader tells the stop). A negative unit count,
  // which no save writes, stops the same way but answers false.
  bool Serialize(qz::app::ArchiveReader& in);

  int32_t mMagic = kConfigMagic;
  int32_t mFrameFlag1 = 0;
  int32_t mFrameFlag2 = 0;
  int32_t mShowDeviceList = 1;
  int32_t mShowFileBrowser = 1;
  int32_t mShowWindowList = 1;
  int32_t mShowAttachment = 1;
  int32_t mShowStatistics = 1;
  int32_t mShowGrid = 0;
  int32_t mShowRuler = 0;
  int32_t mShowScaleBar = 0;
  int32_t mRandomPenColor = 0;
  uint32_t mGridColor = 0x0000FF00;      // COLORREF 0x00BBGGRR: green
  uint32_t mRulerColor = 0x000000FF;     // red
  uint32_t mScaleBarColor = 0x00FF0000;  // blue
  uint32_t mPenColor = 0x00FF0000;       // blue
  int32_t mLineWidth = 1;                // 1 to 4
  int32_t mUnitCount = 0;                // the count last read from a file
  int32_t mReservedIndex = -1;
  CUnit mCurUnit;
  std::vector<CUnit> mUnits;
  int32_t mSnapshotInterval = 1000;  // milliseconds
  int32_t mTimedSnapshot = 0;
  int32_t mMeasureTextEnabled = 1;
  int32_t mShowMeasureText = 1;
  int32_t mNoJumboTip = 0;

 private:
  // Empty folders become the documents folder, an empty or unusable format
  // "bmp", a short interval 10 ms; the line width is held to 1..4 and the colours
  // to 24 bits.
  void FixUp();
};

// <local application data>/Quantora/Quantora.dat; empty when the user has no home.
std::string ConfigFilePath();

// The program's settings, loaded from ConfigFilePath on the first call (once,
// whichever thread comes first); never null.
CConfig* GetConfig();
// Writes the whole object to ConfigFilePath, creating the folder when needed:
// 0, or -1 with the old file left as it was. Callers ignore the result.
int SaveConfig(CConfig* config);

}  // namespace quantora
