// The drawing primitives on the recording device context.
#include "measure/draw_primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "measure/label_text.h"
#include "measure_test_support.h"
#include "platform/gdi/recording_dc.h"

namespace qz::measure::test {
namespace {

using gdi::DcOp;
using gdi::RecordingDc;

// Each case draws into a recording device context, so the assertions read back the recorded calls
// together with the pen, brush, font and modes in effect at each call.
class PrimitivesTest : public MeasureContextTest {
 protected:
  RecordingDc dc;
  Ink ink{0x00FF00, false};  // a key no case draws with
};

// A zero-length arrow: shaft and head collapse onto the tip, and the head is still drawn as one
// polygon, outlined with a one-pixel pen and filled with the last argument's colour.
TEST_F(PrimitivesTest, ArrowWithTailOnItsTip) {
  DrawArrowLine(dc, ink, 6, 40, 50, 40, 50, 20, 30, 0x0000FF);
  const auto lines = dc.CallsOf(DcOp::LineTo);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].position, (gdi::Point{40, 50}));  // no shaft: it ends where it starts
  EXPECT_EQ(lines[0].args, (std::vector<int>{40, 50}));
  const auto head = dc.CallsOf(DcOp::Polygon);
  ASSERT_EQ(head.size(), 1u);
  for (const gdi::Point& p : head[0].Points()) EXPECT_EQ(p, (gdi::Point{40, 50}));
  EXPECT_EQ(head[0].pen.width, 1);
  EXPECT_EQ(head[0].brush.color, 0x0000FFu);
}

// Screen y grows downward, so an arrow pointing up has its two base corners below the tip (larger
// y) and one pointing down has them above it; the shaft takes the width passed in, 6 here, not the
// head's one pixel.
TEST_F(PrimitivesTest, VerticalArrowsHaveTheirHeadBehindTheTip) {
  DrawArrowLine(dc, ink, 6, 40, 100, 40, 10, 20, 30, 0x0000FF);  // pointing up
  auto head = dc.CallsOf(DcOp::Polygon)[0].Points();
  EXPECT_EQ(head[0], (gdi::Point{40, 10}));
  EXPECT_GT(head[1].y, 10);
  EXPECT_GT(head[2].y, 10);
  EXPECT_EQ(dc.CallsOf(DcOp::LineTo)[0].pen.width, 6);
  dc.Clear();
  DrawArrowLine(dc, ink, 6, 40, 10, 40, 100, 20, 30, 0x0000FF);  // pointing down
  head = dc.CallsOf(DcOp::Polygon)[0].Points();
  EXPECT_LT(head[1].y, 100);
  EXPECT_LT(head[2].y, 100);
}

TEST_F(PrimitivesTest, PointMarks) {
  // MARK_NONE draws nothing at all, not even a selection of pen or brush.
  DrawPointMarks(dc, ink, 1, MARK_NONE, 0, {5, 5}, {9, 9});
  EXPECT_TRUE(dc.Calls().empty());
  struct Case {
    int size;
    int radius;
    // Expected radius and outline width per size: size 8 gives radius 8 and outline 4, while sizes
    // 1 and 3 both give radius 3 with a one-pixel outline.
    int outline;
  } cases[] = {{1, 3, 1}, {3, 3, 1}, {8, 8, 4}};
  for (const Case& c : cases) {
    dc.Clear();
    // Coordinates truncate, 50.9 and 60.2 become 50 and 60, so size 8 gives the box 42, 52, 58,
    // 68; both points are marked even though they coincide.
    DrawPointMarks(dc, ink, c.size, MARK_PLAIN, 0x123456, {50.9, 60.2}, {50.9, 60.2});
    const auto marks = dc.CallsOf(DcOp::Ellipse);
    ASSERT_EQ(marks.size(), 2u);  // the same point twice
    EXPECT_EQ(marks[0].args, (std::vector<int>{50 - c.radius, 60 - c.radius, 50 + c.radius, 60 + c.radius}));
    EXPECT_EQ(marks[0].pen.width, c.outline);
    EXPECT_EQ(marks[0].pen.color, 0x123456u);
    EXPECT_EQ(marks[0].brush.color, 0x123456u);
  }
  // Selected objects are given back.
  EXPECT_EQ(dc.CurrentPen(), gdi::Pen{});
}

