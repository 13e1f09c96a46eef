#include "platform/registry/registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

namespace qz::registry {

namespace {

std::mutex gFailMutex;
int gPassWrites = 0;
int gFailWrites = 0;

bool TakeWriteFailure() {
  std::lock_guard<std::mutex> lock(gFailMutex);
  if (gPassWrites > 0) {
    --gPassWrites;
    return false;
  }
  if (gFailWrites > 0) {
    --gFailWrites;
    return true;
  }
  return false;
}

std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

int32_t ReadFile(const std::string& path, Hive* out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      *out = Hive();
      return ERROR_SUCCESS;
    }
    return ERROR_ACCESS_DENIED;
  }
  std::string text;
  char buf[65536];
  int32_t status = ERROR_SUCCESS;
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      status = ERROR_ACCESS_DENIED;
      break;
    }
    if (n == 0) break;
    if (text.size() + static_cast<size_t>(n) > kMaxFileBytes) {
      status = ERROR_FILE_TOO_LARGE;
      break;
    }
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  if (status != ERROR_SUCCESS) return status;
  return Hive::Parse(text, out);
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

int32_t WriteFileAtomically(const std::string& path, const Hive& hive) {
  if (TakeWriteFailure()) return ERROR_ACCESS_DENIED;
  std::string name = path + ".XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return ERROR_ACCESS_DENIED;
  const bool ok = WriteAll(fd, hive.Serialize()) && ::fsync(fd) == 0;
  if (::close(fd) != 0 || !ok || ::rename(name.c_str(), path.c_str()) != 0) {
    ::unlink(name.c_str());
    return ERROR_ACCESS_DENIED;
  }
  return ERROR_SUCCESS;
}

// An exclusive lock on "<file>.lock", held while it lives.
class WriterLock {
 public:
  explicit WriterLock(const std::string& path) {
    fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~WriterLock() {
    if (fd_ >= 0) ::close(fd_);  // closing lets the lock go
  }
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace

std::string RegistryPath() {
  if (const char* setting = std::getenv(kRegistrySetting); setting != nullptr && setting[0] != '\0') {
    // Only an absolute path: a relative one would name another file in every
    // folder a program is started from.
    return setting[0] == '/' ? std::string(setting) : std::string();
  }
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    base = std::string(home) + "/.config";
  } else {
    return std::string();
  }
  return base + "/QZCamera/registry";
}

int32_t ReadRegistry(Hive* out) {
  const std::string path = RegistryPath();
  if (path.empty()) return ERROR_BAD_PATHNAME;
  return ReadFile(path, out);
}

int32_t UpdateRegistry(const std::function<int32_t(Hive&)>& change) {
  const std::string path = RegistryPath();
  if (path.empty()) return ERROR_BAD_PATHNAME;
  std::error_code error;
  std::filesystem::create_directories(Folder(path), error);
  WriterLock lock(path);
  if (!lock.Held()) return ERROR_ACCESS_DENIED;
  Hive hive;
  if (const int32_t status = ReadFile(path, &hive); status != ERROR_SUCCESS) return status;
  if (const int32_t status = change(hive); status != ERROR_SUCCESS) return status;
  return WriteFileAtomically(path, hive);
}

void FailNextRegistryWrites(int count, int after) {
  std::lock_guard<std::mutex> lock(gFailMutex);
  gFailWrites = count < 0 ? 0 : count;
  gPassWrites = count <= 0 || after < 0 ? 0 : after;
}

}  // namespace qz::registry
