#pragma once
// A device context that draws nothing and keeps a log of every call with the
// state it was made in (pen, brush, font, colours, raster operation, mode and
// transform), so tests can check what a drawing routine asked for.
#include <string>
#include <vector>

#include "platform/gdi/dc.h"

namespace qz::gdi {

enum class DcOp {
  SelectPen,
  SelectBrush,
  SelectFont,
  SetTextColor,
  SetBkColor,
  SetBkMode,
  SetRop2,
  SetGraphicsMode,
  SetWorldTransform,
  ResetWorldTransform,
  MoveTo,
  LineTo,
  Polyline,
  Rectangle,
  Ellipse,
  Polygon,
  Arc,
  FillRect,
  TextOut,
  GetTextExtent,
};

const char* DcOpName(DcOp op);

struct DcCall {
  DcOp op = DcOp::MoveTo;
  // Integer arguments in call order: coordinates of drawing calls (for Polyline
  // and Polygon the points as x, y pairs), the numeric value of an attribute
  // (colour, mode, raster operation), FillRect's colour after its rectangle.
  std::vector<int> args;
  std::u16string text;  // TextOut and GetTextExtent
  bool accepted = true;  // false when the call was refused (mode or transform rules)
  // State after the call.
  Pen pen;
  Brush brush;
  Font font;
  COLORREF textColor = 0;
  COLORREF bkColor = 0;
  BkMode bkMode = BkMode::Opaque;
  Rop2 rop = Rop2::CopyPen;
  GraphicsMode graphicsMode = GraphicsMode::Compatible;
  XForm xform;
  Point position;  // for LineTo and MoveTo: the position before the call

  // The arguments as points (Polyline, Polygon, or any x, y list).
  std::vector<Point> Points() const;
  std::string TextUtf8() const;
};

class RecordingDc : public Dc {
 public:
  // Text extents are synthetic: every UTF-16 unit is charWidth wide (default:
  // half the font's cell height) and a line is the font's cell height high.
  RecordingDc() = default;
  void SetCharWidth(int width) { charWidth_ = width; }

  const std::vector<DcCall>& Calls() const { return calls_; }
  void Clear() { calls_.clear(); }
  // The calls of one kind, in order.
  std::vector<DcCall> CallsOf(DcOp op) const;
  size_t Count(DcOp op) const;
  // Only the calls that put something on the surface.
  std::vector<DcCall> DrawingCalls() const;

  Pen SelectPen(const Pen& pen) override;
  Brush SelectBrush(const Brush& brush) override;
  Font SelectFont(const Font& font) override;
  COLORREF SetTextColor(COLORREF color) override;
  COLORREF SetBkColor(COLORREF color) override;
  BkMode SetBkMode(BkMode mode) override;
  Rop2 SetRop2(Rop2 rop) override;
  GraphicsMode SetGraphicsMode(GraphicsMode mode) override;
  bool SetWorldTransform(const XForm& xform) override;
  bool ResetWorldTransform() override;
  Point MoveTo(int x, int y) override;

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
  DcCall& Log(DcOp op, std::vector<int> args, Point before);
  std::vector<DcCall> calls_;
  int charWidth_ = -1;
};

}  // namespace qz::gdi
