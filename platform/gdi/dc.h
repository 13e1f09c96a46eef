#pragma once
// The device context of the drawing layer: the one interface through which the
// camera overlays, the measurement library and the dialogs draw. It keeps the
// GDI model callers are written against: a pen, a brush and a font are selected
// (selecting returns the previous one, so it can be selected back), a current
// position serves MoveTo/LineTo, text has a colour and a background mode, lines
// have a raster operation, and in the advanced graphics mode a world transform
// applies to everything drawn.
//
// Geometry follows GDI: Rectangle and Ellipse take a bounding box whose right and
// bottom edges are excluded, LineTo does not draw its end point, and arcs run
// counter-clockwise from the radial through the start point to the radial
// through the end point. Nothing is antialiased, so drawing a figure again in a
// colour key leaves exactly the key colour behind.
//
// This base class holds the selection state and its rules; backends (raster
// surface, recording, QPainter) implement the drawing.
#include <memory>
#include <string>
#include <string_view>

#include "platform/gdi/gdi_types.h"

namespace qz::gdi {

class Dc {
 public:
  virtual ~Dc() = default;

  // Expires when this device context is destroyed, so code that keeps a
  // pointer to it between calls can tell whether it may still use it. A copy
  // has its own.
  std::weak_ptr<const void> Lifetime() const { return lifetime_.Watch(); }

  // --- selected objects: each returns the previously selected value ---
  virtual Pen SelectPen(const Pen& pen);
  virtual Brush SelectBrush(const Brush& brush);
  virtual Font SelectFont(const Font& font);
  const Pen& CurrentPen() const { return pen_; }
  const Brush& CurrentBrush() const { return brush_; }
  const Font& CurrentFont() const { return font_; }

  // --- attributes: each returns the previous value ---
  virtual COLORREF SetTextColor(COLORREF color);
  virtual COLORREF SetBkColor(COLORREF color);
  virtual BkMode SetBkMode(BkMode mode);
  virtual Rop2 SetRop2(Rop2 rop);
  COLORREF TextColor() const { return textColor_; }
  COLORREF BkColor() const { return bkColor_; }
  BkMode GetBkMode() const { return bkMode_; }
  Rop2 GetRop2() const { return rop_; }

  // --- graphics mode and world transform ---
  // Returns the previous mode. Going back to the compatible mode is refused
  // (returns GraphicsMode{0} and changes nothing) while the transform is not
  // the identity.
  virtual GraphicsMode SetGraphicsMode(GraphicsMode mode);
  // Refused (false) in the compatible mode.
  virtual bool SetWorldTransform(const XForm& xform);
  // Back to the identity; refused (false) in the compatible mode.
  virtual bool ResetWorldTransform();
  GraphicsMode GetGraphicsMode() const { return graphicsMode_; }
  const XForm& WorldTransform() const { return xform_; }

  // --- current position ---
  // Moves the current position; returns the previous one.
  virtual Point MoveTo(int x, int y);
  Point CurrentPosition() const { return position_; }

  // --- drawing with the selected pen and brush ---
  // Line from the current position to (x, y), end point excluded; the current
  // position becomes (x, y).
  virtual void LineTo(int x, int y) = 0;
  // Connected line through the points (no closing segment).
  virtual void Polyline(const Point* points, int count) = 0;
  // Outline with the pen, inside with the brush.
  virtual void Rectangle(int left, int top, int right, int bottom) = 0;
  virtual void Ellipse(int left, int top, int right, int bottom) = 0;
  virtual void Polygon(const Point* points, int count) = 0;
  // Outline only, counter-clockwise from the start radial to the end radial.
  virtual void Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) = 0;
  // Fills with a colour, without pen, raster operation or transform.
  virtual void FillRect(const Rect& rect, COLORREF color) = 0;

  // --- text with the selected font, the text colour and the background mode ---
  // (x, y) is the top-left corner of the text cell.
  virtual void TextOut(int x, int y, std::u16string_view text) = 0;
  virtual Size GetTextExtent(std::u16string_view text) = 0;
  // The same for UTF-8 text.
  void TextOutUtf8(int x, int y, std::string_view text);
  Size GetTextExtentUtf8(std::string_view text);

 protected:
  void SetCurrentPosition(Point p) { position_ = p; }

 private:
  class LifetimeToken {
   public:
    LifetimeToken() : alive_(std::make_shared<int>(0)) {}
    LifetimeToken(const LifetimeToken&) : LifetimeToken() {}
    LifetimeToken& operator=(const LifetimeToken&) { return *this; }
    std::weak_ptr<const void> Watch() const { return alive_; }

   private:
    std::shared_ptr<int> alive_;
  };

  LifetimeToken lifetime_;
  Pen pen_{};
  Brush brush_{};
  Font font_{};
  COLORREF textColor_ = 0;
  COLORREF bkColor_ = 0x00FFFFFF;
  BkMode bkMode_ = BkMode::Opaque;
  Rop2 rop_ = Rop2::CopyPen;
  GraphicsMode graphicsMode_ = GraphicsMode::Compatible;
  XForm xform_{};
  Point position_{};
};

// UTF-8 <-> UTF-16 for text handed to a Dc (invalid bytes become U+FFFD).
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// Selects a value for the lifetime of a scope and selects the previous one back.
class ScopedPen {
 public:
  ScopedPen(Dc& dc, const Pen& pen) : dc_(dc), old_(dc.SelectPen(pen)) {}
  ~ScopedPen() { dc_.SelectPen(old_); }
  ScopedPen(const ScopedPen&) = delete;
  ScopedPen& operator=(const ScopedPen&) = delete;

 private:
  Dc& dc_;
  Pen old_;
};

class ScopedBrush {
 public:
  ScopedBrush(Dc& dc, const Brush& brush) : dc_(dc), old_(dc.SelectBrush(brush)) {}
  ~ScopedBrush() { dc_.SelectBrush(old_); }
  ScopedBrush(const ScopedBrush&) = delete;
  ScopedBrush& operator=(const ScopedBrush&) = delete;

 private:
  Dc& dc_;
  Brush old_;
};

}  // namespace qz::gdi
