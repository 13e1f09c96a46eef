/*
 * Replaces a file whole: the bytes go into a newly created temporary in the same folder, which is
 * flushed to disk and renamed over the target, and the folder is then flushed so the rename lasts.
 * CreateTemporary names each temporary from the process id and a shared counter. WriteAll sends
 * every byte through the write hook or write(2). WriteFileAtomically runs the whole sequence in
 * one call. ReserveTemporaryBeside, CommitTemporary and AbandonTemporary split it, so other code
 * can fill the temporary by name between reserving it and committing or abandoning it.
 */
#include "platform/file/atomic_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace qz::file {
namespace {

// Null means write(2). WriteAll reads it once per call, so changing the hook does not affect a
// write already under way.
std::atomic<AtomicFileWriteFn> gWriteHook{nullptr};
// Shared by all threads, so temporaries made at the same moment by one process get different
// suffixes.
std::atomic<uint32_t> gTempCounter{0};

ssize_t RealWrite(int fd, const void* data, size_t length) { return write(fd, data, length); }

bool WriteAll(int fd, const uint8_t* data, size_t length) {
  AtomicFileWriteFn writeFn = gWriteHook.load();
  if (writeFn == nullptr) writeFn = &RealWrite;
  while (length > 0) {
    const ssize_t n = writeFn(fd, data, length);
    // An interrupted write is retried. A write that returns 0 counts as a failure, so the loop
    // cannot spin forever.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // After a short write, only the bytes not yet taken are written again.
    data += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

// A new file beside path, open for writing; -1 when none can be made.
int CreateTemporary(const std::string& path, std::string* tempPath, mode_t mode) {
  for (int tries = 0; tries < 100; ++tries) {
    *tempPath = TemporaryNameBeside(
        path, ".tmp" + std::to_string(getpid()) + "_" + std::to_string(gTempCounter.fetch_add(1)));
    const int fd = open(tempPath->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    // With O_EXCL a name that is already taken fails with EEXIST, and the next counter value is
    // tried, up to 100 times. Any other error returns -1 at once, with errno from open.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void SyncFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  // "a.txt" gives ".", "/a.txt" gives "/", and "d/e/a.txt" gives "d/e".
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);  // the rename itself reaches the disk; a failure here changes nothing already done
  close(fd);
}

bool FlushToDisk(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

}  // namespace

std::string TemporaryNameBeside(const std::string& path, const std::string& suffix) {
  // A name may be as long as the file system allows, and the temporary beside it
  // must still be a valid name: the end of the name gives way to the suffix.
  const size_t slash = path.rfind('/');
  const size_t leafStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t leafLength = path.size() - leafStart;
  // A suffix that alone fills a name is cut to kNameMax and takes the place of the whole leaf.
  if (suffix.size() >= kNameMax) return path.substr(0, leafStart) + suffix.substr(0, kNameMax);
  // With a 250-byte leaf and a 12-byte suffix, 243 bytes of the leaf are kept, which makes a name
  // of exactly 255 bytes.
  const size_t keep = std::min(leafLength, kNameMax - suffix.size());
  return path.substr(0, leafStart + keep) + suffix;
}

AtomicFileWriteFn SetAtomicFileWriteHook(AtomicFileWriteFn hook) { return gWriteHook.exchange(hook); }

bool ReserveTemporaryBeside(const std::string& path, std::string* tempPath) {
  if (path.empty() || tempPath == nullptr) return false;
  // The descriptor is closed at once because the filler opens the temporary by its name.
  const int fd = CreateTemporary(path, tempPath, 0666);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool CommitTemporary(const std::string& tempPath, const std::string& path) {
  // The filler wrote through its own descriptor, so the temporary is reopened by name to be
  // flushed. If the flush or the rename fails, path keeps its old content.
  if (!FlushToDisk(tempPath) || rename(tempPath.c_str(), path.c_str()) != 0) {
    unlink(tempPath.c_str());
    return false;
  }
  SyncFolderOf(path);
  return true;
}

void AbandonTemporary(const std::string& tempPath) { unlink(tempPath.c_str()); }

int WriteFileAtomically(const std::string& path, const void* data, size_t length, mode_t mode) {
  // Null data is accepted only for an empty file.
  if (data == nullptr && length > 0) return -1;
  const FilePiece piece{data, length};
  return WriteFileAtomically(path, &piece, 1, mode);
}

int WriteFileAtomically(const std::string& path, const FilePiece* pieces, size_t count, mode_t mode) {
  // All pieces are checked before anything is created, so bad input leaves nothing on disk.
  if (path.empty() || (pieces == nullptr && count > 0)) return -1;
  for (size_t i = 0; i < count; ++i) {
    if (pieces[i].data == nullptr && pieces[i].length > 0) return -1;
  }
  std::string tempPath;
  const int fd = CreateTemporary(path, &tempPath, mode);
  if (fd < 0) return -1;
  bool ok = true;
  for (size_t i = 0; ok && i < count; ++i) {
    ok = WriteAll(fd, static_cast<const uint8_t*>(pieces[i].data), pieces[i].length);
  }
  // The bytes reach the disk before the rename, so the name never points at data that is not yet
  // flushed.
  ok = ok && fsync(fd) == 0;
  // close runs even after a failure so the descriptor is released, and a failed close also counts
  // as a failure.
  ok = (close(fd) == 0) && ok;
  ok = ok && rename(tempPath.c_str(), path.c_str()) == 0;
  if (!ok) {
    const int why = errno;  // the failed step's reason, not the clean-up's
    unlink(tempPath.c_str());
    errno = why;
    return -1;
  }
  SyncFolderOf(path);
  return 0;
}

}  // namespace qz::file
