// Composition of a measuring view's layers: every layer keyed on black, so the
// picture's own pixels (black ones included) stay where nothing is drawn; the
// picture stretched by nearest pixel; rulers and scale bar at the scroll position.
#include "apps/measurement/shell/layer_compose.h"

#include <gtest/gtest.h>

#include "apps/measurement/shell/surface_dc.h"
#include "tests/fixtures/qt_app.h"

namespace quantora {
namespace {

// Builds an opaque RGB32 picture of one colour; the tests use it for pictures, and BlackSurface
// for layers that start with nothing drawn.
QImage Filled(int w, int h, QRgb rgb) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(rgb);
  return image;
}

class QuantoraLayerCompose : public testing::Test {
 protected:
  void SetUp() override {
    // The picture is dark but not black, so any layer pixel that lands on it shows plainly; the
    // black pixel at (5,5) checks that keying on black never removes the picture's own pixels.
    layers.image = Filled(40, 30, qRgb(10, 20, 30));
    layers.image.setPixel(5, 5, qRgb(0, 0, 0));  // a black pixel of the picture itself
    layers.grid = BlackSurface(40, 30);
    layers.measure = BlackSurface(40, 30);
    layers.composed = BlackSurface(40, 30);
    layers.scaleBar = BlackSurface(kScaleBarWidth, kScaleBarHeight);
    layers.hRuler = BlackSurface(40, kRulerThickness);
    layers.vRuler = BlackSurface(kRulerThickness, 30);
  }
  LayerSurfaces layers;
};

// Layer pixels replace the picture only where they are not black, so the red measure pixel and
// green grid pixel appear while (0,0) and the black (5,5) keep the picture's colours.
TEST_F(QuantoraLayerCompose, KeyZeroKeepsThePicturesPixels) {
  layers.measure.setPixel(7, 8, qRgb(255, 0, 0));
  layers.grid.setPixel(9, 9, qRgb(0, 255, 0));
  ComposeOptions o;
  o.grid = true;
  ASSERT_TRUE(ComposeLayers(&layers, o));
  EXPECT_EQ(layers.composed.pixel(0, 0), qRgb(10, 20, 30));
  EXPECT_EQ(layers.composed.pixel(5, 5), qRgb(0, 0, 0));
  EXPECT_EQ(layers.composed.pixel(7, 8), qRgb(255, 0, 0));
  EXPECT_EQ(layers.composed.pixel(9, 9), qRgb(0, 255, 0));
  // The grid is not shown: its pixels stay out.
  o.grid = false;
  // Composing again rebuilds the composed surface from the picture, so the green left at (9,9) by
  // the first call is replaced by the picture colour.
  ComposeLayers(&layers, o);
  EXPECT_EQ(layers.composed.pixel(9, 9), qRgb(10, 20, 30));
}

TEST_F(QuantoraLayerCompose, OnlyTheDrawnPartOfTheMeasureLayerIsRead) {
  layers.measure.setPixel(7, 8, qRgb(255, 0, 0));
  layers.measure.setPixel(30, 20, qRgb(0, 0, 255));
  // With a dirty rect of x and y 5..14, the red pixel at (7,8) is inside and copied, while the
  // blue one at (30,20) lies outside and is never read.
  layers.measureDirty = QRect(5, 5, 10, 10);
  ASSERT_TRUE(ComposeLayers(&layers, ComposeOptions{}));
  EXPECT_EQ(layers.composed.pixel(7, 8), qRgb(255, 0, 0));
  EXPECT_EQ(layers.composed.pixel(30, 20), qRgb(10, 20, 30));  // outside: taken as black
}

TEST(QuantoraSurfaceDc, DirtyPartCoversWhatWasDrawn) {
  qz::testing::TestApplication();
  QImage image = BlackSurface(200, 100);
  SurfaceDc dc;
  dc.Attach(&image);
  EXPECT_TRUE(dc.Dirty().isNull());
  dc.SelectPen(qz::gdi::SolidPen(3, 0x0000FF));
  dc.MoveTo(20, 30);
  dc.LineTo(60, 40);
  // The line spans a 40 x 10 box from (20,30) to (60,40); the pen is 3 wide and spills past that
  // box, so every lit pixel is also checked against the dirty rect.
  QRect d = dc.Dirty();
  EXPECT_TRUE(d.contains(QRect(20, 30, 40, 10)));
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) {
      // Alpha is masked off because pixel() on an RGB32 image reports it as 0xFF.
      if ((image.pixel(x, y) & 0xFFFFFF) != 0) {
        EXPECT_TRUE(d.contains(x, y)) << x << "," << y;
      }
    }
  }
  // Text widens the dirty rect too; every lit pixel from both the line and the text must lie
  // inside it.
  dc.TextOut(150, 70, u"Lenght:2.400mm");
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) {
      if ((image.pixel(x, y) & 0xFFFFFF) != 0) {
        EXPECT_TRUE(dc.Dirty().contains(x, y)) << x << "," << y;
      }
    }
  }
  // Under a world transform everything may be touched.
  dc.SetGraphicsMode(qz::gdi::GraphicsMode::Advanced);
  // This matrix turns by a quarter; once a world transform is set, the dirty rect becomes the
  // whole image.
  qz::gdi::XForm turn;
  turn.eM11 = 0.0f;
  turn.eM12 = 1.0f;
  turn.eM21 = -1.0f;
  turn.eM22 = 0.0f;
  dc.SetWorldTransform(turn);
  dc.Ellipse(0, 0, 10, 10);
  EXPECT_EQ(dc.Dirty(), image.rect());
  dc.Attach(nullptr);
}

