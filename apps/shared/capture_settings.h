#pragma once
// The part of a program's settings that its capture threads read: the snapshot
// folder, the snapshot format and the recording folder. The user-interface thread
// writes them; the capture threads copy them under a lock while they build file
// names. Both programs' CConfig derive from it (through SettingsFile, which
// reads and writes their file), and keep the rest of their settings as plain
// members.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "apps/shared/archive_stream.h"

namespace qz::app {

// The shortest snapshot interval either program takes, in milliseconds.
inline constexpr int32_t kMinSnapshotInterval = 10;
// A settings file is a few hundred bytes; a larger one is read only this far.
inline constexpr size_t kSettingsFileMaxBytes = 16u << 20;

class CaptureSettings {
 public:
  CaptureSettings(const CaptureSettings&) = delete;
  CaptureSettings& operator=(const CaptureSettings&) = delete;

  std::string SnapshotFolder() const;
  std::string SnapshotFormat() const;
  std::string RecordFolder() const;
  void SetSnapshotFolder(const std::string& folder);
  // A format that holds "/" or "." (it becomes a file extension) is taken as "bmp".
  void SetSnapshotFormat(const std::string& format);
  void SetRecordFolder(const std::string& folder);
  const std::string& DocumentsFolder() const { return mDocumentsFolder; }

 protected:
  // Both folders start as the user's documents folder, looked up now.
  CaptureSettings();
  ~CaptureSettings() = default;

  // Empty folders become the documents folder, an empty or unusable format "bmp",
  // an interval below kMinSnapshotInterval that minimum.
  void FixUpCaptureFields(int32_t* interval);

  // True when the file starts with a magic number other than magic: its reader
  // then stops at once and keeps every default. A file too short to hold one
  // reads on (its first field fails).
  static bool OtherMagic(ArchiveReader& in, int32_t magic);

  // The capture fields both programs' settings files hold, in this order: snapshot
  // folder, snapshot format, snapshot interval, timed snapshot, record folder.
  void WriteCaptureFields(ArchiveWriter& out, int32_t interval, int32_t timed) const;
  // False at the first field that cannot be read; the fields before it are taken.
  bool ReadCaptureFields(ArchiveReader& in, int32_t* interval, int32_t* timed);

 private:
  std::string mDocumentsFolder;
  mutable std::mutex mTextLock;  // guards the three texts below
  std::string mSnapshotFolder;
  std::string mSnapshotFormat = "bmp";
  std::string mRecordFolder;
};

// A settings file in the archive format, read whole (up to maxBytes) and handed to
// load, which answers whether the file was whole (false for a file of another kind,
// or one its reader stopped in). A missing file leaves the settings as they are.
// A file that is there but cannot be read, or that load found damaged, is told to
// the user once, by name, in the interface language: the settings in it that could
// not be taken are at their defaults.
void LoadArchiveFile(const std::string& path, size_t maxBytes, const std::function<bool(ArchiveReader&)>& load);
// store's archive written over path atomically: 0, or -1 with the old file kept.
int SaveArchiveFile(const std::string& path, const std::function<void(ArchiveWriter&)>& store);

// <local application data>/<folder>, created when create is set; empty without a
// home folder or when it cannot be created.
std::string AppDataSubfolder(const char* folder, bool create);

// A program's settings file, <app data>/<folder>/<file>, its folder made when
// create is set; "" when there is none.
std::string SettingsFilePath(const char* folder, const char* file, bool create);

// A program's settings object with its file. Settings derives from it and gives
// Serialize for both directions (ArchiveWriter, and ArchiveReader returning false
// for a file of another kind).
template <typename Settings>
class SettingsFile : public CaptureSettings {
 public:
  // The file at path into this object (a missing or unreadable file keeps the
  // defaults; at most kSettingsFileMaxBytes are read; a damaged or unreadable one
  // is told, see LoadArchiveFile); and this object into the file, replaced whole:
  // 0 or -1 (the old file stays), silently.
  void LoadFile(const std::string& path) {
    LoadArchiveFile(path, kSettingsFileMaxBytes, [this](ArchiveReader& in) {
      return static_cast<Settings*>(this)->Serialize(in) && !in.Refused();
    });
  }
  int SaveFile(const std::string& path) const {
    return SaveArchiveFile(path, [this](ArchiveWriter& out) { static_cast<const Settings*>(this)->Serialize(out); });
  }

 protected:
  SettingsFile() = default;
  ~SettingsFile() = default;
};

// The program's one settings object, built and loaded from path() once, by
// whichever thread comes first; the others wait for the load and then see the
// loaded object.
template <typename Settings, typename PathFn>
Settings* LoadedOnce(PathFn path) {
  static Settings* const settings = [&] {
    static Settings instance;
    instance.LoadFile(path());
    return &instance;
  }();
  return settings;
}

}  // namespace qz::app
