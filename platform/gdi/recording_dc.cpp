/*
 * Stands in for a surface by logging each call as a DcCall instead of drawing. The setters call
 * the Dc base first, so the state that Log copies into each entry is the state after the change.
 * Drawing calls log their arguments and leave the surface untouched; only LineTo and MoveTo move
 * the current position. The queries filter the log by op or by whether the op draws.
 */
#include "platform/gdi/recording_dc.h"

#include <cstdlib>
#include <utility>

namespace qz::gdi {

namespace {

struct OpName {
  DcOp op;
  const char* name;
};

// DcOpName searches this table linearly, and an op missing from it reads as "?".
constexpr OpName kOpNames[] = {
    {DcOp::SelectPen, "SelectPen"},
    {DcOp::SelectBrush, "SelectBrush"},
    {DcOp::SelectFont, "SelectFont"},
    {DcOp::SetTextColor, "SetTextColor"},
    {DcOp::SetBkColor, "SetBkColor"},
    {DcOp::SetBkMode, "SetBkMode"},
    {DcOp::SetRop2, "SetRop2"},
    {DcOp::SetGraphicsMode, "SetGraphicsMode"},
    {DcOp::SetWorldTransform, "SetWorldTransform"},
    {DcOp::ResetWorldTransform, "ResetWorldTransform"},
    {DcOp::MoveTo, "MoveTo"},
    {DcOp::LineTo, "LineTo"},
    {DcOp::Polyline, "Polyline"},
    {DcOp::Rectangle, "Rectangle"},
    {DcOp::Ellipse, "Ellipse"},
    {DcOp::Polygon, "Polygon"},
    {DcOp::Arc, "Arc"},
    {DcOp::FillRect, "FillRect"},
    {DcOp::TextOut, "TextOut"},
    {DcOp::GetTextExtent, "GetTextExtent"},
};

// Ops that only set attributes or measure text, GetTextExtent included, count as non-drawing.
bool IsDrawing(DcOp op) {
  switch (op) {
    case DcOp::LineTo:
    case DcOp::Polyline:
    case DcOp::Rectangle:
    case DcOp::Ellipse:
    case DcOp::Polygon:
    case DcOp::Arc:
    case DcOp::FillRect:
    case DcOp::TextOut:
      return true;
    default:
      return false;
  }
}

std::vector<int> PointArgs(const Point* points, int count) {
  std::vector<int> args;
  // A null array or a count of zero or less records no arguments.
  if (points == nullptr || count <= 0) return args;
  args.reserve(static_cast<size_t>(count) * 2);
  for (int i = 0; i < count; ++i) {
    args.push_back(points[i].x);
    args.push_back(points[i].y);
  }
  return args;
}

}  // namespace

const char* DcOpName(DcOp op) {
  for (const auto& row : kOpNames) {
    if (row.op == op) return row.name;
  }
  return "?";
}

std::vector<Point> DcCall::Points() const {
  std::vector<Point> points;
  // Values are paired in order, and a trailing odd value is dropped.
  for (size_t i = 0; i + 1 < args.size(); i += 2) points.push_back(Point{args[i], args[i + 1]});
  return points;
}

std::string DcCall::TextUtf8() const { return Utf16ToUtf8(text); }

std::vector<DcCall> RecordingDc::CallsOf(DcOp op) const {
  std::vector<DcCall> out;
  for (const auto& c : calls_) {
    if (c.op == op) out.push_back(c);
  }
  return out;
}

size_t RecordingDc::Count(DcOp op) const {
  size_t n = 0;
  for (const auto& c : calls_) n += c.op == op ? 1 : 0;
  return n;
}

std::vector<DcCall> RecordingDc::DrawingCalls() const {
  std::vector<DcCall> out;
  for (const auto& c : calls_) {
    if (IsDrawing(c.op)) out.push_back(c);
  }
  return out;
}

// Returns a reference to the stored entry so callers can fill in text or accepted; the reference
// stays valid only until the next entry is appended.
DcCall& RecordingDc::Log(DcOp op, std::vector<int> args, Point before) {
  DcCall call;
  call.op = op;
  call.args = std::move(args);
  call.pen = CurrentPen();
  call.brush = CurrentBrush();
  call.font = CurrentFont();
  call.textColor = TextColor();
  call.bkColor = BkColor();
  call.bkMode = GetBkMode();
  call.rop = GetRop2();
  call.graphicsMode = GetGraphicsMode();
  call.xform = WorldTransform();
  call.position = before;
  calls_.push_back(std::move(call));
  return calls_.back();
}

Pen RecordingDc::SelectPen(const Pen& pen) {
  Pen old = Dc::SelectPen(pen);
  // Enums and colours are stored through int casts, so a COLORREF reads back as its raw value.
  Log(DcOp::SelectPen, {static_cast<int>(pen.style), pen.width, static_cast<int>(pen.color)}, CurrentPosition());
  return old;
}

Brush RecordingDc::SelectBrush(const Brush& brush) {
  Brush old = Dc::SelectBrush(brush);
  Log(DcOp::SelectBrush, {static_cast<int>(brush.style), static_cast<int>(brush.color)}, CurrentPosition());
  return old;
}

Font RecordingDc::SelectFont(const Font& font) {
  Font old = Dc::SelectFont(font);
  Log(DcOp::SelectFont, {font.height}, CurrentPosition());
  return old;
}

COLORREF RecordingDc::SetTextColor(COLORREF color) {
  COLORREF old = Dc::SetTextColor(color);
  Log(DcOp::SetTextColor, {static_cast<int>(color)}, CurrentPosition());
  return old;
}

COLORREF RecordingDc::SetBkColor(COLORREF color) {
  COLORREF old = Dc::SetBkColor(color);
  Log(DcOp::SetBkColor, {static_cast<int>(color)}, CurrentPosition());
  return old;
}

BkMode RecordingDc::SetBkMode(BkMode mode) {
  BkMode old = Dc::SetBkMode(mode);
  Log(DcOp::SetBkMode, {static_cast<int>(mode)}, CurrentPosition());
  return old;
}

Rop2 RecordingDc::SetRop2(Rop2 rop) {
  Rop2 old = Dc::SetRop2(rop);
  Log(DcOp::SetRop2, {static_cast<int>(rop)}, CurrentPosition());
  return old;
}

GraphicsMode RecordingDc::SetGraphicsMode(GraphicsMode mode) {
  GraphicsMode old = Dc::SetGraphicsMode(mode);
  // The call is marked refused when the base reports the zero-valued mode as the old one.
  Log(DcOp::SetGraphicsMode, {static_cast<int>(mode)}, CurrentPosition()).accepted = old != GraphicsMode{0};
  return old;
}

bool RecordingDc::SetWorldTransform(const XForm& xform) {
  bool ok = Dc::SetWorldTransform(xform);
  Log(DcOp::SetWorldTransform, {}, CurrentPosition()).accepted = ok;
  return ok;
}

bool RecordingDc::ResetWorldTransform() {
  bool ok = Dc::ResetWorldTransform();
  Log(DcOp::ResetWorldTransform, {}, CurrentPosition()).accepted = ok;
  return ok;
}

Point RecordingDc::MoveTo(int x, int y) {
  Point old = Dc::MoveTo(x, y);
  // The logged position is the one before the move, as returned by the base.
  Log(DcOp::MoveTo, {x, y}, old);
  return old;
}

void RecordingDc::LineTo(int x, int y) {
  Point before = CurrentPosition();
  // The position is set without calling the base LineTo, so nothing is drawn but later calls see
  // the new position.
  SetCurrentPosition(Point{x, y});
  Log(DcOp::LineTo, {x, y}, before);
}

void RecordingDc::Polyline(const Point* points, int count) {
  // Drawing calls record only their arguments and the current state; the position stays where it
  // was.
  Log(DcOp::Polyline, PointArgs(points, count), CurrentPosition());
}

void RecordingDc::Rectangle(int left, int top, int right, int bottom) {
  Log(DcOp::Rectangle, {left, top, right, bottom}, CurrentPosition());
}

void RecordingDc::Ellipse(int left, int top, int right, int bottom) {
  Log(DcOp::Ellipse, {left, top, right, bottom}, CurrentPosition());
}

void RecordingDc::Polygon(const Point* points, int count) {
  Log(DcOp::Polygon, PointArgs(points, count), CurrentPosition());
}

void RecordingDc::Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
  Log(DcOp::Arc, {left, top, right, bottom, xStart, yStart, xEnd, yEnd}, CurrentPosition());
}

void RecordingDc::FillRect(const Rect& rect, COLORREF color) {
  Log(DcOp::FillRect, {rect.left, rect.top, rect.right, rect.bottom, static_cast<int>(color)}, CurrentPosition());
}

void RecordingDc::TextOut(int x, int y, std::u16string_view text) {
  // The text is kept as UTF-16, and TextUtf8 converts it on request.
  Log(DcOp::TextOut, {x, y}, CurrentPosition()).text = std::u16string(text);
}

Size RecordingDc::GetTextExtent(std::u16string_view text) {
  const int height = std::abs(CurrentFont().height);
  // A negative width, the default, falls back to half the absolute font height: height -20 and
  // four units give 40 by 20.
  const int charWidth = charWidth_ >= 0 ? charWidth_ : height / 2;
  Log(DcOp::GetTextExtent, {}, CurrentPosition()).text = std::u16string(text);
  return Size{charWidth * static_cast<int>(text.size()), height};
}

}  // namespace qz::gdi
