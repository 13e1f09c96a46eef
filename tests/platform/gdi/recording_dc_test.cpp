/*
 * Checks RecordingDc, which logs each call together with a snapshot of the state in force at that
 * moment: pen, brush, current position, world transform, graphics mode, text colour, background
 * mode and font. CallsOf(op) returns the entries for one operation, and the tests compare their
 * arguments and snapshots. Selecting and mode changes return the value they replace, so that a
 * caller can restore it. The file also checks the UTF-8 and UTF-16 conversions, including how
 * malformed input is replaced.
 */
#include "platform/gdi/recording_dc.h"

#include <gtest/gtest.h>

namespace qz::gdi {
namespace {

TEST(RecordingDc, SelectingReturnsThePreviousObjectSoItCanBeSelectedBack) {
  RecordingDc dc;
  const Pen red = SolidPen(3, Rgb(255, 0, 0));
  const Pen original = dc.CurrentPen();
  // SelectPen returns the pen it replaces, which the test selects back later.
  Pen old = dc.SelectPen(red);
  EXPECT_EQ(old, original);
  Brush oldBrush = dc.SelectBrush(NullBrush());
  dc.Rectangle(1, 2, 30, 40);
  dc.SelectBrush(oldBrush);
  dc.SelectPen(old);

  auto rects = dc.CallsOf(DcOp::Rectangle);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].args, (std::vector<int>{1, 2, 30, 40}));
  // The entry keeps the pen that was in force when Rectangle ran, not the pen that was restored
  // afterwards.
  EXPECT_EQ(rects[0].pen, red);
  EXPECT_EQ(rects[0].brush.style, BrushStyle::Null);
  EXPECT_EQ(dc.CurrentPen(), original);
}

TEST(RecordingDc, LineToStartsAtTheCurrentPositionAndMovesIt) {
  RecordingDc dc;
  // MoveTo returns the previous position, which starts at the origin.
  EXPECT_EQ(dc.MoveTo(5, 6), (Point{0, 0}));
  dc.LineTo(50, 6);
  dc.LineTo(50, 60);
  auto lines = dc.CallsOf(DcOp::LineTo);
  ASSERT_EQ(lines.size(), 2u);
  // Each LineTo entry records its start point, and the current position then moves to its end.
  EXPECT_EQ(lines[0].position, (Point{5, 6}));
  EXPECT_EQ(lines[1].position, (Point{50, 6}));
  EXPECT_EQ(dc.CurrentPosition(), (Point{50, 60}));
}

TEST(RecordingDc, WorldTransformNeedsTheAdvancedModeAndBlocksLeavingItUntilReset) {
  RecordingDc dc;
  XForm rot{0.0f, 1.0f, -1.0f, 0.0f, 10.0f, 0.0f};
  // In the compatible mode the transform is refused.
  EXPECT_FALSE(dc.SetWorldTransform(rot));
  EXPECT_EQ(dc.SetGraphicsMode(GraphicsMode::Advanced), GraphicsMode::Compatible);
  EXPECT_TRUE(dc.SetWorldTransform(rot));
  dc.Ellipse(0, 0, 10, 4);
  // Leaving the advanced mode while a non-identity transform is set is refused, and
  // GraphicsMode{0} is returned instead of a previous mode.
  EXPECT_EQ(dc.SetGraphicsMode(GraphicsMode::Compatible), GraphicsMode{0});
  EXPECT_TRUE(dc.ResetWorldTransform());
  EXPECT_EQ(dc.SetGraphicsMode(GraphicsMode::Compatible), GraphicsMode::Advanced);

  auto ellipses = dc.CallsOf(DcOp::Ellipse);
  ASSERT_EQ(ellipses.size(), 1u);
  EXPECT_EQ(ellipses[0].xform, rot);
  EXPECT_EQ(ellipses[0].graphicsMode, GraphicsMode::Advanced);
  auto modes = dc.CallsOf(DcOp::SetGraphicsMode);
  // Refused mode changes are logged too, with accepted false, so all three calls appear.
  ASSERT_EQ(modes.size(), 3u);
  EXPECT_FALSE(modes[1].accepted);
  EXPECT_TRUE(modes[2].accepted);
  EXPECT_TRUE(dc.WorldTransform().IsIdentity());
}

TEST(RecordingDc, TextKeepsItsColourModeAndFontAndHasAFixedExtent) {
  RecordingDc dc;
  Font f;
  f.height = 20;
  f.face = "宋体";
  f.quality = NONANTIALIASED_QUALITY;
  dc.SelectFont(f);
  dc.SetBkMode(BkMode::Transparent);
  dc.SetTextColor(0x123456);
  dc.TextOutUtf8(7, 8, "长度:1.000mm");
  // Three characters of default width 10 give 30 across, and the selected font's height gives 20.
  EXPECT_EQ(dc.GetTextExtentUtf8("ab\n"), (Size{30, 20}));
  dc.SetCharWidth(7);
  // After SetCharWidth(7), four characters measure 4 * 7 = 28.
  EXPECT_EQ(dc.GetTextExtent(u"abcd"), (Size{28, 20}));

  auto texts = dc.CallsOf(DcOp::TextOut);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].TextUtf8(), "长度:1.000mm");
  // The text is stored as UTF-16: two Chinese characters plus ":1.000mm" give 10 units.
  EXPECT_EQ(texts[0].text.size(), 10u);
  EXPECT_EQ(texts[0].args, (std::vector<int>{7, 8}));
  EXPECT_EQ(texts[0].textColor, 0x123456u);
  EXPECT_EQ(texts[0].bkMode, BkMode::Transparent);
  EXPECT_EQ(texts[0].font.face, "宋体");
  // Selecting, setting modes and colours, and measuring are not drawing calls, so only the TextOut
  // counts.
  EXPECT_EQ(dc.DrawingCalls().size(), 1u);
}

TEST(RecordingDc, PolygonPointsComeBackAsPoints) {
  RecordingDc dc;
  const Point tri[] = {{1, 2}, {3, 4}, {5, 6}};
  dc.Polygon(tri, 3);
  dc.Polyline(nullptr, 0);
  auto polys = dc.CallsOf(DcOp::Polygon);
  ASSERT_EQ(polys.size(), 1u);
  EXPECT_EQ(polys[0].Points(), (std::vector<Point>{{1, 2}, {3, 4}, {5, 6}}));
  // A polyline with no points is still recorded, with empty args.
  EXPECT_TRUE(dc.CallsOf(DcOp::Polyline)[0].args.empty());
}

TEST(Utf, ConversionsRoundTripAndReplaceBadBytes) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"abc", u"abc"},
      {"宋体", u"宋体"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
  }
  // The invalid byte 0xFF becomes a single U+FFFD between the valid letters.
  EXPECT_EQ(Utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
  // A three-byte sequence cut after two bytes yields one U+FFFD per byte.
  EXPECT_EQ(Utf8ToUtf16("\xE5\xAE"), u"\uFFFD\uFFFD");  // cut short
  // An over-long two-byte encoding is rejected, with one U+FFFD for each byte.
  EXPECT_EQ(Utf8ToUtf16("\xC0\x80"), u"\uFFFD\uFFFD");  // over-long
}

}  // namespace
}  // namespace qz::gdi
