#pragma once
// Plain values of the drawing layer: colours, points, rectangles, pens, brushes,
// fonts and world transforms. Colours stay COLORREF (0x00BBGGRR) until a backend
// turns them into pixels, so callers compute with them exactly as they always have.
#include <cstdint>
#include <string>

namespace qz::gdi {

using COLORREF = uint32_t;

constexpr COLORREF Rgb(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr uint8_t RedOf(COLORREF c) { return static_cast<uint8_t>(c & 0xFF); }
constexpr uint8_t GreenOf(COLORREF c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
constexpr uint8_t BlueOf(COLORREF c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  int cx = 0;
  int cy = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Pen styles keep their GDI numbers (0 solid, 1 dashed ...), which callers store.
enum class PenStyle : int { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, Null = 5 };

struct Pen {
  PenStyle style = PenStyle::Solid;
  int width = 1;  // 0 draws one pixel wide, like 1
  COLORREF color = 0;
  friend bool operator==(const Pen&, const Pen&) = default;
};

enum class BrushStyle : int { Solid = 0, Null = 1 };  // Null: hollow, fills nothing

struct Brush {
  BrushStyle style = BrushStyle::Solid;
  COLORREF color = 0x00FFFFFF;
  friend bool operator==(const Brush&, const Brush&) = default;
};

inline Pen SolidPen(int width, COLORREF color) { return Pen{PenStyle::Solid, width, color}; }
inline Brush SolidBrush(COLORREF color) { return Brush{BrushStyle::Solid, color}; }
inline Brush NullBrush() { return Brush{BrushStyle::Null, 0}; }

// A logical font as a caller asks for it. Only height, weight, italic, underline,
// strike-out and the face change how a backend draws; the rest is kept so callers
// and tests see what was asked.
enum FontWeight : int { FW_DONTCARE = 0, FW_NORMAL = 400, FW_BOLD = 700 };
enum FontQuality : uint8_t { DEFAULT_QUALITY = 0, NONANTIALIASED_QUALITY = 3, ANTIALIASED_QUALITY = 4 };
enum FontCharSet : uint8_t { ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, GB2312_CHARSET = 134 };
enum FontFamily : uint8_t { FF_DONTCARE = 0x00, FF_ROMAN = 0x10, FF_SWISS = 0x20, FF_MODERN = 0x30 };
enum FontPrecision : uint8_t { OUT_DEFAULT_PRECIS = 0, CLIP_DEFAULT_PRECIS = 0 };

struct Font {
  int height = 16;  // cell height in pixels; negative means character height, drawn the same
  int width = 0;
  int escapement = 0;
  int orientation = 0;
  int weight = FW_DONTCARE;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  uint8_t charSet = DEFAULT_CHARSET;
  uint8_t outPrecision = OUT_DEFAULT_PRECIS;
  uint8_t clipPrecision = CLIP_DEFAULT_PRECIS;
  uint8_t quality = DEFAULT_QUALITY;
  uint8_t pitchAndFamily = FF_DONTCARE;
  std::string face;  // UTF-8, e.g. "宋体"
  friend bool operator==(const Font&, const Font&) = default;
};

enum class BkMode : int { Transparent = 1, Opaque = 2 };

// Raster operations of lines and outlines, by their GDI numbers.
enum class Rop2 : int {
  Black = 1,
  NotMergePen = 2,
  MaskNotPen = 3,
  NotCopyPen = 4,
  MaskPenNot = 5,
  Not = 6,
  XorPen = 7,
  NotMaskPen = 8,
  MaskPen = 9,
  NotXorPen = 10,
  Nop = 11,
  MergeNotPen = 12,
  CopyPen = 13,
  MergePenNot = 14,
  MergePen = 15,
  White = 16,
};

enum class GraphicsMode : int { Compatible = 1, Advanced = 2 };

// World transform: x' = x * eM11 + y * eM21 + eDx, y' = x * eM12 + y * eM22 + eDy.
struct XForm {
  float eM11 = 1.0f;
  float eM12 = 0.0f;
  float eM21 = 0.0f;
  float eM22 = 1.0f;
  float eDx = 0.0f;
  float eDy = 0.0f;
  bool IsIdentity() const {
    return eM11 == 1.0f && eM12 == 0.0f && eM21 == 0.0f && eM22 == 1.0f && eDx == 0.0f && eDy == 0.0f;
  }
  friend bool operator==(const XForm&, const XForm&) = default;
};

}  // namespace qz::gdi
