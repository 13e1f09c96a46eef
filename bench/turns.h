#pragma once
// Comparisons that take turns. Every repetition runs each side once, in an order
// that is reversed from one repetition to the next (A B, B A, A B, ...), so that
// whatever else a shared machine does during a stretch of time falls on every
// side alike instead of on one side's block of repetitions. Untimed warm-up
// rounds run first. A turn may make several calls of a side back to back; its
// time is then the mean per call. The summary gives each side's median with its
// spread (the lowest and the highest time, and the range as a share of the
// median), and the ratio of two medians with the range the extremes allow.
//
//   qzbench::Turns turns;
//   turns.Add("ours", [&] { return Ours(); }, [&] { Reset(); });
//   turns.Add("reference", [&] { return Reference(); });
//   turns.Run(11);
//   turns.Print("20 MP frame");
//   turns.Ratio("ours", "reference", "<= 1.0");
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qzbench {

struct Spread {
  double median = 0;
  double low = 0;
  double high = 0;
  // The range as a share of the median, in percent.
  double RangePercent() const { return median > 0 ? 100.0 * (high - low) / median : 0; }
};

inline Spread SpreadOf(std::vector<double> v) {
  Spread s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  s.median = n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  s.low = v.front();
  s.high = v.back();
  return s;
}

class Turns {
 public:
  struct Side {
    std::string name;
    std::function<bool()> run;       // timed; false when it failed
    std::function<void()> prepare;   // untimed, before every run of the side
    std::vector<double> ms;          // one time per repetition (per call)
    bool failed = false;
  };

  // Adds a side. prepare (may be empty) runs untimed right before each run.
  void Add(std::string name, std::function<bool()> run, std::function<void()> prepare = {}) {
    sides_.push_back(Side{std::move(name), std::move(run), std::move(prepare), {}, false});
  }

  // warmups untimed rounds of one call per side, then repetitions timed rounds
  // taking turns, each turn making callsPerTurn calls of its side (prepare before
  // every call) and recording their mean time per call. False when a side failed
  // (its times are kept for the rounds before).
  bool Run(int repetitions, int warmups = 1, int callsPerTurn = 1) {
    callsPerTurn_ = std::max(callsPerTurn, 1);
    for (int w = 0; w < warmups; ++w) {
      for (Side& side : sides_) {
        if (side.prepare) side.prepare();
        side.failed = side.failed || !side.run();
      }
    }
    // The times' room is made before timing: a benchmark that counts the heap
    // allocations of the timed rounds counts its sides' only.
    for (Side& side : sides_) side.ms.reserve(side.ms.size() + static_cast<size_t>(std::max(repetitions, 0)));
    for (int r = 0; r < repetitions; ++r) {
      for (size_t k = 0; k < sides_.size(); ++k) {
        Side& side = sides_[r % 2 == 0 ? k : sides_.size() - 1 - k];
        if (side.failed) continue;
        double ms = 0;
        for (int c = 0; c < callsPerTurn_ && !side.failed; ++c) {
          if (side.prepare) side.prepare();
          const auto t0 = std::chrono::steady_clock::now();
          const bool ok = side.run();
          const auto t1 = std::chrono::steady_clock::now();
          side.failed = !ok;
          ms += std::chrono::duration<double, std::milli>(t1 - t0).count();
        }
        if (!side.failed) side.ms.push_back(ms / callsPerTurn_);
      }
    }
    return std::none_of(sides_.begin(), sides_.end(), [](const Side& s) { return s.failed; });
  }

  const std::vector<Side>& Sides() const { return sides_; }
  const Side* Find(const std::string& name) const {
    for (const Side& side : sides_) {
      if (side.name == name) return &side;
    }
    return nullptr;
  }
  Spread Of(const std::string& name) const {
    const Side* side = Find(name);
    return side == nullptr ? Spread{} : SpreadOf(side->ms);
  }
  double Median(const std::string& name) const { return Of(name).median; }

  // One line per side: median, lowest, highest and range, in milliseconds (per
  // call when a turn makes several).
  void Print(const std::string& title) const {
    const size_t repetitions = sides_.empty() ? size_t{0} : sides_.front().ms.size();
    char calls[64] = "";
    if (callsPerTurn_ > 1) std::snprintf(calls, sizeof calls, ", %d calls per turn, times per call", callsPerTurn_);
    if (sides_.size() == 1) {
      std::printf("%s (%zu repetitions%s)\n", title.c_str(), repetitions, calls);
    } else {
      std::printf("%s (%zu sides taking turns, %zu repetitions%s)\n", title.c_str(), sides_.size(), repetitions, calls);
    }
    int width = 34;
    for (const Side& side : sides_) width = std::max(width, static_cast<int>(side.name.size()));
    std::printf("  %-*s %10s %10s %10s %8s\n", width, "side", "median ms", "lowest", "highest", "range");
    for (const Side& side : sides_) {
      const Spread s = SpreadOf(side.ms);
      std::printf("  %-*s %10.3f %10.3f %10.3f %7.1f%%%s\n", width, side.name.c_str(), s.median, s.low, s.high,
                  s.RangePercent(), side.failed ? "  FAILED" : "");
    }
  }

  // The ratio of the two medians, a / b, with the lowest and highest ratio their
  // extremes allow (a's lowest over b's highest, a's highest over b's lowest).
  void Ratio(const std::string& a, const std::string& b, const std::string& goal = "") const {
    const Spread sa = Of(a);
    const Spread sb = Of(b);
    if (sa.median <= 0 || sb.median <= 0) return;
    char extremes[64] = "";
    if (sb.low > 0) std::snprintf(extremes, sizeof extremes, ", extremes %.2f .. %.2f", sa.low / sb.high, sa.high / sb.low);
    std::printf("  ratio of medians %.2f (%s / %s)%s%s%s\n", sa.median / sb.median, a.c_str(), b.c_str(), extremes,
                goal.empty() ? "" : "; goal ", goal.c_str());
  }

 private:
  std::vector<Side> sides_;
  int callsPerTurn_ = 1;
};

}  // namespace qzbench
