// The measurement layer on a QImage through the QPainter device context, keyed
// black: whatever is drawn and then erased leaves exactly the key, and the
// layer a sequence of cycles leaves equals the layer drawn afresh.
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>

#include "interaction_support.h"
#include "platform/gdi/qt/qpainter_dc.h"
#include "tests/fixtures/qt_app.h"

namespace qz::measure::test {
namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;

class LayerPixelsTest : public MeasureContextTest {
 protected:
  static void SetUpTestSuite() { qz::testing::TestApplication(); }
  void SetUp() override {
    MeasureContextTest::SetUp();
    previousUi = SetMeasureUi(&ui);
    NewLayer(kWidth, kHeight);
    SetCanvas(kWidth, kHeight, 1.0);
  }
  void TearDown() override {
    DrawGraphUnInitAll();
    dc.reset();
    SetMeasureUi(previousUi);
    MeasureContextTest::TearDown();
  }
  void NewLayer(int w, int h) {
    dc.reset();
    layer = QImage(w, h, QImage::Format_RGB32);
    layer.fill(Qt::black);
    dc = std::make_unique<gdi::QPainterDc>(&layer);
  }
  int Cycle(int32_t redrawAll = 0) { return DrawGraphOnDraw(ctx, dc.get(), redrawAll); }
  void Move(double x, double y) {
    ASSERT_EQ(DrawGraphUpdatePoint(ctx, int32_t(x), int32_t(y)), 0);
    Cycle();
  }
  void Press(double x, double y) {
    Move(x, y);
    ASSERT_EQ(DrawGraphTriger(ctx, int32_t(x), int32_t(y), nullptr), 0);
    Move(x + 3, y + 7);  // the live figure follows the cursor
  }
  void Release() {
    ASSERT_EQ(DrawGraphDragComplete(ctx), 0);
    Cycle();
  }
  // Where pixels other than the key lie: their count and bounding box.
  static std::string Where(const QImage& img) {
    int n = 0, l = img.width(), t = img.height(), r = -1, b = -1;
    std::string first;
    for (int y = 0; y < img.height(); ++y) {
      for (int x = 0; x < img.width(); ++x) {
        if ((img.pixel(x, y) & 0xFFFFFF) == 0) continue;
        if (n < 16) first += " " + std::to_string(x) + "," + std::to_string(y) + ":" + std::to_string(img.pixel(x, y) & 0xFFFFFF);
        ++n;
        l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
      }
    }
    if (const char* dir = std::getenv("QZMEASURE_LAYER_DUMP")) {
      QImage shown = img.copy();
      for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
          if ((shown.pixel(x, y) & 0xFFFFFF) != 0) shown.setPixel(x, y, 0xFFFFFF);
        }
      }
      shown.save(QString("%1/layer%2.png").arg(dir).arg(n));
    }
    return std::to_string(n) + " pixels in (" + std::to_string(l) + "," + std::to_string(t) + ")-(" +
           std::to_string(r) + "," + std::to_string(b) + ")" + first;
  }
  static int NotKey(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
      const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
      for (int x = 0; x < img.width(); ++x) n += (row[x] & 0xFFFFFF) != 0 ? 1 : 0;
    }
    return n;
  }
  // The same pens drawn on a blank layer in one full pass.
  QImage Afresh() {
    QImage fresh(layer.width(), layer.height(), QImage::Format_RGB32);
    fresh.fill(Qt::black);
    {
      gdi::QPainterDc freshDc(&fresh);
      EXPECT_EQ(DrawGraphOnDraw(ctx, &freshDc, 1), DRAWGRAPH_STATUS_DRAWN);
    }
    SetDc(*ctx, dc.get());
    return fresh;
  }
  static int Differences(const QImage& a, const QImage& b) {
    int n = 0;
    QImage diff(a.width(), a.height(), QImage::Format_RGB32);
    diff.fill(Qt::black);
    for (int y = 0; y < a.height(); ++y) {
      for (int x = 0; x < a.width(); ++x) {
        const bool differ = (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF);
        n += differ ? 1 : 0;
        if (differ) diff.setPixel(x, y, 0xFFFFFF);
      }
    }
    if (const char* dir = std::getenv("QZMEASURE_LAYER_DUMP"); dir != nullptr && n > 0) {
      a.save(QString("%1/cycles.png").arg(dir));
      b.save(QString("%1/afresh.png").arg(dir));
      diff.save(QString("%1/difference.png").arg(dir));
    }
    return n;
  }

  ScriptedUi ui;
  MeasureUi* previousUi = nullptr;
  QImage layer;
  std::unique_ptr<gdi::QPainterDc> dc;
};

