#pragma once
// The part of a program's settings that its capture threads read: the snapshot
// folder, the snapshot format and the recording folder. The user-interface thread
// writes them; the capture threads copy them under a lock while they build file
// names. Both programs' CConfig derive from it, and keep the rest of their
// settings as plain members.
#include <cstddef>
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

}  // namespace qz::app
