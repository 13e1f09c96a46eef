#pragma once
// The drawing primitives of the pens: each creates and selects its own pen and
// brush, draws and selects the previous ones back; coordinates are truncated
// toward zero. Erasing is the same calls in the colour key, so what was drawn
// and what is erased cover the same pixels.
#include <string_view>

#include "measure/measure_context.h"
#include "platform/gdi/dc.h"

namespace qz::measure {

// Look of the handle marks at key points.
enum MarkStyle : int {
  MARK_NONE = 0,      // no marks
  MARK_INVERTED = 1,  // filled with the inverted colour, outlined in a colour derived from it
  MARK_PLAIN = 2,     // fill and outline in the colour (what erasing uses)
};

// The colours of one drawing: while drawing, a colour equal to the layer's
// colour key is moved off it (the host composes the key as transparent);
// while erasing, the key is drawn as it is.
struct Ink {
  COLORREF key = 0;
  bool erasing = false;
  COLORREF operator()(COLORREF c) const {
    c &= 0xFFFFFF;
    return (!erasing && c == (key & 0xFFFFFF)) ? ((key & 0xFFFFFF) ^ 0x010101) : c;
  }
};

// A canvas coordinate as a device integer: truncated toward zero and kept within
// the range a device context draws in; false for a value that is not finite.
bool ToDevice(double v, int* out);
bool ToDevice(MeasurePoint p, gdi::Point* out);

// The fill and outline colours of marks of a style for a colour.
void MarkColours(int markStyle, COLORREF colour, COLORREF* fill, COLORREF* outline);

int DrawArrowLine(gdi::Dc& dc, const Ink& ink, int width, double x1, double y1, double x2, double y2,
                  double headLength, double headAngleDeg, COLORREF colour);
void DrawPointMarks(gdi::Dc& dc, const Ink& ink, int size, int markStyle, COLORREF colour, MeasurePoint p1,
                    MeasurePoint p2);
void DrawCornerMarks(gdi::Dc& dc, const Ink& ink, int size, gdi::Rect r, int markStyle, COLORREF colour);
// penStyle 0 solid, 1 dashed (one pixel wide, thickened by parallel copies).
void DrawSegment(gdi::Dc& dc, const Ink& ink, int penStyle, int width, MeasurePoint p1, MeasurePoint p2,
                 COLORREF colour, int markStyle);
void DrawRectShape(gdi::Dc& dc, const Ink& ink, int width, gdi::Rect r, COLORREF colour, int markStyle);
void DrawCircleOnDiameter(gdi::Dc& dc, const Ink& ink, int width, MeasurePoint p1, MeasurePoint p2, COLORREF colour,
                          int markStyle);
void DrawCircleShape(gdi::Dc& dc, const Ink& ink, int width, MeasurePoint centre, double radius, COLORREF colour,
                     int markStyle);
// Counter-clockwise (on the screen) from the radial through start to the radial through end.
void DrawArcShape(gdi::Dc& dc, const Ink& ink, int width, MeasurePoint centre, double radius, MeasurePoint start,
                  MeasurePoint end, COLORREF colour, int markStyle);
void DrawRotatedEllipse(gdi::Dc& dc, const Ink& ink, int width, MeasurePoint centre, double a, double b, double angle,
                        COLORREF colour, int markStyle);

// Keeps the context's label font (created once, 20 pixels high).
void EnsureLabelFont(MeasureContext& ctx, gdi::Dc& dc, int* heightOut);
// Writes the label lines of a measured block from the anchor (x, y).
int DrawMeasureLabel(MeasureContext& ctx, gdi::Dc& dc, const Ink& ink, double x, double y, COLORREF colour,
                     const MeasureBlock* block, std::u16string_view unit, double scale);
// Writes a Mark text pen's text with its top-left corner at p, in the label font.
void DrawMarkText(MeasureContext& ctx, gdi::Dc& dc, const Ink& ink, MeasurePoint p, COLORREF colour,
                  std::u16string_view text);

}  // namespace qz::measure
