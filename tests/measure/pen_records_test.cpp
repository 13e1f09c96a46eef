// Taking all records out, loading them back (into a fresh context and into the
// same one), untrusted records, and canvas, scale and unit changes.
#include "measure/pen_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "measure/debug_trace.h"
#include "measure_test_support.h"
#include "platform/debugout/debug_out.h"

namespace qz::measure::test {
namespace {

// Fixture over MeasureContextTest that builds a record of every pen type, takes all records out of
// a context as owned snapshots and compares two such takes record by record.
class PenRecordsTest : public MeasureContextTest {
 protected:
  // One pen of every type, the distances referring to the line, the crosshair and a circle.
  RecordSet EveryType() {
    // Sixteen records at positions 0 to 15; the distance records at 14 and 15 refer to positions 0
    // (line), 3 (crosshair) and 7 (two-dot circle), and the tests below check exactly those
    // indexes.
    RecordSet set;
    set.Add(PEN_TYPE_LINE, {{0, 100}, {100, 100}});
    set.Add(PEN_TYPE_PARALLEL_LINE, {{0, 0}, {50, 10}, {20, 40}});
    set.Add(PEN_TYPE_PERPENDICULAR, {{0, 0}, {60, 0}, {30, 25}});
    set.Add(PEN_TYPE_CROSSHAIR, {{150, 150}});
    set.Add(PEN_TYPE_POLYLINE, {{10, 10}, {20, 30}, {40, 15}});
    set.Add(PEN_TYPE_RECTANGLE, {{200, 20}, {260, 70}});
    set.Add(PEN_TYPE_POLYGON, {{0, 0}, {10, 0}, {10, 10}, {5, 3}, {0, 10}});
    set.Add(PEN_TYPE_TWO_DOT_CIRCLE, {{300, 300}, {340, 300}});
    set.Add(PEN_TYPE_THREE_DOT_CIRCLE, {{100, 200}, {140, 200}, {120, 180}});
    set.Add(PEN_TYPE_THREE_DOT_ARC, {{100, 300}, {160, 300}, {130, 280}});
    set.Add(PEN_TYPE_ELLIPSE, {{200, 200}, {260, 230}, {220, 240}});
    set.Add(PEN_TYPE_INCLUDED_ANGLE, {{50, 50}, {20, 80}, {90, 90}});
    set.Add(PEN_TYPE_MARK_ARROW, {{70, 70}, {120, 140}});
    // The only record given text; a Mark text record without it is skipped on load, as the
    // untrusted cases show.
    set.Add(PEN_TYPE_MARK_TEXT, {{300, 50}}, Attr(), u"Sample mark");
    // In a distance record the first point is the pen's own point and the X of each later point is
    // the position of a referenced record, so {0, 0} then {3, 0} name records 0 and 3.
    set.Add(PEN_TYPE_OBJECT_DISTANCE, {{0, 0}, {0, 0}, {3, 0}});    // line and crosshair
    set.Add(PEN_TYPE_OBJECT_DISTANCE, {{400, 20}, {7, 0}});          // one circle
    return set;
  }
  // One record's values in owned storage, so a snapshot keeps what was taken whatever later
  // happens to the returned array.
  struct Snapshot {
    int32_t type;
    std::vector<MeasurePoint> points;
    std::vector<std::string> lines;
    // The label anchor (WordsPt); ExpectSame compares only its X.
    MeasurePoint words;
  };
  // Returns one snapshot per record and, when asked, hands back the raw array so a test can load
  // the same records into a context.
  std::vector<Snapshot> GetAll(MeasureContext* c, tMeasureOut** array = nullptr) {
    tMeasureOut* out = nullptr;
    // Starts at -1 so the loop runs zero times if the call leaves it unset.
    int32_t count = -1;
    EXPECT_EQ(DrawGraphGetAllPensMeasureMessage(c, &out, &count), 0);
    if (array != nullptr) *array = out;
    std::vector<Snapshot> s;
    for (int32_t i = 0; i < count; ++i) {
      Snapshot snap{out[i].TypeName.TypeId, {}, {}, out[i].WordsPt};
      snap.points.assign(out[i].Points, out[i].Points + out[i].PointCount);
      // Result lines become std::string through Text so whole vectors compare with ==.
      for (int32_t k = 0; k < out[i].LineCount; ++k) snap.lines.push_back(Text(out[i].Lines[k].Text));
      s.push_back(std::move(snap));
    }
    return s;
  }
  // Compares two takes in order; the size ASSERTs stop before indexing past the shorter side, and
  // each failure streams the record position.
  static void ExpectSame(const std::vector<Snapshot>& a, const std::vector<Snapshot>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].type, b[i].type) << i;
      EXPECT_EQ(a[i].lines, b[i].lines) << i;
      ASSERT_EQ(a[i].points.size(), b[i].points.size()) << i;
      for (size_t k = 0; k < a[i].points.size(); ++k) {
        EXPECT_EQ(a[i].points[k].X, b[i].points[k].X) << i;
        EXPECT_EQ(a[i].points[k].Y, b[i].points[k].Y) << i;
      }
      EXPECT_EQ(a[i].words.X, b[i].words.X);
    }
  }
};

