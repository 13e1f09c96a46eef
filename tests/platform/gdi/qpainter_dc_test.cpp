/*
 * Checks QPainterDc, a Dc that draws onto a QImage. Pixel-exact output is required: a layer of
 * shapes, a dashed line, a rotated ellipse and CJK text, drawn again in the black key colour, must
 * leave nothing but the key. Other tests pin the GDI edge rule, where a rectangle's right and
 * bottom edges are left out, and show that XOR drawing reverses itself while solid brushes fill.
 * They also show that Chinese face names resolve to the installed CJK font and that text is drawn
 * without smoothing and measured.
 */
#include "platform/gdi/qt/qpainter_dc.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImage>

#include <cstdlib>
#include <string>

#include "tests/fixtures/qt_app.h"

namespace qz::gdi {
namespace {

class QPainterDcTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { qz::testing::TestApplication(); }

  // The key is given as a COLORREF and split into its channels, so the image pixel reads 0xRRGGBB.
  // The default of 0 is black.
  static QImage Blank(int w, int h, COLORREF key = 0) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(RedOf(key), GreenOf(key), BlueOf(key)));
    return img;
  }
  // Only the low 24 bits are compared, because RGB32 pixels carry 0xFF in the top byte.
  static int CountNot(const QImage& img, QRgb colour) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) != (colour & 0xFFFFFF) ? 1 : 0;
    return n;
  }

  // A measurement-style layer: shapes, marks, a dashed line, a rotated ellipse
  // and a Chinese label.
  static void DrawLayer(Dc& dc, COLORREF c) {
    // The null brush leaves closed shapes unfilled, so each one draws only its outline in the pen
    // colour.
    ScopedBrush hollow(dc, NullBrush());
    {
      ScopedPen pen(dc, SolidPen(3, c));
      dc.Rectangle(10, 10, 120, 70);
      dc.Ellipse(140, 20, 220, 90);
      dc.Arc(20, 90, 120, 170, 110, 120, 30, 120);
      const Point tri[] = {{230, 10}, {290, 40}, {240, 80}};
      dc.Polygon(tri, 3);
    }
    {
      ScopedPen pen(dc, Pen{PenStyle::Dash, 1, c});
      dc.MoveTo(10, 190);
      dc.LineTo(290, 110);
    }
    {
      ScopedPen pen(dc, SolidPen(2, c));
      const GraphicsMode old = dc.SetGraphicsMode(GraphicsMode::Advanced);
      // Rotation by 0.5 radians about (200, 150). The offsets keep the centre fixed: x' = co*200 -
      // si*150 + (200 - co*200 + si*150) = 200, and y' = 150 in the same way.
      const double a = 0.5, cx = 200, cy = 150;
      const float co = static_cast<float>(std::cos(a)), si = static_cast<float>(std::sin(a));
      dc.SetWorldTransform(XForm{co, si, -si, co, static_cast<float>(cx - co * cx + si * cy),
                                 static_cast<float>(cy - co * cy - si * cx)});
      dc.Ellipse(160, 130, 240, 170);
      // The transform is reset before the old mode comes back, so later drawing is not rotated.
      dc.ResetWorldTransform();
      dc.SetGraphicsMode(old);
    }
    Font f;
    f.height = 20;
    f.face = "宋体";
    // Unsmoothed text puts down the same pixels on each pass, which the key-colour redraw depends
    // on.
    f.quality = NONANTIALIASED_QUALITY;
    f.pitchAndFamily = FF_SWISS;
    // SelectFont returns the previous font, which is put back after the text.
    const Font oldFont = dc.SelectFont(f);
    dc.SetBkMode(BkMode::Transparent);
    dc.SetTextColor(c);
    dc.TextOutUtf8(15, 25, "长度:12.500mm");
    dc.TextOutUtf8(15, 45, "Length:12.500mm");
    dc.SelectFont(oldFont);
  }
};

TEST_F(QPainterDcTest, DrawingAgainInTheColourKeyLeavesExactlyTheKey) {
  QImage img = Blank(300, 200);
  {
    QPainterDc dc(&img);
    DrawLayer(dc, Rgb(255, 60, 20));
  }
  // The first pass must touch enough pixels for the erase that follows to mean something.
  EXPECT_GT(CountNot(img, 0), 1000);
  if (const char* dir = std::getenv("QZCAM_SHOTS_DIR")) img.save(QString(dir) + "/qpainter_dc_layer.png");
  {
    QPainterDc dc(&img);
    DrawLayer(dc, 0);
  }
  // Drawing the same layer in the key colour must cover every pixel of the first pass.
  EXPECT_EQ(CountNot(img, 0), 0);
}

