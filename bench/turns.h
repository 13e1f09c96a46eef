#pragma once
// Comparisons that take turns. Every repetition runs each side once, in an order
// that is reversed from one repetition to the next (A B, B A, A B, ...), so that
// whatever else a shared machine does during a stretch of time falls on every
// side alike instead of on one side's block of repetitions. Untimed warm-up
// rounds run first. The summary gives each side's median with its spread (the
// lowest and the highest time, and the range as a share of the median), and the
// ratio of two medians.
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
    std::vector<double> ms;          // one time per repetition
    bool failed = false;
  };

  // Adds a side. prepare (may be empty) runs untimed right before each run.
  void Add(std::string name, std::function<bool()> run, std::function<void()> prepare = {}) {
    sides_.push_back(Side{std::move(name), std::move(run), std::move(prepare), {}, false});
  }

  // warmups untimed rounds, then repetitions timed rounds taking turns. False
  // when a side failed (its times are kept for the rounds before).
  bool Run(int repetitions, int warmups = 1) {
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
        if (side.prepare) side.prepare();
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = side.run();
        const auto t1 = std::chrono::steady_clock::now();
        if (!ok) {
          side.failed = true;
          continue;
        }
        side.ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      }
    }
    return std::none_of(sides_.begin(), sides_.end(), [](const Side& s) { return s.failed; });
  }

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

  // One line per side: median, lowest, highest and range, in milliseconds.
  void Print(const std::string& title) const {
    const size_t repetitions = sides_.empty() ? size_t{0} : sides_.front().ms.size();
    if (sides_.size() == 1) {
      std::printf("%s (%zu repetitions)\n", title.c_str(), repetitions);
    } else {
      std::printf("%s (%zu sides taking turns, %zu repetitions)\n", title.c_str(), sides_.size(), repetitions);
    }
    std::printf("  %-34s %10s %10s %10s %8s\n", "side", "median ms", "lowest", "highest", "range");
    for (const Side& side : sides_) {
      const Spread s = SpreadOf(side.ms);
      std::printf("  %-34s %10.3f %10.3f %10.3f %7.1f%%%s\n", side.name.c_str(), s.median, s.low, s.high,
                  s.RangePercent(), side.failed ? "  FAILED" : "");
    }
  }

  // The ratio of the two medians, a / b.
  void Ratio(const std::string& a, const std::string& b, const std::string& goal = "") const {
    const double ma = Median(a);
    const double mb = Median(b);
    if (ma <= 0 || mb <= 0) return;
    std::printf("  ratio of medians %.2f (%s / %s)%s%s\n", ma / mb, a.c_str(), b.c_str(), goal.empty() ? "" : "; goal ",
                goal.c_str());
  }

 private:
  std::vector<Side> sides_;
};

}  // namespace qzbench
