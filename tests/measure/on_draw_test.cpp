// The on-draw cycle on the recording device context: return codes, callbacks,
// queued changes and what the full pass draws.
#include "measure/on_draw.h"

#include <gtest/gtest.h>

#include "interaction_support.h"
#include "platform/gdi/recording_dc.h"

namespace qz::measure::test {
namespace {

using gdi::DcOp;

class OnDrawTest : public MeasureContextTest {
 protected:
  void SetUp() override {
    MeasureContextTest::SetUp();
    // The previous UI is kept so TearDown can restore it after the scripted one has served the
    // test.
    previousUi = SetMeasureUi(&ui);
    SetCanvas(400, 300, 1.0);
    // Pen events from the context are recorded into rec.events, so tests can check state, pen and
    // lines per cycle.
    rec.Attach(ctx);
  }
  void TearDown() override {
    SetMeasureUi(previousUi);
    MeasureContextTest::TearDown();
  }
  int Cycle(int32_t redrawAll = 0) {
    // The recording device context is cleared first, so each check sees only the calls of this one
    // cycle.
    dc.Clear();
    return DrawGraphOnDraw(ctx, &dc, redrawAll);
  }
  void Move(int x, int y) { ASSERT_EQ(DrawGraphUpdatePoint(ctx, x, y), 0); }
  // A cycle runs between the move and the press, as a host's paint would, so the press acts on the
  // state that cycle left.
  void Press(int x, int y) {
    Move(x, y);
    Cycle();
    ASSERT_EQ(DrawGraphTriger(ctx, x, y, nullptr), 0);
  }
  ScriptedUi ui;
  MeasureUi* previousUi = nullptr;
  CallbackRecorder rec;
  gdi::RecordingDc dc;
};

TEST_F(OnDrawTest, IdleCyclesReportUnchanged) {
  // A null device context is rejected before anything is drawn.
  EXPECT_EQ(DrawGraphOnDraw(ctx, nullptr, 0), DRAWGRAPH_STATUS_BAD_ARGUMENT);
  RecordSet set;
  set.Add(PEN_TYPE_LINE, {{10, 100}, {200, 100}});
  Load(set);
  EXPECT_EQ(Cycle(), DRAWGRAPH_STATUS_UNCHANGED);  // loading draws nothing by itself...
  EXPECT_EQ(Cycle(1), DRAWGRAPH_STATUS_DRAWN);     // ...the host asks for the whole layer
  EXPECT_GT(dc.Count(DcOp::LineTo), 0u);
  EXPECT_EQ(Cycle(), DRAWGRAPH_STATUS_UNCHANGED);
  EXPECT_TRUE(dc.DrawingCalls().empty());
  EXPECT_EQ(Cycle(), DRAWGRAPH_STATUS_UNCHANGED);
}

TEST_F(OnDrawTest, PlacingDrawsEveryCycleAndReportsDrawing) {
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_LINE, Attr(0x0000FF, 2), nullptr), 0);
  // The first press fixes the first point; from here on, each cycle is a placing cycle.
  Press(10, 10);
  rec.events.clear();
  for (int i = 0; i < 3; ++i) {
    Move(50 + i, 60);
    EXPECT_EQ(Cycle(), DRAWGRAPH_STATUS_DRAWN);
  }
  EXPECT_EQ(Cycle(), DRAWGRAPH_STATUS_DRAWN);  // even without a move
  ASSERT_EQ(rec.events.size(), 4u);
  for (const PenEvent& e : rec.events) EXPECT_EQ(e.state, PEN_STATE_DRAWING);
  // The last move reached (52,60) from (10,10): sqrt(42² + 50²) = 65.299.
  EXPECT_EQ(rec.events.back().lines, std::vector<std::string>{"Lenght:65.299Pixel"});
  // The live figure in the inverted colour, erased at the next cycle.
  const auto lines = dc.CallsOf(DcOp::LineTo);
  ASSERT_FALSE(lines.empty());
  // The default colour key here is 0.
  EXPECT_EQ(lines.front().pen.color, 0u);         // erased first, in the key...
  // 0xFFFF00 is the blue 0x0000FF with every bit inverted.
  EXPECT_EQ(lines.back().pen.color, 0xFFFF00u);   // ...then drawn inverted
}