TEST_F(QuantoraLayerCompose, NothingWithoutAComposedSurface) {
  // A null composed surface makes ComposeLayers fail.
  layers.composed = QImage();
  EXPECT_FALSE(ComposeLayers(&layers, ComposeOptions{}));
}

TEST_F(QuantoraLayerCompose, PictureIsStretchedByNearestPixel) {
  QImage small(2, 2, QImage::Format_RGB32);
  small.setPixel(0, 0, qRgb(1, 1, 1));
  small.setPixel(1, 0, qRgb(2, 2, 2));
  small.setPixel(0, 1, qRgb(3, 3, 3));
  small.setPixel(1, 1, qRgb(4, 4, 4));
  QImage big = BlackSurface(4, 4);
  // Doubling 2 x 2 to 4 x 4 makes destination (x,y) take source (x/2,y/2): (2,1) takes (1,0) and
  // (1,3) takes (0,1).
  StretchCopy(small, &big);
  EXPECT_EQ(big.pixel(1, 1), qRgb(1, 1, 1));
  EXPECT_EQ(big.pixel(2, 1), qRgb(2, 2, 2));
  EXPECT_EQ(big.pixel(1, 3), qRgb(3, 3, 3));
  EXPECT_EQ(big.pixel(3, 3), qRgb(4, 4, 4));
}

TEST_F(QuantoraLayerCompose, RulersAndScaleBarFollowTheScrollPosition) {
  // Starting from a default LayerSurfaces leaves the grid unset, and only the surfaces this test
  // reads are made.
  layers = LayerSurfaces{};
  layers.image = Filled(400, 300, qRgb(10, 20, 30));
  layers.composed = BlackSurface(400, 300);
  layers.measure = BlackSurface(400, 300);
  layers.hRuler = Filled(400, kRulerThickness, qRgb(200, 0, 0));
  layers.vRuler = Filled(kRulerThickness, 300, qRgb(0, 200, 0));
  layers.scaleBar = Filled(kScaleBarWidth, kScaleBarHeight, qRgb(0, 0, 200));
  ComposeOptions o;
  o.rulers = true;
  o.scaleBar = true;
  // With scroll (100,50) and a 200 x 150 client, the horizontal ruler covers x 100..299 and y
  // 50..79. The vertical ruler covers x 100..129 and y 80..199. The scale bar starts at (140,90),
  // 40 in from the scroll corner.
  o.scrollX = 100;
  o.scrollY = 50;
  o.clientWidth = 200;
  o.clientHeight = 150;
  ComposeLayers(&layers, o);
  EXPECT_EQ(layers.composed.pixel(99, 50), qRgb(10, 20, 30));
  EXPECT_EQ(layers.composed.pixel(100, 50), qRgb(200, 0, 0));
  EXPECT_EQ(layers.composed.pixel(299, 79), qRgb(200, 0, 0));
  EXPECT_EQ(layers.composed.pixel(300, 50), qRgb(10, 20, 30));  // min(client, canvas) wide
  EXPECT_EQ(layers.composed.pixel(100, 80), qRgb(0, 200, 0));   // vertical ruler starts 30 down
  EXPECT_EQ(layers.composed.pixel(129, 199), qRgb(0, 200, 0));  // and is client - 30 high
  EXPECT_EQ(layers.composed.pixel(129, 200), qRgb(10, 20, 30));
  EXPECT_EQ(layers.composed.pixel(140, 90), qRgb(0, 0, 200));   // scale bar 40 in
  EXPECT_EQ(layers.composed.pixel(239, 109), qRgb(0, 0, 200));
}

TEST_F(QuantoraLayerCompose, KeyedCopyIsClippedOnEveryEdge) {
  QImage src = Filled(10, 10, qRgb(9, 9, 9));
  QImage dst = BlackSurface(8, 8);
  // A 10 x 10 source at (-5,-5) fills destination 0..4 and at (6,6) fills 6..7, so (5,5) stays
  // black.
  KeyedCopy(src, 10, 10, &dst, -5, -5);
  KeyedCopy(src, 10, 10, &dst, 6, 6);
  EXPECT_EQ(dst.pixel(4, 4), qRgb(9, 9, 9));
  EXPECT_EQ(dst.pixel(5, 5), qRgb(0, 0, 0));
  EXPECT_EQ(dst.pixel(7, 7), qRgb(9, 9, 9));
  KeyedCopy(src, 10, 10, &dst, 100, 100);  // wholly outside: nothing
}

}  // namespace
}  // namespace quantora
