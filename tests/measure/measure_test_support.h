/*
 * Helpers shared by the measurement tests. RecordSet builds tMeasureOut records whose point and
 * line arrays it owns, and MeasureContextTest loads them into a fresh context from DrawGraphInit,
 * with English strings. CallbackRecorder registers itself as the context's callback target,
 * copying each record it receives into a PenEvent. A record's pointers stay valid only while its
 * RecordSet lives, so a set must outlive the Load call that reads it.
 */
#pragma once
// Shared helpers of the measurement library tests: records built by hand, a
// context per test and a recorder of pen callbacks.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "measure/context_registry.h"
#include "measure/drawgraph.h"
#include "measure/text16.h"
#include "platform/strings/string_table.h"

namespace qz::measure::test {

inline PenAttribute Attr(COLORREF color = 0x0000FF, uint8_t width = 2, int32_t visible = 1, int32_t showText = 1) {
  // The three-byte array is always zeroed; visible and showText default to 1.
  return PenAttribute{color, width, {0, 0, 0}, visible, showText};
}

// Reads at most cap UTF-16 units, 128 by default, and returns them as UTF-8.
inline std::string Text(const char16_t* text, size_t cap = 128) { return Utf16ToUtf8(View16(text, cap)); }

// Measure records with their own point and line arrays, as a project file gives them.
struct RecordSet {
  std::vector<tMeasureOut> records;
  // A deque keeps earlier vectors in place on push_back, so the Points and Lines pointers already
  // stored in records stay valid as more records are added.
  std::deque<std::vector<MeasurePoint>> points;
  std::deque<std::vector<MeasureResultLine>> lines;

  // Index of the new record.
  size_t Add(int32_t type, std::vector<MeasurePoint> pts, PenAttribute attr = Attr(), std::u16string markText = u"") {
    // Zero-initialised, so a record without mark text has null Lines and a LineCount of 0.
    tMeasureOut r{};
    r.TypeName.TypeId = type;
    r.TypeName.Valid = 1;
    r.Attr = attr;
    r.Present = 1;
    points.push_back(std::move(pts));
    r.Points = points.back().data();
    r.PointCount = static_cast<int32_t>(points.back().size());
    r.WordsPt = {10, 10};
    if (!markText.empty()) {
      MeasureResultLine line{};
      CopyText16(line.Text, markText);
      line.Valid = 1;
      lines.push_back({line});
      r.Lines = lines.back().data();
      r.LineCount = 1;
    }
    records.push_back(r);
    return records.size() - 1;
  }
  // The pointer is invalidated by the next Add, because records may reallocate.
  const tMeasureOut* data() const { return records.data(); }
  int32_t count() const { return static_cast<int32_t>(records.size()); }
};

struct PenEvent {
  int32_t state;
  MeasurePen* pen;
  int32_t type;
  // The lines are copied as strings, so an event keeps no pointer into the record's line array.
  std::vector<std::string> lines;
  int32_t present;
};

// Collects pen callbacks; an optional hook runs inside each one.
struct CallbackRecorder {
  std::vector<PenEvent> events;
  std::function<void(MeasureContext*, const tMeasureOut*)> hook;

  // user carries the recorder's own address, set by Attach. Each call must deliver exactly one
  // record, and the hook runs after the event is stored, so it can see that event.
  static void Callback(MeasureContext* ctx, const tMeasureOut* rec, int32_t count, int32_t state, intptr_t user) {
    auto* self = reinterpret_cast<CallbackRecorder*>(user);
    EXPECT_EQ(count, 1);
    PenEvent e{state, rec->Pen, rec->TypeName.TypeId, {}, rec->Present};
    for (int32_t i = 0; i < rec->LineCount; ++i) e.lines.push_back(Text(rec->Lines[i].Text));
    self->events.push_back(std::move(e));
    if (self->hook) self->hook(ctx, rec);
  }
  void Attach(MeasureContext* ctx) {
    ASSERT_EQ(DrawGraphCallbackFun(ctx, &Callback, nullptr, reinterpret_cast<intptr_t>(this)), 0);
  }
  std::vector<int32_t> States() const {
    std::vector<int32_t> s;
    for (const PenEvent& e : events) s.push_back(e.state);
    return s;
  }
};

class MeasureContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    strings::SetLanguage(strings::Language::English);
    ASSERT_EQ(DrawGraphInit(&ctx), 0);
  }
  void TearDown() override {
    DrawGraphUnInitAll();
    strings::ResetLanguage();
  }
  // Loads records and returns the live pens in mPens order.
  std::vector<MeasurePen*> Load(const RecordSet& set) {
    EXPECT_EQ(DrawGraphLoadPensMeasureMessage(ctx, set.data(), set.count()), 0);
    std::vector<MeasurePen*> pens;
    for (MeasurePen* p : ctx->mPens) {
      // Incomplete and deleted pens are skipped, so the result can be shorter than mPens.
      if (p->Data.Complete == 1 && p->Data.Deleted == 0) pens.push_back(p);
    }
    return pens;
  }
  std::vector<std::string> Lines(MeasurePen* pen) {
    tMeasureOut out{};
    std::vector<std::string> lines;
    // A nonzero status from the query yields an empty list.
    if (DrawGraphGetPenMeasureMessage(pen, &out) != 0) return lines;
    for (int32_t i = 0; i < out.LineCount; ++i) lines.push_back(Text(out.Lines[i].Text));
    return lines;
  }
  void SetCanvas(int w, int h, double scale, const char16_t* unit = u"Pixel") {
    // The canvas sits at the origin with the same w and h as int and double sizes; the unit
    // defaults to "Pixel".
    ASSERT_EQ(DrawGraphSetCanvasAttribute(ctx, CanvasAttribute{0, 0, w, h, double(w), double(h)}, scale, unit), 0);
  }
  MeasureContext* ctx = nullptr;
};

}  // namespace qz::measure::test
