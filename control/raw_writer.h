#pragma once
// Raw snapshots: the image bytes unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

// 0; -13 when the file cannot be created or written (no file is left).
int WriteRawFile(const uint8_t* image, size_t bytes, const std::string& path);