TEST_F(PenRecordsTest, GetAllThenLoadIntoAFreshContext) {
  SetCanvas(800, 600, 2.0, u"mm");
  Load(EveryType());
  tMeasureOut* array = nullptr;
  const auto first = GetAll(ctx, &array);
  // Every one of the sixteen loaded pens yields a record, in load order.
  ASSERT_EQ(first.size(), 16u);
  // Distances carry their references as record positions.
  EXPECT_EQ(first[14].points[1].X, 0);
  EXPECT_EQ(first[14].points[2].X, 3);
  EXPECT_EQ(first[15].points[1].X, 7);
  // The crosshair at y 150 lies 50 pixels from the line at y 100; with scale 2.0 that is 50 / 2.0
  // = 25 mm.
  EXPECT_EQ(first[14].lines, std::vector<std::string>{"Distance:25.000mm"});

  MeasureContext* fresh = nullptr;
  ASSERT_EQ(DrawGraphInit(&fresh), 0);
  // The canvas fields run left, top, right, bottom, width, height; the same canvas, scale and unit
  // as ctx, so the loaded pens measure to the same values.
  ASSERT_EQ(DrawGraphSetCanvasAttribute(fresh, CanvasAttribute{0, 0, 800, 600, 800, 600}, 2.0, u"mm"), 0);
  CallbackRecorder rec;
  rec.Attach(fresh);
  ASSERT_EQ(DrawGraphLoadPensMeasureMessage(fresh, array, 16), 0);
  // Each loaded record is reported once, with the update state rather than a start or end.
  ASSERT_EQ(rec.events.size(), 16u);
  for (const PenEvent& e : rec.events) EXPECT_EQ(e.state, PEN_STATE_UPDATE);
  // New handles, references restored to the fresh context's pens.
  ASSERT_EQ(fresh->mPens.size(), 16u);
  // Loading into another context never reuses the source context's pen handles.
  EXPECT_NE(fresh->mPens[0], ctx->mPens[0]);
  // Record positions 0 and 3 become pen indexes 0 and 3 here because all sixteen records load in
  // order.
  EXPECT_EQ(fresh->mPens[14]->Data.Refs, (std::vector<int32_t>{0, 3}));
  EXPECT_EQ(fresh->mPens[15]->Data.Refs, (std::vector<int32_t>{7}));
  // The Mark text is read back through a 32-unit bound.
  EXPECT_EQ(Text(fresh->mPens[13]->Data.MarkText, 32), "Sample mark");
  ExpectSame(GetAll(fresh), first);
}