// For inverted marks the fill is the complement of the colour, 0xFFFFFF minus it, and the outline
// is the fill's distance from 128 taken as one whole number, so fill 0x7F gives outline 1 and fill
// 0x100 gives 0x80.
TEST_F(PrimitivesTest, InvertedMarkColours) {
  struct Case {
    COLORREF colour;
    COLORREF fill;
    COLORREF outline;
  } cases[] = {
      {0x000000, 0xFFFFFF, 0xFFFF7F},  // white less 128 as one number
      {0xFFFFFF, 0x000000, 0x000080},
      {0xFFFF80, 0x00007F, 0x000001},
      {0xFFFF00, 0x0000FF, 0x00007F},
      {0xFFFEFF, 0x000100, 0x000080},  // the borrow reaches the green byte
  };
  for (const Case& c : cases) {
    COLORREF fill, outline;
    MarkColours(MARK_INVERTED, c.colour, &fill, &outline);
    EXPECT_EQ(fill, c.fill) << std::hex << c.colour;
    EXPECT_EQ(outline, c.outline) << std::hex << c.colour;
  }
  // Drawn on a layer keyed black, a black fill would vanish: it is moved off the key.
  DrawPointMarks(dc, Ink{0, false}, 1, MARK_INVERTED, 0xFFFFFF, {5, 5}, {5, 5});
  EXPECT_EQ(dc.CallsOf(DcOp::Ellipse)[0].brush.color, 0x010101u);
  // Erasing draws the key itself.
  dc.Clear();
  DrawPointMarks(dc, Ink{0, true}, 1, MARK_PLAIN, 0, {5, 5}, {5, 5});
  EXPECT_EQ(dc.CallsOf(DcOp::Ellipse)[0].brush.color, 0u);
}

TEST_F(PrimitivesTest, DashedSegments) {
  DrawSegment(dc, ink, 1, 3, {10, 10}, {100, 10}, 0xFF0000, MARK_NONE);
  const auto lines = dc.CallsOf(DcOp::LineTo);
  ASSERT_EQ(lines.size(), 12u);
  for (const auto& l : lines) {
    EXPECT_EQ(l.pen.style, gdi::PenStyle::Dash);
    EXPECT_EQ(l.pen.width, 1);
  }
  // Copies above a horizontal line, 0.25 pixels apart, truncated.
  EXPECT_EQ(lines[1].position, (gdi::Point{10, 9}));
  EXPECT_EQ(lines[11].position, (gdi::Point{10, 7}));
  dc.Clear();
  // A dashed segment one wide needs a single copy.
  DrawSegment(dc, ink, 1, 1, {10, 10}, {100, 50}, 0xFF0000, MARK_NONE);
  EXPECT_EQ(dc.Count(DcOp::LineTo), 1u);
  dc.Clear();
  // Solid and four wide with inverted marks: the two end marks come first, then one line carrying
  // the full width.
  DrawSegment(dc, ink, 0, 4, {10, 10}, {100, 50}, 0xFF0000, MARK_INVERTED);
  // Marks first, the line over them.
  ASSERT_EQ(dc.DrawingCalls().size(), 3u);
  EXPECT_EQ(dc.DrawingCalls()[2].op, DcOp::LineTo);
  EXPECT_EQ(dc.DrawingCalls()[2].pen.width, 4);
}

// Device coordinates truncate toward zero rather than down: -2.7 gives -2 and -0.5 gives 0.
TEST_F(PrimitivesTest, CoordinatesTruncateTowardZeroAndUndefinedOnesAreSkipped) {
  DrawSegment(dc, ink, 0, 1, {-2.7, 5.9}, {3.99, -0.5}, 0, MARK_NONE);
  EXPECT_EQ(dc.CallsOf(DcOp::LineTo)[0].position, (gdi::Point{-2, 5}));
  EXPECT_EQ(dc.CallsOf(DcOp::LineTo)[0].args, (std::vector<int>{3, 0}));
  dc.Clear();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A NaN or infinite coordinate, radius or arrow end drops the whole shape, its marks included,
  // so nothing at all is recorded.
  DrawSegment(dc, ink, 0, 1, {nan, 5}, {3, 3}, 0, MARK_NONE);
  DrawCircleShape(dc, ink, 1, {10, 10}, nan, 0, MARK_NONE);
  DrawArrowLine(dc, ink, 2, 0, 0, INFINITY, 5, 20, 30, 0);
  EXPECT_TRUE(dc.DrawingCalls().empty());
  // A huge but finite value is still drawn, its coordinate clamped to the bound the assertion
  // names.
  DrawSegment(dc, ink, 0, 1, {1e30, 5}, {3, 3}, 0, MARK_NONE);
  EXPECT_EQ(dc.CallsOf(DcOp::LineTo).at(0).position.x, 4194304);  // kept within the device's range
}

