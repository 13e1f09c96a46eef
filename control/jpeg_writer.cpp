/*
 * Writes JPEG snapshots through libjpeg. WriteJpegFile looks up the media type's layout, then does
 * one of three things: passes grey or red-green-blue bytes straight to SaveJpegFile, hands
 * blue-first or four-byte pixels to the compressor with an extended colour space, or converts into
 * a temporary buffer first. Every path writes through SnapshotFile, so the target name appears
 * only after Commit succeeds. Compress turns library errors into a longjmp back to its setjmp,
 * which destroys the compressor and reports false.
 */
#include "control/jpeg_writer.h"

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <new>

extern "C" {
#include <jpeglib.h>
}

#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "control/snapshot_file.h"
#include "control/snapshot_pixels.h"
#include "platform/debugout/debug_out.h"

namespace {

// The library's own handler ends the process on any error; this one returns to
// the caller's jump point instead.
struct JpegErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// Installed as error_exit. pub is the first member, so the library's err pointer can be cast back
// to the whole struct to reach the jump buffer.
[[noreturn]] void JumpBack(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  std::longjmp(err->jump, 1);
}

// Sends the library's warning and trace messages to the debug output with a prefix.
void TraceMessage(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  qz::debugout::Output(std::string("jpeg: ") + text + "\n");
}

// Holds no object with a destructor, so the jump back from the library skips
// nothing that needs cleaning up.
bool Compress(FILE* out, int width, int height, int components, J_COLOR_SPACE space, const uint8_t* pixels) {
  jpeg_compress_struct cinfo;
  JpegErrorManager err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = JumpBack;
  err.pub.output_message = TraceMessage;
  // Any library error raised below comes back here with a nonzero value.
  if (setjmp(err.jump) != 0) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, out);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = components;
  cinfo.in_color_space = space;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, kSnapshotJpegQuality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(components);
  constexpr int kBatch = 16;
  JSAMPROW rows[kBatch];
  while (cinfo.next_scanline < cinfo.image_height) {
    int n = 0;
    // Rows are passed in batches of up to 16 pointers, cut short at the last row: a 40-row image
    // goes as 16, 16 and 8.
    for (; n < kBatch && cinfo.next_scanline + static_cast<JDIMENSION>(n) < cinfo.image_height; ++n) {
      rows[n] = const_cast<JSAMPROW>(pixels + stride * (cinfo.next_scanline + static_cast<size_t>(n)));
    }
    jpeg_write_scanlines(&cinfo, rows, static_cast<JDIMENSION>(n));
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

int SaveJpegFile(int width, int height, int colourSpace, const uint8_t* pixels, const std::string& path) {
  // Only space 1 (grey) and space 2 (red-green-blue) are accepted. Sizes are checked before the
  // file is created, so a rejection leaves nothing behind.
  if (pixels == nullptr || (colourSpace != 1 && colourSpace != 2)) return CAMERA_STATUS_FAILED;
  if (width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) {
    return CAMERA_STATUS_FAILED;
  }
  SnapshotFile file;
  if (!file.Create(path)) return CAMERA_STATUS_FAILED;
  const bool grey = colourSpace == 1;
  // On a false return the SnapshotFile stays uncommitted, and its destructor removes the
  // temporary.
  if (!Compress(file.Stream(), width, height, grey ? 1 : 3, grey ? JCS_GRAYSCALE : JCS_RGB, pixels)) {
    return CAMERA_STATUS_FAILED;
  }
  if (!file.Commit()) return CAMERA_STATUS_FAILED;
  return CAMERA_STATUS_SUCCESS;
}

int WriteJpegFile(const uint8_t* image, const std::string& path, int width, int height, uint32_t mediaType) {
  const SnapshotLayout* layout = FindSnapshotLayout(mediaType);
  if (layout == nullptr) return CAMERA_STATUS_UNSUPPORTED;
  if (image == nullptr || width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) {
    return CAMERA_STATUS_FAILED;
  }
  const int colourSpace = layout->fileComponents == 1 ? 1 : 2;
  if (layout->fileConversion == SnapshotConversion::Copy) {
    return SaveJpegFile(width, height, colourSpace, image, path);  // already grey or red-green-blue
  }
  // The compressor reads blue-first and four-byte pixels itself: the file is the
  // same as after a conversion into red, green, blue, without a second image in
  // memory.
  struct Direct {
    uint32_t mediaType;
    J_COLOR_SPACE space;
    int components;
  };
  // Each entry names the colour space libjpeg reads the raw pixels in. For RGBA and BGRA four
  // components are passed, and the extended X spaces ignore the fourth byte.
  static constexpr Direct kDirect[] = {
      {CAMERA_MEDIA_TYPE_BGR8, JCS_EXT_BGR, 3},
      {CAMERA_MEDIA_TYPE_RGBA8, JCS_EXT_RGBX, 4},
      {CAMERA_MEDIA_TYPE_BGRA8, JCS_EXT_BGRX, 4},
  };
  for (const Direct& d : kDirect) {
    if (d.mediaType != mediaType) continue;
    SnapshotFile file;
    if (!file.Create(path)) return CAMERA_STATUS_FAILED;
    if (!Compress(file.Stream(), width, height, d.components, d.space, image) || !file.Commit()) {
      return CAMERA_STATUS_FAILED;
    }
    return CAMERA_STATUS_SUCCESS;
  }
  // The remaining conversions need a buffer of width x height x fileComponents bytes. A failed
  // allocation is reported as -1, before any file exists.
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::unique_ptr<uint8_t[]> samples(new (std::nothrow) uint8_t[count * layout->fileComponents]);
  if (!samples) return CAMERA_STATUS_FAILED;
  ConvertSnapshotPixels(layout->fileConversion, layout->inBytes, image, samples.get(), count);
  return SaveJpegFile(width, height, colourSpace, samples.get(), path);
}
