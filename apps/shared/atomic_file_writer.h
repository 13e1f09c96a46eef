#pragma once
// Settings and other small files are replaced whole: the bytes go to a new file
// in the same folder, every write is checked, the file is flushed to disk and
// only then renamed over the old one. A failure at any step leaves the old file
// as it was and no temporary file behind.
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace qz::app {

// 0, or -1 when the file could not be written (nothing changed on disk).
int WriteFileAtomically(const std::string& path, const void* data, size_t length);

// The same for a file made of pieces written one after the other (a large
// picture goes from its own rows to the file, without a copy of the whole).
struct FilePiece {
  const void* data;
  size_t length;
};
int WriteFileAtomically(const std::string& path, const FilePiece* pieces, size_t count);

// Test seam: the write(2) the writer calls; null restores it. Returns the one before.
using AtomicFileWriteFn = ssize_t (*)(int fd, const void* data, size_t length);
AtomicFileWriteFn SetAtomicFileWriteHook(AtomicFileWriteFn hook);

}  // namespace qz::app
