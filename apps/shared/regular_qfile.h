#pragma once
// A file the user or a folder listing names, opened for a Qt reader (pictures):
// only a regular file of at most maxBytes, opened without waiting, so a named pipe
// or a device in its place is refused at once instead of holding the program.
// Header only: the programs' libraries that read pictures link Qt Core alone.
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include <cstdint>
#include <string>

#include "platform/file/regular_file.h"

namespace qz::app {

// True with *file open for reading; false (and *file closed) otherwise.
inline bool OpenRegularQFile(const std::string& path, uint64_t maxBytes, QFile* file) {
  file->close();
  const int fd = qz::file::OpenRegularFile(path);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || info.st_size < 0 || static_cast<uint64_t>(info.st_size) > maxBytes ||
      !file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return false;
  }
  return true;
}

}  // namespace qz::app
