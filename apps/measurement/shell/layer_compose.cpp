/*
 * Builds the painted picture of a measuring view from its layer surfaces. StretchCopy and
 * KeyedCopy work on single pairs of surfaces. ComposeLayers first clips every overlay it will draw
 * into a Placement through Place, then makes one pass over the rows of the composed surface: it
 * copies or stretches the picture row, then keys each overlay's row over it. All pixel access
 * reads rows as 4-byte pixels stepped by each surface's own bytesPerLine.
 */
#include "apps/measurement/shell/layer_compose.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quantora {

QImage BlackSurface(int width, int height) {
  if (width <= 0 || height <= 0) return QImage();
  QImage surface(width, height, QImage::Format_RGB32);
  // Opaque black (alpha FF, RGB 0), which is the key colour for every overlay layer.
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
    // The copy runs row by row because the two surfaces may have different row pitches even at the
    // same size.
    for (int y = 0; y < dh; ++y) std::memcpy(dBits + y * dPitch, sBits + y * sPitch, static_cast<size_t>(dw) * 4);
    return;
  }
  std::vector<int> column(static_cast<size_t>(dw));
  // The product is taken in 64 bits so that x * sw cannot overflow. Example: sw = 100 and dw = 250
  // map x = 3 to 300 / 250 = 1.
  for (int x = 0; x < dw; ++x) column[x] = static_cast<int>(static_cast<int64_t>(x) * sw / dw);
  int previousRow = -1;
  for (int y = 0; y < dh; ++y) {
    // Shrinking skips source rows and enlarging repeats them. Repeated rows are caught by the test
    // below.
    int sy = static_cast<int>(static_cast<int64_t>(y) * sh / dh);
    auto* out = reinterpret_cast<uint32_t*>(dBits + y * dPitch);
    // previousRow starts at -1, so row 0 is always read from the source and the copy from y - 1
    // never reaches above the surface.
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

namespace {

// One row of src over dst where src is not black. Branch-free, so the compiler
// turns it into vector blends.
inline void KeyedRow(const uint32_t* in, uint32_t* out, int w) {
  for (int x = 0; x < w; ++x) {
    uint32_t s = in[x];
    // Only the low 24 bits are tested, so the alpha byte plays no part. A pixel with RGB 0 keeps
    // the destination whatever its alpha.
    out[x] = (s & 0x00FFFFFFu) != 0 ? s : out[x];
  }
}

// A block of a layer placed on the composed surface, clipped to both.
struct Placement {
  const QImage* src = nullptr;
  int sx = 0, sy = 0;  // first source pixel
  int dx = 0, dy = 0;  // where it lands
  int w = 0, h = 0;
};

// First limits the block to the source size, then turns a negative offset into a later source
// start. Example: dx = -10 and w = 100 give sx = 10, w = 90, dx = 0. It then clips to the
// destination and returns false when nothing is left.
bool Place(const QImage& src, int w, int h, const QImage& dst, int dx, int dy, Placement* out) {
  if (src.isNull() || dst.isNull()) return false;
  Placement p;
  p.src = &src;
  w = std::min(w, src.width());
  h = std::min(h, src.height());
  if (dx < 0) { p.sx = -dx; w += dx; dx = 0; }
  if (dy < 0) { p.sy = -dy; h += dy; dy = 0; }
  w = std::min(w, dst.width() - dx);
  h = std::min(h, dst.height() - dy);
  if (w <= 0 || h <= 0) return false;
  p.dx = dx;
  p.dy = dy;
  p.w = w;
  p.h = h;
  *out = p;
  return true;
}

}  // namespace

void KeyedCopy(const QImage& src, int w, int h, QImage* dst, int dx, int dy) {
  if (dst == nullptr) return;
  Placement p;
  if (!Place(src, w, h, *dst, dx, dy, &p)) return;
  const uint8_t* sBits = src.constBits();
  uint8_t* dBits = dst->bits();
  for (int y = 0; y < p.h; ++y) {
    // Rows are addressed through each surface's bytesPerLine, and the column start is added in
    // whole pixels.
    const auto* in = reinterpret_cast<const uint32_t*>(sBits + (p.sy + y) * src.bytesPerLine()) + p.sx;
    auto* out = reinterpret_cast<uint32_t*>(dBits + (p.dy + y) * dst->bytesPerLine()) + p.dx;
    KeyedRow(in, out, p.w);
  }
}

bool ComposeLayers(LayerSurfaces* layers, const ComposeOptions& o) {
  if (layers == nullptr || layers->composed.isNull()) return false;
  QImage& composed = layers->composed;
  const int cw = composed.width(), ch = composed.height();
  // The layers in drawing order: grid, rulers, scale bar, then the measure layer.
  Placement overlays[5];
  int n = 0;
  if (o.grid && Place(layers->grid, cw, ch, composed, 0, 0, &overlays[n])) ++n;
  if (o.rulers) {
    // The horizontal ruler is placed at the scroll offset, so it stays at the top of the visible
    // client area. Its width is the smaller of the client width and the canvas width.
    if (Place(layers->hRuler, std::min(o.clientWidth, cw), kRulerThickness, composed, o.scrollX, o.scrollY,
              &overlays[n])) {
      ++n;
    }
    // The vertical ruler starts 30 pixels lower so it does not overlap the horizontal one, and it
    // is 30 pixels shorter than the visible height.
    if (Place(layers->vRuler, kRulerThickness, std::min(o.clientHeight, ch) - kRulerThickness, composed, o.scrollX,
              o.scrollY + kRulerThickness, &overlays[n])) {
      ++n;
    }
  }
  if (o.scaleBar && Place(layers->scaleBar, kScaleBarWidth, kScaleBarHeight, composed, o.scrollX + kScaleBarOffset,
                          o.scrollY + kScaleBarOffset, &overlays[n])) {
    ++n;
  }
  if (layers->measureDirty.isNull()) {
    if (Place(layers->measure, cw, ch, composed, 0, 0, &overlays[n])) ++n;
  } else {
    // Place is asked for a block from the origin to the rect's far corner, and its start is then
    // moved to the rect's corner. Example: a dirty rect at (10,20) of size 30 x 40 gives right 39
    // and bottom 59, so Place gets 40 x 60. That yields sx = dx = 10, sy = dy = 20, w = 40 - 10 =
    // 30 and h = 60 - 20 = 40.
    QRect d = layers->measureDirty.intersected(QRect(0, 0, cw, ch));
    if (!d.isEmpty() && Place(layers->measure, d.right() + 1, d.bottom() + 1, composed, 0, 0, &overlays[n])) {
      Placement& p = overlays[n];
      p.sx = p.dx = d.left();
      p.sy = p.dy = d.top();
      p.w = std::min(p.w, d.right() + 1) - d.left();
      p.h = std::min(p.h, d.bottom() + 1) - d.top();
      if (p.w > 0 && p.h > 0) ++n;
    }
  }

  // Row by row, every layer over a row while it is still in the cache: one pass
  // over the composed surface instead of one per layer.
  const QImage& image = layers->image;
  const bool haveImage = !image.isNull();
  const bool sameSize = haveImage && image.width() == cw && image.height() == ch;
  std::vector<int> column;
  // The column map is built once for the whole pass, and only when the picture has to be
  // stretched.
  if (haveImage && !sameSize) {
    column.resize(static_cast<size_t>(cw));
    for (int x = 0; x < cw; ++x) column[x] = static_cast<int>(static_cast<int64_t>(x) * image.width() / cw);
  }
  const uint8_t* iBits = haveImage ? image.constBits() : nullptr;
  uint8_t* dBits = composed.bits();
  const qsizetype dPitch = composed.bytesPerLine();
  // When there is no picture, a row of the composed surface is not rewritten, and the overlays are
  // keyed over whatever it already held.
  for (int y = 0; y < ch; ++y) {
    auto* out = reinterpret_cast<uint32_t*>(dBits + y * dPitch);
    if (sameSize) {
      std::memcpy(out, iBits + y * image.bytesPerLine(), static_cast<size_t>(cw) * 4);
    } else if (haveImage) {
      int sy = static_cast<int>(static_cast<int64_t>(y) * image.height() / ch);
      const auto* in = reinterpret_cast<const uint32_t*>(iBits + sy * image.bytesPerLine());
      for (int x = 0; x < cw; ++x) out[x] = in[column[x]];
    }
    // Overlays are applied in placement order, so each one is drawn over the earlier ones and the
    // measure layer ends on top.
    for (int i = 0; i < n; ++i) {
      const Placement& p = overlays[i];
      // Only overlays that cover this row take part. The source row is found from the offset of
      // this row into the placement.
      if (y < p.dy || y >= p.dy + p.h) continue;
      const auto* in =
          reinterpret_cast<const uint32_t*>(p.src->constBits() + (p.sy + y - p.dy) * p.src->bytesPerLine()) + p.sx;
      KeyedRow(in, out + p.dx, p.w);
    }
  }
  return true;
}

}  // namespace quantora
