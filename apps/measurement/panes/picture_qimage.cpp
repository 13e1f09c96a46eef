/*
 * Copies pixel rows between Picture and QImage in both directions, one scan line at a time.
 */
#include "apps/measurement/panes/picture_qimage.h"

#include <cstring>

namespace quantora {

QImage ToQImage(const Picture& picture) {
  if (picture.Empty()) return {};
  // Every depth other than 32 bits is read as 24-bit BGR.
  const QImage::Format format = picture.bitsPerPixel == 32 ? QImage::Format_RGB32 : QImage::Format_BGR888;
  QImage image(picture.width, picture.height, format);
  // A null image, for example from a failed allocation, gives an empty QImage.
  if (image.isNull()) return {};
  for (int32_t y = 0; y < picture.height; ++y) std::memcpy(image.scanLine(y), picture.Row(y), picture.Stride());
  return image;
}

bool FromQImage(const QImage& image, Picture* picture) {
  if (image.isNull() || picture == nullptr) return false;
  // Any source format is converted to BGR888 so its rows can be copied straight into a 24-bit
  // picture.
  const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
  Picture out;
  if (bgr.isNull() || !out.Allocate(bgr.width(), bgr.height(), 24)) return false;
  for (int32_t y = 0; y < out.height; ++y) std::memcpy(out.Row(y), bgr.constScanLine(y), out.Stride());
  *picture = std::move(out);
  return true;
}

}  // namespace quantora
