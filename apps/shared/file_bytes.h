#pragma once
// Reading a small file of the programs (settings) whole into memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qz::app {

// At most maxBytes of the file from its start; false when it cannot be opened or
// read, or is not a regular file (out is then empty), with the reason in *why when
// why is not null (a reason of platform/file/regular_file.h, ENOENT for no file).
bool ReadFileBytes(const std::string& path, size_t maxBytes, std::vector<uint8_t>* out, int* why = nullptr);

// Creates the folder and the missing folders above it; true when it exists afterwards.
bool MakeFolders(const std::string& folder);

}  // namespace qz::app
