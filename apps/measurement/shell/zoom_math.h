#pragma once
// The arithmetic of a measuring view's zoom: zoom is a percentage of area from 1
// to 800, drawn at the linear display factor sqrt(zoom / 100). Plain functions,
// so the view, the frame's zoom controls and the tests share one reading.
#include <cstdint>
#include <optional>

namespace quantora {

constexpr int kMinZoom = 1;
constexpr int kMaxZoom = 800;
// A canvas layer may hold at most this many pixels: 20 MP at zoom 800 would ask
// for about 2 GB of layers, so such a zoom is refused, not allocated.
constexpr int64_t kMaxLayerPixels = 64ll * 1024 * 1024;

int ClampZoom(int zoom);
double DisplayFactor(int zoom);
// A canvas side: the image side times the factor, truncated.
int CanvasSide(int imageSide, double factor);
// Grid spacing in canvas pixels: int(50 x factor).
int GridSpacing(double factor);
// The zoom at which the picture fits the client area, held to 1..800 (a tiny
// client gives 1, never 0). 100 when the picture has no size.
int FitZoom(int clientWidth, int clientHeight, int imageWidth, int imageHeight);
// Ctrl+wheel: zoom + delta / 10 (integer division), held to 1..800.
int WheelZoom(int zoom, int delta);
// Keyboard step: 20 at zoom 100 or more, else max(1, int(1.01623 ^ zoom - 1)).
int KeyZoomStep(int zoom);
// Whether a canvas of the picture at this zoom stays within the layer budget.
bool CanvasFitsBudget(int imageWidth, int imageHeight, int zoom);

// Scroll position on one axis after zooming about a client point p: the image
// point under p stays under p; 0 when that is negative, at or beyond the new
// canvas side, or when the canvas is narrower than the client.
int ZoomScroll(int oldScroll, int p, double oldFactor, double newFactor, int newCanvasSide, int clientSide);

// The visible part of the canvas in percent (0..100 each side).
struct PercentRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  friend bool operator==(const PercentRect&, const PercentRect&) = default;
};
// Nothing for a canvas without area.
std::optional<PercentRect> NavigationRect(int canvasWidth, int canvasHeight, int scrollX, int scrollY,
                                          int clientWidth, int clientHeight);

// Zoom typed into the frame's combo: 1..800 taken, above 800 gives 800, 0 or
// below or no number gives nothing (the slider keeps its value).
std::optional<int> ParseZoomText(const char* text);

}  // namespace quantora
