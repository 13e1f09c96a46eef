#include "apps/shared/unique_file_name.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace qz::app {
namespace {

// Where the extension starts, or the end of the path when the file name has none.
size_t ExtensionStart(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  if (dot == std::string::npos || dot <= nameStart) return path.size();  // ".bashrc" has no extension
  return dot;
}

// 1 created, 0 taken, -1 another failure.
int CreateExclusive(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    close(fd);
    return 1;
  }
  return errno == EEXIST ? 0 : -1;
}

}  // namespace

std::string WithoutExtension(const std::string& path) { return path.substr(0, ExtensionStart(path)); }

std::string ReserveUniqueFileName(const std::string& path) {
  if (path.empty()) return {};
  const size_t split = ExtensionStart(path);
  const std::string stem = path.substr(0, split);
  const std::string extension = path.substr(split);
  for (int n = 0; n <= kUniqueNameTries; ++n) {
    const std::string candidate = n == 0 ? path : stem + "_" + std::to_string(n) + extension;
    const int created = CreateExclusive(candidate);
    if (created == 1) return candidate;
    if (created < 0) return {};
  }
  return {};
}

}  // namespace qz::app
