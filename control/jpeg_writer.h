#pragma once
// JPEG snapshots through libjpeg: grey or red-green-blue samples, quality 90.
#include <cstdint>
#include <string>

constexpr int kSnapshotJpegQuality = 90;

// Converts the image to grey or red-green-blue samples and saves them: 0; -1 when
// the file cannot be created or written, or the size is beyond JPEG (no file is
// left); -4 for a media type snapshots do not handle (before any file is made).
int WriteJpegFile(const uint8_t* image, const std::string& path, int width, int height, uint32_t mediaType);

// colourSpace 1: one grey sample per pixel; 2: red, green, blue. 0 or -1. An
// error inside the compressor comes back here as -1 (never ends the process),
// and sizes are checked before anything is created.
int SaveJpegFile(int width, int height, int colourSpace, const uint8_t* pixels, const std::string& path);