TEST_F(OnDrawTest, PlacingALongPolylineErasesOnlyItsMovingSide) {
  // The key is given a distinct value so that erased lines can be counted apart from drawn ones.
  ASSERT_EQ(DrawGraphsSetPenColorKey(ctx, 0x010203), 0);
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_POLYLINE, Attr(0x0000FF, 2), nullptr), 0);
  for (int i = 0; i < 50; ++i) Press(5 + 7 * i, i % 2 == 0 ? 20 : 120);
  Move(200, 250);
  Cycle();
  Move(210, 260);
  Cycle();
  auto lines = [&](COLORREF colour) {
    size_t n = 0;
    for (const auto& c : dc.CallsOf(DcOp::LineTo)) n += c.pen.color == colour ? 1 : 0;
    return n;
  };
  // One side taken off in the key; the 49 placed sides and the moving one
  // drawn (in the inverted colour of a pen being placed).
  EXPECT_EQ(lines(0x010203), 1u);
  EXPECT_EQ(lines(0xFFFF00), 50u);
  // After the cycle only two points are kept as drawn, which matches a single moving side to take
  // off.
  EXPECT_EQ(ctx->mDrawnPts.size(), 2u);
}

TEST_F(OnDrawTest, DeletingAndChangingPensAreReported) {
  RecordSet set;
  set.Add(PEN_TYPE_LINE, {{10, 100}, {200, 100}});
  set.Add(PEN_TYPE_LINE, {{10, 200}, {200, 200}});
  const auto pens = Load(set);
  Cycle(1);
  rec.events.clear();
  ASSERT_EQ(DrawGraphCanclePen(pens[0]), 0);
  EXPECT_EQ(Cycle(), DRAWGRAPH_STATUS_DRAWN);
  ASSERT_EQ(rec.events.size(), 1u);
  EXPECT_EQ(rec.events[0].state, PEN_STATE_CANCEL);
  // A cancelled pen's event carries no measure record.
  EXPECT_EQ(rec.events[0].present, 0);
  rec.events.clear();
  ASSERT_EQ(DrawGraphSetPenAttribute(pens[1], Attr(0x00FF00, 2)), 0);
  EXPECT_EQ(Cycle(), DRAWGRAPH_STATUS_DRAWN);
  ASSERT_EQ(rec.events.size(), 1u);
  EXPECT_EQ(rec.events[0].state, PEN_STATE_UPDATE);
  EXPECT_EQ(rec.events[0].pen, pens[1]);
}

TEST_F(OnDrawTest, PickedPenKeepsItsHighlightInTheFullPass) {
  RecordSet set;
  set.Add(PEN_TYPE_LINE, {{10, 100}, {200, 100}}, Attr(0x0000FF, 2));
  set.Add(PEN_TYPE_LINE, {{10, 200}, {200, 200}}, Attr(0x00FF00, 2));
  const auto pens = Load(set);
  rec.events.clear();
  // (100,102) is 2 from the first line and 98 from the second, so the hover picks the first.
  Move(100, 102);
  EXPECT_EQ(Cycle(), DRAWGRAPH_STATUS_DRAWN);  // the hover pass drew it
  ASSERT_EQ(rec.events.size(), 1u);
  EXPECT_EQ(rec.events[0].state, PEN_STATE_UPDATE);
  // A full pass: the picked pen is drawn highlighted only.
  EXPECT_EQ(Cycle(1), DRAWGRAPH_STATUS_DRAWN);
  size_t normal = 0, highlighted = 0;
  for (const auto& l : dc.CallsOf(DcOp::LineTo)) {
    normal += l.pen.color == 0x0000FFu;
    highlighted += l.pen.color == 0xFFFF00u;
  }
  // The picked blue line appears only in the highlight colour, never also in its own blue.
  EXPECT_EQ(normal, 0u);
  EXPECT_GT(highlighted, 0u);
}

TEST_F(OnDrawTest, MarkTextGetsItsBoxAtItsFirstDrawing) {
  RecordSet set;
  set.Add(PEN_TYPE_MARK_TEXT, {{50, 50}}, Attr(), u"Hello");
  const auto pens = Load(set);
  EXPECT_EQ(pens[0]->Data.Bounds.Right - pens[0]->Data.Bounds.Left, 5);  // no device context when loaded
  Cycle(1);
  EXPECT_EQ(pens[0]->Data.Bounds.Right - pens[0]->Data.Bounds.Left, 50);  // 5 units of half the 20-pixel cell
  const auto texts = dc.CallsOf(DcOp::TextOut);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].TextUtf8(), "Hello");
}

TEST_F(OnDrawTest, NoCallbackForTheCalibrationLine) {
  ASSERT_EQ(DrawGraphSetUnitConversion(ctx, Attr(0x0000FF, 1)), 0);
  Press(0, 0);
  Move(30, 40);
  rec.events.clear();
  EXPECT_EQ(Cycle(), DRAWGRAPH_STATUS_DRAWN);
  EXPECT_TRUE(rec.events.empty());
  EXPECT_GT(dc.Count(DcOp::LineTo), 0u);
}

