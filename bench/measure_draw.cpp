// Measurement layer drawing: a full redraw of 1,000 labelled pens into a
// 1920 x 1080 layer, one mouse-move cycle while a pen is placed among them, and
// an idle on-draw call among 10,000 pens.
//
// Fairness: the reference for drawing is a raw QPainter loop over exactly the
// calls our cycle makes (recorded once through the recording device context):
// the same lines, shapes and texts with the same pens, brushes, fonts and
// transforms, prepared as Qt objects before timing, so it measures drawing and
// nothing of our bookkeeping. Both draw into their own 1920 x 1080 RGB32 image,
// filled before timing, on the offscreen platform with antialiasing off. The
// idle call is held against the nearest-pen test it runs at the same cursor.
// Ours and the reference run in turns (several calls each per round, which of
// them goes first changing from round to round) so both meet the same load of
// the machine; the summary gives medians of 15 rounds after a warming one, with
// their spread (lowest and highest round).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "measure/context_registry.h"
#include "measure/drawgraph.h"
#include "measure/measure_context.h"
#include "measure/nearest_pen.h"
#include "bench/mixed_pen_records.h"
#include "bench/turns.h"
#include "platform/gdi/qt/qpainter_dc.h"
#include "platform/gdi/recording_dc.h"

namespace {

using qzbench::MixedRecords;
using qzbench::Records;

constexpr int kW = 1920;
constexpr int kH = 1080;


// Pens loaded into a context whose layer exists (dc), so their labels are measured.
MeasureContext* Loaded(const Records& r, int w, int h, qz::gdi::Dc* dc) {
  MeasureContext* ctx = nullptr;
  DrawGraphInit(&ctx);
  DrawGraphSetCanvasAttribute(ctx, CanvasAttribute{0, 0, w, h, double(w), double(h)}, 1.0, u"px");
  DrawGraphOnDraw(ctx, dc, 1);
  DrawGraphLoadPensMeasureMessage(ctx, r.records.data(), static_cast<int32_t>(r.records.size()));
  return ctx;
}

QImage Layer() {
  QImage img(kW, kH, QImage::Format_RGB32);
  img.fill(Qt::black);
  return img;
}

QColor Q(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// One recorded call as Qt draws it.
struct RawOp {
  qz::gdi::DcOp op;
  QPen pen;
  QBrush brush;
  QFont font;
  QTransform transform;
  QLine line;
  QRect box;
  QPolygon polygon;
  int a0 = 0, a1 = 0;
  QString text;
  QPoint at;
};

std::vector<RawOp> RawOps(const std::vector<qz::gdi::DcCall>& calls) {
  std::vector<RawOp> ops;
  for (const qz::gdi::DcCall& c : calls) {
    RawOp o;
    o.op = c.op;
    o.pen = QPen(Q(c.pen.color), std::max(c.pen.width, 1));
    if (c.pen.style == qz::gdi::PenStyle::Dash) o.pen.setDashPattern({18, 6});
    o.brush = c.brush.style == qz::gdi::BrushStyle::Solid ? QBrush(Q(c.brush.color)) : QBrush(Qt::NoBrush);
    o.transform = QTransform(c.xform.eM11, c.xform.eM12, c.xform.eM21, c.xform.eM22, c.xform.eDx, c.xform.eDy);
    const auto& a = c.args;
    switch (c.op) {
      case qz::gdi::DcOp::LineTo:
        o.line = QLine(c.position.x, c.position.y, a[0], a[1]);
        break;
      case qz::gdi::DcOp::Rectangle:
      case qz::gdi::DcOp::Ellipse:
        o.box = QRect(QPoint(a[0], a[1]), QPoint(a[2] - 1, a[3] - 1)).normalized();
        break;
      case qz::gdi::DcOp::Arc:
        o.box = QRect(QPoint(a[0], a[1]), QPoint(a[2] - 1, a[3] - 1)).normalized();
        o.a0 = 0;
        o.a1 = 180 * 16;
        break;
      case qz::gdi::DcOp::Polygon:
        for (size_t i = 0; i + 1 < a.size(); i += 2) o.polygon << QPoint(a[i], a[i + 1]);
        break;
      case qz::gdi::DcOp::TextOut:
        o.font = qz::gdi::QPainterDc::ToQFont(c.font);
        o.text = QString::fromStdU16String(c.text);
        o.pen = QPen(Q(c.textColor));
        o.at = QPoint(a[0], a[1] + QFontMetrics(o.font).ascent());
        break;
      default:
        continue;
    }
    ops.push_back(o);
  }
  return ops;
}

void Replay(QPainter& p, const std::vector<RawOp>& ops) {
  for (const RawOp& o : ops) {
    p.setPen(o.pen);
    p.setBrush(o.brush);
    p.setWorldTransform(o.transform);
    switch (o.op) {
      case qz::gdi::DcOp::LineTo:
        p.drawLine(o.line);
        break;
      case qz::gdi::DcOp::Rectangle:
        p.drawRect(o.box);
        break;
      case qz::gdi::DcOp::Ellipse:
        p.drawEllipse(o.box);
        break;
      case qz::gdi::DcOp::Arc:
        p.drawArc(o.box, o.a0, o.a1);
        break;
      case qz::gdi::DcOp::Polygon:
        p.drawPolygon(o.polygon);
        break;
      case qz::gdi::DcOp::TextOut:
        p.setFont(o.font);
        p.drawText(o.at, o.text);
        break;
      default:
        break;
    }
  }
}

// What one call of our cycle draws, recorded once.
std::vector<qz::gdi::DcCall> Recorded(MeasureContext* ctx, int32_t redrawAll) {
  qz::gdi::RecordingDc rec;
  DrawGraphOnDraw(ctx, &rec, redrawAll);
  return rec.DrawingCalls();
}

// The context draws into its layer again after a recording.
void SetDcBack(MeasureContext* ctx, qz::gdi::Dc* dc) { qz::measure::SetDc(*ctx, dc); }

// Our call and its reference in turns, calls of each per round: medians of 15
// rounds after a warming one, in milliseconds per call.
template <typename Ours, typename Ref>
void InTurns(benchmark::State& state, int calls, Ours ours, Ref ref) {
  std::vector<double> a, b;
  const auto timed = [calls](auto& side) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) side();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / calls;
  };
  for (auto _ : state) {
    for (int round = -1; round < 15; ++round) {
      // Ours first in one round, the reference first in the next.
      double ta = 0, tb = 0;
      if ((round & 1) == 0) {
        ta = timed(ours);
        tb = timed(ref);
      } else {
        tb = timed(ref);
        ta = timed(ours);
      }
      if (round < 0) continue;
      a.push_back(ta);
      b.push_back(tb);
    }
  }
  const qzbench::Spread sa = qzbench::SpreadOf(a), sb = qzbench::SpreadOf(b);
  state.counters["ours_ms"] = sa.median;
  state.counters["ours_low"] = sa.low;
  state.counters["ours_high"] = sa.high;
  state.counters["ref_ms"] = sb.median;
  state.counters["ref_low"] = sb.low;
  state.counters["ref_high"] = sb.high;
}

