#pragma once
// A device context drawing straight into 32-bit pixels (bytes blue, green, red,
// unused: the layout of a 32-bit desktop surface). The camera stack draws its
// overlays through it without any window system. Everything is clipped to the
// surface on all four edges, nothing is antialiased, and lines combine with the
// surface through the selected raster operation.
//
// Text: the surface has no font engine, so TextOut draws nothing and
// GetTextExtent reports the font's cell (half the height wide per character);
// surfaces that show text are drawn through the QPainter backend.
#include <cstdint>
#include <vector>

#include "platform/gdi/dc.h"

namespace qz::gdi {

class RasterDc : public Dc {
 public:
  // pixels: height rows of pitchBytes (at least width x 4) bytes each.
  RasterDc(uint8_t* pixels, int width, int height, int pitchBytes);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // The colour of a pixel as COLORREF (0 outside the surface).
  COLORREF PixelAt(int x, int y) const;

  void LineTo(int x, int y) override;
  void Polyline(const Point* points, int count) override;
  void Rectangle(int left, int top, int right, int bottom) override;
  void Ellipse(int left, int top, int right, int bottom) override;
  void Polygon(const Point* points, int count) override;
  void Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) override;
  void FillRect(const Rect& rect, COLORREF color) override;
  void TextOut(int x, int y, std::u16string_view text) override;
  Size GetTextExtent(std::u16string_view text) override;

 private:
  struct PointF {
    double x, y;
  };
  PointF Map(double x, double y) const;  // through the world transform in the advanced mode
  void Plot(int x, int y, COLORREF color);
  void PenDot(int x, int y);
  // One pen stroke from a to b (device coordinates); the end point is drawn
  // only when includeEnd is set.
  void Stroke(PointF a, PointF b, bool includeEnd);
  void StrokePath(const std::vector<PointF>& path, bool closed);
  void FillPath(const std::vector<PointF>& path, COLORREF color);
  std::vector<PointF> EllipsePath(double left, double top, double right, double bottom) const;

  uint8_t* pixels_;
  int width_;
  int height_;
  int pitch_;
  int dashPhase_ = 0;
};

}  // namespace qz::gdi
