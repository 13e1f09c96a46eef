/*
 * Checks that a DisplayWidget's display target follows the widget's size and that a blit from
 * another thread appears once the GUI thread handles its events. The widget must be shown and its
 * events processed before its client rect is read. A surface is created against that display
 * target, filled through Lock and Unlock, then blitted to it from a second thread. The widget's
 * own grab is the evidence of what was painted.
 */
#include "platform/ddraw/qt/display_widget.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/ddraw/surface.h"
#include "tests/fixtures/qt_app.h"

namespace qz::ddraw {
namespace {

TEST(DisplayWidget, APresentFromAnotherThreadIsPaintedByTheGuiThread) {
  qz::testing::TestApplication();
  DisplayWidget widget;
  widget.resize(160, 120);
  widget.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(widget.DisplayTarget()->ClientRect(), (gdi::Rect{0, 0, 160, 120}));

  std::unique_ptr<DirectDraw> dd;
  ASSERT_EQ(DirectDraw::Create(&dd), DD_OK);
  std::unique_ptr<Surface> surface;
  // The surface is tied to the widget's display target, which the later Blit presents to.
  ASSERT_EQ(dd->CreateSurface(80, 60, widget.DisplayTarget(), &surface), DD_OK);
  uint8_t* bits = nullptr;
  int pitch = 0;
  ASSERT_EQ(surface->Lock(DDLOCK_WAIT, &bits, &pitch), DD_OK);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) {
      // Four bytes per pixel in blue, green, red order, with rows pitch bytes apart.
      uint8_t* p = bits + y * pitch + x * 4;
      p[0] = 200;                           // blue
      p[1] = static_cast<uint8_t>(x * 3);   // green
      p[2] = static_cast<uint8_t>(y * 4);   // red
    }
  surface->Unlock();

  // The camera's callback thread presents, scaled two times.
  std::thread camera([&] {
    EXPECT_EQ(widget.DisplayTarget()->Blit(*surface, gdi::Rect{0, 0, 80, 60}, gdi::Rect{0, 0, 160, 120}), DD_OK);
  });
  // The join comes before processEvents, so the present has already been handed over when the GUI
  // thread runs its events.
  camera.join();
  QCoreApplication::processEvents();
  const QImage shown = widget.grab().toImage();
  // Saves the shot only when the environment names a directory.
  if (const char* dir = std::getenv("QZCAM_SHOTS_DIR")) shown.save(QString(dir) + "/display_widget.png");
  ASSERT_EQ(shown.width(), 160);
  // At twice the scale, widget pixel (21, 41) samples source (21/2, 41/2) = (10, 20), so green is
  // 10*3 = 30 and red is 20*4 = 80.
  const QRgb p = shown.pixel(21, 41);  // source pixel (10, 20)
  EXPECT_EQ(qBlue(p), 200);
  EXPECT_EQ(qGreen(p), 30);
  EXPECT_EQ(qRed(p), 80);
}

TEST(DisplayWidget, ResizingTheWidgetChangesTheClientArea) {
  qz::testing::TestApplication();
  DisplayWidget widget;
  widget.resize(300, 200);
  widget.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(widget.DisplayTarget()->ClientRect(), (gdi::Rect{0, 0, 300, 200}));
}

}  // namespace
}  // namespace qz::ddraw
