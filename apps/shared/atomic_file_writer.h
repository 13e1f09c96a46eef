#pragma once
// The programs write their settings and project files through the platform's
// atomic writer (platform/file/atomic_file_writer.h), under their own namespace.
#include "platform/file/atomic_file_writer.h"

namespace qz::app {

using qz::file::AtomicFileWriteFn;
using qz::file::FilePiece;
using qz::file::SetAtomicFileWriteHook;
using qz::file::WriteFileAtomically;

}  // namespace qz::app
