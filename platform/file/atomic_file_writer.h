#pragma once
// Files are replaced whole: the bytes go to a new file beside the old one, every
// write is checked, the file is flushed to disk and only then renamed over the
// old one. A failure at any step leaves the old file as it was and no temporary
// file behind. Writers that fill a file by name (a library given a path) reserve
// the temporary, fill it, then commit or abandon it.
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace qz::file {

// 0, or -1 with errno set when the file could not be written (nothing changed on
// disk). The new file gets mode (less the umask): 0666 as open(2) gives, 0600 for
// a file only its owner may read.
int WriteFileAtomically(const std::string& path, const void* data, size_t length, mode_t mode = 0666);

// The same for a file made of pieces written one after the other (a large
// picture goes from its own rows to the file, without a copy of the whole).
struct FilePiece {
  const void* data;
  size_t length;
};
int WriteFileAtomically(const std::string& path, const FilePiece* pieces, size_t count, mode_t mode = 0666);

// A new empty file beside path, created exclusively (so the umask applies and no
// other writer's temporary is reused); false when none can be made.
bool ReserveTemporaryBeside(const std::string& path, std::string* tempPath);
// Flushes the filled temporary to disk and renames it over path; on failure the
// temporary is removed and false returned (path unchanged).
bool CommitTemporary(const std::string& tempPath, const std::string& path);
// Removes a reserved temporary that is not to be committed.
void AbandonTemporary(const std::string& tempPath);

// The name of a temporary beside path: path with suffix appended, the end of its
// last component cut so that it stays within kNameMax bytes (a name of 250 bytes
// still gets a temporary that the file system takes).
inline constexpr size_t kNameMax = 255;
std::string TemporaryNameBeside(const std::string& path, const std::string& suffix);

// Test seam: the write(2) the writer calls; null restores it. Returns the one before.
using AtomicFileWriteFn = ssize_t (*)(int fd, const void* data, size_t length);
AtomicFileWriteFn SetAtomicFileWriteHook(AtomicFileWriteFn hook);

}  // namespace qz::file