TEST_F(OnDrawTest, DistancesLeaveDuringADragButNotDuringALabelDrag) {
  RecordSet set;
  set.Add(PEN_TYPE_LINE, {{0, 100}, {200, 100}});
  set.Add(PEN_TYPE_OBJECT_DISTANCE, {{50, 40}, {0, 0}});
  const auto pens = Load(set);
  // A label box of 80 x 20 at (100,150), so (120,160) lands on the label and not on the line at
  // y=100.
  pens[0]->Data.WordsPt = {100, 150};
  pens[0]->Data.WordsW = 80;
  pens[0]->Data.WordsH = 20;
  Cycle(1);
  Press(120, 160);  // on the line's label
  ASSERT_EQ(ctx->mDragKind, DRAG_WORD);
  Move(130, 170);
  Cycle();
  // While only the label moves, the distance pen's Drawn flag stays 0.
  EXPECT_EQ(pens[1]->Data.Drawn, 0);
  ASSERT_EQ(DrawGraphDragComplete(ctx), 0);
  Cycle();
  Press(100, 100);  // on the line itself
  ASSERT_EQ(ctx->mDragKind, DRAG_ZONE);
  Move(100, 90);
  Cycle();
  // While the line itself is dragged, the distance pen that depends on it has Drawn set to 1.
  // DragComplete clears the flag, and the next cycle redraws.
  EXPECT_EQ(pens[1]->Data.Drawn, 1);
  ASSERT_EQ(DrawGraphDragComplete(ctx), 0);
  EXPECT_EQ(pens[1]->Data.Drawn, 0);
  EXPECT_EQ(Cycle(), DRAWGRAPH_STATUS_DRAWN);
}

TEST_F(OnDrawTest, AHostDeviceContextThatIsGoneIsNotUsed) {
  {
    gdi::RecordingDc temporary;
    ASSERT_EQ(DrawGraphOnDraw(ctx, &temporary, 1), DRAWGRAPH_STATUS_DRAWN);
    // During a draw the context uses the host's device context.
    EXPECT_EQ(CurrentDc(*ctx), &temporary);
  }
  // Once that device context is destroyed, the context no longer reports one.
  EXPECT_EQ(CurrentDc(*ctx), nullptr);
  // Completing pens measures their labels and text boxes without it.
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_LINE, Attr(), nullptr), 0);
  ASSERT_EQ(DrawGraphTriger(ctx, 10, 10, nullptr), 0);
  ASSERT_EQ(DrawGraphTriger(ctx, 40, 50, nullptr), 0);
  EXPECT_EQ(ctx->mPens.back()->Data.Complete, 1);
  // Without a device context, the label of the completed line has no measured width.
  EXPECT_EQ(ctx->mPens.back()->Data.WordsW, 0);
  RecordSet set;
  set.Add(PEN_TYPE_MARK_TEXT, {{5, 5}}, Attr(), u"gone");
  Load(set);
  // Placed at x=5 with the 5-unit width used when no device context is present.
  EXPECT_EQ(ctx->mPens.back()->Data.Bounds.Right, 10);  // 5 wide without a device context
}

TEST_F(OnDrawTest, RepaintWhileTheMarkTextDialogIsOpen) {
  // The dialog's event loop repaints the view: the half-finished press draws.
  int repaints = 0;
  ui.texts = {u"note"};
  ui.duringWarning = nullptr;
  // A UI that runs a draw cycle from inside the mark text dialog, before answering the dialog with
  // its scripted text.
  struct RepaintingUi : ScriptedUi {
    std::function<void()> repaint;
    bool MarkTextDialog(void* owner, const std::function<bool(void*, std::u16string_view)>& onOk,
                        const std::function<void()>& onClose) override {
      repaint();
      return ScriptedUi::MarkTextDialog(owner, onOk, onClose);
    }
  } repainting;
  repainting.texts = {u"note"};
  repainting.repaint = [&] {
    ++repaints;
    EXPECT_EQ(Cycle(), DRAWGRAPH_STATUS_DRAWN);
  };
  SetMeasureUi(&repainting);
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_MARK_TEXT, Attr(), nullptr), 0);
  // This press opens the dialog, and the cycle drawn inside the dialog must still report DRAWN.
  Press(40, 40);
  EXPECT_EQ(repaints, 1);
  Press(60, 60);
  EXPECT_EQ(ctx->mPens.back()->Data.Complete, 1);
  // The fixture's UI is put back before the local one goes out of scope, so the context never
  // keeps a pointer to a destroyed UI.
  SetMeasureUi(&ui);
}

}  // namespace
}  // namespace qz::measure::test
