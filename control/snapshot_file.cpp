/*
 * Saves by writing a temporary file and then renaming it. Create makes a unique temporary beside
 * the target with mkstemp, Write records any short write in failed_, and Commit flushes, closes
 * and renames only if nothing failed. Discard, called by the destructor and on every failure,
 * closes the stream and unlinks the temporary.
 */
#include "control/snapshot_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/file/atomic_file_writer.h"

SnapshotFile::~SnapshotFile() { Discard(); }

bool SnapshotFile::Create(const std::string& path) {
  Discard();
  if (path.empty()) return false;
  // The temporary's name fits beside a name of any length the file system takes.
  const std::string pattern = qz::file::TemporaryNameBeside(path, ".XXXXXX");
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkstemp replaces the X characters in place, so the name must be a writable, terminated buffer.
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  // mkstemp makes the file private; a snapshot is an ordinary file.
  ::fchmod(fd, 0644);
  stream_ = ::fdopen(fd, "wb");
  if (stream_ == nullptr) {
    ::close(fd);
    ::unlink(name.data());
    return false;
  }
  path_ = path;
  temp_ = name.data();
  failed_ = false;
  return true;
}

bool SnapshotFile::Write(const void* data, size_t length) {
  if (stream_ == nullptr) return false;
  if (length != 0 && std::fwrite(data, 1, length, stream_) != length) failed_ = true;
  return !failed_;
}

bool SnapshotFile::Commit() {
  if (stream_ == nullptr) return false;
  bool ok = !failed_ && std::fflush(stream_) == 0 && !std::ferror(stream_);
  // The stream is closed even after an earlier failure, and a failed close also fails the commit.
  ok = (std::fclose(stream_) == 0) && ok;
  stream_ = nullptr;
  if (ok && std::rename(temp_.c_str(), path_.c_str()) == 0) {
    temp_.clear();
    return true;
  }
  Discard();
  return false;
}

void SnapshotFile::Discard() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}