QPainter* RawPainter(QImage* img) {
  auto* p = new QPainter(img);
  p->setRenderHint(QPainter::Antialiasing, false);
  p->setRenderHint(QPainter::TextAntialiasing, false);
  return p;
}

void RunFullRedraw(benchmark::State& state) {
  const Records r = MixedRecords(1000, kW, kH);
  QImage ours = Layer(), raw = Layer();
  qz::gdi::QPainterDc dc(&ours);
  MeasureContext* ctx = Loaded(r, kW, kH, &dc);
  DrawGraphOnDraw(ctx, &dc, 1);
  const std::vector<RawOp> ops = RawOps(Recorded(ctx, 1));
  SetDcBack(ctx, &dc);
  std::unique_ptr<QPainter> p(RawPainter(&raw));
  InTurns(
      state, 3, [&] { benchmark::DoNotOptimize(DrawGraphOnDraw(ctx, &dc, 1)); }, [&] { Replay(*p, ops); });
  state.counters["calls"] = double(ops.size());
  DrawGraphUnInit(ctx);
}

// A polyline being placed among the pens, the cursor moving between two points.
void RunMoveWhilePlacing(benchmark::State& state) {
  const Records r = MixedRecords(1000, kW, kH);
  QImage ours = Layer(), raw = Layer();
  qz::gdi::QPainterDc dc(&ours);
  MeasureContext* ctx = Loaded(r, kW, kH, &dc);
  DrawGraphCreatePen(ctx, PEN_TYPE_POLYLINE, PenAttribute{0x00FF00, 2, {0, 0, 0}, 1, 1}, nullptr);
  DrawGraphUpdatePoint(ctx, 900, 500);
  DrawGraphTriger(ctx, 900, 500, nullptr);
  DrawGraphUpdatePoint(ctx, 1100, 620);
  DrawGraphOnDraw(ctx, &dc, 1);
  DrawGraphUpdatePoint(ctx, 1101, 620);
  // What one such cycle draws (recorded on a copy of the context's state: the
  // recording cycle erases and draws like the real one).
  const std::vector<RawOp> ops = RawOps(Recorded(ctx, 0));
  SetDcBack(ctx, &dc);
  DrawGraphOnDraw(ctx, &dc, 1);
  std::unique_ptr<QPainter> p(RawPainter(&raw));
  int i = 0;
  InTurns(
      state, 3,
      [&] {
        DrawGraphUpdatePoint(ctx, 1100 + (++i & 1), 620);
        benchmark::DoNotOptimize(DrawGraphOnDraw(ctx, &dc, 0));
      },
      [&] { Replay(*p, ops); });
  state.counters["calls"] = double(ops.size());
  DrawGraphUnInit(ctx);
}