struct Placement {
  const char* name;
  int32_t type;
  std::vector<MeasurePoint> presses;
  bool rightClick;
};

const Placement kPlacements[] = {
    {"line", PEN_TYPE_LINE, {{40, 40}, {300, 220}}, false},
    {"parallel", PEN_TYPE_PARALLEL_LINE, {{40, 40}, {300, 80}, {120, 200}}, false},
    {"perpendicular", PEN_TYPE_PERPENDICULAR, {{40, 200}, {320, 180}, {150, 60}}, false},
    {"crosshair", PEN_TYPE_CROSSHAIR, {{100, 100}, {180, 150}}, false},
    {"polyline", PEN_TYPE_POLYLINE, {{30, 30}, {120, 200}, {250, 60}, {360, 250}}, true},
    {"rectangle", PEN_TYPE_RECTANGLE, {{60, 50}, {280, 210}}, false},
    {"polygon", PEN_TYPE_POLYGON, {{60, 50}, {300, 80}, {250, 250}, {90, 200}}, true},
    {"two-dot circle", PEN_TYPE_TWO_DOT_CIRCLE, {{120, 150}, {260, 150}}, false},
    {"three-dot circle", PEN_TYPE_THREE_DOT_CIRCLE, {{120, 150}, {260, 150}, {200, 80}}, false},
    {"three-dot arc", PEN_TYPE_THREE_DOT_ARC, {{100, 160}, {300, 160}, {200, 90}}, false},
    {"major arc", PEN_TYPE_THREE_DOT_ARC, {{160, 120}, {240, 120}, {200, 250}}, false},
    {"ellipse", PEN_TYPE_ELLIPSE, {{80, 150}, {320, 110}, {200, 190}}, false},
    {"included angle", PEN_TYPE_INCLUDED_ANGLE, {{300, 60}, {100, 200}, {320, 230}}, false},
    {"mark arrow", PEN_TYPE_MARK_ARROW, {{150, 100}, {300, 250}}, false},
    {"mark text", PEN_TYPE_MARK_TEXT, {{100, 100}, {140, 120}}, false},
};

TEST_F(LayerPixelsTest, EveryPenTypeDrawnThenErasedLeavesTheKey) {
  for (const Placement& p : kPlacements) {
    DrawGraphUnInitAll();
    ASSERT_EQ(DrawGraphInit(&ctx), 0);
    NewLayer(kWidth, kHeight);
    SetCanvas(kWidth, kHeight, 1.0);
    ui.texts = {u"Sample 标记"};
    ASSERT_EQ(DrawGraphCreatePen(ctx, p.type, Attr(0x00A0FF, 3), nullptr), 0);
    for (const MeasurePoint& at : p.presses) Press(at.X, at.Y);
    if (p.rightClick) {
      ASSERT_EQ(DrawGraphTrigerComplete(ctx), 0);
      Cycle();
    }
    MeasurePen* pen = ctx->mPens.back();
    ASSERT_EQ(pen->Data.Complete, 1) << p.name;
    Move(395, 295);
    EXPECT_GT(NotKey(layer), 50) << p.name;
    EXPECT_EQ(Differences(layer, Afresh()), 0) << p.name;
    ASSERT_EQ(DrawGraphCanclePen(pen), 0);
    EXPECT_EQ(Cycle(), DRAWGRAPH_STATUS_DRAWN);
    EXPECT_EQ(NotKey(layer), 0) << p.name << ": " << Where(layer);
  }
}

