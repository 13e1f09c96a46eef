// The navigation thumbnail: the rectangle from percentages, dragging it within
// the client area, the scroll target, a client area with a zero side, and the
// thumbnail stretched to the client area.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

#include <vector>

#include "apps/shared/nag_wnd.h"
#include "apps/shared/pic_navigation_dlg.h"
#include "apps/shared/shared_resources.h"
#include "tests/fixtures/qt_app.h"

namespace qz::app {
namespace {

using qz::gdi::Rect;

TEST(Navigation, TheRectangleFollowsThePercentagesAndTheClientSize) {
  qz::testing::TestApplication();
  CImageNagWnd wnd;
  wnd.resize(200, 100);
  wnd.show();
  Rect whole{0, 0, 100, 100};
  wnd.SetVisibleRect(&whole);
  EXPECT_EQ(wnd.Frame(), (Rect{0, 0, 200, 100}));
  Rect part{25, 10, 75, 50};
  wnd.SetVisibleRect(&part);
  EXPECT_EQ(wnd.Frame(), (Rect{50, 10, 150, 50}));
  wnd.resize(100, 60);  // the same part of the picture
  EXPECT_EQ(wnd.Frame(), (Rect{25, 6, 75, 30}));
}

TEST(Navigation, DraggingIsClampedToTheClientAreaAndScrollsTheView) {
  qz::testing::TestApplication();
  CImageNagWnd wnd;
  wnd.resize(200, 100);
  wnd.show();
  std::vector<Rect> scrolled;
  wnd.SetScrollTarget([&](const Rect& p) { scrolled.push_back(p); });
  Rect part{25, 10, 75, 50};
  wnd.SetVisibleRect(&part);  // (50, 10, 150, 50)
  wnd.LeftButtonDown(10, 20);  // outside: no drag
  EXPECT_FALSE(wnd.Tracking());
  wnd.MouseMoveTo(0, 0);
  EXPECT_TRUE(scrolled.empty());
  wnd.LeftButtonDown(60, 20);
  ASSERT_TRUE(wnd.Tracking());
  wnd.MouseMoveTo(-40, 25);  // past the left edge: stops at 0, width kept
  EXPECT_EQ(wnd.Frame(), (Rect{0, 15, 100, 55}));
  ASSERT_EQ(scrolled.size(), 1u);
  EXPECT_EQ(scrolled[0], (Rect{0, 15, 50, 55}));
  wnd.MouseMoveTo(400, 400);  // past the right and bottom edges
  EXPECT_EQ(wnd.Frame(), (Rect{100, 60, 200, 100}));
  wnd.LeftButtonUp();
  EXPECT_FALSE(wnd.Tracking());
  wnd.MouseMoveTo(0, 0);
  EXPECT_EQ(scrolled.size(), 2u);
  // The whole picture visible: dragging changes nothing.
  Rect whole{0, 0, 100, 100};
  wnd.SetVisibleRect(&whole);
  wnd.LeftButtonDown(100, 50);
  wnd.MouseMoveTo(130, 80);
  EXPECT_EQ(wnd.Frame(), (Rect{0, 0, 200, 100}));
  EXPECT_EQ(scrolled.back(), whole);
}

TEST(Navigation, NothingIsComputedWhileASideIsZero) {
  Rect frame{1, 2, 3, 4};
  EXPECT_FALSE(NavFrameFromPercent(Rect{0, 0, 50, 50}, 0, 100, &frame));
  EXPECT_FALSE(NavPercentFromFrame(Rect{0, 0, 10, 10}, 100, 0, &frame));
  EXPECT_EQ(frame, (Rect{1, 2, 3, 4}));
  qz::testing::TestApplication();
  CImageNagWnd wnd;
  wnd.resize(0, 80);
  int scrolls = 0;
  wnd.SetScrollTarget([&](const Rect&) { ++scrolls; });
  Rect part{10, 10, 20, 20};
  wnd.SetVisibleRect(&part);
  EXPECT_EQ(wnd.Frame(), (Rect{0, 0, 100, 60}));  // kept
  wnd.LeftButtonDown(5, 5);
  wnd.MouseMoveTo(9, 9);
  EXPECT_EQ(scrolls, 0);
  QImage picture(64, 64, QImage::Format_RGB32);
  picture.fill(qRgb(0, 128, 0));
  wnd.SetImage(picture, 64, 64);
  EXPECT_TRUE(wnd.Render().isNull());
}

TEST(Navigation, TheThumbnailIsStretchedToTheClientAreaWithTheRedRectangle) {
  qz::testing::TestApplication();
  CPicNavigationDlg dlg(kViewerResources.navigation);
  dlg.resize(160, 120);
  dlg.show();
  CImageNagWnd* wnd = dlg.Thumbnail();
  EXPECT_EQ(wnd->objectName(), QString("1005"));
  EXPECT_EQ(wnd->size(), QSize(160, 120));
  EXPECT_TRUE(wnd->Render().isNull());  // nothing before the first picture
  QImage small(40, 30, QImage::Format_RGB32);  // smaller than the client area
  small.fill(qRgb(0, 0, 200));
  wnd->SetImage(small, 40, 30);
  Rect part{50, 50, 100, 100};
  wnd->SetVisibleRect(&part);
  QImage shown = wnd->Render();
  ASSERT_EQ(shown.size(), QSize(160, 120));
  EXPECT_EQ(shown.pixel(159, 10) & 0xFFFFFF, 0x0000C8u);  // stretched over the whole width
  EXPECT_EQ(shown.pixel(80, 60) & 0xFFFFFF, 0xFF0000u);   // the rectangle's corner
  dlg.resize(320, 240);
  shown = wnd->Render();
  ASSERT_EQ(shown.size(), QSize(320, 240));
  EXPECT_EQ(shown.pixel(319, 10) & 0xFFFFFF, 0x0000C8u);
  EXPECT_EQ(wnd->Frame(), (Rect{160, 120, 320, 240}));
}

}  // namespace
}  // namespace qz::app