TEST_F(PrimitivesTest, ShapesAreHollow) {
  // One call per corner mark here; calls[1] is the corner (60, 20) widened by 3 on every side, and
  // the outline rectangle is drawn last with a null brush.
  DrawRectShape(dc, ink, 2, gdi::Rect{10, 20, 60, 80}, 0xFF, MARK_INVERTED);
  const auto calls = dc.DrawingCalls();
  ASSERT_EQ(calls.size(), 5u);  // four corner marks, then the outline
  EXPECT_EQ(calls[1].args, (std::vector<int>{57, 17, 63, 23}));
  EXPECT_EQ(calls[4].op, DcOp::Rectangle);
  EXPECT_EQ(calls[4].brush.style, gdi::BrushStyle::Null);
  dc.Clear();
  // The circle's centre is the diameter's midpoint (10, 0) and its radius half the length, 10,
  // giving the box 0, -10, 20, 10.
  DrawCircleOnDiameter(dc, ink, 1, {0, 0}, {20, 0}, 0xFF, MARK_NONE);
  ASSERT_EQ(dc.DrawingCalls().size(), 1u);
  EXPECT_EQ(dc.DrawingCalls()[0].args, (std::vector<int>{0, -10, 20, 10}));
  EXPECT_EQ(dc.DrawingCalls()[0].brush.style, gdi::BrushStyle::Null);
  dc.Clear();
  // The arc's box is the centre widened by the radius, 40 to 60 both ways, followed by the start
  // and end points exactly as given.
  DrawArcShape(dc, ink, 3, {50, 50}, 10, {60, 50}, {40, 50}, 0xFF, MARK_INVERTED);
  const auto arc = dc.CallsOf(DcOp::Arc);
  ASSERT_EQ(arc.size(), 1u);
  EXPECT_EQ(arc[0].args, (std::vector<int>{40, 40, 60, 60, 60, 50, 40, 50}));
  EXPECT_EQ(dc.Count(DcOp::Ellipse), 2u);  // the centre mark
}

TEST_F(PrimitivesTest, RotatedEllipse) {
  // A zero second axis leaves nothing to draw but the centre mark, and the device's graphics mode
  // and transform are never touched.
  DrawRotatedEllipse(dc, ink, 2, {100, 100}, 30, 0, 0.5, 0xFF, MARK_INVERTED);
  EXPECT_EQ(dc.Count(DcOp::Ellipse), 2u);  // only the centre mark
  EXPECT_EQ(dc.Count(DcOp::SetGraphicsMode), 0u);
  EXPECT_EQ(dc.Count(DcOp::SetWorldTransform), 0u);
  dc.Clear();
  // The transform rotates by 0.5 radians about the centre, hence eDx = 100 - cos(0.5)·100 +
  // sin(0.5)·100; the ellipse itself is then drawn unrotated with half-axes 30 and 10, the box 70,
  // 90, 130, 110.
  DrawRotatedEllipse(dc, ink, 2, {100, 100}, 30, 10, 0.5, 0xFF, MARK_INVERTED);
  const auto xf = dc.CallsOf(DcOp::SetWorldTransform);
  ASSERT_EQ(xf.size(), 1u);
  EXPECT_FLOAT_EQ(xf[0].xform.eM11, static_cast<float>(std::cos(0.5)));
  EXPECT_FLOAT_EQ(xf[0].xform.eM21, static_cast<float>(-std::sin(0.5)));
  EXPECT_FLOAT_EQ(xf[0].xform.eDx, static_cast<float>(100 - std::cos(0.5) * 100 + std::sin(0.5) * 100));
  const auto shapes = dc.CallsOf(DcOp::Ellipse);
  ASSERT_EQ(shapes.size(), 2u + 4u + 1u);  // centre, two axis ends, two more, the ellipse
  EXPECT_EQ(shapes.back().args, (std::vector<int>{70, 90, 130, 110}));
  EXPECT_EQ(shapes.back().graphicsMode, gdi::GraphicsMode::Advanced);
  // Once drawing ends, the compatible graphics mode and the identity transform are put back on the
  // device.
  EXPECT_EQ(dc.GetGraphicsMode(), gdi::GraphicsMode::Compatible);
  EXPECT_TRUE(dc.WorldTransform().IsIdentity());
}

