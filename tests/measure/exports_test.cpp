// The export layer: exactly 32 dynamic symbols, the context registry, the small
// exports and callbacks that re-enter the library.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "measure/debug_trace.h"
#include "measure/measure_context.h"
#include "measure_test_support.h"
#include "platform/debugout/debug_out.h"

namespace qz::measure::test {
namespace {

// Runs nm over the built library and keeps the third field of every line that has three, the name
// of each defined dynamic symbol; pclose returning zero means nm itself ran and succeeded.
TEST(MeasureLibrary, ExportsExactlyTheDrawGraphNames) {
  const std::string cmd = std::string("nm -D --defined-only ") + QZMEASURE_LIBRARY_PATH;
  FILE* pipe = popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> names;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    char addr[64], kind[8], name[400];
    if (std::sscanf(line, "%63s %7s %399s", addr, kind, name) == 3) names.insert(name);
  }
  ASSERT_EQ(pclose(pipe), 0);
  const std::set<std::string> expected = {
      "DrawGraphCallbackFun", "DrawGraphCanclePen", "DrawGraphCreatePen", "DrawGraphDragComplete",
      "DrawGraphGetAllPensMeasureMessage", "DrawGraphGetCanvasAttribute", "DrawGraphGetCurPenAttribute",
      "DrawGraphGetMeasurePensType", "DrawGraphGetPenAttribute", "DrawGraphGetPenMeasureMessage",
      "DrawGraphGetVersionString", "DrawGraphInit", "DrawGraphLoadPensMeasureMessage", "DrawGraphOnDraw",
      "DrawGraphSetCanvasAttribute", "DrawGraphSetCurPenAttribute", "DrawGraphSetPenAttribute",
      "DrawGraphSetPenHighlight", "DrawGraphSetRandomColor", "DrawGraphSetUnitConversion", "DrawGraphTriger",
      "DrawGraphTrigerComplete", "DrawGraphUnInit", "DrawGraphUnInitAll", "DrawGraphUnitCovCallbackFun",
      "DrawGraphUpdatePoint", "DrawGraphsGetParentHwnd", "DrawGraphsGetPenColorKey", "DrawGraphsGetPenIsChoose",
      "DrawGraphsGetPenState", "DrawGraphsSetParentHwnd", "DrawGraphsSetPenColorKey"};
  // Set equality: one export too many fails as surely as one missing.
  EXPECT_EQ(names, expected);
}

// A program that chose its language (its setting) gets the library's labels
// in that language, though the library keeps its own copy of the string table.
TEST(MeasureLibrary, LoadedLibraryFollowsTheProgramsLanguage) {
  // RTLD_LOCAL keeps the loaded copy's symbols apart from those linked into this test, so the
  // calls below reach a second instance of the library with its own globals.
  void* lib = dlopen(QZMEASURE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto init = reinterpret_cast<decltype(&DrawGraphInit)>(dlsym(lib, "DrawGraphInit"));
  auto load = reinterpret_cast<decltype(&DrawGraphLoadPensMeasureMessage)>(
      dlsym(lib, "DrawGraphLoadPensMeasureMessage"));
  auto all = reinterpret_cast<decltype(&DrawGraphGetAllPensMeasureMessage)>(
      dlsym(lib, "DrawGraphGetAllPensMeasureMessage"));
  auto uninitAll = reinterpret_cast<decltype(&DrawGraphUnInitAll)>(dlsym(lib, "DrawGraphUnInitAll"));
  ASSERT_TRUE(init && load && all && uninitAll);
  ASSERT_NE(reinterpret_cast<void*>(init), reinterpret_cast<void*>(&DrawGraphInit));  // the library's own
  RecordSet set;
  set.Add(PEN_TYPE_LINE, {{0, 0}, {30, 40}});
  // Each round builds a fresh context, loads one line from (0, 0) to (30, 40), reads the first
  // text line of its only record and removes every context again; the 3-4-5 triangle gives the
  // length 50.
  auto firstLine = [&] {
    MeasureContext* ctx = nullptr;
    EXPECT_EQ(init(&ctx), 0);
    EXPECT_EQ(load(ctx, set.data(), set.count()), 0);
    tMeasureOut* out = nullptr;
    int32_t count = 0;
    EXPECT_EQ(all(ctx, &out, &count), 0);
    const std::string line = count == 1 ? Text(out[0].Lines[0].Text) : std::string();
    uninitAll();
    return line;
  };
  // Only the program's language setting changes between the two rounds, and the second library's
  // output follows it.
  strings::SetLanguage(strings::Language::SimplifiedChinese);
  EXPECT_EQ(firstLine(), "长度:50.000Pixel");
  strings::SetLanguage(strings::Language::English);
  EXPECT_EQ(firstLine(), "Lenght:50.000Pixel");
  // The language is put back so later tests start from the default.
  strings::ResetLanguage();
  dlclose(lib);
}

class ExportsTest : public MeasureContextTest {};

// The fixture already holds an initialised context; a null out-pointer is refused and leaves that
// context as it was.
TEST_F(ExportsTest, InitResetsTheContext) {
  EXPECT_EQ(DrawGraphInit(nullptr), DRAWGRAPH_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(ctx->mInit, 1);
  EXPECT_EQ(ctx->mDrawPenAtt.Attr.Color, 0x00FFFFu);
  EXPECT_EQ(ctx->mDrawPenAtt.Attr.Width, 3);
  EXPECT_EQ(ctx->mDrawPenAtt.Attr.Visible, 1);
  EXPECT_EQ(ctx->mDrawPenAtt.Attr.ShowText, 1);
  // Prefilled with nonzero values, so the zeros read back can only have come from the getter.
  PenAttribute cur{1, 1, {1, 1, 1}, 1, 1};
  ASSERT_EQ(DrawGraphGetCurPenAttribute(ctx, &cur), 0);
  EXPECT_EQ(cur.Color, 0u);
  EXPECT_EQ(cur.Width, 0);
  EXPECT_EQ(cur.Visible, 0);
  EXPECT_EQ(ctx->mCurPenSta, -1);
  EXPECT_EQ(ctx->mArrowWidth, 6);
  EXPECT_EQ(ctx->mArrowHeadAngle, 30.0);
  CanvasAttribute canvas{};
  double scale = 0;
  char16_t unit[256];
  // A fresh canvas has scale 1 and the unit text "Pixel".
  ASSERT_EQ(DrawGraphGetCanvasAttribute(ctx, &canvas, &scale, unit), 0);
  EXPECT_EQ(scale, 1.0);
  EXPECT_EQ(Text(unit, 256), "Pixel");
  EXPECT_EQ(DrawGraphsGetPenState(ctx), DRAWGRAPH_STATUS_IDLE);
}

// Removing a context twice, or removing null, is a bad argument rather than a missing context.
TEST_F(ExportsTest, UnInitAndUnknownHandles) {
  MeasureContext* other = nullptr;
  ASSERT_EQ(DrawGraphInit(&other), 0);
  EXPECT_EQ(DrawGraphUnInit(other), 0);
  EXPECT_EQ(DrawGraphUnInit(other), DRAWGRAPH_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(DrawGraphUnInit(nullptr), DRAWGRAPH_STATUS_BAD_ARGUMENT);
  // Every context export refuses a handle DrawGraphInit never returned.
  MeasureContext* bogus = reinterpret_cast<MeasureContext*>(uintptr_t{0x1000});
  PenAttribute attr = Attr();
  tMeasureOut* all = nullptr;
  int32_t count = 0;
  const int32_t results[] = {
      DrawGraphCallbackFun(bogus, &CallbackRecorder::Callback, nullptr, 0),
      DrawGraphCreatePen(bogus, 1, attr, nullptr),
      DrawGraphDragComplete(bogus),
      DrawGraphGetAllPensMeasureMessage(bogus, &all, &count),
      DrawGraphGetCanvasAttribute(bogus, nullptr, nullptr, nullptr),
      DrawGraphGetCurPenAttribute(bogus, &attr),
      DrawGraphGetMeasurePensType(bogus, nullptr),
      DrawGraphLoadPensMeasureMessage(bogus, nullptr, 0),
      DrawGraphOnDraw(bogus, nullptr, 0),
      DrawGraphSetCanvasAttribute(bogus, CanvasAttribute{}, 1.0, u"x"),
      DrawGraphSetCurPenAttribute(bogus, attr),
      DrawGraphSetRandomColor(bogus, 1),
      DrawGraphSetUnitConversion(bogus, attr),
      DrawGraphTriger(bogus, 1, 1, nullptr),
      DrawGraphTrigerComplete(bogus),
      DrawGraphUnitCovCallbackFun(bogus, nullptr, nullptr, 0),
      DrawGraphUpdatePoint(bogus, 1, 1),
      DrawGraphsGetParentHwnd(bogus, nullptr),
      DrawGraphsGetPenColorKey(bogus, nullptr),
      DrawGraphsGetPenIsChoose(bogus, nullptr),
      DrawGraphsGetPenState(bogus),
      DrawGraphsSetParentHwnd(bogus, nullptr),
      DrawGraphsSetPenColorKey(bogus, 0),
      DrawGraphCanclePen(reinterpret_cast<MeasurePen*>(uintptr_t{0x2000})),
      DrawGraphGetPenAttribute(reinterpret_cast<MeasurePen*>(uintptr_t{0x2000}), &attr),
      DrawGraphSetPenHighlight(reinterpret_cast<MeasurePen*>(uintptr_t{0x2000}), 1),
  };
  // All 26 calls must report NO_CONTEXT, even those also given null out-pointers, so an unknown
  // handle is reported before any argument is checked.
  for (int32_t r : results) EXPECT_EQ(r, DRAWGRAPH_STATUS_NO_CONTEXT);
  // With every context gone, even a null pen reports no context, and the fixture's own handle has
  // become unknown.
  DrawGraphUnInitAll();
  EXPECT_EQ(DrawGraphCanclePen(nullptr), DRAWGRAPH_STATUS_NO_CONTEXT);  // no context at all
  EXPECT_EQ(DrawGraphUnInit(ctx), DRAWGRAPH_STATUS_BAD_ARGUMENT);
}

// The buffer receives eight characters and a terminator, nine bytes in all; every byte after them
// must still hold the filling, whichever of the two was used.
TEST_F(ExportsTest, VersionStringWritesTheTextAndItsTerminatorOnly) {
  // Two fillings: what follows the terminator is the caller's own either way.
  for (const char fill : {'x', '\x5A'}) {
    char version[32];
    std::memset(version, fill, sizeof version);
    ASSERT_EQ(DrawGraphGetVersionString(version), 0);
    EXPECT_EQ(std::string(version, 9), std::string("V1.0.0.1", 9));
    EXPECT_EQ(std::string(version + 9, sizeof version - 9), std::string(sizeof version - 9, fill)) << int{fill};
  }
}

TEST_F(ExportsTest, SmallExports) {
  char version[32];
  std::memset(version, 'x', sizeof version);
  EXPECT_EQ(DrawGraphGetVersionString(version), 0);
  EXPECT_STREQ(version, "V1.0.0.1");
  // A null buffer is accepted and still returns 0.
  EXPECT_EQ(DrawGraphGetVersionString(nullptr), 0);

  // The top byte is dropped: 0xAB123456 reads back as 0x123456.
  EXPECT_EQ(DrawGraphsSetPenColorKey(ctx, 0xAB123456), 0);
  COLORREF key = 0;
  EXPECT_EQ(DrawGraphsGetPenColorKey(ctx, &key), 0);
  EXPECT_EQ(key, 0x123456u);

  int owner = 0;
  // The parent handle is kept as an opaque pointer and handed back unchanged.
  EXPECT_EQ(DrawGraphsSetParentHwnd(ctx, &owner), 0);
  void* got = nullptr;
  EXPECT_EQ(DrawGraphsGetParentHwnd(ctx, &got), 0);
  EXPECT_EQ(got, &owner);

  CallbackRecorder first, second;
  first.Attach(ctx);
  DrawGraphCallback previous = nullptr;
  // A null callback is refused, and the one attached before stays in place.
  EXPECT_EQ(DrawGraphCallbackFun(ctx, nullptr, &previous, 0), DRAWGRAPH_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(ctx->mPenCallback, &CallbackRecorder::Callback);
  // Replacing the callback hands back the previous one and stores the new user value along with
  // it.
  EXPECT_EQ(DrawGraphCallbackFun(ctx, &CallbackRecorder::Callback, &previous, reinterpret_cast<intptr_t>(&second)), 0);
  EXPECT_EQ(previous, &CallbackRecorder::Callback);
  EXPECT_EQ(ctx->mPenUser, reinterpret_cast<intptr_t>(&second));
  EXPECT_EQ(DrawGraphUnitCovCallbackFun(ctx, nullptr, nullptr, 0), DRAWGRAPH_STATUS_BAD_ARGUMENT);

  PenAttribute attr = Attr(0x123456, 5);
  EXPECT_EQ(DrawGraphSetCurPenAttribute(ctx, attr), 0);
  PenAttribute back{};
  EXPECT_EQ(DrawGraphGetCurPenAttribute(ctx, &back), 0);
  EXPECT_EQ(back.Color, 0x123456u);
  EXPECT_EQ(DrawGraphGetCurPenAttribute(ctx, nullptr), DRAWGRAPH_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(DrawGraphSetRandomColor(ctx, 1), 0);
  EXPECT_EQ(ctx->mRandomColor, 1);
}

// Types are numbered from 1 in catalogue order; each has a 16-wide icon with more than ten nonzero
// pixels of 256 and a braced 38-character identifier with a hyphen at index 9, all fifteen
// distinct.
TEST_F(ExportsTest, CatalogueHasFifteenTypesInOrder) {
  PenTypeTable table{};
  ASSERT_EQ(DrawGraphGetMeasurePensType(ctx, &table), 0);
  ASSERT_EQ(table.Count, 15);
  const char* names[] = {"Line",           "Parallel line",    "Perpendicular", "Crosshair",      "Polyline",
                         "Rectangle",      "Polygon",          "Two-dot circle", "Three-dot circle", "Three-dot arc",
                         "Ellipse",        "Included angle",   "Mark arrow",    "Mark text",      "Object distance"};
  const int32_t groups[] = {0, 0, 0, 0, 0, 1, 1, 2, 2, 2, 2, 3, 4, 4, 5};
  std::set<std::string> guids;
  for (int i = 0; i < 15; ++i) {
    const PenTypeInfo& e = table.Types[i];
    EXPECT_EQ(e.Type, i + 1);
    EXPECT_EQ(Text(e.Name), names[i]);
    EXPECT_EQ(e.Group, groups[i]);
    EXPECT_EQ(e.Shown, 1);
    ASSERT_NE(e.Icon, nullptr);
    EXPECT_EQ(e.Icon->Width, 16);
    int inked = 0;
    for (int p = 0; p < 256; ++p) inked += e.Icon->Argb[p] != 0;
    EXPECT_GT(inked, 10) << names[i];
    const std::string guid = e.Guid;
    EXPECT_EQ(guid.size(), 38u);
    EXPECT_EQ(guid.front(), '{');
    EXPECT_EQ(guid[9], '-');
    guids.insert(guid);
  }
  EXPECT_EQ(guids.size(), 15u);
  EXPECT_EQ(Text(table.Types[14].GroupName), "Extended function");
  // A null table is accepted and returns 0.
  EXPECT_EQ(DrawGraphGetMeasurePensType(ctx, nullptr), 0);
}

// A callback may unregister the context that is calling it back: the export
// in progress finishes on a living context, which goes when it returns.
TEST_F(ExportsTest, CallbackUnregisteringItsContext) {
  // One round removes just this context, the other removes every context.
  for (bool all : {false, true}) {
    RecordSet set;
    for (int i = 0; i < 5; ++i) set.Add(PEN_TYPE_LINE, {{0, double(i)}, {10, double(i)}});
    CallbackRecorder rec;
    rec.hook = [&](MeasureContext* c, const tMeasureOut*) {
      // On the second callback the context is removed from inside the callback; from then on its
      // handle is refused and removing it again is a bad argument.
      if (rec.events.size() == 2) {
        EXPECT_EQ(all ? DrawGraphUnInitAll() : DrawGraphUnInit(c), 0);
        EXPECT_EQ(DrawGraphsGetPenState(c), DRAWGRAPH_STATUS_NO_CONTEXT);
        EXPECT_EQ(DrawGraphUnInit(c), DRAWGRAPH_STATUS_BAD_ARGUMENT);
      }
    };
    rec.Attach(ctx);
    EXPECT_EQ(DrawGraphLoadPensMeasureMessage(ctx, set.data(), set.count()), 0);
    EXPECT_EQ(rec.events.size(), 2u);  // no callbacks once it is gone
    EXPECT_EQ(DrawGraphsGetPenState(ctx), DRAWGRAPH_STATUS_NO_CONTEXT);
    // ctx gets a new context for the next round and for whatever follows the loop.
    ASSERT_EQ(DrawGraphInit(&ctx), 0);
  }
}

// A callback may create pens while the export walks the pens.
TEST_F(ExportsTest, CallbackCreatingPensDuringAWalk) {
  RecordSet set;
  for (int i = 0; i < 40; ++i) set.Add(PEN_TYPE_LINE, {{0, double(i)}, {10, double(i)}});
  CallbackRecorder rec;
  // Each callback adds one pen to the very context being walked.
  rec.hook = [&](MeasureContext* c, const tMeasureOut*) {
    MeasurePen* pen = nullptr;
    EXPECT_EQ(DrawGraphCreatePen(c, PEN_TYPE_LINE, Attr(), &pen), 0);
  };
  rec.Attach(ctx);
  Load(set);
  EXPECT_EQ(rec.events.size(), 40u);  // the pens created meanwhile are not walked
  EXPECT_EQ(ctx->mPens.size(), 80u);
  rec.events.clear();
  // Changing the canvas reports 40 of the 80 pens, and each report creates one more pen, hence
  // 120.
  EXPECT_EQ(DrawGraphSetCanvasAttribute(ctx, CanvasAttribute{0, 0, 200, 200, 200, 200}, 2.0, u"mm"), 0);
  EXPECT_EQ(rec.events.size(), 40u);
  EXPECT_EQ(ctx->mPens.size(), 120u);
}

// The capturing sink collects debug output; with tracing off, creating a pen leaves nothing in it.
TEST_F(ExportsTest, TraceIsSilentUntilSwitchedOn) {
  debugout::CapturingSink sink;
  MeasurePen* pen = nullptr;
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_LINE, Attr(), &pen), 0);
  EXPECT_TRUE(sink.Lines().empty());
  DebugTraceEnabled = true;
  ASSERT_EQ(DrawGraphCreatePen(ctx, PEN_TYPE_LINE, Attr(), &pen), 0);
  // A 400-character message must come out cut to a 255-character line.
  DebugTraceW("%s", std::string(400, 'a').c_str());
  DebugTraceEnabled = false;
  EXPECT_TRUE(sink.Contains("Creat:"));
  bool cut = false;
  for (const std::string& l : sink.Lines()) cut = cut || l.size() == 255;
  EXPECT_TRUE(cut);
}

}  // namespace
}  // namespace qz::measure::test
