#pragma once
// Opening a file that is to be read whole (settings, parameter files, the registry
// file, upgrade packages): only a regular file is opened. A named pipe would block
// its reader until some writer came, and might never end; a device such as
// /dev/zero never ends; a folder holds nothing to read. The path is opened without
// waiting (O_NONBLOCK, which a regular file ignores) and the opened file itself is
// checked, so nothing can be swapped in between the check and the read.
//
// Header only: the camera stack and the programs' shared helpers use it alike.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace qz::file {

// The reason a file was refused: an errno value of open(2) (ENOENT, EACCES, ...),
// EISDIR for a folder, kNotARegularFile for a pipe, device or socket, or
// kFileTooLarge for a file longer than its reader takes.
inline constexpr int kNotARegularFile = -1;
inline constexpr int kFileTooLarge = -2;

// A descriptor open for reading (blocking reads, close-on-exec), or -1 with the
// reason in *why (when why is not null).
inline int OpenRegularFile(const std::string& path, int* why = nullptr) {
  int reason = 0;
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    reason = errno;
  } else {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
      reason = errno;
    } else if (S_ISDIR(info.st_mode)) {
      reason = EISDIR;
    } else if (!S_ISREG(info.st_mode)) {
      reason = kNotARegularFile;
    } else {
      // Reads of a regular file never wait anyway; clear the flag for tidiness.
      const int flags = ::fcntl(fd, F_GETFL);
      if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    if (reason != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  if (why != nullptr) *why = reason;
  return fd;
}

// The same as a stdio stream ("rb"), or null with the reason in *why.
inline std::FILE* OpenRegularFileStream(const std::string& path, int* why = nullptr) {
  int reason = 0;
  const int fd = OpenRegularFile(path, &reason);
  std::FILE* stream = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
  if (fd >= 0 && stream == nullptr) {
    reason = errno;
    ::close(fd);
  }
  if (why != nullptr) *why = reason;
  return stream;
}

// Reads a whole regular file of at most maxBytes bytes into *out (a std::string
// or a byte vector). False, with *out empty and the reason in *why, for a file
// that cannot be opened or read, is not a regular file, or is longer than
// maxBytes: a reader never takes more than its limit, however the file grows.
template <typename Bytes>
bool ReadRegularFile(const std::string& path, size_t maxBytes, Bytes* out, int* why = nullptr) {
  out->clear();
  int reason = 0;
  const int fd = OpenRegularFile(path, &reason);
  if (fd >= 0) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
      reason = errno;
    } else if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > maxBytes) {
      reason = kFileTooLarge;
    } else {
      // Sized by what the file says, read until its end, and one byte more than the
      // limit at most: a file that grows meanwhile is refused, not followed.
      out->resize(static_cast<size_t>(info.st_size));
      size_t done = 0;
      while (reason == 0) {
        if (done == out->size()) {
          if (done > maxBytes) break;
          const size_t grow = done < 4096 ? 4096 : done;
          out->resize(grow > maxBytes + 1 - done ? maxBytes + 1 : done + grow);
        }
        const ssize_t n = ::read(fd, out->data() + done, out->size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
          reason = errno;
        } else if (n == 0) {
          break;
        } else {
          done += static_cast<size_t>(n);
        }
      }
      if (reason == 0 && done > maxBytes) reason = kFileTooLarge;
      out->resize(done);
    }
    ::close(fd);
  }
  if (reason != 0) out->clear();
  if (why != nullptr) *why = reason;
  return reason == 0;
}

// Words for a reason, to follow the file's name: "is not a regular file (a pipe,
// device or socket)", "is a folder, not a file", "cannot be opened: No such file or
// directory".
inline std::string RefusalText(int why) {
  if (why == kNotARegularFile) return "is not a regular file (a pipe, device or socket)";
  if (why == EISDIR) return "is a folder, not a file";
  if (why == kFileTooLarge) return "is too large";
  return std::string("cannot be opened: ") + std::strerror(why);
}

}  // namespace qz::file
