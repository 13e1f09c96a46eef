#pragma once
// PNG snapshots through libpng: 8-bit grey or red-green-blue, no interlace,
// the library's default compression and filters.
#include <cstdint>
#include <string>

// Converts as for JPEG and saves: 0; -1 when the file cannot be created or
// written (no file is left); -4 for a media type snapshots do not handle
// (before any file is made).
int WritePngImage(const uint8_t* image, const std::string& path, int width, int height, uint32_t mediaType);

// colourType 0: grey, one byte per pixel; 2: red, green, blue. 0 or -1.
int write_png_file(int width, int height, int colourType, const uint8_t* pixels, const std::string& path);
