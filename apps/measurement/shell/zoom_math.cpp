/*
 * Pure functions that clamp or reject their own inputs, so callers can pass raw client sizes,
 * wheel deltas and typed text.
 */
#include "apps/measurement/shell/zoom_math.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace quantora {

int ClampZoom(int zoom) { return std::clamp(zoom, kMinZoom, kMaxZoom); }

// Zoom 400 gives a factor of 2, so a 1000-pixel side becomes a 2000-pixel canvas side.
double DisplayFactor(int zoom) { return std::sqrt(zoom / 100.0); }

int CanvasSide(int imageSide, double factor) { return static_cast<int>(imageSide * factor); }

int GridSpacing(double factor) { return static_cast<int>(50 * factor); }

int FitZoom(int clientWidth, int clientHeight, int imageWidth, int imageHeight) {
  if (imageWidth <= 0 || imageHeight <= 0) return 100;
  double r = std::min(static_cast<double>(std::max(clientWidth, 0)) / imageWidth,
                      static_cast<double>(std::max(clientHeight, 0)) / imageHeight);
  // The ratio is linear but zoom is an area, hence the square: a 400x300 client on an 800x600
  // picture gives r = 0.5 and zoom 25.
  double zoom = r * r * 100;
  // Checked before the int cast, so a huge ratio from a tiny picture cannot overflow it.
  if (!(zoom < kMaxZoom)) return kMaxZoom;
  return ClampZoom(static_cast<int>(zoom));
}

// Deltas from -9 to 9 leave the zoom unchanged; a delta of 120 adds 12.
int WheelZoom(int zoom, int delta) { return ClampZoom(zoom + delta / 10); }

int KeyZoomStep(int zoom) {
  if (zoom >= 100) return 20;
  // At zoom 50 the power is about 2.24, giving a step of 1; at zoom 99 it is about 4.92, giving 3.
  return std::max(1, static_cast<int>(std::pow(1.01623, zoom) - 1));
}

bool CanvasFitsBudget(int imageWidth, int imageHeight, int zoom) {
  double f = DisplayFactor(ClampZoom(zoom));
  int64_t w = CanvasSide(imageWidth, f);
  int64_t h = CanvasSide(imageHeight, f);
  return w * h <= kMaxLayerPixels && w <= kMaxLayerPixels && h <= kMaxLayerPixels;
}

int ZoomScroll(int oldScroll, int p, double oldFactor, double newFactor, int newCanvasSide, int clientSide) {
  // Example: scroll 100, p 50, factor 1 to 2 gives image point 150 and a new scroll of 250.
  double image = (oldScroll + p) / oldFactor;
  int scroll = static_cast<int>(newFactor * image) - p;
  if (scroll < 0 || scroll >= newCanvasSide || newCanvasSide < clientSide) return 0;
  return scroll;
}

std::optional<PercentRect> NavigationRect(int canvasWidth, int canvasHeight, int scrollX, int scrollY,
                                          int clientWidth, int clientHeight) {
  if (canvasWidth <= 0 || canvasHeight <= 0) return std::nullopt;
  // Computed in 64 bits and capped at 100, so a client wider than the canvas gives 100.
  auto pct = [](int64_t v, int side) { return static_cast<int>(std::min<int64_t>(100, v * 100 / side)); };
  PercentRect r;
  r.left = pct(scrollX, canvasWidth);
  r.top = pct(scrollY, canvasHeight);
  r.right = pct(static_cast<int64_t>(clientWidth) + scrollX, canvasWidth);
  r.bottom = pct(static_cast<int64_t>(clientHeight) + scrollY, canvasHeight);
  return r;
}

std::optional<int> ParseZoomText(const char* text) {
  // Read like the frame's integer reading: leading blanks, sign and digits; a
  // trailing "%" or other text ends the number.
  if (text == nullptr) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (end == text) return std::nullopt;
  // An overflow toward large values becomes 801 and then 800; one toward negative values becomes 0
  // and is refused.
  if (errno == ERANGE) v = v > 0 ? kMaxZoom + 1 : 0;
  if (v <= 0) return std::nullopt;
  return static_cast<int>(std::min<long>(v, kMaxZoom));
}

}  // namespace quantora