const MeasurePoint kRest{1913, 7};  // a corner no pen reaches

void RunIdle(benchmark::State& state) {
  const Records r = MixedRecords(10000, kW, kH);
  QImage img = Layer();
  qz::gdi::QPainterDc dc(&img);
  MeasureContext* ctx = Loaded(r, kW, kH, &dc);
  DrawGraphUpdatePoint(ctx, int(kRest.X), int(kRest.Y));
  DrawGraphOnDraw(ctx, &dc, 1);
  InTurns(
      state, 20, [&] { benchmark::DoNotOptimize(DrawGraphOnDraw(ctx, &dc, 0)); },
      [&] {
        qz::measure::PickState pick;
        qz::measure::FindNearestPen(*ctx, kRest, &pick, 0, 0, kW, kH);
        benchmark::DoNotOptimize(pick);
      });
  DrawGraphUnInit(ctx);
}

class CounterReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      for (const auto& [key, counter] : run.counters) counters_[run.run_name.function_name][key] = counter.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Summary() const {
    auto ratio = [&](const char* label, const char* name, double limit) {
      if (!counters_.count(name)) return;
      const auto& c = counters_.at(name);
      const double o = c.at("ours_ms"), r = c.at("ref_ms");
      std::printf("%-46s %9.3f ms / %9.3f ms = %5.2f (limit %.1f)\n", label, o, r, r > 0 ? o / r : 0.0, limit);
      std::printf("%-46s ours %.3f to %.3f ms, reference %.3f to %.3f ms\n", "  spread", c.at("ours_low"),
                  c.at("ours_high"), c.at("ref_low"), c.at("ref_high"));
    };
    std::printf("\nmedians of 15 rounds, ours and the reference in turns\n");
    ratio("full redraw, 1000 labelled pens", "full redraw", 2.0);
    ratio("mouse move while placing, 1000 pens", "move while placing", 2.0);
    ratio("idle on-draw vs nearest pen, 10000 pens", "idle on-draw", 1.2);
  }

 private:
  std::map<std::string, std::map<std::string, double>> counters_;
};

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  struct Case {
    const char* name;
    void (*fn)(benchmark::State&);
  };
  for (const Case& c : {Case{"full redraw", RunFullRedraw}, Case{"move while placing", RunMoveWhilePlacing},
                        Case{"idle on-draw", RunIdle}}) {
    benchmark::RegisterBenchmark(c.name, c.fn)->Unit(benchmark::kMillisecond)->Iterations(1);
  }
  CounterReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.Summary();
  benchmark::Shutdown();
  return 0;
}