TEST_F(PenRecordsTest, LoadingIntoTheSameContextReusesEveryPen) {
  Load(EveryType());
  const std::vector<MeasurePen*> before = ctx->mPens;
  tMeasureOut* array = nullptr;
  const auto first = GetAll(ctx, &array);
  // The records point into the library's own copies: load a copy of them.
  std::vector<tMeasureOut> copy(array, array + first.size());
  std::deque<std::vector<MeasurePoint>> pts;
  std::deque<std::vector<MeasureResultLine>> lines;
  for (tMeasureOut& r : copy) {
    pts.emplace_back(r.Points, r.Points + r.PointCount);
    r.Points = pts.back().data();
    lines.emplace_back(r.Lines, r.Lines + r.LineCount);
    r.Lines = lines.back().data();
  }
  // The copied records still carry ctx's own pen handles, which is what lets each pen be reused
  // instead of created.
  ASSERT_EQ(DrawGraphLoadPensMeasureMessage(ctx, copy.data(), int32_t(copy.size())), 0);
  // Same pointers in the same order: no pen was added, dropped or reordered.
  EXPECT_EQ(ctx->mPens, before);
  // Reusing a pen clears nothing to deleted, including the distance pens whose references are
  // rewritten.
  for (MeasurePen* p : ctx->mPens) EXPECT_EQ(p->Data.Deleted, 0);
  EXPECT_EQ(ctx->mPens[14]->Data.Refs, (std::vector<int32_t>{0, 3}));
  ExpectSame(GetAll(ctx), first);
}

TEST_F(PenRecordsTest, ForwardReferencesSurviveARoundTrip) {
  // A distance pen listed before the pen it refers to.
  RecordSet set;
  set.Add(PEN_TYPE_OBJECT_DISTANCE, {{10, 10}, {1, 0}});
  set.Add(PEN_TYPE_CROSSHAIR, {{50, 60}});
  Load(set);
  // Refs already holds 1 although the crosshair is the later record.
  ASSERT_EQ(ctx->mPens[0]->Data.Refs, std::vector<int32_t>{1});
  const auto all = GetAll(ctx);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].points[1].X, 1);
  // From the distance pen's point (10, 10) to the crosshair at (50, 60): sqrt(40² + 50²) =
  // sqrt(4100) ≈ 64.031 pixels.
  EXPECT_EQ(all[0].lines, std::vector<std::string>{"Distance:64.031Pixel"});
}

TEST_F(PenRecordsTest, ReferenceWithoutARecordIsWrittenAsMinusOneAndNotLoaded) {
  RecordSet set;
  set.Add(PEN_TYPE_LINE, {{0, 100}, {100, 100}});
  set.Add(PEN_TYPE_CROSSHAIR, {{50, 60}});
  set.Add(PEN_TYPE_OBJECT_DISTANCE, {{0, 0}, {0, 0}, {1, 0}});
  Load(set);
  ASSERT_EQ(ctx->mPens[2]->Data.Refs, (std::vector<int32_t>{0, 1}));
  // The crosshair is gone while the distance still names it (cancelling a
  // pen takes its distances along, so this is forced here): the crosshair has
  // no record to name.
  ctx->mPens[1]->Data.Deleted = 1;
  tMeasureOut* array = nullptr;
  const auto all = GetAll(ctx, &array);
  // The deleted crosshair gives no record, leaving only the line and the distance.
  ASSERT_EQ(all.size(), 2u);
  ASSERT_EQ(all[1].type, PEN_TYPE_OBJECT_DISTANCE);
  EXPECT_EQ(all[1].points[1].X, 0);   // the line's record
  EXPECT_EQ(all[1].points[2].X, -1);  // no record: not another pen's position
  MeasureContext* fresh = nullptr;
  // The fresh context has no canvas set; the line is kept anyway.
  ASSERT_EQ(DrawGraphInit(&fresh), 0);
  ASSERT_EQ(DrawGraphLoadPensMeasureMessage(fresh, array, 2), 0);
  ASSERT_EQ(fresh->mPens.size(), 1u);  // the distance is skipped, the line kept
  EXPECT_EQ(fresh->mPens[0]->Data.Type, PEN_TYPE_LINE);
}

