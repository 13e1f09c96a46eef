// The arithmetic of a measuring view's zoom: display factor and grid spacing at
// the ends of the range, the fit zoom held to 1..800, wheel and key steps, the
// scroll position kept under a point, the navigation rectangle and the zoom
// combo's reading of typed text.
#include "apps/measurement/shell/zoom_math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quantora {
namespace {

TEST(QuantoraZoomMath, FactorAndGridSpacingAtTheEndsOfTheRange) {
  EXPECT_DOUBLE_EQ(DisplayFactor(1), 0.1);
  EXPECT_EQ(GridSpacing(DisplayFactor(1)), 5);
  EXPECT_DOUBLE_EQ(DisplayFactor(100), 1.0);
  EXPECT_EQ(GridSpacing(DisplayFactor(100)), 50);
  EXPECT_NEAR(DisplayFactor(800), 2.83, 0.005);
  EXPECT_EQ(CanvasSide(1000, DisplayFactor(400)), 2000);
}

TEST(QuantoraZoomMath, FitZoomIsHeldToTheRange) {
  struct Case {
    int cw, ch, iw, ih, zoom;
  } cases[] = {
      {200, 200, 5472, 3648, 1},  // a huge picture in a tiny client: 1, never 0
      {1, 1, 100000, 100000, 1},
      {800, 600, 800, 600, 100},
      {400, 600, 800, 600, 25},    // half the width: a quarter of the area
      {8000, 8000, 100, 100, 800}, // a tiny picture in a large client
      {0, 0, 640, 480, 1},
      {640, 480, 0, 0, 100},       // no picture yet
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitZoom(c.cw, c.ch, c.iw, c.ih), c.zoom) << c.cw << "x" << c.ch << " " << c.iw << "x" << c.ih;
  }
}

TEST(QuantoraZoomMath, WheelAndKeySteps) {
  EXPECT_EQ(WheelZoom(100, 120), 112);
  EXPECT_EQ(WheelZoom(100, -120), 88);
  EXPECT_EQ(WheelZoom(795, 120), 800);
  EXPECT_EQ(WheelZoom(5, -120), 1);
  EXPECT_EQ(WheelZoom(100, 9), 100);  // less than ten eighths of a degree: no change
  EXPECT_EQ(KeyZoomStep(100), 20);
  EXPECT_EQ(KeyZoomStep(800), 20);
  EXPECT_EQ(KeyZoomStep(1), 1);
  EXPECT_EQ(KeyZoomStep(99), static_cast<int>(std::pow(1.01623, 99) - 1));
}

TEST(QuantoraZoomMath, ZoomScrollKeepsThePointUnderTheCursor) {
  // Image point (150 + 50) / 1 = 200 at factor 2 is canvas 400, minus the client point.
  EXPECT_EQ(ZoomScroll(150, 50, 1.0, 2.0, 4000, 500), 350);
  EXPECT_EQ(ZoomScroll(0, 10, 1.0, 0.5, 4000, 500), 0);      // negative -> 0
  EXPECT_EQ(ZoomScroll(150, 50, 1.0, 2.0, 300, 500), 0);     // canvas narrower than the client
  EXPECT_EQ(ZoomScroll(3900, 50, 1.0, 1.0, 3900, 500), 0);   // at or beyond the canvas side
}

TEST(QuantoraZoomMath, NavigationRectInPercentAndNothingForAnEmptyCanvas) {
  auto r = NavigationRect(1000, 500, 100, 50, 400, 1000);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, (PercentRect{10, 10, 50, 100}));
  EXPECT_FALSE(NavigationRect(0, 500, 0, 0, 100, 100).has_value());
  EXPECT_FALSE(NavigationRect(500, 0, 0, 0, 100, 100).has_value());
}

TEST(QuantoraZoomMath, ZoomComboText) {
  struct Case {
    const char* text;
    std::optional<int> zoom;
  } cases[] = {{"1500", 800}, {"abc", std::nullopt}, {"250%", 250}, {" 42", 42},  {"0", std::nullopt},
               {"-5", std::nullopt}, {"", std::nullopt}, {"800", 800}, {"99999999999999999999", 800}};
  for (const Case& c : cases) EXPECT_EQ(ParseZoomText(c.text), c.zoom) << c.text;
}

TEST(QuantoraZoomMath, LayerBudgetRefusesHugeCanvases) {
  EXPECT_TRUE(CanvasFitsBudget(5472, 3648, 100));   // 20 MP at 100
  EXPECT_FALSE(CanvasFitsBudget(5472, 3648, 800));  // 160 MP of canvas
  EXPECT_TRUE(CanvasFitsBudget(1920, 1080, 800));
}

}  // namespace
}  // namespace quantora
