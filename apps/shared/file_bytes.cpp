/*
 * Reads a small file whole into memory through a descriptor opened only for regular files, and
 * creates folder chains.
 */
#include "apps/shared/file_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/file/regular_file.h"

namespace qz::app {

bool ReadFileBytes(const std::string& path, size_t maxBytes, std::vector<uint8_t>* out, int* why) {
  out->clear();
  // Only a regular file: a named pipe in its place would hold the program at start.
  const int fd = qz::file::OpenRegularFile(path, why);
  if (fd < 0) return false;
  std::vector<uint8_t> bytes;
  uint8_t chunk[4096];
  bool ok = true;
  while (bytes.size() < maxBytes) {
    // want is clamped so the total never passes maxBytes; anything beyond is left unread, with no
    // error.
    const size_t want = std::min(sizeof(chunk), maxBytes - bytes.size());
    const ssize_t n = read(fd, chunk, want);
    // A read interrupted by a signal is retried and does not count as a failure.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (why != nullptr) *why = errno;
      ok = false;
      break;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  close(fd);
  // out was cleared at the start and gets the bytes only on success, so a failed read never leaves
  // partial data.
  if (ok) *out = std::move(bytes);
  return ok;
}

bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return false;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // Errors from creation are ignored; the result is whether a directory exists afterwards, so a
  // folder that already existed gives true.
  return std::filesystem::is_directory(folder, error);
}

}  // namespace qz::app
