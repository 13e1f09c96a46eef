/*
 * Holds the selection state that every Dc backend shares. Each selector and setter stores the new
 * value with std::exchange and returns the old one, so callers and ScopedPen/ScopedBrush can put
 * it back. The graphics mode and the world transform guard each other: the transform changes only
 * in the advanced mode, and the compatible mode can be entered only while the transform is the
 * identity. The converters turn UTF-8 text into UTF-16 for the backends and back again, and
 * malformed input becomes U+FFFD.
 */
#include "platform/gdi/dc.h"

#include <utility>

namespace qz::gdi {

Pen Dc::SelectPen(const Pen& pen) { return std::exchange(pen_, pen); }
Brush Dc::SelectBrush(const Brush& brush) { return std::exchange(brush_, brush); }
Font Dc::SelectFont(const Font& font) { return std::exchange(font_, font); }

// The top byte is cleared, so stored colours always fit 0x00BBGGRR: 0xFF0000FF is kept as
// 0x000000FF.
COLORREF Dc::SetTextColor(COLORREF color) { return std::exchange(textColor_, color & 0x00FFFFFFu); }
COLORREF Dc::SetBkColor(COLORREF color) { return std::exchange(bkColor_, color & 0x00FFFFFFu); }
BkMode Dc::SetBkMode(BkMode mode) { return std::exchange(bkMode_, mode); }
Rop2 Dc::SetRop2(Rop2 rop) { return std::exchange(rop_, rop); }

GraphicsMode Dc::SetGraphicsMode(GraphicsMode mode) {
  // Any value other than the two modes is refused with GraphicsMode{0}, which matches neither
  // mode, and nothing changes.
  if (mode != GraphicsMode::Compatible && mode != GraphicsMode::Advanced) return GraphicsMode{0};
  // A transform set in the advanced mode must be undone before leaving it,
  // otherwise the compatible mode would silently keep drawing rotated.
  if (mode == GraphicsMode::Compatible && !xform_.IsIdentity()) return GraphicsMode{0};
  return std::exchange(graphicsMode_, mode);
}

bool Dc::SetWorldTransform(const XForm& xform) {
  if (graphicsMode_ != GraphicsMode::Advanced) return false;
  xform_ = xform;
  return true;
}

bool Dc::ResetWorldTransform() {
  if (graphicsMode_ != GraphicsMode::Advanced) return false;
  xform_ = XForm{};
  return true;
}

Point Dc::MoveTo(int x, int y) { return std::exchange(position_, Point{x, y}); }

void Dc::TextOutUtf8(int x, int y, std::string_view text) { TextOut(x, y, Utf8ToUtf16(text)); }
Size Dc::GetTextExtentUtf8(std::string_view text) { return GetTextExtent(Utf8ToUtf16(text)); }

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // No input byte yields more than one UTF-16 unit (four bytes give a surrogate pair), so this
  // capacity is never exceeded.
  out.reserve(text.size());
  size_t i = 0;
  const size_t n = text.size();
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  while (i < n) {
    unsigned char c = byte(i);
    // Starts as U+FFFD with a length of one, so each invalid byte emits one replacement and
    // decoding resumes at the next byte.
    char32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else {
      // Leads C2–DF start two-byte sequences, E0–EF three-byte and F0–F4 four-byte. C0, C1, F5–FF
      // and stray continuation bytes are invalid.
      const int extra = (c >= 0xC2 && c < 0xE0) ? 1 : (c >= 0xE0 && c < 0xF0) ? 2 : (c >= 0xF0 && c < 0xF5) ? 3 : 0;
      // A sequence whose last byte would lie past the end of the text is invalid.
      if (extra > 0 && i + static_cast<size_t>(extra) < n) {
        // 0x3F >> extra keeps the lead's payload bits: 5 bits for a two-byte sequence, 4 for three
        // bytes and 3 for four.
        char32_t v = c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
          const unsigned char t = byte(i + static_cast<size_t>(k));
          if ((t & 0xC0) != 0x80) {
            ok = false;
            break;
          }
          v = (v << 6) | (t & 0x3F);
        }
        const char32_t minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
        // Overlong forms, values above U+10FFFF and surrogate code points are rejected. For
        // example, E0 80 80 decodes to 0, which is below 0x800, so each of its three bytes becomes
        // U+FFFD.
        if (ok && v >= minimum && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
          cp = v;
          len = static_cast<size_t>(extra) + 1;
        }
      }
    }
    // U+1F600 minus 0x10000 is 0xF600, which gives the pair 0xD83D, 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // A high surrogate followed by a low one forms one code point. A lone surrogate or one out of
    // order becomes U+FFFD.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace qz::gdi