TEST_F(LayerPixelsTest, ObjectDistancesDrawnThenErasedLeaveTheKey) {
  RecordSet set;
  set.Add(PEN_TYPE_LINE, {{20, 250}, {200, 250}}, Attr(0x00FF00, 2));
  set.Add(PEN_TYPE_CROSSHAIR, {{330, 60}}, Attr(0xFF00FF, 1));
  set.Add(PEN_TYPE_TWO_DOT_CIRCLE, {{60, 40}, {120, 40}}, Attr(0xFFFF00, 2));
  Load(set);
  Cycle(1);
  // Between the line and the crosshair (beyond the line's end: an extension),
  // and from the circle to a free point.
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_OBJECT_DISTANCE, Attr(0x0000FF, 2), nullptr), 0);
  Press(100, 250);
  Press(330, 150);
  ASSERT_EQ(ctx->mPens.back()->Data.Refs, (std::vector<int32_t>{0, 1}));
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_OBJECT_DISTANCE, Attr(0x0000FF, 1), nullptr), 0);
  Press(90, 11);  // on the circle
  Press(250, 180);
  ASSERT_EQ(ctx->mPens.back()->Data.Refs, (std::vector<int32_t>{2}));
  Move(395, 295);
  EXPECT_EQ(Differences(layer, Afresh()), 0);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(DrawGraphCanclePen(ctx->mPens[size_t(i)]), 0);
  Cycle();
  EXPECT_EQ(NotKey(layer), 0) << Where(layer);
}

TEST_F(LayerPixelsTest, PlacingThenCancellingLeavesTheKey) {
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_POLYGON, Attr(0x00A0FF, 4), nullptr), 0);
  Press(30, 30);
  Press(200, 40);
  Press(250, 200);
  Move(100, 250);
  EXPECT_GT(NotKey(layer), 0);
  ASSERT_EQ(DrawGraphTrigerComplete(ctx), 0);  // the right button completes a polygon; then it is deleted
  ASSERT_EQ(DrawGraphCanclePen(ctx->mPens.back()), 0);
  Cycle();
  EXPECT_EQ(NotKey(layer), 0) << Where(layer);
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_ELLIPSE, Attr(0x00A0FF, 2), nullptr), 0);
  Press(60, 150);
  Press(300, 120);
  Move(200, 60);
  EXPECT_GT(NotKey(layer), 0);
  ASSERT_EQ(DrawGraphTrigerComplete(ctx), 0);  // cancels the ellipse
  Cycle();
  EXPECT_EQ(NotKey(layer), 0) << Where(layer);
}

TEST_F(LayerPixelsTest, ALongPolylineBeingPlacedLeavesNothingWhenCancelledOrCompleted) {
  // Only the side that follows the cursor is erased from cycle to cycle; the
  // whole live figure must still go when placing ends.
  const MeasurePoint zigzag[] = {{20, 40},  {60, 250}, {100, 40},  {140, 250}, {180, 40},
                                 {220, 250}, {260, 40}, {300, 250}, {340, 40}};
  for (int completed = 0; completed < 2; ++completed) {
    SCOPED_TRACE(completed ? "completed" : "cancelled");
    ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_POLYLINE, Attr(0x00A0FF, 3), nullptr), 0);
    for (const MeasurePoint& at : zigzag) Press(at.X, at.Y);
    for (int i = 0; i < 5; ++i) Move(380 - 20 * i, 150 + 25 * i);
    EXPECT_GT(NotKey(layer), 1000);
    if (completed == 0) {
      // Choosing another tool cancels the polyline.
      ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_LINE, Attr(0x00A0FF, 3), nullptr), 0);
      Cycle();
      EXPECT_EQ(NotKey(layer), 0) << Where(layer);
      ASSERT_EQ(DrawGraphTrigerComplete(ctx), DRAWGRAPH_STATUS_NOTHING);
    } else {
      ASSERT_EQ(DrawGraphTrigerComplete(ctx), 0);
      Move(395, 295);
      EXPECT_EQ(Differences(layer, Afresh()), 0);
      ASSERT_EQ(DrawGraphCanclePen(ctx->mPens.back()), 0);
      Cycle();
      EXPECT_EQ(NotKey(layer), 0) << Where(layer);
    }
  }
}