TEST_F(QPainterDcTest, BoxesFollowTheExcludedEdgeRuleAndHollowBrushesKeepTheInside) {
  QImage img = Blank(8, 6);
  {
    QPainterDc dc(&img);
    dc.SelectPen(SolidPen(1, 0xFFFFFF));
    dc.SelectBrush(NullBrush());
    // The outline covers x 1 to 5 and y 1 to 4: right and bottom are excluded, as the map shows.
    dc.Rectangle(1, 1, 6, 5);
  }
  std::string map;
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) map += (img.pixel(x, y) & 0xFFFFFF) ? '#' : '.';
    map += '\n';
  }
  EXPECT_EQ(map,
            "........\n"
            ".#####..\n"
            ".#...#..\n"
            ".#...#..\n"
            ".#####..\n"
            "........\n");
}

TEST_F(QPainterDcTest, XorTwiceRestoresAndSolidBrushesFill) {
  QImage img = Blank(20, 20, Rgb(0, 0, 255));
  QPainterDc dc(&img);
  dc.SelectPen(SolidPen(1, 0xFFFFFF));
  dc.SetRop2(Rop2::XorPen);
  dc.MoveTo(0, 5);
  dc.LineTo(20, 5);
  // White XOR blue 0x0000FF gives 0xFFFF00.
  EXPECT_EQ(img.pixel(3, 5) & 0xFFFFFF, 0xFFFF00u);
  dc.MoveTo(0, 5);
  dc.LineTo(20, 5);
  // The second pass over the same line returns every pixel to blue.
  EXPECT_EQ(CountNot(img, 0x0000FF), 0);
  dc.SetRop2(Rop2::CopyPen);
  // With a null pen only the brush paints, so the interior pixel shows the fill colour.
  dc.SelectPen(Pen{PenStyle::Null, 1, 0});
  dc.SelectBrush(SolidBrush(Rgb(0, 255, 0)));
  dc.Rectangle(2, 2, 8, 8);
  EXPECT_EQ(img.pixel(4, 4) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(QPainterDcTest, ChineseFaceNamesUseTheInstalledCjkFont) {
  Font f;
  f.height = 20;
  for (const char* face : {"宋体", "SimSun", "Microsoft YaHei"}) {
    f.face = face;
    const QFontInfo info(QPainterDc::ToQFont(f));
    // The font height maps to the pixel size, 20 for each of the three names.
    EXPECT_EQ(info.family().toStdString(), "WenQuanYi Zen Hei") << face;
    EXPECT_EQ(info.pixelSize(), 20) << face;
  }
  f.face = "DejaVu Sans";
  // A face that is not Chinese is passed through unchanged.
  EXPECT_EQ(QFontInfo(QPainterDc::ToQFont(f)).family().toStdString(), "DejaVu Sans");
}

TEST_F(QPainterDcTest, TextIsDrawnUnsmoothedAndMeasured) {
  QImage img = Blank(200, 40);
  QPainterDc dc(&img);
  Font f;
  f.height = 20;
  f.face = "宋体";
  // No quality is set here, yet the pixel check below still requires only two colours.
  dc.SelectFont(f);
  dc.SetBkMode(BkMode::Transparent);
  dc.SetTextColor(0xFFFFFF);
  dc.TextOutUtf8(2, 2, "中文 ABC");
  const Size extent = dc.GetTextExtentUtf8("中文 ABC");
  EXPECT_GT(extent.cx, 40);
  EXPECT_GE(extent.cy, 18);
  EXPECT_LE(extent.cy, 30);
  // Only the key and the text colour: nothing blended in between.
  int text = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x) {
      const QRgb p = img.pixel(x, y) & 0xFFFFFF;
      ASSERT_TRUE(p == 0 || p == 0xFFFFFF) << x << "," << y;
      text += p != 0 ? 1 : 0;
    }
  EXPECT_GT(text, 50);
}

}  // namespace
}  // namespace qz::gdi