// Plain items are joined on one line as label:value with three decimals; the text starts 25 right
// of and 5 below the truncated anchor (100, 40), with a 20-high font, no antialiasing and a
// transparent background.
TEST_F(PrimitivesTest, LabelLines) {
  MeasureBlock block{};
  CopyText16(block.Items[MEASURE_X].Label, u"X coordinate");
  CopyText16(block.Items[MEASURE_Y].Label, u"Y coordinate");
  SetItem(block, MEASURE_X, 1.5);
  SetItem(block, MEASURE_Y, 2.25);
  DrawMeasureLabel(*ctx, dc, ink, 100.7, 40.2, 0x0000FF, &block, u"mm", 1.0);
  auto texts = dc.CallsOf(DcOp::TextOut);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].args, (std::vector<int>{125, 45}));
  EXPECT_EQ(texts[0].TextUtf8(), "X coordinate:1.500,Y coordinate:2.250");
  EXPECT_EQ(texts[0].font.height, 20);
  EXPECT_EQ(texts[0].font.quality, gdi::NONANTIALIASED_QUALITY);
  EXPECT_EQ(texts[0].textColor, 0x0000FFu);
  EXPECT_EQ(texts[0].bkMode, gdi::BkMode::Transparent);
  // Another label after the host made the background opaque: still no box.
  dc.SetBkMode(gdi::BkMode::Opaque);
  dc.Clear();
  SetItem(block, MEASURE_LENGTH, 3);
  CopyText16(block.Items[MEASURE_LENGTH].Label, u"Lenght");
  // A coordinate record prints its pair in brackets on a line of its own ending in a newline; each
  // following line sits 20 lower, the font's height (5, 25, 45), and the length gets the unit text
  // appended.
  block.Coord = {{}, 1, 2, 1, 0};
  CopyText16(block.Coord.Text, u"Center point");
  DrawMeasureLabel(*ctx, dc, ink, -2.7, 0, 0x0000FF, &block, u"mm", 1.0);
  texts = dc.CallsOf(DcOp::TextOut);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].TextUtf8(), "Center point:(1.000,2.000)\n");
  EXPECT_EQ(texts[0].args, (std::vector<int>{2, 5}));
  EXPECT_EQ(texts[1].TextUtf8(), "Lenght:3.000mm");
  EXPECT_EQ(texts[1].args, (std::vector<int>{2, 25}));
  EXPECT_EQ(texts[2].args, (std::vector<int>{22, 45}));
  for (const auto& t : texts) EXPECT_EQ(t.bkMode, gdi::BkMode::Transparent);
  EXPECT_EQ(dc.GetBkMode(), gdi::BkMode::Opaque);  // the host's mode is given back
}

// The label font is made on first use, kept in the context, and the background mode set once; a
// second call finds mHasFont already set and touches the device no further.
TEST_F(PrimitivesTest, LabelFontIsMadeOnce) {
  int h = 0;
  EnsureLabelFont(*ctx, dc, &h);
  EXPECT_EQ(h, 20);
  EXPECT_TRUE(ctx->mHasFont);
  EXPECT_EQ(ctx->mFont.face, "宋体");
  EXPECT_EQ(dc.Count(DcOp::SetBkMode), 1u);
  EnsureLabelFont(*ctx, dc, &h);
  EXPECT_EQ(dc.Count(DcOp::SetBkMode), 1u);
}

}  // namespace
}  // namespace qz::measure::test