TEST_F(LayerPixelsTest, DragsLeaveTheLayerAFullRedrawWouldDraw) {
  Cycle(1);  // a layer exists before the pens come: their labels are measured in it
  RecordSet set;
  set.Add(PEN_TYPE_RECTANGLE, {{40, 40}, {160, 120}}, Attr(0x00FF00, 3));
  set.Add(PEN_TYPE_LINE, {{20, 200}, {380, 220}}, Attr(0x0000FF, 2));
  set.Add(PEN_TYPE_THREE_DOT_CIRCLE, {{220, 60}, {320, 60}, {270, 20}}, Attr(0xFF8000, 2));
  set.Add(PEN_TYPE_OBJECT_DISTANCE, {{300, 150}, {1, 0}}, Attr(0xFFFFFF, 1));
  Load(set);
  const MeasurePoint labels[] = {{40, 125}, {250, 225}, {230, 90}, {300, 150}};
  for (size_t i = 0; i < 4; ++i) ctx->mPens[i]->Data.WordsPt = labels[i];
  Cycle(1);
  // A corner of the rectangle.
  Press(160, 41);
  Move(200, 90);
  Release();
  EXPECT_EQ(ctx->mPens[0]->Points[1].X, 200);
  EXPECT_EQ(ctx->mPens[0]->Points[0].Y, 90);
  // The whole line; its distance follows.
  Press(200, 210);
  Move(210, 180);
  Move(215, 170);
  Release();
  EXPECT_EQ(ctx->mPens[1]->Points[0].X, 35);
  EXPECT_EQ(ctx->mPens[1]->Points[0].Y, 160);
  // The circle's label.
  Press(240, 100);
  Move(270, 150);
  Release();
  EXPECT_EQ(ctx->mPens[2]->Data.WordsPt.X, 260);
  EXPECT_EQ(ctx->mPens[2]->Data.WordsPt.Y, 140);
  // A point of the circle.
  Press(270, 20);
  Move(280, 10);
  Release();
  EXPECT_EQ(ctx->mPens[2]->Points[2].X, 280);
  ASSERT_EQ(DrawGraphSetPenAttribute(ctx->mPens[0], Attr(0x00FF00, 1)), 0);
  Cycle();
  Move(395, 295);
  // Where pens overlap, a pen the hover pass drew back lies on top; one full
  // pass puts them in order again. Whatever was not erased would stay.
  Cycle(1);
  EXPECT_EQ(Differences(layer, Afresh()), 0);
  for (MeasurePen* pen : std::vector<MeasurePen*>(ctx->mPens)) DrawGraphCanclePen(pen);
  Cycle();
  EXPECT_EQ(NotKey(layer), 0) << Where(layer);
}

TEST_F(LayerPixelsTest, HoveredPenCrossedByADeletedPenStaysWhole) {
  RecordSet set;
  set.Add(PEN_TYPE_LINE, {{20, 150}, {380, 150}}, Attr(0x0000FF, 3));
  set.Add(PEN_TYPE_LINE, {{200, 20}, {200, 280}}, Attr(0x00FF00, 3));
  Load(set);
  Cycle(1);
  Move(100, 152);  // resting on the first line: highlighted
  Move(101, 152);
  ASSERT_EQ(ctx->mPick.Index, 0);
  ASSERT_EQ(DrawGraphCanclePen(ctx->mPens[1]), 0);
  EXPECT_EQ(Cycle(), DRAWGRAPH_STATUS_DRAWN);
  EXPECT_EQ(Differences(layer, Afresh()), 0);
  const QRgb crossing = layer.pixel(200, 150) & 0xFFFFFF;
  EXPECT_EQ(crossing, 0x00FFFFu);  // the highlighted (inverted) line runs on through the crossing
}

