#pragma once
// The part of a program's settings that its capture threads read: the snapshot
// folder, the snapshot format and the recording folder. The user-interface thread
// writes them; the capture threads copy them under a lock while they build file
// names. Both programs' CConfig derive from it, and keep the rest of their
// settings as plain members.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "apps/shared/archive_stream.h"

namespace qz::app {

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

  // Empty folders become the documents folder, an empty or unusable format "bmp".
  void FixUpCaptureTexts();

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
// load; a missing or unreadable file leaves the settings as they are.
void LoadArchiveFile(const std::string& path, size_t maxBytes, const std::function<void(ArchiveReader&)>& load);
// store's archive written over path atomically: 0, or -1 with the old file kept.
int SaveArchiveFile(const std::string& path, const std::function<void(ArchiveWriter&)>& store);

// <local application data>/<folder>, created when create is set; empty without a
// home folder or when it cannot be created.
std::string AppDataSubfolder(const char* folder, bool create);

// A program's settings file, <app data>/<folder>/<file>, its folder made when
// create is set; "" when there is none.
std::string SettingsFilePath(const char* folder, const char* file, bool create);

// A settings object's file read whole (at most maxBytes) into it, or written
// atomically from it (0, or -1 when nothing was written).
template <typename Settings>
void LoadSettingsFile(Settings* settings, const std::string& path, size_t maxBytes) {
  LoadArchiveFile(path, maxBytes, [settings](ArchiveReader& in) { settings->Serialize(in); });
}
template <typename Settings>
int SaveSettingsFile(const Settings& settings, const std::string& path) {
  return SaveArchiveFile(path, [&settings](ArchiveWriter& out) { settings.Serialize(out); });
}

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