TEST_F(PenRecordsTest, GetAllWithOnlyDeletedPens) {
  // A sentinel that is never dereferenced: the test checks it is left untouched when there are no
  // records to return.
  tMeasureOut* out = reinterpret_cast<tMeasureOut*>(uintptr_t{0x1234});
  // Starts at -1 so the check proves the call wrote 0.
  int32_t count = -1;
  EXPECT_EQ(DrawGraphGetAllPensMeasureMessage(ctx, &out, &count), 0);
  EXPECT_EQ(count, 0);
  RecordSet set;
  set.Add(PEN_TYPE_LINE, {{0, 0}, {1, 1}});
  const auto pens = Load(set);
  // After cancelling, the only pen no longer counts toward the records.
  ASSERT_EQ(DrawGraphCanclePen(pens[0]), 0);
  EXPECT_EQ(DrawGraphGetAllPensMeasureMessage(ctx, &out, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(out, reinterpret_cast<tMeasureOut*>(uintptr_t{0x1234}));
  // A null array pointer is refused even when the count pointer is given.
  EXPECT_EQ(DrawGraphGetAllPensMeasureMessage(ctx, nullptr, &count), DRAWGRAPH_STATUS_BAD_ARGUMENT);
}

TEST_F(PenRecordsTest, UntrustedRecordsAreSkipped) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // One bad-record case: a name for failure messages and a builder that adds the bad record after
  // the good crosshair.
  struct Bad {
    const char* name;
    std::function<void(RecordSet&)> make;
  } cases[] = {
      {"type 0", [](RecordSet& s) { s.records[s.Add(PEN_TYPE_LINE, {{0, 0}, {1, 1}})].TypeName.TypeId = 0; }},
      {"type 255", [](RecordSet& s) { s.records[s.Add(PEN_TYPE_LINE, {{0, 0}, {1, 1}})].TypeName.TypeId = 255; }},
      {"too few points", [](RecordSet& s) { s.Add(PEN_TYPE_ELLIPSE, {{0, 0}, {1, 1}}); }},
      {"negative count", [](RecordSet& s) { s.records[s.Add(PEN_TYPE_LINE, {{0, 0}, {1, 1}})].PointCount = -3; }},
      {"huge count", [](RecordSet& s) { s.records[s.Add(PEN_TYPE_LINE, {{0, 0}, {1, 1}})].PointCount = 1 << 30; }},
      {"no points", [](RecordSet& s) { s.records[s.Add(PEN_TYPE_LINE, {{0, 0}, {1, 1}})].Points = nullptr; }},
      {"NaN point", [nan](RecordSet& s) { s.Add(PEN_TYPE_LINE, {{0, 0}, {nan, 1}}); }},
      {"infinite anchor",
       [](RecordSet& s) { s.records[s.Add(PEN_TYPE_LINE, {{0, 0}, {1, 1}})].WordsPt.X = INFINITY; }},
      {"line count", [](RecordSet& s) { s.records[s.Add(PEN_TYPE_LINE, {{0, 0}, {1, 1}})].LineCount = 19; }},
      {"lines missing", [](RecordSet& s) { s.records[s.Add(PEN_TYPE_LINE, {{0, 0}, {1, 1}})].LineCount = 2; }},
      {"mark text without a line", [](RecordSet& s) { s.Add(PEN_TYPE_MARK_TEXT, {{0, 0}}); }},
      {"mark text of 32", [](RecordSet& s) { s.Add(PEN_TYPE_MARK_TEXT, {{0, 0}}, Attr(), std::u16string(32, u'x')); }},
      {"distance without reference", [](RecordSet& s) { s.Add(PEN_TYPE_OBJECT_DISTANCE, {{0, 0}}); }},
      {"distance with four points",
       [](RecordSet& s) { s.Add(PEN_TYPE_OBJECT_DISTANCE, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}); }},
      {"reference out of range", [](RecordSet& s) { s.Add(PEN_TYPE_OBJECT_DISTANCE, {{0, 0}, {7, 0}}); }},
      {"reference NaN", [nan](RecordSet& s) { s.Add(PEN_TYPE_OBJECT_DISTANCE, {{0, 0}, {nan, 0}}); }},
      {"reference fraction", [](RecordSet& s) { s.Add(PEN_TYPE_OBJECT_DISTANCE, {{0, 0}, {0.5, 0}}); }},
      {"reference to itself", [](RecordSet& s) { s.Add(PEN_TYPE_OBJECT_DISTANCE, {{0, 0}, {1, 0}}); }},
      {"reference to a distance",
       [](RecordSet& s) {
         // Record 1 names record 2 and record 2 names record 1; both are distances, so both are
         // skipped and only the crosshair loads.
         s.Add(PEN_TYPE_OBJECT_DISTANCE, {{0, 0}, {2, 0}});
         s.Add(PEN_TYPE_OBJECT_DISTANCE, {{0, 0}, {1, 0}});
       }},
      {"reference to a skipped record",
       [nan](RecordSet& s) { s.Add(PEN_TYPE_OBJECT_DISTANCE, {{0, 0}, {2, 0}}), s.Add(PEN_TYPE_LINE, {{nan, 0}, {1, 1}}); }},
  };
  for (const Bad& c : cases) {
    // Each case starts from a new context so pens from earlier cases do not count toward the
    // single expected pen.
    DrawGraphUnInitAll();
    ASSERT_EQ(DrawGraphInit(&ctx), 0);
    RecordSet set;
    set.Add(PEN_TYPE_CROSSHAIR, {{5, 5}});  // one good record first
    c.make(set);
    debugout::CapturingSink sink;
    // The sink captures trace output only while tracing is on, so it is switched off again before
    // the checks.
    DebugTraceEnabled = true;
    const auto pens = Load(set);
    DebugTraceEnabled = false;
    // The good crosshair at position 0 must survive whatever the bad record does.
    ASSERT_EQ(pens.size(), 1u) << c.name;
    EXPECT_EQ(pens[0]->Data.Type, PEN_TYPE_CROSSHAIR) << c.name;
    EXPECT_TRUE(sink.Contains("skipped")) << c.name;
  }
  // A null array is refused for a positive or negative count.
  EXPECT_EQ(DrawGraphLoadPensMeasureMessage(ctx, nullptr, 3), DRAWGRAPH_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(DrawGraphLoadPensMeasureMessage(ctx, nullptr, -1), DRAWGRAPH_STATUS_BAD_ARGUMENT);
  // A null array with count 0 is an empty load and succeeds.
  EXPECT_EQ(DrawGraphLoadPensMeasureMessage(ctx, nullptr, 0), 0);
}

TEST_F(PenRecordsTest, LoadingOverPensDeletesThoseNotInTheRecords) {
  Load(EveryType());
  RecordSet set;
  set.Add(PEN_TYPE_LINE, {{0, 0}, {3, 4}});
  // Record 0 carries the handle of pen 5 (the rectangle), so that pen is reused and becomes a
  // line.
  set.records[0].Pen = ctx->mPens[5];
  set.Add(PEN_TYPE_LINE, {{0, 0}, {6, 8}});
  set.records[1].Pen = ctx->mPens[5];  // the same handle twice: reused once
  const auto pens = Load(set);
  ASSERT_EQ(pens.size(), 2u);
  EXPECT_EQ(pens[0], ctx->mPens[5]);
  EXPECT_EQ(pens[0]->Data.Type, PEN_TYPE_LINE);
  // The second record with the same handle gets a new pen appended at the end instead.
  EXPECT_EQ(pens[1], ctx->mPens.back());
}

TEST_F(PenRecordsTest, CanvasChangeRescalesAndRemeasures) {
  SetCanvas(100, 100, 1.0);
  RecordSet set;
  set.Add(PEN_TYPE_LINE, {{10, 10}, {40, 50}});
  set.Add(PEN_TYPE_CROSSHAIR, {{20, 30}});
  set.Add(PEN_TYPE_OBJECT_DISTANCE, {{60, 60}, {1, 0}});
  const auto pens = Load(set);
  CallbackRecorder rec;
  rec.Attach(ctx);
  // Same rectangle, new scale: nothing moves, every value follows.
  SetCanvas(100, 100, 2.0, u"mm");
  EXPECT_EQ(pens[0]->Points[1].X, 40);
  EXPECT_EQ(Lines(pens[0]), std::vector<std::string>{"Lenght:25.000mm"});
  // One callback per pen, each with state 5.
  EXPECT_EQ(rec.States(), (std::vector<int32_t>{5, 5, 5}));
  EXPECT_EQ(ctx->mEraseOld, 1);
  // All three pens are kept in mOldPens with mEraseOld set.
  EXPECT_EQ(ctx->mOldPens.size(), 3u);
  // Twice the size: points, key points and labels double; the distance's
  // reference points stay indexes.
  SetCanvas(200, 200, 2.0, u"mm");
  EXPECT_EQ(pens[0]->Points[1].X, 80);
  EXPECT_EQ(pens[0]->Points[1].Y, 100);
  EXPECT_EQ(pens[0]->KeyPoints[1].X, 80);
  EXPECT_EQ(pens[0]->Data.WordsPt.X, 20);
  // The crosshair's bounds follow the canvas, so their right edge moves to the new width, 200.
  EXPECT_EQ(pens[1]->Data.Bounds.Right, 200);
  EXPECT_EQ(pens[1]->KeyPoints[2].X, 200);
  EXPECT_EQ(pens[2]->Points[0].X, 120);
  EXPECT_EQ(pens[2]->Points[1].X, 1);
  // The distance point (60, 60) becomes (120, 120) and the crosshair (40, 60); sqrt(80² + 60²) =
  // 100 pixels, or 50 mm at scale 2.0.
  EXPECT_EQ(Lines(pens[2]), std::vector<std::string>{"Distance:50.000mm"});
  // Each pen stores the canvas it was last measured against, which sets the factor for the next
  // change.
  EXPECT_EQ(pens[0]->Data.Canvas.Width, 200);
}

TEST_F(PenRecordsTest, CanvasArgumentsAreChecked) {
  const CanvasAttribute c{0, 0, 10, 10, 10, 10};
  // Scale must be finite and above zero; each bad value is refused.
  for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(DrawGraphSetCanvasAttribute(ctx, c, bad, u"mm"), DRAWGRAPH_STATUS_BAD_ARGUMENT) << bad;
  }
  EXPECT_EQ(DrawGraphSetCanvasAttribute(ctx, c, 1.0, nullptr), DRAWGRAPH_STATUS_BAD_ARGUMENT);
  const std::u16string longName(300, u'u');
  EXPECT_EQ(DrawGraphSetCanvasAttribute(ctx, c, 1.0, longName.c_str()), 0);
  // A 300-unit name is cut to 127 units and accepted, not refused.
  EXPECT_EQ(Length16(ctx->mUnitName, 128), 127u);
  // A stored canvas of size 0 (pens loaded into a context that never had a
  // canvas) does not divide anything by 0.
  RecordSet set;
  set.Add(PEN_TYPE_LINE, {{1, 2}, {3, 4}});
  // Clearing the context's canvas makes the next load store a zero-width canvas in the pen.
  ctx->mCanvas = CanvasAttribute{};
  const auto pens = Load(set);
  ASSERT_EQ(pens[0]->Data.Canvas.Width, 0);
  ASSERT_EQ(DrawGraphSetCanvasAttribute(ctx, c, 1.0, u"px"), 0);
  // A pen whose stored canvas is 0 keeps its points instead of being scaled by new / 0.
  EXPECT_EQ(pens[0]->Points[1].X, 3);
  // Refused while points are being placed.
  MeasurePen* pen = nullptr;
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_LINE, Attr(), &pen), 0);
  ctx->mDrawSta = DRAW_STA_PLACING;
  // Any canvas change is refused while a pen is placing, and the scale stays as it was.
  EXPECT_EQ(DrawGraphSetCanvasAttribute(ctx, c, 3.0, u"px"), DRAWGRAPH_STATUS_NO_CONTEXT);
  EXPECT_EQ(ctx->mScale, 1.0);
  ctx->mDrawSta = DRAW_STA_IDLE;
  EXPECT_EQ(DrawGraphSetCanvasAttribute(ctx, c, 3.0, u"px"), 0);
  // Once idle the change goes through and reaches the armed pen's attributes too.
  EXPECT_EQ(ctx->mDrawPenAtt.Scale, 3.0);
}