TEST_F(LayerPixelsTest, ZoomWithTheCursorRestingOnAPenKeepsItVisible) {
  RecordSet set;
  set.Add(PEN_TYPE_LINE, {{20, 100}, {200, 100}}, Attr(0x0000FF, 2));
  Load(set);
  Cycle(1);
  Move(100, 101);
  Move(100, 101);
  // The host zooms: the layer is made anew at twice the size, the cursor still on the pen.
  NewLayer(2 * kWidth, 2 * kHeight);
  SetCanvas(2 * kWidth, 2 * kHeight, 2.0);
  ASSERT_EQ(DrawGraphUpdatePoint(ctx, 200, 201), 0);
  EXPECT_EQ(Cycle(), DRAWGRAPH_STATUS_DRAWN);
  int highlighted = 0;
  for (int x = 0; x < layer.width(); ++x) {
    for (int y = 190; y < 210; ++y) highlighted += (layer.pixel(x, y) & 0xFFFFFF) == 0x00FFFFu ? 1 : 0;
  }
  EXPECT_GT(highlighted, 300);  // the whole line, in the hover style
  EXPECT_EQ(Differences(layer, Afresh()), 0);
}

// Every pen type with its label on one layer; with QZCAM_SHOTS_DIR set the layer is
// written there as layer_pixels.png to be looked at, in the language QZCAM_LANGUAGE names.
TEST_F(LayerPixelsTest, EveryPenTypeOnOneLayer) {
  const char* shots = std::getenv("QZCAM_SHOTS_DIR");
  if (shots != nullptr) strings::ResetLanguage();
  NewLayer(900, 640);
  SetCanvas(900, 640, 2.0, u"µm");
  const double dx[] = {0, 300, 600};
  const double dy[] = {0, 210, 420};
  RecordSet set;
  for (size_t i = 0; i < std::size(kPlacements); ++i) {
    const double ox = dx[i % 3] + 20, oy = dy[(i / 3) % 3] + 10;
    std::vector<MeasurePoint> pts;
    const double sx = 0.6, sy = 0.55;
    for (const MeasurePoint& p : kPlacements[i].presses) pts.push_back({ox + p.X * sx, oy + p.Y * sy});
    if (kPlacements[i].type == PEN_TYPE_CROSSHAIR) pts.erase(pts.begin());
    const COLORREF colours[] = {0x0000FF, 0x00C000, 0xFF6000, 0x00A0FF, 0xC000C0};
    set.Add(kPlacements[i].type, pts, Attr(colours[i % 5], 2), kPlacements[i].type == PEN_TYPE_MARK_TEXT ? u"Sample 标记" : u"");
  }
  set.Add(PEN_TYPE_OBJECT_DISTANCE, {{0, 0}, {0, 0}, {7, 0}}, Attr(0xFFFFFF, 1));
  Load(set);
  // Labels next to their figures.
  for (MeasurePen* pen : ctx->mPens) {
    pen->Data.WordsPt = {(pen->Data.Bounds.Left + pen->Data.Bounds.Right) / 2,
                         (pen->Data.Bounds.Top + pen->Data.Bounds.Bottom) / 2};
  }
  EXPECT_EQ(Cycle(1), DRAWGRAPH_STATUS_DRAWN);
  EXPECT_GT(NotKey(layer), 10000);
  if (shots != nullptr) layer.save(QString::fromUtf8(shots) + "/layer_pixels.png");
  for (MeasurePen* pen : std::vector<MeasurePen*>(ctx->mPens)) DrawGraphCanclePen(pen);
  Cycle();
  EXPECT_EQ(NotKey(layer), 0) << Where(layer);
}

}  // namespace
}  // namespace qz::measure::test
