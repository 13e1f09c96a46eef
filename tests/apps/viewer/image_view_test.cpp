// The viewer's image view without a camera: the zoom tables of the menu, the
// window size, Ctrl+wheel and the I and O keys, zooming about a point, the
// visible part reported to the navigation, and painting that maps the exposed
// part of the window onto the back buffer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QWheelEvent>

#include <memory>
#include <vector>

#include "apps/viewer/back_buffer_copy.h"
#include "apps/viewer/main_frame.h"
#include "apps/viewer/qzcameraapp_view.h"
#include "apps/viewer/viewer_commands.h"
#include "apps/viewer/viewer_strings.h"
#include "platform/debugout/debug_out.h"
#include "platform/ui/command_router.h"
#include "platform/ui/doc_manager.h"
#include "tests/fixtures/qt_app.h"

namespace {

using namespace qzcameraapp;

// The view with a picture of a given size, as a camera view has after its start.
class TestView : public CQZCameraAppView {
 public:
  void SetPicture(int width, int height) {
    SetImageSize(width, height);
    CreateBackBuffer();
  }
  void Show() { MarkImageShown(); }
  void SetSizeOnly(int width, int height) { SetImageSize(width, height); }
  using CQZCameraAppView::MutableBackBuffer;
};

// A view whose client area is exactly width x height.
std::unique_ptr<TestView> MakeView(int width, int height, int imageWidth, int imageHeight) {
  qz::testing::TestApplication();
  RegisterViewerStrings();
  auto view = std::make_unique<TestView>();
  view->setFrameShape(QFrame::NoFrame);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->resize(width, height);
  view->show();
  QApplication::processEvents();
  if (imageWidth > 0) view->SetPicture(imageWidth, imageHeight);
  return view;
}

TEST(ImageView, MenuZoomCommands) {
  struct Case {
    int zoom;
    uint32_t command;
    int expect;
  };
  const Case cases[] = {
      {790, kCmdZoomIn, 800}, {800, kCmdZoomIn, 800}, {100, kCmdZoomIn, 120},  {15, kCmdZoomOut, 1},
      {20, kCmdZoomOut, 1},   {100, kCmdZoomOut, 80}, {400, kCmdOriginalSize, 100}, {100, kCmdWindowSize, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zoom << " " << c.command);
    auto view = MakeView(640, 640, 1280, 960);
    view->Show();
    view->SetZoom(c.zoom, 0);
    EXPECT_TRUE(view->HandleCommand(c.command));
    EXPECT_EQ(view->Zoom(), c.expect);
  }
}

TEST(ImageView, WindowSizeFitsTheWholePicture) {
  auto view = MakeView(640, 640, 1280, 960);
  EXPECT_EQ(view->FitZoom(), 25);  // min(0.5, 0.667)^2 x 100
  view->Show();
  view->HandleCommand(kCmdWindowSize);
  EXPECT_EQ(view->TotalSize(), QSize(640, 480));
  EXPECT_EQ(view->ScrollPosition(), QPoint(0, 0));
  qz::ui::CommandRouter router([&] { return std::vector<qz::ui::CommandTarget*>{view.get()}; }, 0);
  EXPECT_TRUE(router.Query(kCmdWindowSize).checked);
  EXPECT_FALSE(router.Query(kCmdOriginalSize).checked);

  // No picture: 100; a tiny picture in a big window: clamped to 800 before the int.
  EXPECT_EQ(MakeView(640, 640, 0, 0)->FitZoom(), 100);
  EXPECT_EQ(MakeView(640, 640, 10, 10)->FitZoom(), 800);
  auto huge = MakeView(640, 640, 0, 0);
  huge->SetSizeOnly(64000, 48000);
  EXPECT_EQ(huge->FitZoom(), 1);
}

TEST(ImageView, ZoomCommandsWaitForThePicture) {
  auto view = MakeView(320, 240, 640, 480);
  qz::ui::CommandRouter router([&] { return std::vector<qz::ui::CommandTarget*>{view.get()}; }, 0);
  for (uint32_t id : {kCmdDrag, kCmdZoomIn, kCmdZoomOut, kCmdWindowSize, kCmdOriginalSize}) {
    EXPECT_FALSE(router.Query(id).enabled) << id;
    EXPECT_FALSE(router.Execute(id)) << id;
  }
  EXPECT_EQ(view->Zoom(), 100);
  view->Show();
  for (uint32_t id : {kCmdDrag, kCmdZoomIn, kCmdZoomOut, kCmdWindowSize, kCmdOriginalSize}) {
    EXPECT_TRUE(router.Query(id).enabled) << id;
  }
  EXPECT_TRUE(router.Execute(kCmdDrag));
  EXPECT_TRUE(view->DragMode());
  EXPECT_TRUE(router.Query(kCmdDrag).checked);
}

void Wheel(TestView& view, int delta, Qt::KeyboardModifiers modifiers) {
  const QPointF at(10, 10);
  QWheelEvent event(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(view.viewport(), &event);
}

TEST(ImageView, CtrlWheelZooms) {
  struct Case {
    int zoom;
    int delta;
    int expect;
  };
  const Case cases[] = {{795, 120, 800}, {5, -120, 1}, {100, 120, 112}, {100, -240, 76}, {800, 120, 800}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    auto view = MakeView(640, 640, 1280, 960);
    view->SetZoom(c.zoom, 0);
    Wheel(*view, c.delta, Qt::ControlModifier);
    EXPECT_EQ(view->Zoom(), c.expect);
  }
  auto view = MakeView(640, 640, 1280, 960);
  Wheel(*view, 120, Qt::NoModifier);  // scrolls, never zooms
  EXPECT_EQ(view->Zoom(), 100);
}

TEST(ImageView, KeysIAndOStepBySize) {
  struct Case {
    int zoom;
    Qt::Key key;
    int expect;
  };
  const Case cases[] = {
      {50, Qt::Key_I, 51},  // 1.01623^50 - 1 = 1.24
      {99, Qt::Key_I, 102},  {100, Qt::Key_I, 120}, {790, Qt::Key_I, 800},
      {100, Qt::Key_O, 80},  {50, Qt::Key_O, 49},   {1, Qt::Key_O, 1},
  };
  qz::debugout::CapturingSink trace;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    auto view = MakeView(640, 640, 1280, 960);
    view->SetZoom(c.zoom, 0);
    QCursor::setPos(view->viewport()->mapToGlobal(QPoint(30, 40)));
    QKeyEvent key(QEvent::KeyPress, c.key, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &key);
    EXPECT_EQ(view->Zoom(), c.expect);
  }
  // A zoom out by key traces the cursor point.
  EXPECT_TRUE(trace.Contains("30,40\r\n"));
  // Outside the client area the keys do nothing.
  auto view = MakeView(640, 640, 1280, 960);
  QCursor::setPos(view->viewport()->mapToGlobal(QPoint(-50, -50)));
  QKeyEvent key(QEvent::KeyPress, Qt::Key_I, Qt::NoModifier);
  QApplication::sendEvent(view.get(), &key);
  EXPECT_EQ(view->Zoom(), 100);
}

TEST(ImageView, ZoomAtKeepsThePointUnderTheCursor) {
  auto view = MakeView(640, 640, 1280, 960);
  view->horizontalScrollBar()->setValue(100);
  view->verticalScrollBar()->setValue(50);
  view->ZoomAt(400, QPoint(20, 30));  // image point (120, 80) -> (240, 160) at scale 2
  EXPECT_EQ(view->Zoom(), 400);
  EXPECT_EQ(view->TotalSize(), QSize(2560, 1920));
  EXPECT_EQ(view->ScrollPosition(), QPoint(220, 130));
  EXPECT_TRUE(view->ImageShown());

  // A picture smaller than the window scrolls to (0, 0).
  auto small = MakeView(640, 640, 100, 100);
  small->ZoomAt(200, QPoint(50, 50));
  EXPECT_EQ(small->ScrollPosition(), QPoint(0, 0));
  EXPECT_EQ(small->Zoom(), 200);
  small->ZoomAt(5000, QPoint(0, 0));
  EXPECT_EQ(small->Zoom(), 800);
}

TEST(ImageView, VisiblePartGoesToTheNavigationAndZoomToTheFrame) {
  qz::testing::TestApplication();
  CMainFrame frame(nullptr);
  std::vector<int> rect;
  frame.navigationVisibleRect = [&](int l, int t, int r, int b) { rect = {l, t, r, b}; };
  auto view = MakeView(640, 640, 1280, 960);
  view->SetZoom(400, 1);  // 2560 x 1920
  view->horizontalScrollBar()->setValue(640);
  EXPECT_EQ(rect, (std::vector<int>{25, 0, 50, 33}));
  view->ZoomAt(200, QPoint(0, 0));
  EXPECT_EQ(frame.ZoomCombo()->currentText(), "200%");
  EXPECT_EQ(frame.ZoomSlider()->value(), 200);
  // The combo box: 0 or no number takes the slider's position, 1200 becomes 800.
  frame.OnZoomComboText("abc");
  EXPECT_EQ(frame.ZoomCombo()->currentText(), "200%");
  frame.OnZoomComboText("1200");
  EXPECT_EQ(frame.ZoomSlider()->value(), 800);
  EXPECT_EQ(frame.ZoomCombo()->currentText(), "800%");
}

// Paints through a document (only a view with a document paints).
class PaintDoc : public qz::ui::Document {
 public:
  bool OnOpenDocument(const std::string&) override { return true; }
};

TEST(ImageView, PaintingShowsTheBackBufferAtTheZoom) {
  qz::testing::TestApplication();
  CMainFrame frame(nullptr);
  frame.resize(900, 700);
  frame.show();
  qz::ui::DocManager docs;
  docs.SetMdiArea(frame.MdiArea());
  TestView* view = nullptr;
  docs.AddTemplate(std::make_unique<qz::ui::DocTemplate>(
      "\nT\nT\nT(*.t)\n.t\nT\nT", [] { return std::make_unique<PaintDoc>(); },
      [&view](qz::ui::Document*) { return view = new TestView; }));
  ASSERT_NE(docs.OpenDocumentFile("/p/a.t"), nullptr);
  QApplication::processEvents();
  view->SetPicture(64, 48);
  // A picture of 4 x 4 blocks: red to the left of x 32, blue at and after it.
  QImage& back = view->MutableBackBuffer();
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) back.setPixel(x, y, x < 32 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
  }
  view->Show();
  view->SetZoom(400, 1);  // drawn at 128 x 96
  const QImage shown = view->viewport()->grab().toImage();
  EXPECT_EQ(QColor(shown.pixel(10, 10)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(shown.pixel(63, 50)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(shown.pixel(64, 50)), QColor(0, 0, 255));
  EXPECT_EQ(QColor(shown.pixel(127, 95)), QColor(0, 0, 255));
  // Outside the picture: background, not picture.
  EXPECT_NE(QColor(shown.pixel(200, 50)), QColor(0, 0, 255));
  // Only a part exposed: that part is right as well.
  view->horizontalScrollBar()->setValue(0);
  QImage part(40, 20, QImage::Format_RGB32);
  view->viewport()->render(&part, QPoint(), QRegion(50, 40, 40, 20));
  EXPECT_EQ(QColor(part.pixel(13, 5)), QColor(255, 0, 0));  // x 63
  EXPECT_EQ(QColor(part.pixel(14, 5)), QColor(0, 0, 255));  // x 64
  docs.CloseAllDocuments();
}

// The frame copy into the 32-bit back buffer, for every width around the four-pixel
// steps and the end-of-row margin of the vector path, into rows with padding.
TEST(BackBufferCopy, EveryPixelTakesItsBytesAndAnOpaqueFourth) {
  for (int width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 17, 64, 67}) {
    SCOPED_TRACE(width);
    const int height = 3;
    std::vector<uint8_t> bgr(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < bgr.size(); ++i) bgr[i] = static_cast<uint8_t>(i * 37 + 11);
    const size_t stride = static_cast<size_t>(width) * 4 + 8;
    std::vector<uint8_t> out(stride * height, 0x5A);
    CopyBgrToXrgb(bgr.data(), width, height, out.data(), stride);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const uint8_t* s = &bgr[(static_cast<size_t>(y) * width + x) * 3];
        const uint8_t* d = &out[y * stride + static_cast<size_t>(x) * 4];
        ASSERT_EQ(d[0], s[0]) << x << "," << y;
        ASSERT_EQ(d[1], s[1]) << x << "," << y;
        ASSERT_EQ(d[2], s[2]) << x << "," << y;
        ASSERT_EQ(d[3], 0xFF) << x << "," << y;
      }
      for (size_t pad = static_cast<size_t>(width) * 4; pad < stride; ++pad) ASSERT_EQ(out[y * stride + pad], 0x5A);
    }
  }
}

}  // namespace