TEST_F(PenRecordsTest, CanvasWithoutAreaIsRefusedAndChangesNothing) {
  const CanvasAttribute good{0, 0, 1000, 1000, 1000, 1000};
  ASSERT_EQ(DrawGraphSetCanvasAttribute(ctx, good, 2.0, u"mm"), 0);
  RecordSet set;
  set.Add(PEN_TYPE_LINE, {{100, 200}, {150, 200}});
  const auto pens = Load(set);
  // The line (100, 200)–(150, 200) is 50 pixels; at scale 2.0 it reads 25 mm.
  ASSERT_EQ(Lines(pens[0]), std::vector<std::string>{"Lenght:25.000mm"});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const CanvasAttribute bad[] = {
      {0, 0, 0, 0, 0, 0},                  // no area at all
      {0, 0, 1000, 1000, 0, 1000},         // zoomed width 0
      {0, 0, 1000, 1000, 1000, 0},         // zoomed height 0
      {0, 0, -1000, -1000, -1000, -1000},  // negative: would mirror every pen
      {0, 0, 1000, 1000, -1000, 1000},
      {0, 0, 1000, 1000, 1000, -500},
      {500, 0, 0, 1000, 1000, 1000},       // right of the rectangle left of its left
      {0, 500, 1000, 0, 1000, 1000},
      {0, 0, 1000, 1000, nan, 1000},
      {0, 0, 1000, 1000, 1000, inf},
  };
  for (const CanvasAttribute& c : bad) {
    // Labels any failure with the canvas being tried.
    SCOPED_TRACE(testing::Message() << c.Left << "," << c.Top << "," << c.Right << "," << c.Bottom << " " << c.Width
                                    << "x" << c.Height);
    // Scale 4.0 and unit "um" are valid; the refusal comes from the canvas alone, and nothing is
    // partly applied.
    EXPECT_EQ(DrawGraphSetCanvasAttribute(ctx, c, 4.0, u"um"), DRAWGRAPH_STATUS_BAD_ARGUMENT);
    // Nothing changed: canvas, scale, unit and the pen.
    EXPECT_EQ(ctx->mCanvas.Width, 1000);
    EXPECT_EQ(ctx->mCanvas.Right, 1000);
    EXPECT_EQ(ctx->mScale, 2.0);
    EXPECT_EQ(Text(ctx->mUnitName), "mm");
    EXPECT_EQ(pens[0]->Points[0].X, 100);
    EXPECT_EQ(pens[0]->Points[1].X, 150);
    EXPECT_EQ(pens[0]->Data.Canvas.Width, 1000);
  }
  // Back to the same canvas: the 50-pixel line is still there, still 50 pixels.
  ASSERT_EQ(DrawGraphSetCanvasAttribute(ctx, good, 2.0, u"mm"), 0);
  EXPECT_EQ(pens[0]->Points[0].X, 100);
  EXPECT_EQ(pens[0]->Points[0].Y, 200);
  EXPECT_EQ(pens[0]->Points[1].X, 150);
  EXPECT_EQ(pens[0]->KeyPoints[1].X, 150);
  EXPECT_EQ(Lines(pens[0]), std::vector<std::string>{"Lenght:25.000mm"});
}

TEST_F(PenRecordsTest, DeletedPenIsReportedAbsent) {
  RecordSet set;
  set.Add(PEN_TYPE_LINE, {{0, 0}, {3, 4}});
  const auto pens = Load(set);
  ASSERT_EQ(DrawGraphCanclePen(pens[0]), 0);
  tMeasureOut out{};
  // A cancelled pen can still be queried: the call succeeds and reports the pen as not present.
  ASSERT_EQ(DrawGraphGetPenMeasureMessage(pens[0], &out), 0);
  EXPECT_EQ(out.Present, 0);
}

}  // namespace
}  // namespace qz::measure::test
