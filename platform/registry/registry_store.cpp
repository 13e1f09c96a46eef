#include "platform/registry/registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/file/atomic_file_writer.h"
#include "platform/file/regular_file.h"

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

// Reads and parses the file; why (when not null) gets the reason of a failure in
// words that follow the file's name.
int32_t ReadFile(const std::string& path, Hive* out, std::string* why = nullptr) {
  // Only a regular file: a named pipe in its place would block every program that
  // reads the registry until something wrote to it.
  int refusal = 0;
  const int fd = qz::file::OpenRegularFile(path, &refusal);
  if (fd < 0) {
    if (refusal == ENOENT) {
      *out = Hive();
      return ERROR_SUCCESS;
    }
    if (why != nullptr) *why = qz::file::RefusalText(refusal);
    return ERROR_ACCESS_DENIED;
  }
  std::string text;
  char buf[65536];
  int32_t status = ERROR_SUCCESS;
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (why != nullptr) *why = std::string("cannot be read: ") + std::strerror(errno);
      status = ERROR_ACCESS_DENIED;
      break;
    }
    if (n == 0) break;
    if (text.size() + static_cast<size_t>(n) > kMaxFileBytes) {
      if (why != nullptr) *why = "is larger than a registry file may be (" + std::to_string(kMaxFileBytes) + " bytes)";
      status = ERROR_FILE_TOO_LARGE;
      break;
    }
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  if (status != ERROR_SUCCESS) return status;
  status = Hive::Parse(text, out);
  if (status != ERROR_SUCCESS && why != nullptr) *why = "is damaged: it is not wholly a registry file";
  return status;
}

// The file a path names once its symbolic links are followed, as a text editor
// writes through a link: the link stays and its target gets the new keys. A link
// whose target does not exist yet names that target. Links that go round in a
// circle (or too deep) leave the path as it is; opening it then fails.
std::string FollowLinks(const std::string& path) {
  std::filesystem::path p = path;
  for (int depth = 0; depth < 40; ++depth) {
    std::error_code error;
    if (!std::filesystem::is_symlink(p, error)) return p.string();
    const std::filesystem::path target = std::filesystem::read_symlink(p, error);
    if (error) return path;
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
  return path;
}

// Only its user reads or writes the registry file (0600).
int32_t WriteFileAtomically(const std::string& path, const Hive& hive) {
  if (TakeWriteFailure()) return ERROR_ACCESS_DENIED;
  const std::string text = hive.Serialize();
  return qz::file::WriteFileAtomically(path, text.data(), text.size(), 0600) == 0 ? ERROR_SUCCESS
                                                                                  : ERROR_ACCESS_DENIED;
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
  if (RegistryPath().empty()) return ERROR_BAD_PATHNAME;
  // Resolved once: the lock, the read and the replacement all name the same file.
  const std::string path = FollowLinks(RegistryPath());
  std::error_code error;
  std::filesystem::create_directories(Folder(path), error);
  WriterLock lock(path);
  if (!lock.Held()) return ERROR_ACCESS_DENIED;
  Hive hive;
  if (const int32_t status = ReadFile(path, &hive); status != ERROR_SUCCESS) return status;
  if (const int32_t status = change(hive); status != ERROR_SUCCESS) return status;
  return WriteFileAtomically(path, hive);
}

std::string RegistryFileProblem(bool forWriting) {
  const std::string path = RegistryPath();
  if (path.empty()) {
    return "there is no place for the registry file: QZCAM_REGISTRY must be an absolute path, or "
           "XDG_CONFIG_HOME or HOME must name the user's folders";
  }
  const std::string file = FollowLinks(path);
  std::string name = "the registry file \"" + path + "\"";
  if (file != path) name += " (a link to \"" + file + "\")";
  Hive hive;
  std::string why;
  if (ReadFile(file, &hive, &why) != ERROR_SUCCESS) return name + " " + why;
  if (!forWriting) return {};
  // The steps a writer takes, each tried for real: a folder can look writable and
  // still refuse (a read-only mount), and nothing here changes the keys.
  const std::string folder = Folder(file);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return name + " cannot be written: its folder \"" + folder + "\" cannot be made (" + error.message() + ")";
  const int lock = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0) {
    return name + " cannot be written: its lock file \"" + file + ".lock\" cannot be opened (" +
           std::strerror(errno) + ")";
  }
  ::close(lock);
  std::string probe = file + ".XXXXXX";
  const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
  if (fd < 0) {
    return name + " cannot be written: no new file can be made in its folder \"" + folder + "\" (" +
           std::strerror(errno) + ")";
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return {};
}

void FailNextRegistryWrites(int count, int after) {
  std::lock_guard<std::mutex> lock(gFailMutex);
  gFailWrites = count < 0 ? 0 : count;
  gPassWrites = count <= 0 || after < 0 ? 0 : after;
}

}  // namespace qz::registry
