/*
 * Writes PNG snapshots through libpng along the same paths as the JPEG writer. Grey or
 * red-green-blue images go straight to write_png_file. Three- and four-byte colour images go to
 * Compress with libpng's byte swap and filler stripping, and the rest are converted into a
 * temporary buffer. Compress reports which step failed, so an end-of-write failure can be printed;
 * any failure leaves the SnapshotFile uncommitted.
 */
#include "control/png_writer.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <new>

#include "camera/status_codes.h"
#include "control/snapshot_file.h"
#include "control/snapshot_pixels.h"

namespace {

// Done means success; the other values name the stage a libpng error jumped out of.
enum class PngStep { Done, Setup, Rows, End };

// Holds no object with a destructor: libpng reports errors by jumping back to
// the setjmp below. Returns the step that failed.
// inBytes: 1 or 3, or 4 for pixels with a fourth byte that is left out; bgr:
// blue comes first in the input.
PngStep Compress(FILE* out, int width, int height, int colourType, const uint8_t* pixels, int inBytes = 0,
                 bool bgr = false) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return PngStep::Setup;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return PngStep::Setup;
  }
  // Declared volatile so that the value set before a longjmp is still read correctly after setjmp
  // returns.
  volatile PngStep step = PngStep::Setup;
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return step;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               colourType == 0 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // These transforms are set after the header is written. png_set_bgr reads blue first, and
  // png_set_filler with PNG_FILLER_AFTER strips a fourth byte from each input pixel.
  if (bgr) png_set_bgr(png);
  if (inBytes == 4) png_set_filler(png, 0, PNG_FILLER_AFTER);
  step = PngStep::Rows;
  // The input stride is inBytes when given, else one or three bytes per pixel; a 640-wide BGRA
  // image has rows 2560 bytes apart.
  const size_t stride = static_cast<size_t>(width) * (inBytes > 0 ? inBytes : (colourType == 0 ? 1 : 3));
  for (int y = 0; y < height; ++y) png_write_row(png, pixels + stride * static_cast<size_t>(y));
  step = PngStep::End;
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return PngStep::Done;
}

}  // namespace

int write_png_file(int width, int height, int colourType, const uint8_t* pixels, const std::string& path) {
  if (pixels == nullptr || width <= 0 || height <= 0 || (colourType != 0 && colourType != 2)) {
    return CAMERA_STATUS_FAILED;
  }
  SnapshotFile file;
  if (!file.Create(path)) return CAMERA_STATUS_FAILED;
  const PngStep failed = Compress(file.Stream(), width, height, colourType, pixels);
  if (failed == PngStep::End) std::printf("[write_png_file] Error during end of write");
  if (failed != PngStep::Done || !file.Commit()) return CAMERA_STATUS_FAILED;
  return CAMERA_STATUS_SUCCESS;
}

int WritePngImage(const uint8_t* image, const std::string& path, int width, int height, uint32_t mediaType) {
  const SnapshotLayout* layout = FindSnapshotLayout(mediaType);
  if (layout == nullptr) return CAMERA_STATUS_UNSUPPORTED;
  if (image == nullptr || width <= 0 || height <= 0) return CAMERA_STATUS_FAILED;
  const int colourType = layout->fileComponents == 1 ? 0 : 2;
  if (layout->fileConversion == SnapshotConversion::Copy) {
    return write_png_file(width, height, colourType, image, path);
  }
  // Reached for BGR (SwapRB), RGBA (DropFourth) and BGRA (SwapRBDrop4). Only BGR and BGRA need the
  // swap, and an inBytes of 4 turns on the filler.
  if (layout->inBytes >= 3) {
    // libpng swaps blue-first pixels and leaves out a fourth byte as it writes
    // the rows: the same file without a second image in memory.
    SnapshotFile file;
    if (!file.Create(path)) return CAMERA_STATUS_FAILED;
    const bool bgr = layout->fileConversion == SnapshotConversion::SwapRB ||
                     layout->fileConversion == SnapshotConversion::SwapRBDrop4;
    const PngStep failed = Compress(file.Stream(), width, height, 2, image, static_cast<int>(layout->inBytes), bgr);
    if (failed == PngStep::End) std::printf("[write_png_file] Error during end of write");
    if (failed != PngStep::Done || !file.Commit()) return CAMERA_STATUS_FAILED;
    return CAMERA_STATUS_SUCCESS;
  }
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  // Among the listed layouts, only 12-bit grey reaches this conversion into one byte per pixel.
  std::unique_ptr<uint8_t[]> samples(new (std::nothrow) uint8_t[count * layout->fileComponents]);
  if (!samples) return CAMERA_STATUS_FAILED;
  ConvertSnapshotPixels(layout->fileConversion, layout->inBytes, image, samples.get(), count);
  return write_png_file(width, height, colourType, samples.get(), path);
}
