/*
 * Exercises RasterDc drawing into a caller-owned buffer of four bytes per pixel, through the
 * Surface helper, which owns the pixels, clears them and reads them back as a '.'/'#' map or as a
 * count of one colour. Each test selects a pen, brush, raster operation or transform, draws, and
 * checks pixels through PixelAt or the raw bytes. The checks cover end-exclusive rectangles and
 * lines, clipping of far-off coordinates, erasing by redrawing in the background colour, XOR
 * drawing, wide and dashed pens, the world transform and surfaces that cannot be drawn on.
 */
#include "platform/gdi/raster_dc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz::gdi {
namespace {

struct Surface {
  // The row pitch is w * 4 bytes. px is declared before dc, so the buffer exists before dc is
  // built over px.data().
  Surface(int w, int h, COLORREF fill = 0) : w(w), h(h), px(static_cast<size_t>(w) * h * 4), dc(px.data(), w, h, w * 4) {
    dc.FillRect(Rect{0, 0, w, h}, fill);
  }
  // The surface as rows of '.' (background) and '#' (anything else).
  std::string Map(COLORREF background = 0) {
    std::string s;
    for (int y = 0; y < h; ++y) {
      // Only an exact match with background counts as '.', so a shape drawn in the background
      // colour cannot be seen in the map.
      for (int x = 0; x < w; ++x) s += dc.PixelAt(x, y) == background ? '.' : '#';
      s += '\n';
    }
    return s;
  }
  int Count(COLORREF c) {
    int n = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) n += dc.PixelAt(x, y) == c ? 1 : 0;
    return n;
  }
  int w, h;
  std::vector<uint8_t> px;
  RasterDc dc;
};

TEST(RasterDc, RectangleOutlineExcludesTheRightAndBottomEdgesAndANullBrushLeavesTheInside) {
  Surface s(8, 6);
  s.dc.SelectPen(SolidPen(1, Rgb(255, 255, 0)));
  s.dc.SelectBrush(NullBrush());
  // The outline covers x 1..5 and y 1..4: the right edge (6) and the bottom edge (5) are left out,
  // as the map shows.
  s.dc.Rectangle(1, 1, 6, 5);
  EXPECT_EQ(s.Map(),
            "........\n"
            ".#####..\n"
            ".#...#..\n"
            ".#...#..\n"
            ".#####..\n"
            "........\n");
  EXPECT_EQ(s.dc.PixelAt(1, 1), Rgb(255, 255, 0));
  // Pixels are blue, green, red, unused in memory.
  const uint8_t* p = s.px.data() + (1 * 8 + 1) * 4;
  // Pixel (1, 1) starts at byte (1 * 8 + 1) * 4 = 36, and yellow Rgb(255, 255, 0) is stored there
  // as 0, 255, 255.
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[1], 255);
  EXPECT_EQ(p[2], 255);
}

TEST(RasterDc, LinesStopBeforeTheirEndAndAreClippedAtEveryEdge) {
  Surface s(6, 4);
  s.dc.SelectPen(SolidPen(1, 0xFFFFFF));
  s.dc.MoveTo(1, 0);
  s.dc.LineTo(4, 0);  // 1..3
  s.dc.MoveTo(-1000000, 2);
  // Both ends lie far outside the 6-pixel row, yet every pixel of row 2 must be set.
  s.dc.LineTo(1000000, 2);  // through the whole row, no long loop
  s.dc.MoveTo(5, -50);
  s.dc.LineTo(5, 50);
  s.dc.MoveTo(-5, -5);
  s.dc.LineTo(-1, 100);  // entirely outside
  EXPECT_EQ(s.Map(),
            ".###.#\n"
            ".....#\n"
            "######\n"
            ".....#\n");
}

TEST(RasterDc, DrawingAgainInTheKeyColourLeavesExactlyTheKey) {
  const COLORREF key = 0;
  // The key is 0, and the 40 x 30 surface starts filled with it.
  Surface s(40, 30, key);
  auto draw = [&](COLORREF c) {
    s.dc.SelectPen(SolidPen(3, c));
    s.dc.SelectBrush(NullBrush());
    s.dc.Ellipse(3, 4, 30, 25);
    s.dc.Arc(5, 5, 35, 28, 30, 10, 5, 10);
    const Point tri[] = {{2, 2}, {20, 8}, {6, 26}};
    s.dc.Polygon(tri, 3);
    s.dc.SelectPen(Pen{PenStyle::Dash, 1, c});
    s.dc.MoveTo(0, 29);
    s.dc.LineTo(39, 0);
  };
  draw(Rgb(200, 10, 10));
  EXPECT_GT(s.Count(Rgb(200, 10, 10)), 100);
  draw(key);
  // All 1200 pixels hold the key again. Redrawing the same shapes in the key must therefore cover
  // exactly the pixels the red pass covered, so coverage cannot depend on the colour.
  EXPECT_EQ(s.Count(key), 40 * 30);
}

