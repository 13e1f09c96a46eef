#pragma once
// Stand-ins for the interaction tests: a scripted dialog and message boxes, and
// a renderer that only records what it was asked to draw.
#include <deque>
#include <string>
#include <vector>

#include "measure/hover.h"
#include "measure/measure_ui.h"
#include "measure/pen_renderer.h"
#include "measure_test_support.h"

namespace qz::measure::test {

// Each Mark-text dialog takes the next scripted entries: texts to press OK
// with, in order, until one is accepted; a dialog with no text left is closed.
class ScriptedUi : public MeasureUi {
 public:
  std::vector<std::string> warnings;  // "caption|text"
  std::deque<std::u16string> texts;
  int dialogs = 0;
  // Runs while a warning is up, as the host's event loop would.
  std::function<void()> duringWarning;

  void Warn(void*, std::u16string_view caption, std::u16string_view text) override {
    warnings.push_back(Utf16ToUtf8(caption) + "|" + Utf16ToUtf8(text));
    if (duringWarning) duringWarning();
  }
  bool MarkTextDialog(void*, const std::function<bool(void*, std::u16string_view)>& onOk,
                      const std::function<void()>& onClose) override {
    ++dialogs;
    while (!texts.empty()) {
      const std::u16string t = texts.front();
      texts.pop_front();
      if (onOk(this, t)) return true;
    }
    onClose();
    return false;
  }
};

struct DrawCall {
  int32_t index;  // of the pen in mPens (-1 for a pen not found)
  int highlight;
  int live;
  int labelDrag;
  COLORREF colour;
  int32_t showText;
};

class RecordingRenderer : public PenRenderer {
 public:
  std::vector<DrawCall> draws;
  int erases = 0;
  void DrawPen(MeasureContext& ctx, gdi::Dc*, const CanvasAttribute&, std::u16string_view, double, PointList*,
               PenData* data, PointList*, int highlight, int live, int labelDrag) override {
    draws.push_back({FindPenIndex(ctx, data->Pen), highlight, live, labelDrag, data->Attr.Color, data->Attr.ShowText});
  }
  void ErasePen(MeasureContext&, gdi::Dc*, const PenDrawRecord&, const PointList*, int) override { ++erases; }
};

class InteractionTest : public MeasureContextTest {
 protected:
  void SetUp() override {
    MeasureContextTest::SetUp();
    previousUi = SetMeasureUi(&ui);
    ctx->renderer = &renderer;
    SetCanvas(400, 300, 1.0);
    rec.Attach(ctx);
  }
  void TearDown() override {
    SetMeasureUi(previousUi);
    MeasureContextTest::TearDown();
  }
  // A mouse move followed by the hover pass of a repaint.
  int Move(double x, double y, int32_t redrawAll = 0) {
    EXPECT_EQ(DrawGraphUpdatePoint(ctx, int32_t(x), int32_t(y)), 0);
    int32_t chosen = -1;
    return HoverPass(*ctx, nullptr, &chosen, redrawAll);
  }
  MeasurePen* Press(double x, double y) {
    Move(x, y);
    MeasurePen* created = nullptr;
    EXPECT_EQ(DrawGraphTriger(ctx, int32_t(x), int32_t(y), &created), 0);
    return created;
  }
  MeasurePen* Last() { return ctx->mPens.empty() ? nullptr : ctx->mPens.back(); }

  ScriptedUi ui;
  MeasureUi* previousUi = nullptr;
  RecordingRenderer renderer;
  CallbackRecorder rec;
};

}  // namespace qz::measure::test
