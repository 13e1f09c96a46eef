#pragma once
// A snapshot file being written: the bytes go to a temporary file in the target's
// folder and take the target's name only when every write and the close have
// succeeded, so a failed save leaves no file and never a half-written one under
// the real name (an older file of that name stays until the new one is whole).
#include <cstddef>
#include <cstdio>
#include <string>

class SnapshotFile {
 public:
  SnapshotFile() = default;
  ~SnapshotFile();  // removes the temporary file unless committed
  SnapshotFile(const SnapshotFile&) = delete;
  SnapshotFile& operator=(const SnapshotFile&) = delete;

  // Creates the temporary file beside path; false when the folder cannot take it.
  bool Create(const std::string& path);
  FILE* Stream() const { return stream_; }
  // Checked write of the whole block.
  bool Write(const void* data, size_t length);
  // Flushes, closes and renames onto the target; false (and nothing left) on any error.
  bool Commit();

 private:
  void Discard();
  FILE* stream_ = nullptr;
  std::string path_;
  std::string temp_;
  bool failed_ = false;
};