TEST(RasterDc, SolidBrushesFillAndRasterOperationsCombineWithTheSurface) {
  Surface s(10, 10);
  s.dc.SelectPen(Pen{PenStyle::Null, 1, 0});
  s.dc.SelectBrush(SolidBrush(Rgb(0, 0, 255)));
  s.dc.Rectangle(2, 2, 8, 8);
  // With a null pen only the brush draws, filling x 2..7 by y 2..7: 6 * 6 = 36 pixels.
  EXPECT_EQ(s.Count(Rgb(0, 0, 255)), 36);
  s.dc.SelectPen(SolidPen(1, 0xFFFFFF));
  s.dc.SetRop2(Rop2::XorPen);
  s.dc.MoveTo(0, 5);
  s.dc.LineTo(10, 5);
  // XOR with white turns black (0, 5) white and blue (4, 5) into Rgb(255, 255, 0).
  EXPECT_EQ(s.dc.PixelAt(0, 5), 0xFFFFFFu);
  EXPECT_EQ(s.dc.PixelAt(4, 5), Rgb(255, 255, 0));
  s.dc.MoveTo(0, 5);
  s.dc.LineTo(10, 5);  // the same again undoes it
  // XOR applied twice restores every pixel, so the 36 blue pixels are back.
  EXPECT_EQ(s.Count(Rgb(0, 0, 255)), 36);
}

TEST(RasterDc, WidePensCoverTheirWidthAndDashedPensLeaveGaps) {
  Surface s(60, 9);
  s.dc.SelectPen(SolidPen(3, 0xFFFFFF));
  s.dc.MoveTo(10, 2);
  s.dc.LineTo(20, 2);
  // A 3-wide pen on y = 2 covers rows 1..3; rows 0 and 4 stay clear.
  for (int y = 1; y <= 3; ++y) EXPECT_EQ(s.dc.PixelAt(15, y), 0xFFFFFFu) << y;
  EXPECT_EQ(s.dc.PixelAt(15, 0), 0u);
  EXPECT_EQ(s.dc.PixelAt(15, 4), 0u);
  s.dc.SelectPen(Pen{PenStyle::Dash, 1, 0xFFFFFF});
  s.dc.MoveTo(0, 7);
  s.dc.LineTo(60, 7);
  int on = 0;
  for (int x = 0; x < 60; ++x) on += s.dc.PixelAt(x, 7) != 0 ? 1 : 0;
  // A dashed pen must set more than half of the 60 pixels but not all of them.
  EXPECT_GT(on, 30);
  EXPECT_LT(on, 60);
}

TEST(RasterDc, TheWorldTransformTurnsWhatIsDrawn) {
  Surface s(20, 20);
  s.dc.SelectPen(SolidPen(1, 0xFFFFFF));
  // Switching to the advanced mode returns the mode it replaces.
  ASSERT_EQ(s.dc.SetGraphicsMode(GraphicsMode::Advanced), GraphicsMode::Compatible);
  // A quarter turn about (10, 10): x' = 20 - y, y' = x.
  ASSERT_TRUE(s.dc.SetWorldTransform(XForm{0.0f, 1.0f, -1.0f, 0.0f, 20.0f, 0.0f}));
  s.dc.MoveTo(5, 10);
  s.dc.LineTo(15, 10);  // becomes vertical at x = 10 from y = 5
  // (5, 10) maps to (10, 5) and (15, 10) to (10, 15). Since the end is excluded, rows 5..14 of
  // column 10 are lit.
  for (int y = 5; y < 15; ++y) EXPECT_EQ(s.dc.PixelAt(10, y), 0xFFFFFFu) << y;
  EXPECT_EQ(s.dc.PixelAt(7, 10), 0u);
}

TEST(RasterDc, AnUnusableSurfaceDrawsNothing) {
  std::vector<uint8_t> px(16);
  // The pitch of 8 bytes is shorter than the 4 * 4 = 16 bytes a row needs, so no call may touch
  // the buffer.
  RasterDc dc(px.data(), 4, 4, 8);  // pitch shorter than a row
  dc.MoveTo(0, 0);
  dc.LineTo(3, 3);
  dc.FillRect(Rect{0, 0, 4, 4}, 0xFFFFFF);
  EXPECT_EQ(px, std::vector<uint8_t>(16));
  // A null buffer is accepted, draws nothing and reports a width of 0.
  RasterDc none(nullptr, 10, 10, 40);
  none.Rectangle(0, 0, 5, 5);
  EXPECT_EQ(none.Width(), 0);
}

}  // namespace
}  // namespace qz::gdi
