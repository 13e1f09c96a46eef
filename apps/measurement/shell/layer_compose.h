#pragma once
// The seven off-screen layers of a measuring view and their composition into the
// picture that is painted. Every layer is a 32-bit surface (QImage::Format_RGB32);
// black (RGB 0) is the transparent key of every layer drawn over the picture.
#include <QImage>
#include <QRect>

namespace quantora {

struct LayerSurfaces {
  QImage image;     // the source picture at its own size
  QImage grid;      // canvas: grid lines on black
  QImage measure;   // canvas: the measurement library's drawing on black
  QImage composed;  // canvas: what is painted
  QImage scaleBar;  // 100 x 20
  QImage hRuler;    // canvas width x 30
  QImage vRuler;    // 30 x canvas height
  // The part of the measure layer that may hold drawing; outside it the layer is
  // black and is not read. Null: the whole layer.
  QRect measureDirty;
};

struct ComposeOptions {
  bool grid = false;
  bool rulers = false;
  bool scaleBar = false;
  int scrollX = 0;
  int scrollY = 0;
  int clientWidth = 0;
  int clientHeight = 0;
};

constexpr int kRulerThickness = 30;
constexpr int kScaleBarWidth = 100;
constexpr int kScaleBarHeight = 20;
constexpr int kScaleBarOffset = 40;

// A black 32-bit surface; a null image when a side is not positive.
QImage BlackSurface(int width, int height);

// src stretched over the whole of dst, nearest pixel (no smoothing, so colours
// stay as they are).
void StretchCopy(const QImage& src, QImage* dst);
// The w x h block of src at (0, 0) over dst at (dx, dy), leaving dst where src is
// black; clipped to both surfaces.
void KeyedCopy(const QImage& src, int w, int h, QImage* dst, int dx, int dy);

// The picture stretched onto the composed surface, then the grid, the rulers at
// the scroll position, the scale bar 40 pixels in, and the measure layer, each
// keyed on black. False when the composed surface does not exist.
bool ComposeLayers(LayerSurfaces* layers, const ComposeOptions& options);

}  // namespace quantora
