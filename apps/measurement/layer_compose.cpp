/*
 * Builds the displayed picture in layers. ComposeLayers stretches the image onto the composed
 * surface, then keys the grid, rulers, scale bar and measurement layers over it in that order,
 * each treating black pixels as transparent. Every surface is read as 32-bit pixels. Rulers and
 * scale bar are placed at the scroll offset so they stay at the visible corner.
 */
#include "apps/measurement/layer_compose.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quantora {

QImage BlackSurface(int width, int height) {
  // A non-positive size gives a null image, which StretchCopy, KeyedCopy and ComposeLayers ignore.
  if (width <= 0 || height <= 0) return QImage();
  QImage surface(width, height, QImage::Format_RGB32);
  // Opaque black, the colour KeyedCopy skips when this surface is used as an overlay layer.
  if (!surface.isNull()) surface.fill(0xFF000000u);
  return surface;
}

void StretchCopy(const QImage& src, QImage* dst) {
  if (src.isNull() || dst == nullptr || dst->isNull()) return;
  const int sw = src.width(), sh = src.height();
  const int dw = dst->width(), dh = dst->height();
  const uint8_t* sBits = src.constBits();
  uint8_t* dBits = dst->bits();
  const qsizetype sPitch = src.bytesPerLine(), dPitch = dst->bytesPerLine();
  if (sw == dw && sh == dh) {
    // For equal sizes the rows are copied one by one, because the two pitches may differ.
    for (int y = 0; y < dh; ++y) std::memcpy(dBits + y * dPitch, sBits + y * sPitch, static_cast<size_t>(dw) * 4);
    return;
  }
  std::vector<int> column(static_cast<size_t>(dw));
  // Nearest-neighbour mapping done in 64 bits: sw = 3 and dw = 6 give source columns 0, 0, 1, 1,
  // 2, 2.
  for (int x = 0; x < dw; ++x) column[x] = static_cast<int>(static_cast<int64_t>(x) * sw / dw);
  int previousRow = -1;
  for (int y = 0; y < dh; ++y) {
    int sy = static_cast<int>(static_cast<int64_t>(y) * sh / dh);
    auto* out = reinterpret_cast<uint32_t*>(dBits + y * dPitch);
    // When enlarging, consecutive output lines share a source row, so the line just written is
    // reused.
    if (sy == previousRow) {
      // Same source row as the line above: copy that line.
      std::memcpy(out, dBits + (y - 1) * dPitch, static_cast<size_t>(dw) * 4);
      continue;
    }
    const auto* in = reinterpret_cast<const uint32_t*>(sBits + sy * sPitch);
    for (int x = 0; x < dw; ++x) out[x] = in[column[x]];
    previousRow = sy;
  }
}

void KeyedCopy(const QImage& src, int w, int h, QImage* dst, int dx, int dy) {
  if (src.isNull() || dst == nullptr || dst->isNull()) return;
  int sx = 0, sy = 0;
  w = std::min(w, src.width());
  h = std::min(h, src.height());
  // Clipping: dx = -5 skips the first five source columns and narrows w by five; the same applies
  // to dy.
  if (dx < 0) { sx = -dx; w += dx; dx = 0; }
  if (dy < 0) { sy = -dy; h += dy; dy = 0; }
  w = std::min(w, dst->width() - dx);
  h = std::min(h, dst->height() - dy);
  if (w <= 0 || h <= 0) return;
  const uint8_t* sBits = src.constBits();
  uint8_t* dBits = dst->bits();
  for (int y = 0; y < h; ++y) {
    const auto* in = reinterpret_cast<const uint32_t*>(sBits + (sy + y) * src.bytesPerLine()) + sx;
    auto* out = reinterpret_cast<uint32_t*>(dBits + (dy + y) * dst->bytesPerLine()) + dx;
    // Branch-free so the compiler turns it into vector blends.
    for (int x = 0; x < w; ++x) {
      uint32_t s = in[x];
      // A pixel whose RGB bits are all zero keeps the destination, whatever its alpha.
      out[x] = (s & 0x00FFFFFFu) != 0 ? s : out[x];
    }
  }
}

bool ComposeLayers(LayerSurfaces* layers, const ComposeOptions& o) {
  if (layers == nullptr || layers->composed.isNull()) return false;
  QImage& composed = layers->composed;
  const int cw = composed.width(), ch = composed.height();
  StretchCopy(layers->image, &composed);
  if (o.grid) KeyedCopy(layers->grid, cw, ch, &composed, 0, 0);
  if (o.rulers) {
    // The horizontal ruler is limited to the client width, and the vertical one starts below it
    // with its height reduced to match.
    KeyedCopy(layers->hRuler, std::min(o.clientWidth, cw), kRulerThickness, &composed, o.scrollX, o.scrollY);
    KeyedCopy(layers->vRuler, kRulerThickness, std::min(o.clientHeight, ch) - kRulerThickness, &composed,
              o.scrollX, o.scrollY + kRulerThickness);
  }
  if (o.scaleBar) {
    KeyedCopy(layers->scaleBar, kScaleBarWidth, kScaleBarHeight, &composed, o.scrollX + kScaleBarOffset,
              o.scrollY + kScaleBarOffset);
  }
  // The measurement layer is copied last so it stays above every other layer.
  KeyedCopy(layers->measure, cw, ch, &composed, 0, 0);
  return true;
}

}  // namespace quantora
