#pragma once
// BMP snapshots: 8-bit grey with a grey palette, 24-bit or 32-bit, rows top to
// bottom (negative height), each row padded to 4 bytes.
#include <cstdint>
#include <string>

// 0; -13 when the file cannot be created or written (no file is left); -4 for a
// media type snapshots do not handle or a size a BMP cannot describe (checked
// before any file is made); -6 for a null image or a size below 1.
int WriteBmpFile(const uint8_t* image, const std::string& path, int width, int height, uint32_t mediaType);
